// The program manager's folder and program operations over a temporary user folder: the proposed
// and cleaned names, the refusals and their texts, the double confirmation of unwritten items,
// what becomes current when the current item is deleted (also when it was the only one), moves
// that keep the program's state, and hostile names that never reach outside the folder. The
// dialogs are answered through the fake desktop; they need a display (AlertWindow).
#include "tests/ui/ProgramTreeFixture.h"

#include "framework/core/JSON.h"
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

using namespace ProgramTreeFixture;

namespace
{
// Runs the manager's operations against two copies of the same data, banks in memory and preset
// files on disk, and checks that they stay in step. A test starts an operation, which opens a
// dialog in the fake desktop; the test answers it and then compares the banks, the folder below
// the sandbox and the dialogs still open. Open dialogs pile up in that shared desktop, so a test
// has to dismiss an error before it starts the next step. Items are looked up by name each time,
// because deletions, moves and renames shift their indices.
struct OperationsTest : testing::Test
{
    // The order matters: Rock is at index 0 and Jazz at 1, and Rock's programs have indices 0 to
    // 3. The deletion tests work out the neighbours from these positions.
    Programs programs{ { "Rock", { "Lead", "Rhythm", "Solo", "Clean" } }, { "Jazz", { "Smooth" } }, { "Default", { "Default" } } };
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeDesktopServices::Installed desktop;
    // TemporaryFile only reserves a unique name here. The path becomes a directory in SetUp, so
    // TearDown has to delete it recursively. The two members below are built from this one and
    // must stay declared after it.
    juce::TemporaryFile sandboxHolder;
    juce::File sandbox = sandboxHolder.getFile();
    // One level below the sandbox, so that anything escaping through ".." lands beside it, where
    // sandboxContent() still sees it.
    juce::File root = sandbox.getChildFile("Presets");
    std::unique_ptr<RecordingManager> manager;

    void SetUp() override
    {
        root.createDirectory();
        programs.makeCurrent("Rock", "Lead");
        // Rock and Jazz get a file for each program, "Default" gets none. The content is only a
        // placeholder, so a test that reads a real bank name or value back knows that the manager
        // wrote the file.
        for (const char* file : { "Rock/Lead.rvup", "Rock/Rhythm.rvup", "Rock/Solo.rvup", "Rock/Clean.rvup", "Jazz/Smooth.rvup" })
        {
            root.getChildFile(file).getParentDirectory().createDirectory();
            root.getChildFile(file).replaceWithText("{}");
        }
        manager = std::make_unique<RecordingManager>(processor, programs, root);
        manager->setVisible(true);
    }
    void TearDown() override
    {
        // The manager goes before its folder is deleted. A test may already have reset it, in
        // which case this does nothing.
        manager.reset();
        sandbox.deleteRecursively();
    }

    /** Every dialog still open as "title: message", oldest first. */
    juce::StringArray shown() const
    {
        juce::StringArray texts;
        for (const auto& dialog : desktop.fake.dialogs())
            texts.add(dialog.title() + ": " + dialog.message());
        return texts;
    }

    void dismissAll()
    {
        while (desktop.fake.dismissDialog())
        {
        }
    }

    /** Types the text into the open name dialog's field and presses OK. */
    void answer(const char* field, const juce::String& typed)
    {
        // Looks at the oldest open dialog, so an error left over from an earlier step would be
        // found instead of the name dialog. A failed ASSERT leaves only this helper; the calling
        // test goes on.
        ASSERT_FALSE(desktop.fake.dialogs().empty());
        ASSERT_NE(desktop.fake.dialogs().front().window->getTextEditor(field), nullptr) << shown().joinIntoString("\n");
        // The text is set through the callback, which gets the dialog's window, so that it is in
        // the field when OK is handled.
        EXPECT_TRUE(desktop.fake.pressButton("OK", [&](juce::AlertWindow& w) { w.getTextEditor(field)->setText(typed); }));
    }

