// The capture wizard window over a stand-in host (on a display: its message boxes and the match's
// progress window are desktop windows): the footer by page and mode, the modal state
// while a training runs, page clamping, "Start Again", closing, the page kept across editors,
// the match before the settings page, the save of a new trace into its file (and the reasons it
// refuses), a new import that drops the old run's model, and the edit of a saved trace.
#include "Source/ui/capture/juce_ext/NeuralMimeonComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSetupComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageTracingComponent.h"
#include "Source/ui/capture/juce_ext/TraceSaving.h"
#include "tests/ui/harness/CaptureWizardBench.h"
#include "tests/ui/harness/MessagePump.h"

#include "framework/core/MD5.h"
#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

using UiHarness::CaptureBench;
using UiHarness::CaptureWizardBench;
using Wizard = NeuralMimeonComponent;

namespace
{
Ostrum::String key(const char* k) { return Ostrum::String::fromUTF8(k); }

// Writes straight into the trace, replacing the value if the key is there and adding the entry if
// not. No page hears of it, so a test that looks at controls refreshes the view afterwards.
void setText(Ostrum::Program& trace, const char* k, const char* value)
{
    if (trace.findMetadata(key(k)) != nullptr)
        trace.setMetadataValue(key(k), Ostrum::Variant::fromUTF8(value));
    else
        trace.addMetadata(key(k), Ostrum::Variant::fromUTF8(value));
}

// The reference for the checksums under test: it reads the whole file into memory and digests it
// in one go.
juce::String md5sum(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    uint8_t digest[16];
    Ostrum::md5Digest(digest, bytes.getData(), bytes.getSize());
    // A group size of 0 keeps JUCE from putting spaces between the bytes, which gives 32 plain hex
    // digits.
    return juce::String::toHexString(digest, 16, 0);
}

struct Open
{
    Open() { open(); }
    // Some tests end with the wizard already reset, hence the null check. The wait gives up after
    // 20 seconds, so a stuck match cannot hang the run.
    ~Open()
    {
        // The match job may still be up: its window closes before the bench goes.
        UiHarness::pumpUntil([&] { return wizard == nullptr || !wizard->isMatchRunning(); }, std::chrono::seconds(20));
    }

    void open()
    {
        // Reset the old wizard before calling this a second time. Otherwise the new one would be
        // built, and would read the remembered values, while the old one still exists.
        wizard = std::make_unique<Wizard>(host);
        wizard->setSize(Wizard::designWidth, Wizard::designHeight);
        wizard->setVisible(true);
    }

    NeuralTraceManager& manager() { return *host.bench.manager; }
    Ostrum::TrainingJobState& training() { return host.bench.training->getState(); }
    juce::String metadata(const char* k) { return host.bench.metadata(k); }

    /** A capture ready to save: a model, the description and the recording. */
    void readyToSave(const char* folder)
    {
        // Everything a save needs is put in place here, so a test can spoil a single item and know
        // that the refusal comes from it.
        host.bench.importRecording("good.wav");
        manager().setTrainedModel(nlohmann::json::parse(R"({"version":"0.5.4","weights":[0.25,-1.5,3]})"));
        setText(manager().currentTrace, "TraceType", "Amp");
        setText(manager().currentTrace, "InstrumentType", "Guitar");
        setText(manager().currentTrace, "GainType", "Mid Gain");
        manager().currentTrace.setName(key("Crunch"));
        // Only the name of a folder. The folder itself does not appear under the traces folder
        // until a save succeeds.
        manager().saveFolderName = folder;
        wizard->goToPage(Wizard::savePage);
    }

    // Declared before the wizard, so the wizard is destroyed first and can still write its page
    // and open state into the host.
    UiHarness::CaptureWizardBench host;
    std::unique_ptr<Wizard> wizard;
};
} // namespace

