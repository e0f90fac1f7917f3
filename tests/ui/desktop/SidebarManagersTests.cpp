// The two sidebar managers. Presets: loads go through the processor, the discard question for a
// current preset without a file (and none when that preset itself is loaded again), Undo and Redo
// and the three MIDI learn entries. Traces: no toolbar or current-program section, the load slot
// by trace type, the new identity and the product stamp of written traces, the selection
// callback, editing in the capture wizard, the upload question and the empty-folder hint.
#include "Source/neural_mimeon/training/CaptureTraining.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/ui/browsers/juce_ext/TracesManagerComponent.h"
#include "Source/ui/browsers/juce_ext/UserPresetsManagerComponent.h"
#include "tests/ui/ManagerMenuKit.h"
#include "tests/ui/harness/FakeDesktopServices.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/Snapshots.h"

#include "framework/application/MidiBinding.h"
#include "framework/core/JSON.h"
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

using ManagerMenuKit::linesOf;
using RigvaleBrowsers::TracesManagerComponent;
using RigvaleBrowsers::UserPresetsManagerComponent;

namespace
{
Ostrum::String text(const juce::String& s) { return Ostrum::String::fromJuceString(s); }

/** The processor with MIDI learn requests recorded. */
struct LearningProcessor : UiHarness::FakeRigProcessor
{
    // Writes each request as one line and does not pass it on, so nothing is really armed. Scope
    // 1, target 0x10000, range 0 to 1 and null data give "1 10000 0..1 null"; the target is in
    // hex, and " tap" follows only when tap is set.
    void armMidiLearn(int32_t scope, int32_t target, float min, float max, const Ostrum::Variant& data, bool tap,
                      std::optional<Ostrum::MidiBindingMessage>) override
    {
        // Stripping spaces and line breaks makes the text independent of how the JSON is laid out.
        // It also removes spaces inside values, so expected strings must not contain them.
        armed.add(juce::String(scope) + " " + juce::String::toHexString(target) + " " + juce::String(min) + ".." + juce::String(max) + " "
                  + Ostrum::JSON::write(data).toJuceString().removeCharacters(" \r\n") + (tap ? " tap" : ""));
    }
    juce::StringArray armed;
};

// Gives a processor whose current preset is Lead in a bank Rock, beside Rhythm, and a presets
// manager over an empty temporary folder. The presets exist in memory only; no files are written
// for them here.
struct PresetsTest : testing::Test
{
    LearningProcessor processor;
    UiHarness::FakeDesktopServices::Installed desktop;
    juce::TemporaryFile rootHolder;
    juce::File root = rootHolder.getFile();
    // Refers into the processor, which therefore has to be declared above it.
    Ostrum::ProgramBankAggregator& banks = processor.getBankAggregator();
    std::unique_ptr<UserPresetsManagerComponent> manager;
    int shows = 0;

    void SetUp() override
    {
        // The temporary file is used only for its unique name; the folder of that name is made
        // here.
        root.createDirectory();
        // The processor's first program serves as the template for both presets. It is a reference
        // into the bank list, so it is used only before setBank() changes that list.
        const Ostrum::Program& rig = *banks.banks[0].getProgram(0);
        Ostrum::ProgramBank rock(text("Rock"), rig, banks.descriptor);
        for (const char* name : { "Lead", "Rhythm" })
            rock.addProgram(Ostrum::Program::copyAs(rig, text(name)), false);
        banks.setBank(rock, false);
        processor.selectBankByName(text("Rock"), false);
        // Lead is made current before the manager is built, so the manager starts out with a
        // current preset.
        processor.selectProgramByName(text("Lead"), true);
        manager = std::make_unique<UserPresetsManagerComponent>(processor, root.getFullPathName(), juce::String());
        manager->showBrowserForCurrentProgram = [this] { ++shows; };
        manager->setVisible(true);
    }
    void TearDown() override
    {
        // The manager goes before its folder is deleted, and while the processor it refers to is
        // still alive. The folder is removed recursively because saves may have left files in it.
        manager.reset();
        root.deleteRecursively();
    }

    // Looks the bank up by name at each call, so the result follows changes to the bank list. Rock
    // must exist, since the index is used unchecked.
    Ostrum::ProgramBank& rock() { return banks.banks[banks.indexOfBank(text("Rock"))]; }
    int rockIndex() { return banks.indexOfBank(text("Rock")); }
    int index(const char* name) { return rock().indexOfProgram(text(name)); }
    juce::String current() { return rock().getProgram(rock().currentIndex)->name.toJuceString(); }
};
} // namespace