    Ostrum::ProgramBank& bank(const char* name) { return programs.bankNamed(name); }
    // Both look-ups give -1 for a name that is not there, which the tests use to check that an
    // item is gone.
    int b(const char* name) { return programs.bank(name); }
    int p(const char* bankName, const char* name) { return programs.program(bankName, name); }
    // Needs a current bank with a current program. Both indices can be -1 after the last item was
    // deleted, and then this must not be called.
    juce::String currentName()
    {
        const Ostrum::ProgramBank& current = programs.aggregator.banks[programs.aggregator.defaultBankIndex];
        return current.getProgram(current.currentIndex)->name.toJuceString();
    }

    /** Every file and folder below the sandbox, relative to it. */
    juce::StringArray sandboxContent() const
    {
        juce::StringArray paths;
        for (const auto& entry : juce::RangedDirectoryIterator(sandbox, true, "*", juce::File::findFilesAndDirectories))
            paths.add(entry.getFile().getRelativePathFrom(sandbox));
        // The argument is "ignore case", so names that differ only in case keep a fixed order.
        paths.sort(false);
        return paths;
    }
};
} // namespace

TEST_F(OperationsTest, NewFolderProposesAFreeNameAndCleansTheTypedOne)
{
    // These exist only as directories, not as banks, so the proposal "New Folder(3)" has to take
    // the disk into account.
    root.getChildFile("New Folder").createDirectory();
    root.getChildFile("New Folder(2)").createDirectory();
    manager->buttonClicked(&manager->getToolbarButton(RigvaleBrowsers::ProgramManagerComponent::addFolderButton));
    ASSERT_EQ(shown(), juce::StringArray("Create New Folder: Enter the new folder name:"));
    EXPECT_EQ(desktop.fake.dialogs().front().window->getTextEditorContents("BankName"), "New Folder(3)");
    EXPECT_EQ(desktop.fake.dialogs().front().buttonTexts(), juce::StringArray({ "OK", "Cancel" }));
    desktop.fake.dismissDialog();

    struct Case
    {
        const char* typed;
        const char* folder;  // made on disk and as a bank, or nullptr
        const char* message; // the error shown, or nullptr
    };
    // Cleaning drops outer spaces, trailing dots and characters such as < > ? and :, so "  Blues.
    // " becomes "Blues". " ... " has nothing left and is refused as empty. "rock" clashes with
    // "Rock" because the comparison ignores letter case; the message quotes the name as typed.
    const Case cases[] = {
        { "  Blues.  ", "Blues", nullptr },
        { "Me<t>al?:", "Metal", nullptr },
        { " ... ", nullptr, "Error: Folder name cannot be empty" },
        { "rock", nullptr, "Error: A folder named 'rock' already exists, please remove it and try again or choose another name." },
        { "Jazz", nullptr, "Error: A folder named 'Jazz' already exists, please remove it and try again or choose another name." },
    };
    for (const Case& c : cases)
    {
        // Counted anew in each round, since the accepted names before it have already added banks.
        const int banks = programs.aggregator.banks.getCount();
        manager->createFolder({}, true);
        answer("BankName", c.typed);
        if (c.folder != nullptr)
        {
            EXPECT_TRUE(root.getChildFile(c.folder).isDirectory()) << c.typed;
            // An ASSERT, because the lines below use the index to reach into the bank.
            ASSERT_NE(programs.bank(c.folder), -1) << c.typed;
            EXPECT_EQ(programs.aggregator.banks.getCount(), banks + 1);
            EXPECT_EQ(manager->getSelectedBank(), programs.bank(c.folder)) << "the new folder is selected";
            EXPECT_EQ(bank(c.folder).getProgram(0)->name.toJuceString(), "Default") << "its hidden default is the current program";
        }
        else
            EXPECT_EQ(programs.aggregator.banks.getCount(), banks);
        // The name dialog is closed by now, so the list holds the error alone or nothing.
        EXPECT_EQ(shown(), c.message != nullptr ? juce::StringArray(c.message) : juce::StringArray()) << c.typed;
        dismissAll();
    }
}

