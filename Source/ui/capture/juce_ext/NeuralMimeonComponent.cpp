/*
 * Drives the capture wizard and the editing of a saved trace with one set of navigation buttons
 * over a list of pages. The mode decides which pages are built and what the buttons do; the trace
 * itself lives in the shared trace manager, which the pages receive. Pages are built on first
 * need, and a change of mode replaces them. Moving forward may first adopt a trained model, run a
 * match or save, and the refresh step derives button and modal states from the mode, page,
 * training and match. When an edit ends, the wizard returns to an empty new capture.
 */
#include "Source/ui/capture/juce_ext/NeuralMimeonComponent.h"

#include "Source/neural_mimeon/training/TraceProgram.h"
#include "Source/ui/capture/juce_ext/CapturePageStyle.h"
#include "Source/ui/capture/juce_ext/MatchJob.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSaveComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSettingsComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSetupComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageTracingComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageWelcomeComponent.h"
#include "Source/ui/capture/juce_ext/TraceSaving.h"
#include "Source/ui/platform/juce_ext/DesktopServices.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include "framework/core/juce_ext/JuceString.h"

namespace
{
constexpr int buttonWidth = 90, buttonHeight = 36;

// A null value and an empty object or array both count as no model.
bool isEmptyModel(const nlohmann::json& model) { return model.is_null() || model.empty(); }

Ostrum::String traceUuid(const Ostrum::Program& trace) { return Ostrum::traceMetadataText(trace, Ostrum::String::fromUTF8("TraceUuid")); }
} // namespace

const juce::StringArray& NeuralMimeonComponent::captureStepNames()
{
    static const juce::StringArray names{ "Welcome", "Setup", "Tracing", "Settings", "Save" };
    return names;
}

const juce::StringArray& NeuralMimeonComponent::editStepNames()
{
    static const juce::StringArray names{ "Type", "Settings", "Info" };
    return names;
}

NeuralMimeonComponent::NeuralMimeonComponent(CaptureWizardHost& wizardHost)
    : AudioApplicationEditor(wizardHost.getApplication(), "NeuralMimeonComponent")
    , host(wizardHost)
    , traceManager(wizardHost.getTraceManager())
{
    if (const auto icon = CaptureStyle::recolouredIcon("IconReset.svg", juce::Colour(0xffffffff)))
        closeButton.setImages(icon.get());
    closeButton.setEdgeIndent(0);
    closeButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    // Closing only hides the wizard: the trace and the current page stay, so it can be shown again
    // where it was.
    closeButton.onClick = [this] { setVisible(false); };

    // Taken before any page exists, because the first build opens at this index. It is not checked
    // here; goToPage limits it to the pages there are.
    currentPageIndex = static_cast<int>(host.getEditorStateValues().slots[pageIndexSlot]);

    backButton.setButtonText(juce::translate("Back"));
    backButton.onClick = [this] { goToPage(currentPageIndex - 1); };
    forwardButton.onClick = [this] { proceed(); };
    restartButton.onClick = [this] { startAgain(); };
    for (juce::TextButton* button : { &backButton, &forwardButton, &restartButton })
        button->setLookAndFeel(&RigvaleBoldTextButtonLookAndFeel::getInstance());

    previewToggle.setButtonText(juce::translate("Preview Trace"));
    previewToggle.setLookAndFeel(&RigvaleAltToggleButtonLookAndFeel::getInstance());
    previewToggle.setColour(juce::ToggleButton::textColourId, juce::Colour(0xffffffff));
    previewToggle.setColour(juce::ToggleButton::tickColourId, juce::Colour(0xffffffff));
    previewToggle.onClick = [this] {
        // The flag in the manager is what refreshView shows in the toggle, so it has to change
        // together with the host's switch.
        traceManager.previewEnabled = previewToggle.getToggleState();
        host.setPreviewActive(traceManager.previewEnabled);
    };

    for (juce::Component* child :
         std::initializer_list<juce::Component*>{ &closeButton, &backButton, &forwardButton, &restartButton, &previewToggle })
        addAndMakeVisible(*child);
    setOpaque(true);
    setDesignSize(designWidth, designHeight);
    // The pages are built when the wizard first shows (or is first driven): an editor window
    // whose hidden wizard holds them all from the start is slow to paint in an LV2 host.
}