// Walks through four cases in order, each starting from the preset the last one left current:
// changed values, reloading the unwritten preset itself, leaving it with Cancel, and leaving it
// with OK.
TEST_F(PresetsTest, LoadingAnotherPresetAsksOnlyToDiscardOneWithoutAFile)
{
    // Changed values are dropped without a question, and the preset comes back at its stored values.
    Ostrum::Program& lead = *rock().getProgram(index("Lead"));
    // 0.9 differs from the default of parameter 3, so the comparison after the way to Rhythm and
    // back shows that the change was dropped.
    lead.setValue(3, 0.9f);
    manager->loadProgram(rockIndex(), index("Rhythm"));
    EXPECT_TRUE(desktop.fake.dialogs().empty());
    EXPECT_EQ(current(), "Rhythm");
    manager->loadProgram(rockIndex(), index("Lead"));
    EXPECT_FLOAT_EQ(rock().getProgram(index("Lead"))->getParameter(3).value,
                    rock().getProgram(index("Lead"))->getParameter(3).defaultValue);
    // Both loads went through, and each asked once for the browser of the current program.
    EXPECT_EQ(shows, 2);

    // A current preset with no file (restored from the host's state, say).
    rock().getProgram(index("Lead"))->unsaved = true;
    manager->loadProgram(rockIndex(), index("Lead"));
    EXPECT_TRUE(desktop.fake.dialogs().empty()) << "loading it again does not ask to discard it";
    // Reloading must not have discarded Lead either, which would show as an index of -1.
    EXPECT_NE(index("Lead"), -1);

    // The load now waits for the answer: the current preset changes only after OK.
    manager->loadProgram(rockIndex(), index("Rhythm"));
    ASSERT_EQ(desktop.fake.dialogs().size(), 1u);
    EXPECT_EQ(desktop.fake.dialogs().front().message(), "Current Preset is not saved and will be discarded, do you wish to continue?");
    desktop.fake.pressButton("Cancel");
    EXPECT_EQ(current(), "Lead");

    // Cancel left everything as it was, so the same load asks again.
    manager->loadProgram(rockIndex(), index("Rhythm"));
    desktop.fake.pressButton("OK");
    EXPECT_EQ(index("Lead"), -1) << "the unwritten preset is gone";
    EXPECT_EQ(current(), "Rhythm");
    // The bank no longer has Lead, and the tree must agree. The root's children are folders and
    // their children are presets, which is what makes the static cast below valid.
    for (int i = 0; i < manager->getTree().getRootItem()->getNumSubItems(); ++i)
        for (int j = 0; j < manager->getTree().getRootItem()->getSubItem(i)->getNumSubItems(); ++j)
            EXPECT_NE(
                static_cast<RigvaleBrowsers::ProgramManagerTreeViewItem*>(manager->getTree().getRootItem()->getSubItem(i)->getSubItem(j))
                    ->name,
                "Lead");
}

// The menus are read as text lines, in which " [off]" marks a disabled entry. Chosen entries are
// then fed to the result handler directly, without showing a menu.
TEST_F(PresetsTest, UndoRedoAndMidiLearnEntries)
{
    // Lead is current, so the menu of Rhythm stands for any other preset's row.
    const juce::StringArray other = linesOf(manager->buildPopupMenu(rockIndex(), index("Rhythm"), false));
    EXPECT_FALSE(other.contains("Undo [off]") || other.contains("Undo")) << "Undo only for the current preset";
    const int learnAt = other.indexOf("MIDI Learn - Next Preset");
    // A fatal check, because the next lines index from this position.
    ASSERT_GE(learnAt, 0);
    EXPECT_EQ(other[learnAt + 1], "MIDI Learn - Previous Preset");
    EXPECT_EQ(other[learnAt + 2], "MIDI Learn - This Preset");

    // One step in the history is enough to enable Undo. Nothing has been undone yet, so Redo stays
    // off.
    processor.getUndoHandler().push({ Ostrum::Variant::fromString(text("Metadata")), {}, {}, {} });
    juce::StringArray currentMenu = linesOf(manager->buildPopupMenu(rockIndex(), index("Lead"), false));
    EXPECT_TRUE(currentMenu.contains("Undo"));
    EXPECT_TRUE(currentMenu.contains("Redo [off]"));
    ASSERT_TRUE(manager->saveProgramAs(*rock().getProgram(index("Lead")), "Lead 2", rockIndex(), "Rock", root.getChildFile("Rock"), true));
    // The menu is asked for Lead 2 because the save made that the current preset, and only the
    // current one has an Undo entry to look at.
    currentMenu = linesOf(manager->buildPopupMenu(rockIndex(), index("Lead 2"), false));
    EXPECT_TRUE(currentMenu.contains("Undo [off]")) << "a save under a new name clears the history";

    // The braces describe the row the menu was opened on: bank index, preset index, folder name
    // and preset name.
    for (int id : { UserPresetsManagerComponent::learnNextId, UserPresetsManagerComponent::learnPreviousId,
                    UserPresetsManagerComponent::learnThisId })
        manager->handlePopupMenuResult(id, { rockIndex(), index("Rhythm"), "Rock", "Rhythm" });
    // Next and previous differ only in their target and carry no data. The entry for this preset
    // carries the bank and preset by name, so it does not depend on their positions in the lists.
    EXPECT_EQ(processor.armed,
              juce::StringArray({ "1 10000 0..1 null", "1 10001 0..1 null", "1 10002 0..1 {\"Bank\":\"Rock\",\"Preset\":\"Rhythm\"}" }));
}

