#pragma once

#include "Source/ui/shell/juce_ext/SliderMidiAware.h"

/** A fader drawn as a cap image that slides along the control (the face behind it shows the
    slot): vertical, as wide as the cap and as long as its track. The cap never leaves the
    control. Ctrl with the right button opens the value label's editor whatever else is held. */
class ImageSlider : public SliderMidiAware
{
public:
    static constexpr int trackLength = 250;

    ImageSlider(const juce::Image& cap, const juce::String& name);
    ~ImageSlider() override;

    /** Where the cap is drawn now: its area in the control. Empty without a cap. (The toolkit's
        proportion of a value is not a const operation.) */
    juce::Rectangle<int> getCapArea();

    void paint(juce::Graphics& g) override;

protected:
    bool opensValueEditor(const juce::ModifierKeys& mods) const override;

private:
    juce::Image cap;
};
