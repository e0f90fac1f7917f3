/*
 * Draws a profile's buttons as flat pills in two styles that share one fill helper. The first
 * style starts from transparent colours and gets its visible shade from the hover and press
 * contrast, while the second keeps the colour it is given and varies only the opacity. The
 * constructors set default colours, which apply to a button that has none of its own.
 */
#include "Source/sharing/juce_ext/views/UserProfileLookAndFeels.h"

#include "Source/ui/shell/juce_ext/ActivationComponentsLookAndFeel.h"

namespace Rigvale::Sharing
{

namespace
{

void fillPill(juce::Graphics& g, const juce::Button& button, juce::Colour colour)
{
    g.setColour(colour);
    // A button 27 high gets corners of 12.15, a little less than the 13.5 of a full half circle.
    g.fillRoundedRectangle(button.getLocalBounds().toFloat(), 0.45f * static_cast<float>(button.getHeight()));
}

} // namespace

UserProfileLookAndFeel::UserProfileLookAndFeel()
{
    setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    setColour(juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    setColour(juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setColour(juce::ScrollBar::thumbColourId, ActivationComponentsLookAndFeel::getInstance().findColour(juce::ScrollBar::thumbColourId));
}

void UserProfileLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                  bool highlighted, bool down)
{
    const float saturation = button.hasKeyboardFocus(true) ? 1.3f : 0.9f;
    juce::Colour base = backgroundColour.withMultipliedSaturation(saturation).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    // contrasting lays translucent black or white over the base, so even a fully transparent
    // background becomes visible. Down is tested first, since a pressed button is normally under
    // the mouse too.
    if (down)
        base = base.contrasting(0.2f);
    else if (highlighted)
        base = base.contrasting(0.05f);
    fillPill(g, button, base);
}

juce::Font UserProfileLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return juce::Font(0.6f * static_cast<float>(buttonHeight));
}

UserProfileFollowBtnLookAndFeel::UserProfileFollowBtnLookAndFeel()
{
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xffffffff));
    setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff222222));
    setColour(juce::TextButton::textColourOffId, juce::Colour(0xff272727));
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xffffffff));
}

void UserProfileFollowBtnLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                           bool highlighted, bool)
{
    // Disabled takes precedence over hover. The on state needs no case here, because TextButton
    // already passes the matching on or off colour as the background.
    const float alpha = !button.isEnabled() ? 0.5f : highlighted ? 0.85f : 1.0f;
    fillPill(g, button, backgroundColour.withMultipliedAlpha(alpha));
}

} // namespace Rigvale::Sharing