namespace
{
// Stands in for the upload and keeps the trace's name, with a note when the requester has no
// parent component.
struct RecordingUploader : RigvaleBrowsers::TraceUploader
{
    void uploadTrace(juce::Component& requester, const Ostrum::Program& trace) override
    {
        uploads.add(trace.name.toJuceString() + (requester.getParentComponent() == nullptr ? " over the top level" : ""));
    }
    juce::StringArray uploads;
};

// Builds a traces manager over an empty temporary folder with its callbacks replaced by recorders.
// Each writes a line to calls, so a test can compare both what was called and in which order.
struct TracesTest : testing::Test
{
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeDesktopServices::Installed desktop;
    juce::TemporaryFile rootHolder;
    juce::File root = rootHolder.getFile();
    std::unique_ptr<NeuralTraceManager> traces;
    std::unique_ptr<TracesManagerComponent> manager;
    RecordingUploader uploader;
    juce::StringArray calls;

    void SetUp() override
    {
        root.createDirectory();
        traces = std::make_unique<NeuralTraceManager>(root.getFullPathName(), "kvntrc", "/installed/MimeonTone.wav", nullptr, nullptr,
                                                      std::make_unique<Ostrum::UnavailableCaptureTraining>(),
                                                      NeuralTraceManager::SignedInRunner());
        // Registered before the manager is built, because registration replaces the bank set and
        // the manager would otherwise point into the old one.
        traces->registerUserTraces();
        manager = std::make_unique<TracesManagerComponent>(processor, *traces, root.getFullPathName(), juce::String());
        // The layout test relies on this size, both for the tree's bounds and for the strip where
        // it looks for the hint.
        manager->setSize(182, 341);
        manager->setVisible(true);
        // Records the folder, trace and slot and loads nothing, so the processor is left alone.
        manager->confirmAmpTraceLoad = [this](const juce::String& f, const juce::String& t, int slot) {
            calls.add("load " + f + "/" + t + " " + juce::String(slot));
        };
        manager->rebuildTraceData = [this] { calls.add("rebuild"); };
        manager->showCaptureWizard = [this] { calls.add("wizard"); };
        manager->onTraceSelected = [this](const juce::String& f, const juce::String& t) { calls.add("selected " + f + "/" + t); };
        // A plain pointer to a fixture member; TearDown() destroys the manager while the uploader
        // still exists.
        manager->uploader = &uploader;
    }
    void TearDown() override
    {
        // The manager refers to the trace manager, so it is destroyed first, and the folder goes
        // once neither is left.
        manager.reset();
        traces.reset();
        root.deleteRecursively();
    }

