/*
 * Shows a level as a two-colour bar whose height moves in fixed steps. setLevel rounds the input,
 * compares it with the stored step and invalidates just the strip that changes; paint works from
 * the stored step alone.
 */
#include "Source/ui/shell/juce_ext/VectorVerticalMeter.h"

#include <algorithm>
#include <cmath>

VectorVerticalMeter::VectorVerticalMeter(juce::Colour fill, juce::Colour background, const juce::String& name)
    : juce::Component(name), fillColour(fill), backgroundColour(background)
{
    setOpaque(fillColour.isOpaque() && backgroundColour.isOpaque());
}

VectorVerticalMeter::~VectorVerticalMeter() = default;

void VectorVerticalMeter::setLevel(float level)
{
    // floor(x * 48 + 0.5) / 48 is exact at the steps (1.0 stays 1.0); a NaN shows nothing.
    const double x = static_cast<double>(level);
    // NaN is caught first because std::clamp would pass it through. An input of 0.49 gives
    // floor(24.02) / 48 = 0.5, and 1.2 is clamped to 1.
    const double snapped = std::isnan(x) ? 0.0 : std::clamp(std::floor(x * steps + 0.5) / steps, 0.0, 1.0);
    if (snapped == displayed)
        return;
    const double before = displayed;
    displayed = snapped;
    repaint(bandBetween(snapped, before, getWidth(), getHeight()));
}

juce::Rectangle<int> VectorVerticalMeter::bandBetween(double a, double b, int width, int height)
{
    // Half a pixel of margin above and below the band.
    const double h = static_cast<double>(height);
    // With height 101, a step from 0.5 to 0.75 gives y0 = 24.75, hence top 25 and bottom 51: 26
    // rows, whichever of a and b is larger.
    const double y0 = h * (1.0 - std::max(a, b)) - 0.5;
    const int top = juce::roundToInt(y0);
    const int bottom = juce::roundToInt(y0 + std::max(std::abs(a - b) * h + 1.0, 0.0));
    return { 0, top, width, bottom - top };
}

void VectorVerticalMeter::paint(juce::Graphics& g)
{
    if (displayed <= 0.0)
    {
        g.fillAll(backgroundColour);
        return;
    }
    if (displayed >= 1.0)
    {
        g.fillAll(fillColour);
        return;
    }
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float top = static_cast<float>(1.0 - displayed) * h;
    g.setColour(backgroundColour);
    g.fillRect(0.0f, 0.0f, w, top);
    g.setColour(fillColour);
    g.fillRect(0.0f, top, w, static_cast<float>(displayed) * h);
}
