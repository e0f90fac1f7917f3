/*
 * Draws a badge over a panel header from the last update check. The checker's callback only
 * triggers an asynchronous update; handleAsyncUpdate then copies the outcome and its text on the
 * message thread, and paint works from those copies.
 */
#include "Source/ui/shell/juce_ext/SoftwareUpdateSidebarComponent.h"

#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include <cmath>

SoftwareUpdateSidebarComponent::SoftwareUpdateSidebarComponent(const juce::Drawable* icon, juce::Colour iconColour,
                                                               const juce::String& title, SoftwareUpdateChecker& c)
    : ProductPanelHeader(icon, iconColour, title), checker(c)
{
    checker.addListener(this);
}

SoftwareUpdateSidebarComponent::~SoftwareUpdateSidebarComponent()
{
    // Unregistering comes first: in the other order, a check that finishes between the two steps
    // could post a new update after the cancel.
    checker.removeListener(this);
    cancelPendingUpdate();
}

juce::String SoftwareUpdateSidebarComponent::badgeFor(int outcome)
{
    switch (outcome)
    {
        case RigvaleUpdates::updateAvailable: return "Update available!";
        case RigvaleUpdates::betaVersion: return "Beta version";
        default: return {};
    }
}

void SoftwareUpdateSidebarComponent::handleAsyncUpdate()
{
    outcome = checker.getOutcome();
    badgeText = badgeFor(outcome);
    repaint();
}

void SoftwareUpdateSidebarComponent::paint(juce::Graphics& g)
{
    PanelHeader::paint(g);
    if (badgeText.isEmpty())
        return;
    const juce::Font font = juce::Font(RigvaleLookAndFeel::getItalicTypeface()).withHeight(static_cast<float>(getHeight()) * 0.4f);
    // Rounding up keeps the badge's last pixel inside the reserved width, so the text ends about 2
    // pixels before the right edge.
    const int w = static_cast<int>(std::ceil(font.getStringWidthFloat(badgeText)));
    const bool dark = isDarkMode();
    const juce::uint32 colour =
        outcome == RigvaleUpdates::updateAvailable ? (dark ? 0xff43fe65 : 0xff8216b1) : (dark ? 0xffffffff : 0xff000000);
    g.setColour(juce::Colour(colour));
    g.setFont(font);
    g.drawSingleLineText(badgeText, getWidth() - w - 2, static_cast<int>(getHeight() * 0.65), juce::Justification::left);
}
