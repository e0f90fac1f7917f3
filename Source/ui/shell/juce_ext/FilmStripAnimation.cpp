#include "Source/ui/shell/juce_ext/FilmStripAnimation.h"

FilmStripAnimation::FilmStripAnimation(float period, const juce::Image& strip, const juce::String& name)
    : FilmStripKnob(strip, frames, true, name)
    , periodMs(period)
    , startTimeMs(juce::Time::currentTimeMillis())
    , frameTimeMs(period / static_cast<float>(frames))
{
    setEnabled(false);
}

FilmStripAnimation::~FilmStripAnimation() = default;

void FilmStripAnimation::advanceFrame()
{
    const int64_t elapsed = juce::Time::currentTimeMillis() - startTimeMs;
    if (static_cast<float>(elapsed) <= frameTimeMs)
        return;
    // One step of 1/24 from the step the value is on: adding 1/24 to the value again and again
    // drifts below the steps, and a frame would then show twice while its neighbour never does.
    double v = (juce::roundToInt(getValue() * frames) + 1) / static_cast<double>(frames);
    if (v > 1.0)
        v = 0.0;
    setValue(v, juce::dontSendNotification);
}
