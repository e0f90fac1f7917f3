/*
 * Lets the user choose a training mode and back end, then starts, follows, cancels or restarts the
 * training run. Choices are written straight into the trace manager, which starts the run; the
 * page reads that run's state through a snapshot and sends it stop requests. refreshView turns the
 * snapshot into the start button's caption, the status text and the icons, and handleStartButton
 * uses that caption to decide what a click means. The caption constants therefore tie the two
 * methods together and must be translated in the same way in both.
 */
#include "Source/ui/capture/juce_ext/NeuralMimeonPageTracingComponent.h"

#include "Source/ui/capture/juce_ext/CallOutBoxLabelComponent.h"
#include "Source/ui/capture/juce_ext/CapturePageStyle.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

namespace
{
// refreshView compares the whole status text with this string, so it must match the run's wording
// exactly. A different text would not be shown as a tracing error.
constexpr const char* numericalError = "Numerical error occurred during tracing";
// The session appends this to its status lines when the graphics card was asked for and the run
// went to the processor instead.
constexpr const char* fallbackMark = "(on the processor: ";
// The tables from here on share one index, which is also the value stored in the manager's
// tracingMode: 0 is Default and 1 is Advanced. Reordering one table means reordering the others
// and the texts in updateModeText.
constexpr std::array<const char*, 2> modeIcons = { "IconTraceModeDefault.svg", "IconTraceModeAdvanced.svg" };
constexpr std::array<const char*, 2> modeButtonNames = { "buttonsTracingModeDefault", "buttonsTracingModeAdvanced" };
constexpr std::array<const char*, 2> modeNames = { "Default", "Advanced" };
// Design centres at 435 and 545, evenly placed around the page's centre line at 490.
constexpr std::array<int, 2> modeX = { 490 - 55, 490 + 55 };

void styleBar(juce::ProgressBar& bar)
{
    bar.setColour(juce::ProgressBar::backgroundColourId, CaptureStyle::field);
    bar.setColour(juce::ProgressBar::foregroundColourId, CaptureStyle::good);
}
} // namespace

// Copies the shared state into plain values, so that one refresh works from a single set of them
// even if the training thread changes the state meanwhile.
NeuralMimeonPageTracingComponent::Snapshot NeuralMimeonPageTracingComponent::read(const Ostrum::TrainingJobState& state)
{
    Snapshot s;
    s.running = state.busy.load();
    // success counts only once busy has been read as false, so running and finished are never both
    // true in a snapshot.
    s.finished = !s.running && state.success.load();
    s.cancelRequested = state.stopRequested.load();
    s.cloud = state.mode.load() == static_cast<int32_t>(Ostrum::TrainingBackend::cloud);
    s.progress = state.progress.load();
    s.statusText = juce::String::fromUTF8(state.getStatusText().c_str());
    return s;
}

