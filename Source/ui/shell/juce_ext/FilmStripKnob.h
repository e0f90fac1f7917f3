#pragma once

#include "Source/ui/shell/juce_ext/SliderMidiAware.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The frame a strip of frameCount frames shows for a value in lo..hi: the value's position
    times the count, truncated; the top of the range shows the last frame; reversed strips count
    from the bottom. */
int filmStripFrameIndex(double value, double lo, double hi, int frameCount, bool reversed);

/** A rotary knob drawn from a film strip: one image with its frames stacked vertically, frame 0
    at the top, the frame of the value drawn scaled to the knob's size. The knob is built at one
    frame's size; a view's layout may resize it.

    The frame scaled to the knob's size is kept, so repainting a knob whose value and size have
    not changed scales nothing (the picture is the same as scaling the frame on every paint). */
class FilmStripKnob : public SliderMidiAware
{
public:
    /** A rotary vertical-drag knob of one frame's size; frameCount is at least 1. */
    FilmStripKnob(const juce::Image& strip, int frameCount, bool reversed, const juce::String& name);
    ~FilmStripKnob() override;

    /** A new strip (a theme change): its frame count, frames counted from the top again, and the
        knob resized to one frame. */
    void setFilmStrip(const juce::Image& strip, int frameCount);

    /** The frame the knob shows now. */
    int getFrameIndex() const;

    int getFrameCount() const noexcept { return frameCount; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }
    const juce::Image& getFilmStrip() const noexcept { return strip; }

    void paint(juce::Graphics& g) override;

    /** The knob does no layout of its own. */
    void resized() override {}

    bool reversed = false;

private:
    void takeStrip(const juce::Image& newStrip, int newFrameCount);

    juce::Image strip;
    int frameCount = 1;
    int frameWidth = 0;
    int frameHeight = 0;
    juce::Rectangle<int> frameArea;

    // The last frame drawn, scaled to the knob's size at the time.
    juce::Image scaledFrame;
    int scaledFrameIndex = -1;
};