void NeuralMimeonComponent::ensurePages()
{
    // The build is forced because the requested mode equals the current one, which would otherwise
    // build nothing.
    if (pages.empty())
        buildPages(wizardMode, true);
}

void NeuralMimeonComponent::visibilityChanged()
{
    if (isVisible())
        ensurePages();
    AudioApplicationEditor::visibilityChanged();
}

NeuralMimeonComponent::~NeuralMimeonComponent()
{
    EditorStateValues& values = host.getEditorStateValues();
    // These values are stored before the edit is undone below, since restartCapture changes both
    // the mode and the page. Only a new capture is remembered; an edit leaves the wizard marked
    // closed, at page 0.
    setEditorStateValue(values, EditorStateValues::captureWizardOpen, isVisible() && wizardMode == newCapture);
    setEditorStateValue(values, pageIndexSlot, wizardMode == newCapture ? currentPageIndex : 0);
    if (wizardMode == editMode)
    {
        // Drops the edited trace from the shared manager, which outlives this component, so the
        // next wizard does not start with it.
        restartCapture();
        host.setPreviewActive(false);
    }
    // Unlike isTopModal, this also finds the wizard when another modal component is in front of
    // it.
    if (isCurrentlyModal(false))
        exitModalState(0);
    // The pages hold callbacks that use this component, so they go while it is still whole.
    pages.clear();
    // The look-and-feel objects are shared and not owned here, so the buttons let go of them
    // before they are destroyed.
    for (juce::TextButton* button : { &backButton, &forwardButton, &restartButton })
        button->setLookAndFeel(nullptr);
    previewToggle.setLookAndFeel(nullptr);
}

void NeuralMimeonComponent::buildPages(int mode, bool force)
{
    // Pages are replaced only for another mode or when forced. A new capture gets five pages and
    // an edit three, in the order of the matching step names, which paint looks up by the same
    // index.
    if (mode != wizardMode || force)
    {
        wizardMode = mode;
        pages.clear();
        Ostrum::juce_ext::AudioApplication& processor = application;
        auto welcome = std::make_unique<NeuralMimeonPageWelcomeComponent>(processor, traceManager, mode);
        auto settings = std::make_unique<NeuralMimeonPageSettingsComponent>(
            processor, traceManager,
            [this](const Ostrum::String& key, const Ostrum::Variant& value) { host.setPreviewMetadata(key, value); }, mode);
        // Pages ask for a match without a follow-up step: the wizard stays on the page when it
        // ends.
        const auto runMatchJob = [this](const juce::String& title) { runMatch(title, {}); };
        welcome->onRunMatchJob = runMatchJob;
        settings->onRunMatchJob = runMatchJob;
        pages.push_back(std::move(welcome));
        if (mode == newCapture)
        {
            pages.push_back(std::make_unique<NeuralMimeonPageSetupComponent>(processor, traceManager, mode));
            pages.push_back(std::make_unique<NeuralMimeonPageTracingComponent>(processor, traceManager, host.getTraining(), mode));
        }
        pages.push_back(std::move(settings));
        pages.push_back(std::make_unique<NeuralMimeonPageSaveComponent>(processor, traceManager, mode));
        // A forced build of a new capture keeps the index restored from the editor state, so a
        // stored 3 reopens Settings; a change of mode starts at 0.
        const int start = mode == newCapture && force ? currentPageIndex : 0;
        for (auto& page : pages)
        {
            // Hidden before being added, so that goToPage alone decides which page shows.
            page->setVisible(false);
            addChildComponent(*page);
        }
        // The new pages have no bounds yet, so the layout must run again before one is shown.
        resized();
        goToPage(start);
    }
    // This also runs when the edit pages already exist: opening another trace goes back to the
    // first page and keeps the wizard modal.
    if (wizardMode == editMode)
    {
        goToPage(0);
        if (!isTopModal())
            enterModalState(true);
    }
}

void NeuralMimeonComponent::goToPage(int index)
{
    // When buildPages calls this the list is already filled, so no second build starts.
    ensurePages();
    // Out-of-range indexes stop at the ends: with five pages, -1 gives 0 and 7 gives 4.
    currentPageIndex = juce::jlimit(0, getPageCount() - 1, index);
    for (auto& page : pages)
        page->setVisible(false);
    pages[static_cast<size_t>(currentPageIndex)]->setVisible(true);
    repaint();
}

