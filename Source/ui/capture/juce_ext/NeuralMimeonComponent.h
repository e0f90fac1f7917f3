#pragma once

// The capture wizard: the panel the editor lays over its main area to walk the user through one
// capture (welcome, setup, tracing, settings, save) or through the edit of a saved trace
// (type, settings, info), one page at a time under a step indicator, with a footer of navigation
// buttons and the "Preview Trace" switch. It holds no capture data: everything lives in the
// trace manager and the processor, reached through the host. While a training runs on the
// tracing page, and all through an edit, the wizard is modal so the rest of the editor is
// blocked. No modal loop runs: the match and every question call back.

#include "Source/ui/capture/juce_ext/CaptureWizardHost.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageBase.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <memory>
#include <vector>

class NeuralMimeonPageTracingComponent;

class NeuralMimeonComponent : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int designWidth = 980, designHeight = 637;
    static constexpr int newCapture = 0, editMode = 1;
    static constexpr int welcomePage = 0, tracingPage = 2, settingsPage = 3, savePage = 4;
    /** The editor state value of the page shown when the last editor closed. */
    static constexpr int pageIndexSlot = 11;

    static const juce::StringArray& captureStepNames();
    static const juce::StringArray& editStepNames();

    /** Builds the children; the pages of a new capture, on the page the last editor showed, come
        when the wizard first shows or is first driven. */
    explicit NeuralMimeonComponent(CaptureWizardHost& host);

    /** Stores whether the wizard was showing and on which page, then ends an edit. */
    ~NeuralMimeonComponent() override;

    /** Rebuilds the pages for the mode when it differs from the current one or when forced; in
        edit mode the first page shows and the wizard becomes modal. */
    void buildPages(int mode, bool force);

    /** Shows the page at the index clamped to the pages. */
    void goToPage(int index);

    /** The forward button: the next page, the match after the training, or the save. */
    void proceed();

    /** The restart button: "Start Again" asks first; "Cancel" drops an edit at once. */
    void startAgain();

    /** A fresh new capture: the session reset, the pages of a new capture reset, the first page. */
    void restartCapture();

    /** Opens the stored trace at the indexes of the trace manager's banks for editing: the trace
        becomes the current trace, its folder the save folder, and the wizard shows in edit mode.
        False (nothing changes) when no stored trace is at the indexes. */
    bool editSavedTrace(int folderIndex, int traceIndex);

    void paint(juce::Graphics& g) override;
    void refreshView() override;
    void layoutComponents() override;
    void visibilityUpdated() override {}
    void visibilityChanged() override;

    int getMode() const noexcept { return wizardMode; }
    int getPageCount() const noexcept { return static_cast<int>(pages.size()); }
    int getCurrentPageIndex() const noexcept { return currentPageIndex; }
    NeuralMimeonPageBase& getPage(int index)
    {
        ensurePages();
        return *pages[static_cast<size_t>(index)];
    }
    int getEditedFolderIndex() const noexcept { return editedFolderIndex; }
    int getEditedTraceIndex() const noexcept { return editedTraceIndex; }
    bool isMatchRunning() const noexcept { return matchRunning; }

    juce::DrawableButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& getBackButton() noexcept { return backButton; }
    juce::TextButton& getForwardButton() noexcept { return forwardButton; }
    juce::TextButton& getRestartButton() noexcept { return restartButton; }
    juce::ToggleButton& getPreviewToggle() noexcept { return previewToggle; }

private:
    /** Builds the pages of the current mode when there are none yet. */
    void ensurePages();
    void runMatch(const juce::String& title, std::function<void()> then);
    void saveEditedTrace();
    void closeEdit();
    bool trainingShown() const;
    bool isTopModal() const;
    NeuralMimeonPageTracingComponent* tracingPageComponent() const;

    CaptureWizardHost& host;
    NeuralTraceManager& traceManager;
    std::vector<std::unique_ptr<NeuralMimeonPageBase>> pages;
    juce::DrawableButton closeButton{ "buttonClose", juce::DrawableButton::ImageFitted };
    juce::TextButton backButton, forwardButton, restartButton;
    juce::ToggleButton previewToggle;
    int currentPageIndex = 0;
    int wizardMode = newCapture;
    int editedFolderIndex = -1, editedTraceIndex = -1;
    // What identified the edited trace when the edit began: the write-back goes to that trace
    // only, never to whatever now sits at the indexes.
    Ostrum::String editedTraceName, editedTraceUuid;
    bool matchRunning = false;
};
