#pragma once

#include "Source/ui/shell/juce_ext/FilmStripKnob.h"

#include <cstdint>

/** A busy spinner: a reversed 24-frame strip stepped one frame per call of advanceFrame once its
    first frame time has passed, wrapping from the last frame to the first. Takes no mouse input. */
class FilmStripAnimation : public FilmStripKnob
{
public:
    static constexpr int frames = 24;

    /** period: the time of the whole turn in milliseconds. */
    FilmStripAnimation(float periodMs, const juce::Image& strip, const juce::String& name);
    ~FilmStripAnimation() override;

    /** One frame further (silently) when more than one frame time has passed since the
        animation was built; past the top of the range back to 0. Its owner's refresh calls it. */
    void advanceFrame();

    float getPeriodMs() const noexcept { return periodMs; }
    float getFrameTimeMs() const noexcept { return frameTimeMs; }

private:
    float periodMs;
    int64_t startTimeMs;
    float frameTimeMs;
};
