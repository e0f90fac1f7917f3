#pragma once

// The second page of a new capture: where to find the reference test tone, how to record the
// device through it, and the import of that recording, which the trace manager checks against
// the tone. The page shows the chosen file, a status icon and the manager's verdict; everything
// it shows is read from the trace manager.

#include "Source/ui/capture/juce_ext/NeuralMimeonPageBase.h"
#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"

#include <memory>

class NeuralMimeonPageSetupComponent : public NeuralMimeonPageBase
{
public:
    NeuralMimeonPageSetupComponent(Ostrum::juce_ext::AudioApplication& processor, NeuralTraceManager& traceManager, int mode);
    ~NeuralMimeonPageSetupComponent() override;

    void paint(juce::Graphics& g) override;
    void layoutComponents() override;
    void visibilityUpdated() override;
    bool canProceed() override { return traceManager.levelsAccepted; }
    void resetPage() override {}

    /** Shows the test tone in the file manager. */
    void locateTone();

    /** Asks for the recording (after the reset question when a model exists), imports it and
        shows the level check's verdict. Every question is asynchronous. */
    void importProcessedFile();

    void refreshFileStatus();

    /** The status icon's design x for a level status: just before the centred message. */
    static int statusIconX(int levelStatus);

    juce::TextButton& getLocateButton() noexcept { return locateButton; }
    juce::TextButton& getImportButton() noexcept { return importButton; }
    AutoResizableLabel& getSelectedFileLabel() noexcept { return *selectedFileLabel; }
    AutoResizableLabel& getFileStatusLabel() noexcept { return *fileStatusLabel; }
    juce::DrawableButton& getFileStatusIcon() noexcept { return fileStatusIcon; }
    AutoResizableLabel& getStepOneText() noexcept { return *stepOneText; }

private:
    void chooseRecording();
    juce::File testTone() const;

    std::unique_ptr<AutoResizableLabel> titleLabel, stepOneLabel, stepOneText, stepTwoLabel, stepTwoText, stepThreeLabel, stepThreeText;
    juce::TextButton locateButton, importButton;
    std::unique_ptr<AutoResizableLabel> selectedFileLabel;
    juce::DrawableButton fileStatusIcon{ "iconFileStatus", juce::DrawableButton::ImageFitted };
    std::unique_ptr<AutoResizableLabel> fileStatusLabel;
};