TEST_F(OperationsTest, RenamesRefuseCaseOnlyAndUsedNamesAndRewriteTheFiles)
{
    // A change of letter case alone does nothing and says nothing.
    for (const char* typed : { "rock", "ROCK" })
    {
        // The typed name matches the folder's own name when case is ignored. It must count as no
        // change, not as a clash with itself.
        manager->renameFolder(b("Rock"));
        answer("BankName", typed);
        EXPECT_TRUE(shown().isEmpty());
        EXPECT_EQ(bank("Rock").name.toJuceString(), "Rock");
    }
    manager->renameFolder(b("Rock"));
    answer("BankName", "jazz");
    EXPECT_EQ(shown(),
              juce::StringArray("Error: A folder named 'jazz' already exists.\nPlease remove it and try again or choose another name."));
    dismissAll();

    // A real rename moves the folder and writes every program again with the new bank name;
    // the current program's file holds its stored values.
    Ostrum::Program& lead = *bank("Rock").getProgram(p("Rock", "Lead"));
    // The stored value is 0.5. Setting 0.9 marks the program modified without changing what a
    // rewrite should put in the file.
    lead.setValue(0, 0.9f);
    manager->renameFolder(b("Rock"));
    answer("BankName", "Hard Rock");
    EXPECT_TRUE(shown().isEmpty()) << shown().joinIntoString("\n");
    EXPECT_FALSE(root.getChildFile("Rock").exists());
    Ostrum::Variant json;
    // Moving the folder alone would leave the "{}" from SetUp in this file. The new bank name read
    // below shows that the program was written again.
    ASSERT_TRUE(Ostrum::JSON::parse(text(root.getChildFile("Hard Rock/Lead.rvup").loadFileAsString()), json).ok);
    Ostrum::Program read = programs.templateProgram;
    ASSERT_TRUE(read.fromJson(json, nullptr).ok);
    EXPECT_EQ(read.bank.toJuceString(), "Hard Rock");
    EXPECT_FLOAT_EQ(read.getParameter(0).value, 0.5f) << "stored values, not the unsaved 0.9";
    EXPECT_TRUE(lead.modified) << "the edits stay in memory";
    EXPECT_EQ(manager->getSelectedBank(), programs.bank("Hard Rock"));

    // Programs: the exact name of another is refused and both files stay; a new name moves the file.
    manager->renameProgram(b("Hard Rock"), p("Hard Rock", "Solo"));
    EXPECT_EQ(desktop.fake.dialogs().front().window->getTextEditorContents("ProgramName"), "Solo");
    answer("ProgramName", "Rhythm");
    EXPECT_EQ(shown(),
              juce::StringArray("Error: A Preset named 'Rhythm' already exists.\nPlease remove it and try again or choose another name."));
    dismissAll();
    EXPECT_TRUE(root.getChildFile("Hard Rock/Solo.rvup").existsAsFile());
    EXPECT_TRUE(root.getChildFile("Hard Rock/Rhythm.rvup").existsAsFile());

    manager->renameProgram(b("Hard Rock"), p("Hard Rock", "Solo"));
    // The outer spaces and the final dot go, the inner space stays: the result is "Solo 2".
    answer("ProgramName", " Solo 2. ");
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(root.getChildFile("Hard Rock/Solo.rvup").exists());
    EXPECT_TRUE(root.getChildFile("Hard Rock/Solo 2.rvup").existsAsFile());
    EXPECT_NE(p("Hard Rock", "Solo 2"), -1);
}