TEST(CaptureWizard, FooterFollowsThePageAndTheMode)
{
    struct Case
    {
        int mode, page;
        bool back, restart;
        const char *forward, *restartText;
    };
    // Mode 0 is a new capture with five pages, mode 1 the edit of a saved trace with three. The
    // last page of each, 4 or 2, offers "Save". The first page of an edit already allows its
    // "Cancel", while the first page of a new capture has nothing to restart.
    const Case cases[] = {
        { 0, 0, false, false, "Proceed", "Start Again" }, { 0, 1, true, true, "Proceed", "Start Again" },
        { 0, 2, true, true, "Proceed", "Start Again" },   { 0, 3, true, true, "Proceed", "Start Again" },
        { 0, 4, true, true, "Save", "Start Again" },      { 1, 0, false, true, "Next", "Cancel" },
        { 1, 1, true, true, "Next", "Cancel" },           { 1, 2, true, true, "Save", "Cancel" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.mode) + "/" + juce::String(c.page));
        Open w;
        if (c.mode == Wizard::editMode)
        {
            // An edit needs a trace on disk. It is stored first, and only then are its folder and
            // trace looked up.
            ASSERT_TRUE(w.host.storeTrace().existsAsFile());
            ASSERT_TRUE(w.wizard->editSavedTrace(w.host.cleansIndex(), w.host.leadIndex()));
        }
        w.wizard->goToPage(c.page);
        w.wizard->refreshView();
        EXPECT_EQ(w.wizard->getBackButton().isEnabled(), c.back);
        EXPECT_EQ(w.wizard->getRestartButton().isEnabled(), c.restart);
        EXPECT_EQ(w.wizard->getForwardButton().getButtonText(), c.forward);
        EXPECT_EQ(w.wizard->getRestartButton().getButtonText(), c.restartText);
        EXPECT_EQ(w.wizard->getCloseButton().isVisible(), c.mode == Wizard::newCapture);
        // An edit may go forward from any of its pages. In a new capture the page decides, so with
        // nothing imported row 0/1 reads "Proceed" on a disabled button.
        const bool canProceed = c.mode == Wizard::editMode || w.wizard->getPage(c.page).canProceed();
        EXPECT_EQ(w.wizard->getForwardButton().isEnabled(), canProceed);
        EXPECT_EQ(w.wizard->isCurrentlyModal(), c.mode == Wizard::editMode);
    }
}

TEST(CaptureWizard, IsModalExactlyWhileATrainingRunsOnTheTracingPage)
{
    Open w;
    w.wizard->goToPage(Wizard::tracingPage);
    // Only the flag is set, no training runs; the refresh makes the wizard act on it.
    w.training().busy = true;
    w.wizard->refreshView();
    EXPECT_TRUE(w.wizard->isCurrentlyModal());
    // With all four buttons disabled there is no way to leave the page while the training runs.
    for (juce::Button* b : std::initializer_list<juce::Button*>{ &w.wizard->getBackButton(), &w.wizard->getForwardButton(),
                                                                 &w.wizard->getRestartButton(), &w.wizard->getCloseButton() })
        EXPECT_FALSE(b->isEnabled()) << b->getName();

    // The cancel question of the tracing page keeps the wizard as it is while it is open.
    auto& tracing = dynamic_cast<NeuralMimeonPageTracingComponent&>(w.wizard->getPage(Wizard::tracingPage));
    // The flag is raised by hand, without a real question. The run then ends, and the wizard must
    // stay modal all the same, because the user has yet to answer.
    tracing.cancelPromptOpen = true;
    w.training().busy = false;
    w.wizard->refreshView();
    EXPECT_TRUE(w.wizard->isCurrentlyModal());
    tracing.cancelPromptOpen = false;
    w.wizard->refreshView();
    EXPECT_FALSE(w.wizard->isCurrentlyModal());
    EXPECT_TRUE(w.wizard->getBackButton().isEnabled());
    EXPECT_TRUE(w.wizard->getRestartButton().isEnabled());
    EXPECT_TRUE(w.wizard->getCloseButton().isEnabled());

    // A training on another page does not block the editor.
    w.training().busy = true;
    // Being modal takes both a busy training and the tracing page. The flag is still up here, and
    // changing the page alone lifts the modal state.
    w.wizard->goToPage(Wizard::settingsPage);
    w.wizard->refreshView();
    EXPECT_FALSE(w.wizard->isCurrentlyModal());
    // Lowered again so the wizard is not destroyed with a training marked as running.
    w.training().busy = false;
}

