#pragma once

// The third page of a new capture: the training mode and the compute back end, the start of the
// training of the imported recording, its progress, and its cancel and restart. The training
// belongs to the trace manager; the page writes the manager's choices, starts the run through
// the manager, and on every refresh reads the training state as one snapshot (atomics, and the
// status text copied under its lock), never waiting for the training thread.

#include "Source/neural_mimeon/training/TrainingOrchestration.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageBase.h"
#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"

#include <array>
#include <memory>

class NeuralMimeonPageTracingComponent : public NeuralMimeonPageBase
{
public:
    static constexpr const char* startText = "Start Tracing";
    static constexpr const char* restartText = "Restart Tracing";
    static constexpr const char* cancelText = "Cancel Tracing";
    static constexpr const char* cancellingText = "Cancel In Progress...";

    /** What one refresh read of the training state. */
    struct Snapshot
    {
        bool running = false, finished = false, cancelRequested = false, cloud = false;
        double progress = 0.0;
        juce::String statusText;
    };
    static Snapshot read(const Ostrum::TrainingJobState& state);

    /** training: the run the manager starts (its state and its stop). */
    NeuralMimeonPageTracingComponent(Ostrum::juce_ext::AudioApplication& processor, NeuralTraceManager& traceManager,
                                     Ostrum::TrainingOrchestration& training, int mode);
    ~NeuralMimeonPageTracingComponent() override;

    void paint(juce::Graphics& g) override;
    void refreshView() override;
    void layoutComponents() override;
    void visibilityUpdated() override;
    bool canProceed() override;
    void resetPage() override {}
    void buttonClicked(juce::Button* button) override;

    void handleStartButton();
    void showBackendInfo();

    /** True while the cancel question is open (the wizard leaves its modal state alone). */
    bool cancelPromptOpen = false;

    juce::DrawableButton& getModeButton(int i) { return *modeButtons[static_cast<size_t>(i)]; }
    AutoResizableLabel& getModeLabel(int i) { return *modeLabels[static_cast<size_t>(i)]; }
    juce::TextEditor& getModeText() noexcept { return modeText; }
    juce::ComboBox& getBackendBox() noexcept { return backendBox; }
    juce::DrawableButton& getBackendInfoButton() noexcept { return backendInfoButton; }
    juce::TextButton& getStartButton() noexcept { return startButton; }
    AutoResizableLabel& getStatusLabel() noexcept { return *statusLabel; }
    juce::ProgressBar& getProgressBar() noexcept { return *progressBar; }
    juce::Component& getBusyIndicator() noexcept { return *busyIndicator; }
    juce::DrawableButton& getFinishedIcon() noexcept { return finishedIcon; }

private:
    void selectMode(int mode);
    void updateModeText();
    bool toneExists() const;

    Ostrum::TrainingOrchestration& training;
    // The values the progress bars show: they outlive the bars, which hold references to them.
    double shownProgress = 0.0;
    double endlessProgress = 100.0;

    std::unique_ptr<AutoResizableLabel> titleLabel, configureLabel, runLabel, statusLabel;
    std::array<std::unique_ptr<juce::DrawableButton>, 2> modeButtons;
    std::array<std::unique_ptr<AutoResizableLabel>, 2> modeLabels;
    juce::TextEditor modeText;
    juce::ComboBox backendBox;
    juce::DrawableButton backendInfoButton{ "buttonBackendModeInfo", juce::DrawableButton::ImageFitted };
    juce::TextButton startButton{ "buttonStartTracing" };
    std::unique_ptr<juce::ProgressBar> progressBar, busyIndicator;
    juce::DrawableButton finishedIcon{ "iconTracingFinished", juce::DrawableButton::ImageFitted };
};