TEST_F(OperationsTest, DeletingAnUnwrittenProgramAsksTwice)
{
    Ostrum::Program draft = programs.templateProgram;
    draft.setName(text("Draft"));
    draft.unsaved = true;
    bank("Jazz").addProgram(draft, false);
    // The second question depends on the mark of the program the bank holds, so it is set there as
    // well, after adding.
    bank("Jazz").getProgram(p("Jazz", "Draft"))->unsaved = true;

    struct Case
    {
        const char* first;
        const char* second; // nullptr: no second question
        bool deleted;
    };
    // The deleting case comes last because all three need the draft. Cancel at either question
    // must leave it in the bank.
    for (const Case c : { Case{ "Cancel", nullptr, false }, Case{ "OK", "Cancel", false }, Case{ "OK", "OK", true } })
    {
        manager->deleteProgram(b("Jazz"), p("Jazz", "Draft"));
        EXPECT_EQ(shown(), juce::StringArray("Delete Preset: Are you sure you want to delete 'Draft'?"));
        desktop.fake.pressButton(c.first);
        if (c.second != nullptr)
        {
            // The first question has to be gone before the second appears, so only one text is
            // listed.
            EXPECT_EQ(shown(), juce::StringArray("Warning: Current Preset is not saved and will be discarded, do you wish to continue?"));
            desktop.fake.pressButton(c.second);
        }
        EXPECT_TRUE(shown().isEmpty()) << "no file was needed";
        EXPECT_EQ(p("Jazz", "Draft") == -1, c.deleted);
    }
}

TEST_F(OperationsTest, DeletingTheCurrentItemMakesItsNeighbourCurrent)
{
    struct Case
    {
        const char* deleted;
        const char* nowCurrent;
    };
    // Clean is last (index 3), so the one before it, Solo, takes over. Lead is first, so the next
    // one, Rhythm, takes over and slides from index 1 to 0. The neighbour after the deleted item
    // is preferred only where there is one.
    for (const Case c : { Case{ "Clean", "Solo" }, Case{ "Lead", "Rhythm" } })
    {
        programs.makeCurrent("Rock", c.deleted);
        manager->deleteProgram(b("Rock"), p("Rock", c.deleted));
        desktop.fake.pressButton("OK");
        EXPECT_EQ(currentName(), c.nowCurrent) << c.deleted;
        EXPECT_FALSE(root.getChildFile("Rock").getChildFile(juce::String(c.deleted) + ".rvup").exists());
    }
    EXPECT_EQ(bank("Rock").currentIndex, 0) << "the program that was at index 1 is at 0 now";

    // The only program of a bank: the bank is left without a current program.
    programs.makeCurrent("Jazz", "Smooth");
    manager->deleteProgram(b("Jazz"), 0);
    desktop.fake.pressButton("OK");
    EXPECT_EQ(bank("Jazz").getProgramCount(), 0);
    EXPECT_EQ(bank("Jazz").currentIndex, -1);
    // Run while the current bank has no current program, a state the view has to cope with.
    manager->refreshView();

    // The current folder at index 0 gives way to the one that was at index 1.
    programs.makeCurrent("Rock", "Rhythm");
    ASSERT_EQ(b("Rock"), 0);
    manager->deleteFolder(0);
    EXPECT_EQ(shown(), juce::StringArray("Delete Folder: Are you sure you want to delete 'Rock'?"));
    desktop.fake.pressButton("OK");
    EXPECT_FALSE(root.getChildFile("Rock").exists());
    // The index is 0 before and after, but it now stands for Jazz. A change can't be told from the
    // number alone.
    EXPECT_EQ(programs.aggregator.defaultBankIndex, 0);
    EXPECT_EQ(programs.aggregator.banks[0].name.toJuceString(), "Jazz");
    // One for each deletion of a current item so far: Clean, Lead, Smooth and the folder Rock.
    // Switching through makeCurrent() and refreshing the view add nothing.
    EXPECT_EQ(manager->currentChanges, 4);

    // A single folder (the traces' banks have no "Default"): no current folder afterwards.
    Programs single{ { "Only", { "One" } } };
    single.makeCurrent("Only", "One");
    RecordingManager alone(processor, single, root);
    // No directory "Only" exists under the root, yet the bank still has to go.
    alone.deleteFolder(0);
    desktop.fake.pressButton("OK");
    EXPECT_EQ(single.aggregator.banks.getCount(), 0);
    EXPECT_EQ(single.aggregator.defaultBankIndex, -1);
    alone.refreshView();
}