    /** A trace of that type in the folder, written through the manager. */
    void addTrace(const char* folder, const char* name, const char* type)
    {
        // A copy, so setting the type leaves the default trace untouched for the next call.
        Ostrum::Program trace = traces->getDefaultTraceProgram();
        trace.setMetadataValue(text("TraceType"), Ostrum::Variant::fromString(text(type)));
        // A fatal failure in a helper ends only the helper; the calling test runs on.
        ASSERT_TRUE(manager->addProgram(trace, bankIndex(folder), name, false, false, false));
    }
    int bankIndex(const char* folder) { return traces->getTraceBanks().indexOfBank(text(folder)); }
    int traceIndex(const char* folder, const char* name)
    {
        // The folder must exist, since its index is used unchecked. An unknown trace name gives
        // the program lookup's own result.
        return traces->getTraceBanks().banks[bankIndex(folder)].indexOfProgram(text(name));
    }
    // Reads a metadata value back from the written file, not from the bank in memory, so it shows
    // what was really saved. The path is the folder, then the name with .kvntrc added. A key that
    // is absent gives an empty string.
    juce::String keyOf(const char* folder, const char* name, const char* key)
    {
        Ostrum::Variant json;
        EXPECT_TRUE(
            Ostrum::JSON::parse(text(root.getChildFile(folder).getChildFile(juce::String(name) + ".kvntrc").loadFileAsString()), json).ok);
        const Ostrum::Program read(json);
        const auto* entry = read.findMetadata(text(key));
        return entry != nullptr ? entry->value.toString().toJuceString() : juce::String();
    }
};
} // namespace

// The hint is drawn and not a component of its own, so the test finds it by counting bright pixels
// in a snapshot.
TEST_F(TracesTest, ShowsAHintUntilTheFirstFolderAndNoToolbar)
{
    for (auto which : { TracesManagerComponent::addFolderButton, TracesManagerComponent::addProgramButton,
                        TracesManagerComponent::saveProgramButton, TracesManagerComponent::currentProgramOptionsButton })
        EXPECT_FALSE(manager->getToolbarButton(which).isVisible());
    // The tree starts at the top and takes the full 182 by 341, so the hidden toolbar leaves no
    // gap.
    EXPECT_EQ(manager->getTree().getBounds(), juce::Rectangle<int>(0, 0, 182, 341));

    auto hintPixels = [this] {
        // A new picture at each call, so the same lambda serves before and after the folder is
        // made.
        const juce::Image picture = UiHarness::snapshot(*manager);
        int lit = 0;
        for (int y = 120; y < 220; ++y) // the middle, where the hint is and no row reaches
            for (int x = 0; x < picture.getWidth(); ++x)
                lit += picture.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
        return lit;
    };
    // A loose lower bound: it tells text from an empty area without depending on the font's exact
    // shape.
    EXPECT_GT(hintPixels(), 50);
    ASSERT_TRUE(manager->createFolderNamed("Amps"));
    EXPECT_EQ(hintPixels(), 0) << "an empty folder is enough";
    // Making the folder asked for one rebuild of the trace data and set off no other callback.
    EXPECT_EQ(calls, juce::StringArray("rebuild"));
}

// Checks what the manager adds on writing. The test sets neither the identity nor the product name
// itself; addTrace() gives only the type.
TEST_F(TracesTest, WrittenTracesCarryANewIdentityAndTheProductName)
{
    ASSERT_TRUE(manager->createFolderNamed("Amps"));
    addTrace("Amps", "Plexi", "Amp");
    const juce::String first = keyOf("Amps", "Plexi", "TraceUuid");
    // 32 characters, all lowercase hex digits, which means an identity without dashes or braces.
    EXPECT_EQ(first.length(), 32);
    EXPECT_TRUE(first.containsOnly("0123456789abcdef")) << first;
    EXPECT_EQ(keyOf("Amps", "Plexi", "PluginSavedWith"), "Korvane Rigvale Sola");

    const Ostrum::Program& plexi = *traces->getTraceBanks().banks[bankIndex("Amps")].getProgram(traceIndex("Amps", "Plexi"));
    // The source already carries an identity, so this shows that the manager replaces an existing
    // one and does not merely fill in a missing one.
    ASSERT_TRUE(manager->addProgram(plexi, bankIndex("Amps"), "Plexi Copy", false, false, false));
    EXPECT_NE(keyOf("Amps", "Plexi Copy", "TraceUuid"), first);
    EXPECT_EQ(keyOf("Amps", "Plexi Copy", "TraceUuid").length(), 32);
}

