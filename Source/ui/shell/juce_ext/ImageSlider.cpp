/*
 * Draws a slider as a cap image, scaled to the control's thickness with its proportions kept and
 * moved along the length by the value.
 */
#include "Source/ui/shell/juce_ext/ImageSlider.h"

#include <algorithm>

ImageSlider::ImageSlider(const juce::Image& capImage, const juce::String& name)
    : SliderMidiAware(juce::Slider::LinearVertical, name), cap(capImage)
{
    setSize(cap.getWidth(), trackLength);
}

ImageSlider::~ImageSlider() = default;

bool ImageSlider::opensValueEditor(const juce::ModifierKeys& mods) const
{
    // Masking first drops all other flags; comparing with the full mask then demands both, not
    // just one of them.
    constexpr int ctrlAndRight = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier;
    return (mods.getRawFlags() & ctrlAndRight) == ctrlAndRight;
}

juce::Rectangle<int> ImageSlider::getCapArea()
{
    if (!cap.isValid())
        return {};
    const double p = valueToProportionOfLength(getValue());
    const int w = getWidth(), h = getHeight();
    if (isHorizontal())
    {
        const int capWidth = static_cast<int>(static_cast<double>(h) / cap.getHeight() * cap.getWidth());
        const int x = std::clamp(static_cast<int>(p * (w - capWidth)), 0, std::max(0, w - capWidth));
        return { x, 0, capWidth, h };
    }
    // At 40 by 250 with a 40 by 50 cap, the travel is 200; a proportion of 0.25 gives y = 0.75 *
    // 200 = 150, since y grows downwards.
    const int capHeight = static_cast<int>(static_cast<double>(w) / cap.getWidth() * cap.getHeight());
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow,
    // when the cap is longer than the control.
    const int y = std::clamp(static_cast<int>((1.0 - p) * (h - capHeight)), 0, std::max(0, h - capHeight));
    return { 0, y, w, capHeight };
}

void ImageSlider::paint(juce::Graphics& g)
{
    const juce::Rectangle<int> area = getCapArea();
    if (area.isEmpty())
        return;
    g.drawImage(cap, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, cap.getWidth(), cap.getHeight());
}