void NeuralMimeonComponent::proceed()
{
    ensurePages();
    // The running match may turn the page itself when it ends, so a second step forward is ignored
    // until then.
    if (matchRunning)
        return;
    if (wizardMode == newCapture && currentPageIndex == tracingPage)
    {
        // Only a run that finished for this capture gives the model: a new recording forgets the
        // run, so the model of an earlier recording is never adopted.
        if (isEmptyModel(traceManager.trainedModel) && host.getTraining().getState().success.load())
            traceManager.setTrainedModel(host.getTraining().getState().getResult());
        // An empty spectrum means that no match has been stored in this trace yet. The page then
        // turns when the match ends, whether or not it succeeded; with a spectrum present it turns
        // at once.
        if (Ostrum::juce_ext::toJuceString(
                traceManager.currentTrace.metadataValue(Ostrum::String::fromUTF8("CompensationSpectrum")).toString())
                .isEmpty())
            runMatch(juce::translate("Configuring Settings - please wait..."), [this] { goToPage(settingsPage); });
        else
            goToPage(settingsPage);
    }
    else if (wizardMode == newCapture && currentPageIndex == savePage)
    {
        // When saving returns false, the wizard stays open on this page with the trace untouched
        // by this branch.
        if (CaptureTraceSaving::saveTrace(host, *this))
        {
            setVisible(false);
            restartCapture();
        }
    }
    else if (wizardMode == editMode && currentPageIndex == getPageCount() - 1)
        saveEditedTrace();
    else
        goToPage(currentPageIndex + 1);
}

void NeuralMimeonComponent::runMatch(const juce::String& title, std::function<void()> then)
{
    // Set before the job starts, to block the forward button from the first moment, and cleared
    // before the follow-up step runs, so that step may start another match.
    matchRunning = true;
    // The callback may use this directly, because runMatchJob drops it when the component has
    // gone.
    runMatchJob(host, title, *this, [this, then = std::move(then)] {
        matchRunning = false;
        if (then)
            then();
    });
}

void NeuralMimeonComponent::startAgain()
{
    // In an edit this button reads Cancel and closes without a question; the stored trace has not
    // been changed yet.
    if (wizardMode == editMode)
    {
        closeEdit();
        return;
    }
    DesktopServices::get().showMessageBox(
        juce::MessageBoxOptions()
            .withTitle(juce::translate("Warning"))
            .withMessage(juce::translate("The current Trace is not saved and will be discarded, do you wish to continue?"))
            .withButton(juce::translate("OK"))
            .withButton(juce::translate("Cancel"))
            .withAssociatedComponent(getTopLevelComponent()),
        [self = juce::Component::SafePointer<NeuralMimeonComponent>(this)](int result) {
            // The answer arrives later, when the wizard may be gone. Only result 1 discards the
            // trace.
            if (self != nullptr && result == 1)
                self->restartCapture();
        });
}

// Empties the trace first, then makes sure the capture pages are in place and resets each of them.
// When no page has been built yet the loop does nothing, and goToPage builds them.
void NeuralMimeonComponent::restartCapture()
{
    traceManager.resetCurrentTrace();
    buildPages(newCapture, false);
    for (auto& page : pages)
        page->resetPage();
    goToPage(welcomePage);
    host.setPreviewActive(traceManager.previewEnabled);
    // With -1 as the folder index, saveEditedTrace finds no trace to write to.
    editedFolderIndex = editedTraceIndex = -1;
    editedTraceName = editedTraceUuid = Ostrum::String();
}

void NeuralMimeonComponent::closeEdit()
{
    // Goes first, because it brings back the capture pages and thereby ends the edit mode that
    // would make the wizard modal again.
    restartCapture();
    if (isTopModal())
        exitModalState(0);
    setVisible(false);
}

