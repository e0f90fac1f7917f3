#pragma once

#include "framework/application/GenericParameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The value read-out under a knob or fader: it shows the control's value as text while the
    control is dragged or scrolled and hides again, and it lets the user type a value (a click on
    the label, or Ctrl with the right button on the control). Text and value are converted by a
    copy of a parameter's text mapper, or by the two optional functions. Its text follows only the
    slider's notifications: a refresh that sets the slider silently leaves the text as it was. */
class KnobListeningValueLabel : public juce::Label, public juce::Slider::Listener
{
public:
    /** Centred, 48 x 20, in the look-and-feel's slider text-box colours, editable on a single
        click; hidden by any notified text change unless alwaysVisible. */
    KnobListeningValueLabel();
    ~KnobListeningValueLabel() override;

    /** Shows a normalised value (set: used instead of the mapper). */
    std::function<juce::String(float normalisedValue)> valueToText;

    /** Reads typed text into the slider's value (set: used instead of the mapper; the slider then
        notifies asynchronously). */
    std::function<float(const juce::String&)> textToValue;

    /** Shown all the time, never hidden by drags, edits or the mouse. */
    bool alwaysVisible = false;

    /** Hears the slider (and no longer the one before). */
    void listenToSlider(juce::Slider* slider);
    juce::Slider* getAttachedSlider() const noexcept { return attachedSlider.getComponent(); }

    /** A deep copy of the mapper's name, default, unit, label matching and range slices. */
    void setMapper(const Ostrum::GenericParameter<float>& source);
    const Ostrum::GenericParameter<float>& getMapper() const noexcept { return *mapper; }

    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;

protected:
    /** The editor starts from the bare value (no unit), centred. */
    juce::TextEditor* createEditorComponent() override;

    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

private:
    /** The text of the slider's value, with the unit (display) or without it (editing). */
    juce::String textOfSlider(const juce::Slider& slider, bool withUnit) const;

    /** Closes the editor without taking its text, shows the value again and hides the label
        unless alwaysVisible. */
    void finishEditing();

    juce::Component::SafePointer<juce::Slider> attachedSlider;
    std::unique_ptr<Ostrum::GenericParameter<float>> mapper;
};

/** The slider's value as a position in its range, 0..1 (clamped), in single precision. */
float getNormalisedSliderValue(const juce::Slider& slider);
