/*
 * Draws a slider as one frame of a vertical film strip. filmStripFrameIndex maps the value to a
 * frame, and paint cuts that frame out, scales it to the knob's size and keeps the result for
 * later paints. The constructor and setFilmStrip both go through takeStrip, which derives the
 * frame size and drops the kept frame.
 */
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"

#include <algorithm>

int filmStripFrameIndex(double value, double lo, double hi, int frameCount, bool reversed)
{
    if (frameCount < 1)
        return 0;
    // With 24 frames over 0..1, 0.5 gives frame 12, or 11 when reversed; 1.0 gives 24, clamped to
    // 23. An empty range counts as position 0, which avoids dividing by zero.
    const double position = hi > lo ? (value - lo) / (hi - lo) : 0.0;
    const int index = std::clamp(static_cast<int>(position * frameCount), 0, frameCount - 1);
    return reversed ? frameCount - 1 - index : index;
}

FilmStripKnob::FilmStripKnob(const juce::Image& newStrip, int newFrameCount, bool isReversed, const juce::String& name)
    : SliderMidiAware(juce::Slider::RotaryVerticalDrag, name), reversed(isReversed)
{
    takeStrip(newStrip, newFrameCount);
}

FilmStripKnob::~FilmStripKnob() = default;

void FilmStripKnob::setFilmStrip(const juce::Image& newStrip, int newFrameCount)
{
    reversed = false;
    takeStrip(newStrip, newFrameCount);
    repaint();
}

void FilmStripKnob::takeStrip(const juce::Image& newStrip, int newFrameCount)
{
    strip = newStrip;
    frameCount = std::max(1, newFrameCount);
    frameWidth = strip.getWidth();
    frameHeight = strip.getHeight() / frameCount;
    frameArea = { 0, 0, frameWidth, frameHeight };
    scaledFrame = {};
    // No frame has index -1, so the next paint scales afresh even if the new strip shows the same
    // index at the same size.
    scaledFrameIndex = -1;
    setSize(frameWidth, frameHeight);
}

int FilmStripKnob::getFrameIndex() const { return filmStripFrameIndex(getValue(), getMinimum(), getMaximum(), frameCount, reversed); }

void FilmStripKnob::paint(juce::Graphics& g)
{
    if (!strip.isValid() || frameHeight < 1 || getWidth() < 1 || getHeight() < 1)
        return;
    const int index = getFrameIndex();
    if (index != scaledFrameIndex || scaledFrame.getWidth() != getWidth() || scaledFrame.getHeight() != getHeight())
    {
        frameArea.setY(index * frameHeight);
        scaledFrame = strip.getClippedImage(frameArea).rescaled(getWidth(), getHeight(), juce::Graphics::mediumResamplingQuality);
        scaledFrameIndex = index;
    }
    g.drawImageAt(scaledFrame, 0, 0);
}
