/*
 * Turns a smoothed pitch position into a marker drawn against a fixed centre mark.
 * setTargetPosition stores the snapped position and asks for a repaint; paint and the in-tune test
 * both derive their rectangles from that position and the current size, through markerHalves and
 * getCentreMark. No geometry is cached, so a new size or a change of glowMarker takes effect at
 * the next paint.
 */
#include "Source/ui/shell/juce_ext/VectorSimpleTunerMeter.h"

VectorSimpleTunerMeter::VectorSimpleTunerMeter(juce::Colour marker, juce::Colour inTune, juce::Colour centre, juce::Colour border,
                                               juce::Colour background)
    : markerColour(marker), inTuneColour(inTune), centreColour(centre), borderColour(border), backgroundColour(background)
{
}

VectorSimpleTunerMeter::~VectorSimpleTunerMeter() = default;

void VectorSimpleTunerMeter::setTargetPosition(float target)
{
    targetPosition = target;
    // Snapping also clamps to 0..1. The exact comparison works because inputs in one step give the
    // same float: 0.5012 and 0.4995 both become 0.5, so the second of them repaints nothing.
    const float snapped = positionRange.snapToLegalValue(target);
    if (snapped == position)
        return;
    position = snapped;
    repaint();
}

juce::Rectangle<float> VectorSimpleTunerMeter::getCentreMark() const
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float bw = 0.05f * w, bh = 0.8f * h;
    return { w * 0.5f - bw * 0.5f, h * 0.5f - bh * 0.5f, bw, bh };
}

std::pair<juce::Rectangle<float>, juce::Rectangle<float>> VectorSimpleTunerMeter::markerHalves() const
{
    // In a meter 200 wide at position 0.5, bw is 10 and px is 100: the plain bar spans 95 to 105,
    // the glow halves 96 to 101 and 99 to 104.
    const juce::Rectangle<float> mark = getCentreMark();
    const float bw = mark.getWidth();
    const float px = static_cast<float>(getWidth()) * position;
    if (!glowMarker)
    {
        const juce::Rectangle<float> bar(px - bw * 0.5f, mark.getY(), bw, mark.getHeight());
        return { bar, bar };
    }
    // The halves overlap by 2 pixels round px, so the marker reads as one bar.
    return { { px - bw * 0.5f + 1.0f, mark.getY(), bw * 0.5f, mark.getHeight() }, { px - 1.0f, mark.getY(), bw * 0.5f, mark.getHeight() } };
}

juce::Rectangle<float> VectorSimpleTunerMeter::getMarkerArea() const
{
    const auto [left, right] = markerHalves();
    return left.getUnion(right);
}

bool VectorSimpleTunerMeter::isMarkerInTune() const
{
    const juce::Rectangle<float> mark = getCentreMark();
    const auto [left, right] = markerHalves();
    return left.intersects(mark) || right.intersects(mark);
}

void VectorSimpleTunerMeter::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
    g.setColour(borderColour);
    g.drawRect(getLocalBounds().toFloat(), 1.0f);

    const juce::Colour colour = isMarkerInTune() ? inTuneColour : markerColour;
    const auto [left, right] = markerHalves();
    if (glowMarker)
    {
        g.setGradientFill(juce::ColourGradient(colour.withAlpha(0.0f), left.getX(), 0.0f, colour, left.getRight(), 0.0f, false));
        g.fillRect(left);
        g.setGradientFill(juce::ColourGradient(colour, right.getX(), 0.0f, colour.withAlpha(0.0f), right.getRight(), 0.0f, false));
        g.fillRect(right);
    }
    else
    {
        g.setColour(colour);
        g.fillRect(left);
    }
    // Drawn last so that the outline stays visible over a marker in tune.
    g.setColour(centreColour);
    g.drawRect(getCentreMark(), 1.0f);
}