TEST(CaptureWizard, GoingToAPageClampsToThePagesAndShowsOnlyThatPage)
{
    Open w;
    // Page indexes run from 0 to 4 in a new capture: -3 is raised to 0, 99 is lowered to 4, and 2
    // lies inside and stays.
    for (const auto& [asked, shown] : { std::pair{ -3, 0 }, std::pair{ 99, 4 }, std::pair{ 2, 2 } })
    {
        w.wizard->goToPage(asked);
        EXPECT_EQ(w.wizard->getCurrentPageIndex(), shown) << asked;
        // Looks at every page, not just the current one, so a page left visible underneath is
        // caught too.
        for (int i = 0; i < w.wizard->getPageCount(); ++i)
            EXPECT_EQ(w.wizard->getPage(i).isVisible(), i == shown) << asked << " page " << i;
    }
}

TEST(CaptureWizard, StartAgainAsksAndOnlyOkStartsAFreshCapture)
{
    Open w;
    // A marker in the unsaved trace: it has to survive Cancel and be gone after OK.
    setText(w.manager().currentTrace, "TraceType", "Amp");
    w.wizard->goToPage(Wizard::settingsPage);
    w.wizard->refreshView();
    w.wizard->getRestartButton().triggerClick();
    // A triggered click is delivered through the message loop, so the question appears only after
    // messages have been pumped.
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !w.host.desktop().dialogs().empty(); }));
    EXPECT_EQ(w.host.desktop().dialogs().front().title(), "Warning");
    EXPECT_EQ(w.host.desktop().dialogs().front().message(),
              "The current Trace is not saved and will be discarded, do you wish to continue?");
    ASSERT_TRUE(w.host.desktop().pressButton("Cancel"));
    EXPECT_EQ(w.wizard->getCurrentPageIndex(), Wizard::settingsPage);
    EXPECT_EQ(w.metadata("TraceType"), "Amp");

    w.wizard->getRestartButton().triggerClick();
    // The Cancel above closed the first question, so a dialog seen here belongs to the second
    // click.
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !w.host.desktop().dialogs().empty(); }));
    ASSERT_TRUE(w.host.desktop().pressButton("OK"));
    EXPECT_EQ(w.wizard->getCurrentPageIndex(), Wizard::welcomePage);
    EXPECT_EQ(w.metadata("TraceType"), "");
    // Starting again leaves the window open on the welcome page, unlike closing or saving, which
    // hide it.
    EXPECT_TRUE(w.wizard->isVisible());
}

TEST(CaptureWizard, TheCloseButtonAnswersEscapeAndOnlyHides)
{
    Open w;
    w.wizard->goToPage(Wizard::settingsPage);
    setText(w.manager().currentTrace, "TraceType", "Amp");
    // The shortcut is checked as a registration only. The click below goes through the button and
    // needs no keyboard focus.
    EXPECT_TRUE(w.wizard->getCloseButton().isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)));
    w.wizard->getCloseButton().triggerClick();
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !w.wizard->isVisible(); }));
    // Closing hides the window and discards nothing: the page and the unsaved trace are as they
    // were.
    EXPECT_EQ(w.wizard->getCurrentPageIndex(), Wizard::settingsPage);
    EXPECT_EQ(w.metadata("TraceType"), "Amp");
}