NeuralMimeonPageTracingComponent::NeuralMimeonPageTracingComponent(Ostrum::juce_ext::AudioApplication& processor,
                                                                   NeuralTraceManager& manager, Ostrum::TrainingOrchestration& run,
                                                                   int mode)
    : NeuralMimeonPageBase(processor, manager, mode), training(run)
{
    using CaptureStyle::makeLabel;
    titleLabel = makeLabel("titleLabel", "Tracing", true, 24.0f, 30.0f);
    configureLabel = makeLabel("configureLabel", "1. Configure the Mimeon:", true, 18.0f, 30.0f);
    runLabel = makeLabel("runLabel", "2. Run the Mimeon:", true, 18.0f, 30.0f);
    statusLabel = makeLabel("statusLabel", "", false, 14.0f, 50.0f, juce::Justification::centredTop);
    for (auto* label : { titleLabel.get(), configureLabel.get() })
        addAndMakeVisible(*label);
    // Button and label are built as a pair under the same index, which buttonClicked, selectMode
    // and layoutComponents rely on.
    for (size_t i = 0; i < modeButtons.size(); ++i)
    {
        modeButtons[i] = std::make_unique<juce::DrawableButton>(modeButtonNames[i], juce::DrawableButton::ImageFitted);
        CaptureStyle::makeIconToggle(*modeButtons[i], modeIcons[i], 1);
        addDrawableButton(modeButtons[i].get(), -1);
        modeLabels[i] = makeLabel(juce::String(modeButtonNames[i]) + "Label", modeNames[i], true, 15.0f, 25.0f);
        addAndMakeVisible(*modeLabels[i]);
    }
    // A text editor serves as a display here because it can mix bold and regular runs. Turning off
    // input, caret, menu and scrollbars makes it behave like a label.
    modeText.setReadOnly(true);
    modeText.setMultiLine(true, true);
    modeText.setCaretVisible(false);
    modeText.setPopupMenuEnabled(false);
    modeText.setScrollbarsShown(false);
    // Lets clicks pass through. The text's area spans design y 195 to 315 and so reaches behind
    // the back end box at 280, which is also added later to lie in front.
    modeText.setInterceptsMouseClicks(false, false);
    modeText.setIndents(0, 0);
    modeText.setJustification(juce::Justification::centredTop);
    modeText.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    modeText.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    modeText.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(modeText);

    // JUCE reserves item id 0 for no selection, so the ids start at 1. What the manager stores is
    // the index: 0 for CPU and 1 for GPU.
    backendBox.addItem("CPU", 1);
    backendBox.addItem("GPU", 2);
    CaptureStyle::styleComboBox(backendBox);
    backendBox.onChange = [this] { traceManager.backend = backendBox.getSelectedItemIndex(); };
    addAndMakeVisible(backendBox);
    CaptureStyle::makeInfoButton(backendInfoButton);
    backendInfoButton.onClick = [this] { showBackendInfo(); };
    addAndMakeVisible(backendInfoButton);

    addAndMakeVisible(*runLabel);
    startButton.setLookAndFeel(&RigvaleBoldTextButtonLookAndFeel::getInstance());
    startButton.setButtonText(juce::translate(startText));
    startButton.onClick = [this] { handleStartButton(); };
    addAndMakeVisible(startButton);
    progressBar = std::make_unique<juce::ProgressBar>(shownProgress);
    progressBar->setPercentageDisplay(false);
    styleBar(*progressBar);
    // A bar's timer (30 ms) runs while the bar itself is visible, whatever its page: the bar is
    // shown only while the page is (visibilityUpdated).
    addChildComponent(*progressBar);
    addAndMakeVisible(*statusLabel);
    // endlessProgress is 100.0, outside the 0 to 1 range of a real progress value, which makes
    // JUCE draw the bar as a moving busy display.
    busyIndicator = std::make_unique<juce::ProgressBar>(endlessProgress);
    busyIndicator->setPercentageDisplay(false);
    styleBar(*busyIndicator);
    addChildComponent(*busyIndicator);
    if (auto icon = CaptureStyle::recolouredIcon("checked.svg", CaptureStyle::good))
        finishedIcon.setImages(icon.get());
    // Without the indent the tick can use the full 16 by 16 design area it is given.
    finishedIcon.setEdgeIndent(0);
    addChildComponent(finishedIcon);
    setOpaque(true);
    // The base sized the page before this page had children to place.
    layoutComponents();
}

// The look and feel is a shared instance that the button does not own, so it is detached before
// the button is destroyed.
NeuralMimeonPageTracingComponent::~NeuralMimeonPageTracingComponent() { startButton.setLookAndFeel(nullptr); }

// Either a run that has just succeeded or a model already held by the manager is enough, so a
// capture with an existing model can move on without a new run.
bool NeuralMimeonPageTracingComponent::canProceed()
{
    const Snapshot s = read(training.getState());
    return s.finished || !(traceManager.trainedModel.is_null() || traceManager.trainedModel.empty());
}

