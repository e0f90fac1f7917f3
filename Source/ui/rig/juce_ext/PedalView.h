#pragma once

// A pedal face on the processor: its picture with a footswitch and status LED, and controls that
// are each bound to one host parameter. The face keeps no state of its own: the host parameters
// hold every value, the controls write them when the user moves them, and every refresh reads
// them back silently (an idle refresh repaints nothing). The face is laid out in design units,
// its picture's size times the design scale; every control is drawn at its strip frame's size
// times its scale and centred on its design point, at any size of the face.

#include "Source/ui/rig/juce_ext/PedalDescription.h"
#include "Source/ui/shell/juce_ext/FilmStripToggleButton.h"
#include "Source/ui/shell/juce_ext/KnobListeningValueLabel.h"
#include "Source/ui/shell/juce_ext/SliderMidiAware.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <memory>
#include <vector>

class PedalView : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    /** Builds the face of the description: loads its pictures (a missing one draws nothing and
        has no size), binds the footswitch and every control to their parameters, gives each a
        MIDI-learn target on its parameter, links the value labels (added hidden), and sizes the
        face to its design size (0 x 0 without a background). The LED is disabled: it takes no
        click and has no menu. */
    PedalView(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name, PedalDescription description);
    ~PedalView() override;

    /** The background stretched over the whole face. */
    void paint(juce::Graphics& g) override;

    /** Footswitch and LED from the status (on at 0.5 and above), then every control from its
        parameter in description order, all without notification. A parameter the processor
        lacks leaves its control as it is. */
    void refreshView() override;

    /** Scales, sizes and centres every control and label on its design point. */
    void layoutComponents() override;

    const PedalDescription& getDescription() const noexcept { return description; }
    const juce::Image& getBackground() const noexcept { return background; }
    FilmStripToggleButton& getFootswitch() noexcept { return *footswitch; }
    FilmStripToggleButton& getStatusLed() noexcept { return *statusLed; }

    int getControlCount() const noexcept { return static_cast<int>(controls.size()); }
    juce::Component& getControl(int i) const { return *controls[static_cast<size_t>(i)].component; }
    /** The knob or fader i, or null for a toggle. */
    SliderMidiAware* getSlider(int i) const { return controls[static_cast<size_t>(i)].slider; }
    /** The toggle i, or null for a knob or fader. */
    FilmStripToggleButton* getToggle(int i) const { return controls[static_cast<size_t>(i)].toggle; }
    /** The MIDI-learn part of control i. */
    MidiConfigurableControl& getLearnable(int i) const { return *controls[static_cast<size_t>(i)].learnable; }
    /** The value label of control i, or null when it has none. */
    KnobListeningValueLabel* getValueLabel(int i) const { return controls[static_cast<size_t>(i)].label.get(); }

    /** A design point in the face's design units (c and m from its design size). */
    juce::Point<int> resolve(PedalDesignPoint point) const;

protected:
    /** Gives the child the transform scale, sizes it to its first-seen size times the face's
        scale and puts its visual centre (transform included) on the scaled design point. A face
        with controls of its own places them with it in its layoutComponents (after this class's)
        and lays itself out once at the end of its constructor: the first layout runs while this
        class is built, before the face's own members exist. */
    void placeControl(juce::Component& child, PedalDesignPoint centre, float scale);

    /** Puts the label's centre on the scaled design point; its size stays. */
    void placeLabel(juce::Component& label, PedalDesignPoint centre);

private:
    struct Control
    {
        std::unique_ptr<juce::Component> component;
        SliderMidiAware* slider = nullptr;
        FilmStripToggleButton* toggle = nullptr;
        MidiConfigurableControl* learnable = nullptr;
        std::unique_ptr<KnobListeningValueLabel> label;
    };

    void buildControl(const PedalControlSpec& spec);
    void linkValueText(Control& control, const PedalValueText& text);

    PedalDescription description;
    juce::Image background;
    std::unique_ptr<FilmStripToggleButton> footswitch;
    std::unique_ptr<FilmStripToggleButton> statusLed;
    std::vector<Control> controls;
};

/** A face that is its description and nothing more: the description of `kind` from `describe`
    (the stomp pedals' and the effect pedals' tables). */
template <auto kind, PedalDescription (*describe)(decltype(kind))>
class DescribedPedalView : public PedalView
{
public:
    DescribedPedalView(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name) : PedalView(processor, name, describe(kind))
    {
    }
};