TEST(CaptureWizard, AWizardClosedOnTheSettingsPageReopensThere)
{
    Open w;
    w.wizard->goToPage(Wizard::settingsPage);
    // Destroyed while still visible, as when the editor closes around it. The open state and the
    // page must then be found in the host's values.
    w.wizard.reset();
    EXPECT_TRUE(static_cast<bool>(w.host.values.slots[EditorStateValues::captureWizardOpen]));
    EXPECT_EQ(static_cast<int>(w.host.values.slots[Wizard::pageIndexSlot]), Wizard::settingsPage);
    // A second wizard over the same host, as the next editor would make it. It has to pick up the
    // page from the remembered slot.
    w.open();
    EXPECT_EQ(w.wizard->getCurrentPageIndex(), Wizard::settingsPage);
    EXPECT_TRUE(w.wizard->getPage(Wizard::settingsPage).isVisible());

    // Hidden: the next editor opens without the wizard.
    w.wizard->setVisible(false);
    // This time the wizard is hidden before it goes, so the remembered open state has to read
    // false.
    w.wizard.reset();
    EXPECT_FALSE(static_cast<bool>(w.host.values.slots[EditorStateValues::captureWizardOpen]));
}

TEST(CaptureWizard, LeavingTheTracingPageMatchesFirstAndGoesOnAfterAFailedMatch)
{
    Open w;
    w.host.bench.importRecording("good.wav");
    const nlohmann::json model = nlohmann::json::parse(R"({"weights":[1,2]})");
    // A result and the success flag are what a finished run leaves behind; the manager does not
    // have the model yet.
    w.training().setResult(model);
    w.training().success = true;
    w.wizard->goToPage(Wizard::tracingPage);
    w.wizard->proceed();
    // Proceeding hands the run's model to the manager at once, before the match has ended.
    EXPECT_EQ(w.manager().trainedModel, model);
    EXPECT_TRUE(w.wizard->isMatchRunning());
    EXPECT_EQ(w.wizard->getCurrentPageIndex(), Wizard::tracingPage); // not before the match ended
    // The match goes on in the background and reports back through the message loop, so the test
    // has to keep pumping for it to end.
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !w.wizard->isMatchRunning(); }, std::chrono::seconds(20)));
    // The stand-in player holds no model: the match fails, says why, and the capture goes on.
    ASSERT_EQ(w.host.desktop().dialogs().size(), 1u);
    EXPECT_EQ(w.host.desktop().dialogs().front().title(), "Error");
    EXPECT_FALSE(w.host.desktop().dialogs().front().message().isEmpty());
    EXPECT_EQ(w.wizard->getCurrentPageIndex(), Wizard::settingsPage);
    // A failed match leaves no spectrum behind, so the trace does not pretend to have been
    // matched.
    EXPECT_EQ(w.metadata("CompensationSpectrum"), "");

    // With a spectrum the settings page follows at once.
    w.host.desktop().pressButton("OK");
    // The presence of a spectrum decides here: with one in the trace the match is skipped, and the
    // page changes within the call to proceed.
    setText(w.manager().currentTrace, "CompensationSpectrum", "1,2,3");
    w.wizard->goToPage(Wizard::tracingPage);
    w.wizard->proceed();
    EXPECT_FALSE(w.wizard->isMatchRunning());
    EXPECT_EQ(w.wizard->getCurrentPageIndex(), Wizard::settingsPage);
}