void NeuralMimeonPageTracingComponent::refreshView()
{
    const Snapshot s = read(training.getState());
    // The bar holds a reference to the value: it is copied here, never to the atomic itself.
    shownProgress = s.progress;
    // The button stays enabled during a run because it then serves as the cancel button. It is
    // blocked once a stop has been requested, so the request cannot be repeated.
    startButton.setEnabled(traceManager.levelsAccepted && !s.cancelRequested);
    // Mode and back end are locked while a run is busy and dimmed to 0.2 alpha in the case of the
    // mode buttons and labels.
    const bool choosing = !s.running;
    for (size_t i = 0; i < modeButtons.size(); ++i)
    {
        modeButtons[i]->setEnabled(choosing);
        modeButtons[i]->setAlpha(choosing ? 1.0f : 0.2f);
        modeLabels[i]->setAlpha(choosing ? 1.0f : 0.2f);
    }
    backendBox.setEnabled(choosing);
    backendInfoButton.setEnabled(choosing);

    juce::Colour statusColour = CaptureStyle::text;
    juce::String button, status;
    // The order of these tests matters: a requested stop wins over a run that is still busy, and
    // the idle texts come last.
    if (s.cancelRequested)
        button = cancellingText, status = "Cancel in progress...";
    else if (s.running)
    {
        // The fallback reason is cut from the mark to the last closing bracket, both included:
        // "Step 3 (on the processor: no device)" adds the line "(on the processor: no device)".
        button = cancelText, status = "Tracing in progress...";
        // The graphics card was asked for and the run went to the processor: say so.
        if (s.statusText.contains(fallbackMark))
            status << "\n" << s.statusText.fromFirstOccurrenceOf(fallbackMark, true, false).upToLastOccurrenceOf(")", true, false);
        // The cloud job's last poll failed (it is tried again at the next tick): say why.
        else if (s.cloud && s.statusText.isNotEmpty() && s.statusText != Ostrum::TrainingOrchestration::cloudRunningText)
            status << "\n" << s.statusText;
    }
    else if (s.finished)
        button = restartText, status = "Tracing is complete";
    else
    {
        // Reached when nothing is running and the last run, if there was one, gave no success. A
        // local run that ended without the numerical error leaves the status blank.
        button = startText;
        if (s.statusText == numericalError)
            status = "A Tracing error has occurred - please try again or check the processed audio file",
            statusColour = CaptureStyle::error;
        // A cloud run that ended without a model says why (the service's or the sign-in's text).
        else if (s.cloud)
            status = s.statusText;
    }
    // handleStartButton compares the caption with the translated constants, so a caption set here
    // in another form would make the click do nothing.
    startButton.setButtonText(juce::translate(button));
    statusLabel->setText(juce::translate(status), juce::dontSendNotification);
    statusLabel->setColour(juce::Label::textColourId, statusColour);
    finishedIcon.setVisible(!s.cancelRequested && !s.running && s.finished);
    busyIndicator->setVisible(s.running);
}

void NeuralMimeonPageTracingComponent::visibilityUpdated()
{
    // Ties the bar's repaint timer to the page's visibility. The busy indicator is just hidden
    // here; the next refreshView shows it again if a run is active.
    progressBar->setVisible(isVisible());
    if (!isVisible())
    {
        busyIndicator->setVisible(false);
        return;
    }
    // Silent, so that showing the stored choice does not trigger onChange and write it back.
    backendBox.setSelectedItemIndex(traceManager.backend, juce::dontSendNotification);
    // Limits the value for display without changing the manager's: a stored 5 selects Advanced and
    // a stored -1 selects Default.
    const int mode = juce::jlimit(0, 1, static_cast<int>(traceManager.tracingMode));
    getModeButton(mode).setToggleState(true, juce::dontSendNotification);
    // The silent toggle above sends no click, so the label colours and the text have to be updated
    // directly.
    selectMode(mode);
}

void NeuralMimeonPageTracingComponent::buttonClicked(juce::Button* button)
{
    // A click that leaves its button switched off is ignored, so the manager's mode changes only
    // to a button that is on.
    for (size_t i = 0; i < modeButtons.size(); ++i)
        if (button == modeButtons[i].get() && button->getToggleState())
        {
            traceManager.tracingMode = static_cast<int32_t>(i);
            selectMode(static_cast<int>(i));
        }
}

// The colours follow the argument, but updateModeText reads the toggle states, so the button must
// be switched on before this is called.
void NeuralMimeonPageTracingComponent::selectMode(int mode)
{
    for (size_t i = 0; i < modeLabels.size(); ++i)
        modeLabels[i]->setColour(juce::Label::textColourId, static_cast<int>(i) == mode ? CaptureStyle::good : CaptureStyle::text);
    updateModeText();
}

