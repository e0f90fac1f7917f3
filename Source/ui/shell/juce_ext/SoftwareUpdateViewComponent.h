#pragma once

// The software-update overlay the main editor shows on demand: a 480 x 360 panel that says what
// the last update check found, with a button that opens the installer link ("Download" or
// "Downgrade"), a "Check For Update" button and an "X". While it is shown it dims the whole
// editor behind it, and every showing starts a check. Results come from the process's checker
// on its worker thread and are shown on the message thread.

#include "Source/content/SoftwareUpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SoftwareUpdateViewComponent : public juce::Component, private juce::AsyncUpdater, private SoftwareUpdateChecker::Listener
{
public:
    static constexpr int viewWidth = 480, viewHeight = 360;

    /** Registers with the checker (which is not owned and outlives the view). */
    explicit SoftwareUpdateViewComponent(SoftwareUpdateChecker& checker);
    ~SoftwareUpdateViewComponent() override;

    /** Opens the installer link; the desktop's browser unless a test installs its own. */
    std::function<void(const juce::URL&)> openLink;

    /** The outcome shown (RigvaleUpdates::Outcome), 0 until a result came. */
    int getOutcome() const noexcept { return outcome; }

    /** Takes the checker's result now (what the asynchronous update does). */
    void showCheckerResult() { handleAsyncUpdate(); }

    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& getDownloadButton() noexcept { return downloadButton; }
    juce::TextButton& getCheckButton() noexcept { return checkButton; }
    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getMessageLabel() noexcept { return messageLabel; }
    juce::Label& getLatestVersionLabel() noexcept { return latestVersionLabel; }
    juce::Component& getDimmer() noexcept { return dimmer; }

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    /** The translucent layer over the editor. */
    class BackgroundDimmer : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0x80000000)); }
    };

    void handleAsyncUpdate() override;
    void updateCheckFinished() override { triggerAsyncUpdate(); }
    void setContentVisible(bool visible);
    void showResult();

    SoftwareUpdateChecker& checker;
    int outcome = RigvaleUpdates::upToDate;
    // The progress bar shows its busy animation for a value outside 0 to 1.
    double busyProgress = 100.0;
    BackgroundDimmer dimmer;
    juce::TextButton closeButton;
    juce::Label titleLabel, messageLabel;
    juce::TextButton downloadButton, checkButton;
    juce::ProgressBar progressBar{ busyProgress };
    juce::Label installedCaptionLabel, latestCaptionLabel, installedVersionLabel, latestVersionLabel;
};
