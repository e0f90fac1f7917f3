#pragma once

#include "Source/ui/shell/juce_ext/MidiConfigurableControl.h"

#include "framework/application/GenericParameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KnobListeningValueLabel;

/** A slider with the MIDI-learn menu: a continuous 0..1 slider without text box, popup menu or
    jump to the mouse, 250 pixels of drag for the whole range, a double click (or an Alt-click)
    back to 0.5. The right button alone opens the menu (and never moves the slider); Ctrl with the
    right button opens the value label's editor; the mouse leaving hides the label (unless it is being
    edited) and the wheel shows it. The base of the film-strip knobs and the image faders. */
class SliderMidiAware : public juce::Slider, public MidiConfigurableControl
{
public:
    SliderMidiAware(juce::Slider::SliderStyle style, const juce::String& name);
    ~SliderMidiAware() override;

    /** Links a label (a sibling the view owns; nothing for null): it hears this slider's
        changes and drags. */
    void setValueLabel(KnobListeningValueLabel* label);

    /** setValueLabel, then the label converts with a copy of the mapper (its own formatter
        cleared) and shows the slider's value. */
    void attachValueLabel(KnobListeningValueLabel* label, const Ostrum::GenericParameter<float>& mapper);

    KnobListeningValueLabel* getValueLabel() const noexcept;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

protected:
    /** Whether a mouse down opens the value label's editor: exactly Ctrl and the right button. */
    virtual bool opensValueEditor(const juce::ModifierKeys& mods) const;

private:
    // The label may go first when the view tears down.
    juce::Component::SafePointer<KnobListeningValueLabel> valueLabel;

    // Whether the press of the current gesture went to the slider's own handling.
    bool pressWentToSlider = false;
};
