/*
 * Draws a horizontal slider as a row of icons, tinted one way up to the value and another way
 * beyond it. The track and the icons derive from the same cell width, so a drag lands on the icon
 * under the mouse.
 */
#include "Source/ui/shell/juce_ext/IconStripSlider.h"

#include <algorithm>

juce::Slider::SliderLayout IconStripSlider::SliderLookAndFeel::getSliderLayout(juce::Slider& slider)
{
    // With five icons and a width of 140, a cell is 20 and the track runs from 10 to 110. Value 3
    // then lies at 70, inside the third icon, which spans 62 to 80 when the height is at least 20.
    const int n = iconCount;
    const int cell = slider.getWidth() / (n + 2);
    const int right = static_cast<int>((n + 0.5) * cell);
    const int left = std::min(static_cast<int>(cell * 0.5), right);
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { left, 0, right - left, slider.getHeight() };
    return layout;
}

IconStripSlider::IconStripSlider(const juce::Drawable* iconToCopy, juce::Colour colour, const juce::String& name)
    : juce::Slider(name), icon(iconToCopy != nullptr ? iconToCopy->createCopy() : nullptr), iconColour(colour)
{
    setLookAndFeel(&lookAndFeel);
    setSliderStyle(juce::Slider::LinearHorizontal);
    setTextBoxStyle(juce::Slider::NoTextBox, true, getTextBoxWidth(), getTextBoxHeight());
    setRange(0.0, 5.0, 1.0);
    setDoubleClickReturnValue(true, 0.0, juce::ModifierKeys::altModifier);
    setColour(filledIconColourId, juce::Colours::transparentBlack);
    setColour(emptyIconColourId, juce::Colours::transparentBlack);
}

// The look-and-feel is a member and dies before the Slider base, so it is detached first.
IconStripSlider::~IconStripSlider() { setLookAndFeel(nullptr); }

juce::Rectangle<float> IconStripSlider::getIconArea(int i) const
{
    const int cell = getWidth() / (iconCount + 2);
    const float size = static_cast<float>(std::min(getHeight(), cell)) * 0.9f;
    return { static_cast<float>(cell * (i + 1)) - size, (static_cast<float>(getHeight()) - size) * 0.5f, size, size };
}

void IconStripSlider::paint(juce::Graphics& g)
{
    if (icon == nullptr || iconCount < 1)
        return;
    for (int i = 1; i <= iconCount; ++i)
    {
        const juce::Colour tint = findColour(i <= getValue() ? filledIconColourId : emptyIconColourId);
        // The one drawable is recoloured in place, so iconColour must track the colour it holds
        // now.
        if (tint.getAlpha() != 0 && tint != iconColour && icon->replaceColour(iconColour, tint))
            iconColour = tint;
        icon->drawWithin(g, getIconArea(i), juce::RectanglePlacement::fillDestination, 1.0f);
    }
}

void IconStripSlider::mouseUp(const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        juce::Slider::mouseUp(e);
}

void IconStripSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        juce::Slider::mouseDoubleClick(e);
}
