#pragma once

#include "Source/ui/shell/juce_ext/CloseButtonX.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's notice that the product's data is missing or damaged (InstallationCheck): a
    headline and the details, in plain text on a warning panel, so it reads even when the
    interface pictures are what is missing. Hidden while it has no text; its close button hides it
    for the rest of the editor's life. Laid out at the main area's design width; its design height
    follows the text. */
class InstallationNotice : public juce::Component
{
public:
    static constexpr int designWidth = 980;

    InstallationNotice();

    /** Shows the texts, or hides the notice when both are empty. */
    void setTexts(const juce::String& headline, const juce::String& details);

    const juce::String& getHeadline() const noexcept { return headline; }
    const juce::String& getDetails() const noexcept { return details; }

    /** The height the texts take at the design width. */
    int getDesignHeight() const;

    juce::Button& getCloseButton() noexcept { return close; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::TextLayout layoutAt(float scale) const;

    CloseButtonX close{ "closeInstallationNotice" };
    juce::String headline, details;
};