// The slot is chosen from the TraceType metadata: "Stomp" goes to slot 1 and "Amp + Cab" to slot
// 4. A trace with an empty type falls back to slot 4.
TEST_F(TracesTest, LoadsGoToTheSlotOfTheirTypeAndSelectionsAreReported)
{
    ASSERT_TRUE(manager->createFolderNamed("Amps"));
    addTrace("Amps", "Fuzz", "Stomp");
    addTrace("Amps", "Stack", "Amp + Cab");
    addTrace("Amps", "Plain", "");
    // Drops what making the folder and the traces recorded, so only the loads are compared.
    calls.clear();
    for (const char* name : { "Fuzz", "Stack", "Plain" })
        manager->loadProgram(bankIndex("Amps"), traceIndex("Amps", name));
    // Each load ends in the confirmation callback with its slot, in the order of the calls.
    EXPECT_EQ(calls, juce::StringArray({ "load Amps/Fuzz 1", "load Amps/Stack 4", "load Amps/Plain 4" }));
    EXPECT_EQ(manager->getTree().getCurrentProgramItem(), nullptr) << "no marks";

    calls.clear();
    // The second argument deselects the other rows first. Selecting the folder must report
    // nothing, so only the trace's line is expected below.
    manager->getTree().findItem(bankIndex("Amps"), -1)->setSelected(true, true);
    manager->getTree().findItem(bankIndex("Amps"), traceIndex("Amps", "Stack"))->setSelected(true, true);
    EXPECT_EQ(calls, juce::StringArray("selected Amps/Stack"));
}

// Goes through the row's own entries: first the menu's text, then editing with an empty and with a
// filled wizard, then the upload with both answers.
TEST_F(TracesTest, TheRowMenuEditsAndUploadsAfterItsQuestions)
{
    ASSERT_TRUE(manager->createFolderNamed("Amps"));
    addTrace("Amps", "Stack", "Amp");
    const int b = bankIndex("Amps");
    const int p = traceIndex("Amps", "Stack");
    const juce::StringArray lines = linesOf(manager->buildPopupMenu(b, p, false));
    // Compares the whole menu in one string, so an extra, missing or moved entry fails too. Amps
    // is the only folder here, and the move entry is off.
    EXPECT_EQ(lines.joinIntoString("|"),
              "Rename|Move Trace To... [off] > |Duplicate|Delete|Show in Explorer|---|Edit Trace|Upload to Swapdeck|---|Close All Folders");
    EXPECT_FALSE(linesOf(manager->buildPopupMenu(b, -1, false)).contains("Save To Folder"));

    // Edit with an empty wizard: no question.
    calls.clear();
    manager->handlePopupMenuResult(TracesManagerComponent::editTraceId, { b, p, "Amps", "Stack" });
    EXPECT_TRUE(desktop.fake.dialogs().empty());
    // Editing puts the trace into the wizard's current trace and remembers its folder for saving,
    // then shows the wizard.
    EXPECT_EQ(traces->currentTrace.name.toJuceString(), "Stack");
    EXPECT_EQ(traces->saveFolderName, "Amps");
    EXPECT_EQ(calls, juce::StringArray("wizard"));

    // The wizard now holds a trace: the question first; Cancel keeps it.
    traces->currentTrace.setName(text("In progress"));
    // Only the name was changed above, and that is enough for the wizard to count as holding a
    // trace.
    manager->handlePopupMenuResult(TracesManagerComponent::editTraceId, { b, p, "Amps", "Stack" });
    ASSERT_EQ(desktop.fake.dialogs().size(), 1u);
    EXPECT_EQ(desktop.fake.dialogs().front().message(),
              "The Mimeon contains an unsaved Trace that will be discarded. Do you wish to continue?");
    desktop.fake.pressButton("Cancel");
    EXPECT_EQ(traces->currentTrace.name.toJuceString(), "In progress");

    manager->handlePopupMenuResult(TracesManagerComponent::uploadTraceId, { b, p, "Amps", "Stack" });
    // The question about discarding has been answered, so the front dialog is now the one about
    // the upload.
    EXPECT_EQ(desktop.fake.dialogs().front().title(), "Upload");
    EXPECT_EQ(desktop.fake.dialogs().front().message(), "Are you sure you want to upload 'Stack' to the Swapdeck?");
    desktop.fake.pressButton("Cancel");
    // Cancel must not reach the uploader. The entry is then chosen again, as each choice asks
    // anew.
    EXPECT_TRUE(uploader.uploads.isEmpty());
    manager->handlePopupMenuResult(TracesManagerComponent::uploadTraceId, { b, p, "Amps", "Stack" });
    desktop.fake.pressButton("OK");
    // The single entry shows that OK uploads once. The manager has no parent in this test, so it
    // is its own top level and the note is added.
    EXPECT_EQ(uploader.uploads, juce::StringArray("Stack over the top level"));
}
