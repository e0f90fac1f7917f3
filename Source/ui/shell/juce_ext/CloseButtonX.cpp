/*
 * Paints a close button whose cross scales with the component, its coordinates being fractions of
 * 23: at 46 x 46 the strokes run between 12 and 34 and are 4 thick.
 */
#include "Source/ui/shell/juce_ext/CloseButtonX.h"

CloseButtonX::CloseButtonX(const juce::String& name) : juce::Button(name) {}

void CloseButtonX::paintButton(juce::Graphics& g, bool highlighted, bool)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The background alpha drops from 255 to 178 under the mouse.
    g.setColour(findColour(juce::TextButton::buttonColourId).withAlpha(static_cast<juce::uint8>(highlighted ? 178 : 255)));
    g.fillAll();
    g.setColour(findColour(juce::TextButton::textColourOffId));
    const float thickness = h * 2.0f / 23.0f;
    g.drawLine(w * 6.0f / 23.0f, h * 6.0f / 23.0f, w * 17.0f / 23.0f, h * 17.0f / 23.0f, thickness);
    g.drawLine(w * 6.0f / 23.0f, h * 17.0f / 23.0f, w * 17.0f / 23.0f, h * 6.0f / 23.0f, thickness);
}