TEST_F(OperationsTest, AnAnswerAfterTheBanksChangedActsOnTheNamedItemOrNothing)
{
    manager->deleteProgram(b("Rock"), p("Rock", "Solo"));
    // Solo was at index 2 when the question opened. Without Lead it is at 1 and Clean is at 2, so
    // an answer that used the old index would delete Clean. The item has to be found again by
    // name.
    bank("Rock").removeProgram(p("Rock", "Lead")); // the indices move while the question is open
    desktop.fake.pressButton("OK");
    EXPECT_EQ(p("Rock", "Solo"), -1);
    EXPECT_NE(p("Rock", "Rhythm"), -1);
    EXPECT_NE(p("Rock", "Clean"), -1);

    manager->deleteFolder(b("Jazz"));
    // Destroys the manager while its question is open. The answer below must notice this instead
    // of calling into the destroyed object.
    manager.reset();
    desktop.fake.pressButton("OK");
    EXPECT_TRUE(root.getChildFile("Jazz").isDirectory()) << "the manager is gone: nothing happens";
}

TEST_F(OperationsTest, MovingKeepsTheCurrentModifiedProgramAndWritesItsStoredValues)
{
    Ostrum::Program& lead = *bank("Rock").getProgram(p("Rock", "Lead"));
    lead.setValue(1, 0.8f);
    manager->moveProgram(b("Rock"), p("Rock", "Lead"), b("Jazz"));
    EXPECT_TRUE(shown().isEmpty()) << shown().joinIntoString("\n");
    EXPECT_EQ(programs.aggregator.defaultBankIndex, b("Jazz"));
    EXPECT_EQ(currentName(), "Lead");
    // Fetched from Jazz, because lead refers to an entry of Rock that the move has taken away; it
    // must not be used from here on.
    const Ostrum::Program& moved = *bank("Jazz").getProgram(p("Jazz", "Lead"));
    EXPECT_TRUE(moved.modified);
    EXPECT_FLOAT_EQ(moved.getParameter(1).value, 0.8f);
    EXPECT_EQ(p("Rock", "Lead"), -1);
    EXPECT_FALSE(root.getChildFile("Rock/Lead.rvup").exists());
    Ostrum::Variant json;
    ASSERT_TRUE(Ostrum::JSON::parse(text(root.getChildFile("Jazz/Lead.rvup").loadFileAsString()), json).ok);
    Ostrum::Program read = programs.templateProgram;
    ASSERT_TRUE(read.fromJson(json, nullptr).ok);
    // The file has the stored 0.5 while the program in memory keeps the edited 0.8, so moving does
    // not save the edits.
    EXPECT_FLOAT_EQ(read.getParameter(1).value, 0.5f);
    EXPECT_EQ(read.bank.toJuceString(), "Jazz");

    // A name the destination uses in any letter case is refused; nothing moves.
    bank("Rock").getProgram(p("Rock", "Solo"))->setName(text("SMOOTH"));
    manager->moveProgram(b("Rock"), p("Rock", "SMOOTH"), b("Jazz"));
    EXPECT_EQ(shown(), juce::StringArray(
                           "Error: A Preset named 'SMOOTH' already exists in the destination folder.\nPlease rename it and try again."));
    EXPECT_NE(p("Rock", "SMOOTH"), -1);
}

