#include "Source/ui/shell/juce_ext/FilmStripMultiStateButton.h"

#include <algorithm>

FilmStripMultiStateButton::FilmStripMultiStateButton(const juce::Image& strip, int frameCount, const juce::String& name)
    : FilmStripKnob(strip, frameCount, false, name)
{
}

FilmStripMultiStateButton::~FilmStripMultiStateButton() = default;

int FilmStripMultiStateButton::stateOf(double value, int frameCount)
{
    return std::clamp(static_cast<int>(value * frameCount), 0, std::max(0, frameCount - 1));
}

void FilmStripMultiStateButton::mouseUp(const juce::MouseEvent& e)
{
    if (isMenuTrigger(e.mods))
    {
        if (isEnabled())
            showMenu();
        return;
    }
    if (isEnabled())
    {
        const int n = getFrameCount();
        const int state = stateOf(getValue(), n);
        const int next = state + 1 < n ? state + 1 : 0;
        setValue((next + 0.5) / n, juce::sendNotificationSync);
    }
    // The press began the slider's drag gesture (the view's parameter gesture): end it, so the
    // step is one whole gesture.
    juce::Slider::mouseUp(e);
}