void NeuralMimeonPageTracingComponent::updateModeText()
{
    modeText.clear();
    // The font scales with the page: a height of 500 gives 14. The whole text is rebuilt because
    // inserted runs keep the font they were given.
    const float height = 0.028f * static_cast<float>(getHeight());
    const juce::Font regular = juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(height);
    const juce::Font bold = juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(height);
    // Font and colour apply to text inserted afterwards, so they are set before the insertion, and
    // the caret is moved to the end to keep the runs in order.
    const auto run = [&](const char* text, bool isBold) {
        modeText.moveCaretToEnd();
        modeText.setFont(isBold ? bold : regular);
        modeText.setColour(juce::TextEditor::textColourId, CaptureStyle::text);
        modeText.insertTextAtCaret(juce::translate(text));
    };
    if (getModeButton(0).getToggleState())
    {
        run("The ", false), run("Default", true), run(" Training Mode is suitable for Tracing ", false);
        run("Clean, Low & Mid Gain", true), run(" tones.", false);
    }
    else if (getModeButton(1).getToggleState())
    {
        run("The ", false), run("Advanced", true), run(" Training Mode is suitable for Tracing ", false);
        run("High Gain and Fuzz", true), run(" tones.\n\n This mode has a ", false), run("longer", true), run(" Training time.", false);
    }
}

bool NeuralMimeonPageTracingComponent::toneExists() const
{
    const juce::String& tone = traceManager.referenceFilePath;
    return tone.isNotEmpty() && juce::File::isAbsolutePath(tone) && !juce::File(tone).isDirectory();
}

// The caption acts as the state: a click does what the button said when it was last refreshed,
// even if the run has changed since. The cancelling caption matches no branch.
void NeuralMimeonPageTracingComponent::handleStartButton()
{
    const juce::String text = startButton.getButtonText();
    if (text == juce::translate(startText))
    {
        if (!toneExists())
        {
            showError("MimeonTone.wav does not exist. Please reinstall Rigvale.");
            return;
        }
        traceManager.startTracing(getTopLevelComponent());
    }
    else if (text == juce::translate(restartText))
        confirm("This will reset the current Trace. Do you wish to continue?", [this](bool ok) {
            if (ok)
                traceManager.startTracing(getTopLevelComponent());
        });
    else if (text == juce::translate(cancelText))
    {
        // Set before the question opens and cleared in its callback for yes and no alike, so the
        // flag covers the whole time the question waits.
        cancelPromptOpen = true;
        confirm("This will reset the current Tracing session. Do you wish to continue?", [this](bool ok) {
            // A run that ended while the question was open is not stopped.
            if (ok && training.getState().busy.load())
                training.requestStop();
            cancelPromptOpen = false;
        });
    }
}

void NeuralMimeonPageTracingComponent::showBackendInfo()
{
    CallOutBoxLabelComponent::launch(
        *this, backendInfoButton,
        "In most cases, utilizing your computer's GPU will typically lead to faster Training times.\nHowever, if "
        "your computer has a low-spec GPU, then using your computer's CPU may be faster.\n\nPlease be aware: this "
        "choice does not impact the Trace quality.",
        0.15f, 0.6f, 0.2f);
}

void NeuralMimeonPageTracingComponent::layoutComponents()
{
    placeCentred(*titleLabel, 400, 30, 490, 17);
    placeCentred(*configureLabel, 400, 30, 490, 70);
    for (size_t i = 0; i < modeButtons.size(); ++i)
    {
        placeCentred(*modeButtons[i], 65, 65, modeX[i], 135);
        placeCentred(*modeLabels[i], 200, 25, modeX[i], 180);
    }
    placeCentred(modeText, 580, 120, 490, 255);
    placeCentred(backendBox, 270, 25, 490, 280);
    // Placed from the box's right edge: half of 270 is 135, so the edge is at 625 and the centre
    // of the info button at 645, leaving a gap of 10.
    placeCentred(backendInfoButton, 20, 20, 490 + 135 + 20, 280);
    placeCentred(*runLabel, 400, 30, 490, 355);
    placeCentred(startButton, 270, 36, 490, 410);
    placeCentred(*progressBar, 550, 20, 490, 455);
    placeCentred(*statusLabel, 500, 50, 490, 510);
    // The busy indicator and the finished tick share one place. refreshView shows the first while
    // running and the second only when not running, so they do not overlap.
    placeCentred(*busyIndicator, 16, 16, 490 - 70, 493);
    placeCentred(finishedIcon, 16, 16, 490 - 70, 493);
    // The text's font height comes from the page height, so a new size needs the text built again.
    updateModeText();
}

void NeuralMimeonPageTracingComponent::paint(juce::Graphics& g)
{
    CaptureStyle::paintPanels(g, getLocalBounds(),
                              { { 0.2f, 0.0f, 0.6f, 0.075f }, { 0.2f, 0.1f, 0.6f, 0.525f }, { 0.2f, 0.65f, 0.6f, 0.35f } });
}