// Opens a copy of a stored trace for editing. It returns false, with nothing changed, when the
// folder index is out of range or the folder has no such trace.
bool NeuralMimeonComponent::editSavedTrace(int folderIndex, int traceIndex)
{
    Ostrum::ProgramBankAggregator& banks = traceManager.getTraceBanks();
    if (folderIndex < 0 || folderIndex >= banks.banks.getCount())
        return false;
    const Ostrum::Program* stored = banks.banks[folderIndex].getProgram(traceIndex);
    if (stored == nullptr)
        return false;
    editedFolderIndex = folderIndex;
    editedTraceIndex = traceIndex;
    // Name and identifier are kept beside the indexes so that saveEditedTrace can tell whether the
    // same trace is still at that place.
    editedTraceName = stored->name;
    editedTraceUuid = traceUuid(*stored);
    const juce::String folder = banks.banks[folderIndex].name.toJuceString();
    // A copy made before the reset, so the edit works on its own data and the stored trace changes
    // only on saving.
    const Ostrum::Program trace = *stored;
    traceManager.resetCurrentTrace();
    // The pages are built before the trace arrives: a page that is built writes its empty form
    // into the manager.
    buildPages(editMode, false);
    traceManager.currentTrace = trace;
    traceManager.applyTraceMetadata();
    // Set after the reset and the page build for the same reason as the trace.
    traceManager.saveFolderName = folder;
    goToPage(0);
    setVisible(true);
    return true;
}

void NeuralMimeonComponent::saveEditedTrace()
{
    Ostrum::ProgramBankAggregator& banks = traceManager.getTraceBanks();
    // Indexes alone are not enough: if the trace at 3 was opened and the one at 1 has since been
    // deleted, 3 now holds its successor, which the name and identifier below expose.
    Ostrum::Program* stored = editedFolderIndex >= 0 && editedFolderIndex < banks.banks.getCount()
                                  ? banks.banks[editedFolderIndex].getProgram(editedTraceIndex)
                                  : nullptr;
    // The folders may have changed since the edit began: only the trace that was opened is
    // written back, and nothing is written when it is not where it was.
    if (stored == nullptr || stored->name != editedTraceName || traceUuid(*stored) != editedTraceUuid)
    {
        DesktopServices::get().showMessageBox(
            juce::MessageBoxOptions()
                .withTitle(juce::translate("Error"))
                .withMessage(juce::translate("The Trace being edited is no longer in its folder. Nothing was saved."))
                .withButton(juce::translate("OK"))
                .withAssociatedComponent(getTopLevelComponent()),
            nullptr);
        return;
    }
    // Called before the copy, so that what it sets in the current trace reaches the stored one.
    traceManager.setTraceType();
    *stored = traceManager.currentTrace;
    // The store belongs to the open editor; without one, no file is written and the edit stays
    // open.
    if (CaptureTraceStore* store = host.getTraceStore())
    {
        store->writeTrace(editedFolderIndex, editedTraceIndex);
        store->rebuildTraceBrowser();
        closeEdit();
    }
}

NeuralMimeonPageTracingComponent* NeuralMimeonComponent::tracingPageComponent() const
{
    // An edit has a third page too, but it is the save page, so the mode must be checked as well
    // as the count.
    return wizardMode == newCapture && getPageCount() > tracingPage
               ? dynamic_cast<NeuralMimeonPageTracingComponent*>(pages[static_cast<size_t>(tracingPage)].get())
               : nullptr;
}

bool NeuralMimeonComponent::trainingShown() const
{
    // Training counts as shown only on the tracing page of a new capture; elsewhere a busy state
    // does not lock the buttons.
    return wizardMode == newCapture && currentPageIndex == tracingPage && host.getTraining().getState().busy.load();
}

// True only when the wizard is the foremost modal component, so it is false while a prompt lies
// over it.
bool NeuralMimeonComponent::isTopModal() const { return isCurrentlyModal(true); }

