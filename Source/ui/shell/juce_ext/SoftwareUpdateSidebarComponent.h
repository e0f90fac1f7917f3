#pragma once

// The "Update" header of the sidebar: the page header of the other pages, with a small badge at
// its right end when the last update check found a newer release ("Update available!") or a
// newer installed version than released ("Beta version").

#include "Source/content/SoftwareUpdateChecker.h"
#include "Source/ui/shell/juce_ext/ProductPanelHeader.h"

class SoftwareUpdateSidebarComponent : public ProductPanelHeader, private juce::AsyncUpdater, private SoftwareUpdateChecker::Listener
{
public:
    /** The header's parameters as the other headers take them (the drawing is copied); registers
        with the checker, which is not owned and outlives the header. */
    SoftwareUpdateSidebarComponent(const juce::Drawable* icon, juce::Colour iconColour, const juce::String& title,
                                   SoftwareUpdateChecker& checker);
    ~SoftwareUpdateSidebarComponent() override;

    /** The badge for an outcome: only an update or a beta version has one. */
    static juce::String badgeFor(int outcome);

    const juce::String& getBadgeText() const noexcept { return badgeText; }

    /** Takes the checker's result now (what the asynchronous update does). */
    void showCheckerResult() { handleAsyncUpdate(); }

    void paint(juce::Graphics& g) override;

private:
    void handleAsyncUpdate() override;
    void updateCheckFinished() override { triggerAsyncUpdate(); }

    SoftwareUpdateChecker& checker;
    int outcome = RigvaleUpdates::upToDate;
    juce::String badgeText;
};
