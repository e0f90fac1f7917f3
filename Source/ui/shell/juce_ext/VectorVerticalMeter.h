#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A vertical level bar drawn without images: the level, snapped to 48 steps, fills the meter
    from the bottom. A new level repaints only the band between the old level and the new one;
    the same step again repaints nothing. Opaque when both colours are. */
class VectorVerticalMeter : public juce::Component
{
public:
    static constexpr int steps = 48;

    VectorVerticalMeter(juce::Colour fill, juce::Colour background, const juce::String& name);
    ~VectorVerticalMeter() override;

    /** The level 0..1 (the owner shapes it), snapped to a multiple of 1/48 and clamped. */
    virtual void setLevel(float level);

    double getDisplayedLevel() const noexcept { return displayed; }

    /** The band a change of the displayed level from a to b repaints in a meter of that size. */
    static juce::Rectangle<int> bandBetween(double a, double b, int width, int height);

    void paint(juce::Graphics& g) override;

private:
    double displayed = 0.0;
    juce::Colour fillColour;
    juce::Colour backgroundColour;
};