TEST_F(OperationsTest, AddingProposesANumberedNameAndSavesIntoTheChosenFolder)
{
    // The bank "Default" is refused like the missing index -1, as it is no user folder. Even the
    // first call, which would ask for a name, shows only the error, so the folder is checked
    // before the dialog opens.
    manager->addProgram(programs.templateProgram, b("Default"), "X", true, false, true);
    manager->addProgram(programs.templateProgram, -1, "X", false, false, true);
    EXPECT_EQ(shown(), juce::StringArray({ "Error: No folder selected", "Error: No folder selected" }));
    dismissAll();

    // Duplicate: the proposal carries the next free number and the combo box lists the folders.
    root.getChildFile("Rock/Solo(2).rvup").replaceWithText("{}");
    manager->addProgram(*bank("Rock").getProgram(p("Rock", "Solo")), b("Rock"), "Solo", true, false, false);
    ASSERT_EQ(shown(), juce::StringArray("Add New Preset: Enter the new Preset name:"));
    juce::AlertWindow& dialog = *desktop.fake.dialogs().front().window;
    EXPECT_EQ(dialog.getTextEditorContents("ProgramName"), "Solo(3)");
    const juce::ComboBox& folders = *dialog.getComboBoxComponent("BankIndex");
    // Rock and Jazz; the bank "Default" is left out.
    EXPECT_EQ(folders.getNumItems(), 2);
    EXPECT_EQ(folders.getText(), "Rock");
    // Item 0 is Jazz although bank 0 is Rock. The position in the combo box is not a bank index
    // and has to be translated. The reference dialog must not be used after this press.
    EXPECT_TRUE(desktop.fake.pressButton("OK", [](juce::AlertWindow& w) { w.getComboBoxComponent("BankIndex")->setSelectedItemIndex(0); }));
    EXPECT_TRUE(root.getChildFile("Jazz/Solo(3).rvup").existsAsFile());
    EXPECT_NE(p("Jazz", "Solo(3)"), -1);
    EXPECT_NE(currentName(), "Solo(3)") << "a duplicate is not made current";

    // Without asking: saved at once, selected when asked to.
    EXPECT_TRUE(manager->addProgram(programs.templateProgram, b("Jazz"), "Downloaded", false, true, false));
    // The indices are looked up after the call, so they are those of the newly added program.
    EXPECT_EQ(manager->loads.back(), std::make_pair(b("Jazz"), p("Jazz", "Downloaded")));
}

TEST_F(OperationsTest, HostileNamesNeverReachOutsideTheUserFolder)
{
    // Beside the user folder, exactly where "../evil" leads from it. The file's text shows later
    // whether anything touched it.
    const juce::File outside = sandbox.getChildFile("evil");
    outside.createDirectory();
    outside.getChildFile("keep.rvup").replaceWithText("mine");
    const juce::String withNul = juce::String("nu") + juce::String::charToString(0) + "l";
    // Steps upwards, an absolute path, nested separators, a Windows device name and backslashes.
    // The absolute one matters because juce::File::getChildFile() returns an absolute path as it
    // is and ignores the parent folder.
    const juce::StringArray hostile{ "../evil", "/abs", "a/b", withNul, "CON", "..", "../../../../tmp/x", "\\..\\evil" };

    for (const juce::String& name : hostile)
    {
        manager->createFolderNamed(name);
        manager->addProgram(programs.templateProgram, b("Jazz"), name, false, false, false);
        dismissAll();
        // Each name goes through creating, adding and renaming. The rename back to "Smooth" gives
        // the next round the same start. The dialogs are dismissed in between because answer()
        // takes the oldest one, and an error has no name field.
        manager->renameProgram(b("Jazz"), 0);
        answer("ProgramName", name);
        dismissAll();
        manager->renameProgram(b("Jazz"), 0);
        answer("ProgramName", "Smooth");
        dismissAll();
    }
    // Names that came in from elsewhere, unchecked, as a bank and a program.
    programs.addFolder("../evil", { "keep" });
    bank("Jazz").getProgram(0)->setName(text("../../evil/keep"));
    manager->deleteFolder(programs.bank("../evil"));
    desktop.fake.pressButton("OK");
    manager->deleteProgram(b("Jazz"), 0);
    desktop.fake.pressButton("OK");
    dismissAll();

    EXPECT_EQ(outside.getChildFile("keep.rvup").loadFileAsString(), "mine");
    EXPECT_FALSE(juce::File("/abs").exists());
    EXPECT_FALSE(juce::File("/abs.rvup").exists());
    for (const juce::String& path : sandboxContent())
        EXPECT_TRUE(path.startsWith("Presets") || path.startsWith("evil")) << path;
    for (const juce::String& path : sandboxContent())
        if (path.startsWith("Presets/"))
            EXPECT_LE(juce::StringArray::fromTokens(path, "/", {}).size(), 3) << "one folder level, then files: " << path;
    EXPECT_TRUE(sandboxContent().contains("evil/keep.rvup"));
}