TEST(CaptureWizard, ANewImportDropsTheModelOfTheLastRecording)
{
    Open w;
    w.host.bench.importRecording("good.wav");
    // A run of that recording has finished.
    w.training().setResult(nlohmann::json::parse(R"({"weights":[7]})"));
    // The result lies only in the training state. The manager has no model yet, so the import
    // below opens its chooser without the reset question.
    w.training().success = true;
    ASSERT_TRUE(w.wizard->getPage(Wizard::tracingPage).canProceed());

    // Back on the setup page the user imports another recording.
    w.wizard->goToPage(1);
    // Called on the page itself; the cast throws if page 1 is ever something other than the setup
    // page.
    dynamic_cast<NeuralMimeonPageSetupComponent&>(w.wizard->getPage(1)).importProcessedFile();
    ASSERT_EQ(w.host.desktop().choosers().size(), 1u);
    w.host.desktop().answerChooser({ CaptureBench::fixture("hot.wav") });
    EXPECT_TRUE(w.manager().processedFilePath.endsWith("hot.wav"));

    w.wizard->goToPage(Wizard::tracingPage);
    w.wizard->refreshView();
    // The old run belonged to good.wav, so its success may not let the user go on with hot.wav.
    EXPECT_FALSE(w.wizard->getPage(Wizard::tracingPage).canProceed());
    EXPECT_FALSE(w.wizard->getForwardButton().isEnabled());
    // With a spectrum present, proceeding would start no match, which leaves the model as the only
    // thing to watch.
    setText(w.manager().currentTrace, "CompensationSpectrum", "1");
    // Called although the button is disabled: even then the old run's result must not reach the
    // manager.
    w.wizard->proceed();
    EXPECT_TRUE(w.manager().trainedModel.is_null());
}