// Recomputes the button states and texts from the current state instead of tracking changes, then
// ticks the visible page. It does nothing until the pages exist.
void NeuralMimeonComponent::refreshView()
{
    if (pages.empty())
        return;
    const bool t = trainingShown();
    const bool lastPage = currentPageIndex == getPageCount() - 1;
    if (wizardMode == newCapture)
    {
        closeButton.setVisible(true);
        closeButton.setEnabled(!t);
        backButton.setEnabled(currentPageIndex > 0 && !t);
        forwardButton.setButtonText(juce::translate(lastPage ? "Save" : "Proceed"));
        // Three conditions must hold together: the page is complete, no training is shown and no
        // match is running.
        forwardButton.setEnabled(pages[static_cast<size_t>(currentPageIndex)]->canProceed() && !t && !matchRunning);
        restartButton.setButtonText(juce::translate("Start Again"));
        restartButton.setEnabled(currentPageIndex > 0 && !t);

        const NeuralMimeonPageTracingComponent* tracing = tracingPageComponent();
        // An open cancel prompt makes the wizard no longer the foremost modal component. Without
        // this check, training would make it modal again, in front of the prompt.
        if (tracing == nullptr || !tracing->cancelPromptOpen)
        {
            if (t && !isTopModal())
                enterModalState(true);
            else if (!t && isTopModal())
                exitModalState(0);
        }
    }
    else
    {
        // An edit is left through Save or Cancel, which both go through closeEdit, so the plain
        // close button is hidden.
        closeButton.setVisible(false);
        backButton.setEnabled(currentPageIndex > 0);
        forwardButton.setButtonText(juce::translate(lastPage ? "Save" : "Next"));
        forwardButton.setEnabled(!matchRunning);
        restartButton.setButtonText(juce::translate("Cancel"));
        restartButton.setEnabled(true);
    }
    // Sent without a notification, since onClick would otherwise switch the host's preview again.
    previewToggle.setToggleState(traceManager.previewEnabled, juce::dontSendNotification);

    for (auto& page : pages)
        if (page->isVisible())
            page->tickNow();
}

void NeuralMimeonComponent::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    g.fillAll(juce::Colour(0xff000000));
    if (pages.empty())
        return;
    const juce::StringArray& labels = wizardMode == newCapture ? captureStepNames() : editStepNames();
    const int count = getPageCount();
    // The steps spread evenly over the middle half of the width: at 800 wide, five steps sit at
    // 200, 300, 400, 500 and 600, three at 200, 400 and 600. Both modes have more than one page,
    // so the divisor is not zero.
    const auto x = [&](int i) { return 0.25f * w + static_cast<float>(i) * (0.5f * w / static_cast<float>(count - 1)); };
    const float y = 0.05f * h;
    const juce::Colour green(0xff43fe65), white(0xffffffff);
    g.setFont(juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(0.02125f * h));
    for (int i = 0; i < count; ++i)
    {
        g.setColour(i < currentPageIndex ? green : white);
        if (i < count - 1)
            g.drawLine(x(i), y, x(i + 1), y, 0.005f * h);
        g.setColour(i <= currentPageIndex ? green : white);
        const float d = 0.025f * h;
        // Drawn after the line, so the dot covers the line's end.
        g.fillEllipse(x(i) - d / 2.0f, y - d / 2.0f, d, d);
        g.drawFittedText(labels[i], juce::Rectangle<float>(x(i) - 0.05f * w, 0.0f, 0.1f * w, 0.034f * h).toNearestInt(),
                         juce::Justification::centred, 1, 1.0f);
    }
}

void NeuralMimeonComponent::layoutComponents()
{
    // Only the width sets the scale, for both directions: at 1.5 a button of 90 by 36 becomes 135
    // by 54.
    const double s = getWidth() / static_cast<double>(designWidth);
    const auto place = [s](juce::Component& child, int width, int height, double centreX, double centreY) {
        // The size comes first, because centring works from the size the child has at that moment.
        child.setSize(juce::roundToInt(width * s), juce::roundToInt(height * s));
        child.setCentrePosition(juce::roundToInt(centreX * s), juce::roundToInt(centreY * s));
    };
    closeButton.setBounds(juce::roundToInt((designWidth - 25) * s), 0, juce::roundToInt(24 * s), juce::roundToInt(24 * s));
    // Hidden pages are placed too, so changing the page needs no new layout.
    for (auto& page : pages)
        page->setBounds(0, juce::roundToInt(60 * s), juce::roundToInt(NeuralMimeonPageBase::designWidth * s),
                        juce::roundToInt(NeuralMimeonPageBase::designHeight * s));
    // The centres are 100 units apart and the buttons 90 wide, which leaves gaps of 10.
    place(restartButton, buttonWidth, buttonHeight, designWidth / 2 - 100, designHeight - 30);
    place(backButton, buttonWidth, buttonHeight, designWidth / 2, designHeight - 30);
    place(forwardButton, buttonWidth, buttonHeight, designWidth / 2 + 100, designHeight - 30);
    place(previewToggle, 150, 15, designWidth - 50, designHeight - 30);
}