TEST(CaptureWizard, SaveAsksForTheDescriptionFirst)
{
    struct Case
    {
        const char *instrument, *gain, *message;
    };
    // The instrument is asked for before the gain. With both empty only the instrument message
    // appears, and a gain that is already set does not change that.
    const Case cases[] = {
        { "", "", "Please select a Trace instrument type" },
        { "", "Clean", "Please select a Trace instrument type" },
        { "Bass", "", "Please select a Trace gain type" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        Open w;
        // Everything else is ready, so the emptied descriptions below are the only reason to
        // refuse.
        w.readyToSave("Leads");
        setText(w.manager().currentTrace, "InstrumentType", c.instrument);
        setText(w.manager().currentTrace, "GainType", c.gain);
        w.wizard->proceed();
        ASSERT_EQ(w.host.desktop().dialogs().size(), 1u);
        EXPECT_EQ(w.host.desktop().dialogs().front().title(), "Error");
        EXPECT_EQ(w.host.desktop().dialogs().front().message(), c.message);
        EXPECT_EQ(w.wizard->getCurrentPageIndex(), Wizard::savePage);
        // The refusal comes before anything is touched: no model data in the trace, and not even
        // the folder on disk.
        EXPECT_EQ(w.metadata("TraceData"), "");
        EXPECT_FALSE(w.host.bench.tracesFolder.getFile().getChildFile("Leads").exists());
    }
}

TEST(CaptureWizard, SaveWritesTheTraceIntoANewFolderAndStartsAFreshCapture)
{
    Open w;
    w.readyToSave("Leads");
    // The path and the model text are copied before the save, because a successful save starts a
    // fresh capture and clears both in the manager.
    const juce::String recording = w.manager().processedFilePath;
    const std::string modelText = w.manager().trainedModel.dump();
    w.wizard->proceed();
    EXPECT_TRUE(w.host.desktop().dialogs().empty());

    // The folder comes from the chosen save folder name and the file name from the trace's own
    // name.
    const juce::File file = w.host.bench.tracesFolder.getFile().getChildFile("Leads").getChildFile("Crunch.kvntrc");
    ASSERT_TRUE(file.existsAsFile());
    const UiHarness::SavedTrace saved = UiHarness::readSavedTrace(file);
    const nlohmann::json& meta = saved.metadata;
    EXPECT_EQ(saved.model, modelText);
    // The model is stored as compact JSON, with no space or line break between its parts.
    EXPECT_EQ(modelText.find_first_of(" \n"), std::string::npos);
    EXPECT_EQ(juce::String(meta["UnprocessedMimeonAudioFileChecksum"].get<std::string>()), md5sum(w.host.tone));
    EXPECT_EQ(juce::String(meta["ProcessedMimeonAudioFileChecksum"].get<std::string>()), md5sum(juce::File(recording)));
    EXPECT_EQ(juce::String(meta["ProcessedMimeonAudioFilePath"].get<std::string>()), recording);
    EXPECT_FALSE(meta["TraceUuid"].get<std::string>().empty());
    // One save, one rebuild of the host's traces.
    EXPECT_EQ(w.host.rebuilds, 1);

    // After the save the window is hidden and already holds an empty capture on the welcome page,
    // so the next opening starts from the beginning.
    EXPECT_FALSE(w.wizard->isVisible());
    EXPECT_EQ(w.wizard->getCurrentPageIndex(), Wizard::welcomePage);
    EXPECT_EQ(w.metadata("TraceType"), "");
    EXPECT_TRUE(w.manager().trainedModel.empty());
}

TEST(CaptureWizard, SaveRefusesWhatItCannotStampTruthfully)
{
    struct Case
    {
        const char* name;
        // Runs after the capture has been made ready and breaks exactly one thing in it.
        std::function<void(Open&)> spoil;
        const char* message; // empty: nothing is shown
    };
    const Case cases[] = {
        { "unreadable recording", [](Open& w) { w.manager().processedFilePath = "/nonexistent/take.wav"; },
          "Could not read the file: /nonexistent/take.wav" },
        { "unreadable tone", [](Open& w) { w.host.tone = juce::File("/nonexistent/MimeonTone.wav"); },
          "Could not read the file: /nonexistent/MimeonTone.wav" },
        { "no model", [](Open& w) { w.manager().setTrainedModel({}); }, "The Trace has no trained model. Please run the Tracing first." },
        { "no editor", [](Open& w) { w.host.editorOpen = false; }, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open w;
        w.readyToSave("Leads");
        c.spoil(w);
        w.wizard->proceed();
        // With no editor open there is nowhere to show a message, so the save is refused silently.
        if (*c.message == 0)
            EXPECT_TRUE(w.host.desktop().dialogs().empty());
        else
        {
            ASSERT_EQ(w.host.desktop().dialogs().size(), 1u);
            EXPECT_EQ(w.host.desktop().dialogs().front().message(), c.message);
        }
        EXPECT_EQ(w.wizard->getCurrentPageIndex(), Wizard::savePage);
        EXPECT_TRUE(w.wizard->isVisible());
        // Both checksums have to stay empty even when one could have been computed. With an
        // unreadable recording the tone can still be read, yet its checksum must not be stamped
        // either.
        EXPECT_EQ(w.metadata("UnprocessedMimeonAudioFileChecksum"), "");
        EXPECT_EQ(w.metadata("ProcessedMimeonAudioFileChecksum"), "");
        // Looks at the trace file and not at the folder, so this makes no promise about an empty
        // folder.
        EXPECT_FALSE(w.host.bench.tracesFolder.getFile().getChildFile("Leads").getChildFile("Crunch.kvntrc").exists());
    }
}

TEST(CaptureWizard, FileChecksumsAreStreamedMd5OfTheWholeFile)
{
    const juce::File recording = CaptureBench::fixture("long.wav");
    // The streamed digest must match the one taken over the whole file in memory, so a lost or
    // repeated piece between two reads would show.
    EXPECT_EQ(CaptureTraceSaving::fileChecksum(recording), md5sum(recording));
    juce::TemporaryFile empty;
    empty.getFile().create();
    // This is the MD5 of no bytes at all. An empty file has a valid checksum, which must be told
    // apart from a file that could not be read.
    EXPECT_EQ(CaptureTraceSaving::fileChecksum(empty.getFile()), juce::String("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_FALSE(CaptureTraceSaving::fileChecksum(juce::File("/nonexistent.wav")).has_value());
    // A folder exists but is not a file to read, so it gives no value, just like a missing path.
    EXPECT_FALSE(CaptureTraceSaving::fileChecksum(juce::File::getSpecialLocation(juce::File::tempDirectory)).has_value());
}

TEST(CaptureWizard, EditingASavedTraceWritesBackIntoItsFileOnly)
{
    Open w;
    const juce::File file = w.host.storeTrace();
    ASSERT_TRUE(file.existsAsFile());
    const int folder = w.host.cleansIndex(), lead = w.host.leadIndex();
    ASSERT_GE(lead, 0);

    // Indexes that name no stored trace change nothing.
    for (const auto& [f, t] : { std::pair{ folder, 99 }, std::pair{ 99, 0 }, std::pair{ -1, -1 } })
    {
        EXPECT_FALSE(w.wizard->editSavedTrace(f, t));
        EXPECT_EQ(w.wizard->getMode(), Wizard::newCapture);
    }

    // The traces manager's edit entry opens the edit through the wizard.
    w.host.traces.editInCaptureWizard = [&](int b, int p) { return w.wizard->editSavedTrace(b, p); };
    // Stands for picking the edit entry in the menu. The callback set above carries the folder and
    // trace index on to the wizard.
    w.host.traces.handleMenuResult(RigvaleBrowsers::TracesManagerComponent::editTraceId, folder, lead);
    EXPECT_EQ(w.wizard->getEditedFolderIndex(), folder);
    EXPECT_EQ(w.wizard->getEditedTraceIndex(), lead);
    EXPECT_EQ(w.wizard->getMode(), Wizard::editMode);
    EXPECT_EQ(w.wizard->getPageCount(), 3);
    EXPECT_TRUE(w.wizard->isCurrentlyModal());
    // Opening the edit has loaded the stored trace, its folder name included, into the manager.
    EXPECT_EQ(w.manager().saveFolderName, "Cleans");
    EXPECT_EQ(w.metadata("GainType"), "Clean");
    // This changes the working copy only; the file keeps its old text until the last page is
    // confirmed.
    setText(w.manager().currentTrace, "GainType", "High Gain");
    w.wizard->goToPage(2);
    w.wizard->proceed();
    EXPECT_TRUE(w.host.desktop().dialogs().empty());
    EXPECT_TRUE(file.loadFileAsString().contains("\"High Gain\""));
    // Still a single file in the folder: the edit replaced the stored trace and did not save a
    // second one beside it.
    EXPECT_EQ(file.getParentDirectory().findChildFiles(juce::File::findFiles, false).size(), 1);
    EXPECT_EQ(w.host.rebuilds, 1);
    EXPECT_FALSE(w.wizard->isVisible());
    EXPECT_FALSE(w.wizard->isCurrentlyModal());
    EXPECT_EQ(w.wizard->getMode(), Wizard::newCapture);
    // -1 means that no trace is being edited; it has to be reset along with the mode.
    EXPECT_EQ(w.wizard->getEditedFolderIndex(), -1);
}

TEST(CaptureWizard, AnEditWhoseTraceMovedAwayRefusesToWrite)
{
    Open w;
    const juce::File file = w.host.storeTrace();
    // The file's whole text is kept, so even a partial write by the refused save would be noticed.
    const juce::String before = file.loadFileAsString();
    const int folder = w.host.cleansIndex(), lead = w.host.leadIndex();
    ASSERT_TRUE(w.wizard->editSavedTrace(folder, lead));
    // Another trace now sits at the indexes.
    w.manager().getTraceBanks().banks[folder].getProgram(lead)->setName(key("Other"));
    w.wizard->goToPage(2);
    w.wizard->proceed();
    ASSERT_EQ(w.host.desktop().dialogs().size(), 1u);
    EXPECT_EQ(w.host.desktop().dialogs().front().title(), "Error");
    EXPECT_EQ(file.loadFileAsString(), before);
    // The refusal keeps the edit open, so the user's changes are not lost with the error.
    EXPECT_EQ(w.wizard->getMode(), Wizard::editMode);

    // Cancel drops the edit at once.
    w.host.desktop().pressButton("OK");
    // In an edit this asks nothing, unlike the restart button of a new capture: the mode changes
    // and the window hides within the call.
    w.wizard->startAgain();
    EXPECT_EQ(w.wizard->getMode(), Wizard::newCapture);
    EXPECT_FALSE(w.wizard->isVisible());
    EXPECT_FALSE(w.wizard->isCurrentlyModal());
}
