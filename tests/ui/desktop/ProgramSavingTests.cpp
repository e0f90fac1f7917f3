// Program files written by the manager: exactly the program's JSON, read back as written, a
// longer old file fully replaced, the refusals and failure messages, a save under a new name that
// leaves the old program at its stored values, and write failures that lose nothing (a read-only
// folder, a full disk). The managers' messages are dialog windows, which need a desktop, so these
// run under the virtual display.
#include "tests/ui/ProgramTreeFixture.h"

#include "framework/core/JSON.h"
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace ProgramTreeFixture;
using RigvaleBrowsers::ProgramManagerComponent;

namespace
{
// Saves programs through the manager into a real temporary folder and checks three things
// together: the bytes on disk, the program's marks and stored values in memory, and the messages
// shown. A successful save turns the edited values into the stored ones and clears the marks;
// after a failed or refused one, both must be as before. Two helpers make the real file system
// fail, by a limit on file size and by a read-only folder, and each has to be undone before the
// folder is cleaned up. No preset file exists at the start, so the file counts in the tests are
// exact.
struct SavingTest : testing::Test
{
    Programs programs{ { "Rock", { "Lead", "Rhythm" } }, { "Jazz", { "Smooth" } }, { "Default", { "Default" } } };
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeDesktopServices::Installed desktop;
    juce::TemporaryFile rootFolder;
    juce::File root = rootFolder.getFile();
    std::unique_ptr<RecordingManager> manager;

    void SetUp() override
    {
        // Creates only the root. The bank folders are missing until a test or a save makes them,
        // so several tests also cover saving into a folder that is not there yet.
        root.createDirectory();
        programs.makeCurrent("Rock", "Lead");
        manager = std::make_unique<RecordingManager>(processor, programs, root);
        manager->setVisible(true);
    }
    void TearDown() override
    {
        manager.reset();
        root.deleteRecursively();
    }

    // The name must exist, since the result is dereferenced without a check. After a setName() the
    // program is found only under its new name.
    Ostrum::Program& program(const char* bank, const char* name)
    {
        return *programs.bankNamed(bank).getProgram(programs.program(bank, name));
    }

    juce::StringArray messages() const
    {
        juce::StringArray texts;
        for (const auto& dialog : desktop.fake.dialogs())
            texts.add(dialog.title() + ": " + dialog.message());
        return texts;
    }

    /** The text a file holds, parsed into a program of the template's parameters. */
    Ostrum::Program readBack(const juce::File& file)
    {
        Ostrum::Variant json;
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(Ostrum::JSON::parse(text(file.loadFileAsString()), json).ok);
        Ostrum::Program read = programs.templateProgram;
        EXPECT_TRUE(read.fromJson(json, nullptr).ok);
        return read;
    }
};

/** The JSON text of the program as the Program JSON format writes it. */
juce::String jsonOf(const Ostrum::Program& program)
{
    // toJson() fills the variant it is given, so that one has to be an object first.
    Ostrum::Variant object = Ostrum::Variant::makeEmpty(Ostrum::Variant::objectKind);
    program.toJson(object);
    return Ostrum::JSON::write(object).toJuceString();
}

/** Files larger than the limit cannot be written by this process while it lives: the disk is
    "full" for every write through the real file calls, root or not. */
struct FullDisk
{
    // The limit holds for the whole process, log files included, so an object of this type should
    // live in a small scope around the saves.
    explicit FullDisk(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        // A write beyond the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write call fails with an error instead, and the manager gets to
        // handle it.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays, because a process without
        // privileges could not raise it again in the destructor.
        const rlimit limit{ bytes, previous.rlim_max };
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        // The limit is lifted before the signal handler returns, so no write in between can end
        // the process.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

/** A folder nobody can write to. Root ignores permission bits, so as root the folder is a
    read-only file system mounted there; false when neither can be arranged. */
bool makeReadOnly(const juce::File& folder)
{
    // The second argument is "recursive": only the folder itself loses its write permission, not
    // what is in it.
    if (::geteuid() != 0)
        return folder.setReadOnly(true, false);
    // The folder must exist already, as it is the mount point. The mount hides its content until
    // it is undone, and fails where the process may not mount, for example in many containers; the
    // caller then skips the test.
    return ::mount("rigvale-test", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_RDONLY, "size=16k") == 0;
}

void undoReadOnly(const juce::File& folder)
{
    // Has to take the same branch as makeReadOnly(), so the effective user must not change in
    // between. MNT_DETACH takes the mount away even if something still has it open.
    if (::geteuid() == 0)
        ::umount2(folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    else
        folder.setReadOnly(false, false);
}
} // namespace

TEST_F(SavingTest, SaveWritesExactlyTheProgramJsonAndClearsTheMarks)
{
    Ostrum::Program& lead = program("Rock", "Lead");
    // A bank name that does not fit the folder, to show below that the file gets the folder's bank
    // name.
    lead.bank = text("Elsewhere");
    lead.setValue(1, 0.25f);
    lead.unsaved = true;
    const juce::File file = root.getChildFile("Rock/Lead.rvup");
    file.getParentDirectory().createDirectory();
    // 12 characters 5000 times are 60000 bytes, far longer than the new JSON. Writing over the
    // start without shortening the file would leave the old end behind.
    ASSERT_TRUE(file.replaceWithText(juce::String::repeatedString("old content ", 5000))) << "a longer old file";

    // The program was changed directly, so the toolbar learns of it only through a refresh.
    manager->refreshView();
    EXPECT_TRUE(manager->getToolbarButton(ProgramManagerComponent::saveProgramButton).isEnabled());
    manager->saveProgramToFolder(programs.bank("Rock"), programs.program("Rock", "Lead"));
    EXPECT_TRUE(messages().isEmpty()) << messages().joinIntoString("\n");

    // Copied after the save, so it has the new stored values. Bank and version are then set to
    // what the file must hold, whatever the program in memory says.
    Ostrum::Program expected = lead;
    expected.bank = text("Rock");
    expected.version = programs.descriptor.getVersionNumber();
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), jsonOf(expected)) << "nothing of the old end remains";
    // The UTF-8 mark is EF BB BF, so the first raw byte is enough to tell.
    EXPECT_NE(static_cast<unsigned char>(bytes[0]), 0xef) << "no byte-order mark";

    const Ostrum::Program read = readBack(file);
    EXPECT_EQ(read.name.toJuceString(), "Lead");
    EXPECT_EQ(read.bank.toJuceString(), "Rock") << "the folder's bank name, not the program's own";
    EXPECT_FLOAT_EQ(read.getParameter(1).value, 0.25f);

    EXPECT_FALSE(lead.modified);
    EXPECT_FALSE(lead.unsaved);
    // The stored value follows the saved one. Had it stayed behind, a later return to the stored
    // values would undo the save.
    EXPECT_FLOAT_EQ(lead.getParameter(1).defaultValue, 0.25f);
    manager->refreshView();
    EXPECT_FALSE(manager->getToolbarButton(ProgramManagerComponent::saveProgramButton).isEnabled());
    // Lead.rvup alone. A helper file left by the writing would make it 2.
    EXPECT_EQ(root.getChildFile("Rock").getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file left";
}

TEST_F(SavingTest, SaveRefusesWhatItMustNotWriteInPlace)
{
    program("Jazz", "Smooth").readOnly = true;
    struct Case
    {
        const char* bank;
        int programIndex; // -2: the named program below
        const char* programName;
        const char* message;
    };
    const Case cases[] = {
        { "Rock", -1, nullptr, "Error: Preset not found" },
        { "Jazz", -2, "Smooth", "Error: Preset is read-only" },
        { "Default", -2, "Default", "Error: No folder selected" },
    };
    for (const Case& c : cases)
    {
        // -2 means look the name up, while -1 is passed on as it is to stand for a program that
        // isn't there.
        const int index = c.programIndex == -2 ? programs.program(c.bank, c.programName) : c.programIndex;
        manager->saveProgramToFolder(programs.bank(c.bank), index);
        EXPECT_EQ(messages(), juce::StringArray(c.message)) << c.bank;
        // Closes this round's error, so that the next comparison sees only its own.
        desktop.fake.dismissDialog();
    }
    // Folders count too, so a refused save must not even create the bank's directory.
    EXPECT_EQ(root.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 0) << "nothing written";
}

TEST_F(SavingTest, SaveOfTheDefaultProgramInAUserFolderBecomesANewPreset)
{
    Ostrum::ProgramBank& rock = programs.bankNamed("Rock");
    Ostrum::Program builtIn = programs.templateProgram;
    // A copy of the template, which the next line finds under the name "Default".
    rock.addProgram(builtIn, true);
    manager->saveProgramToFolder(programs.bank("Rock"), rock.indexOfProgram(text("Default")));
    ASSERT_EQ(desktop.fake.dialogs().size(), 1u);
    EXPECT_EQ(desktop.fake.dialogs().front().title(), "Add New Preset");
    EXPECT_EQ(desktop.fake.dialogs().front().window->getTextEditorContents("ProgramName"), "New Preset");
    // The proposal is accepted unchanged. Rock has no "New Preset" yet, so the name needs no
    // number.
    EXPECT_TRUE(desktop.fake.pressButton("OK"));
    EXPECT_TRUE(root.getChildFile("Rock/New Preset.rvup").existsAsFile());
    EXPECT_FALSE(root.getChildFile("Rock/Default.rvup").exists()) << "never written in place";
}

TEST_F(SavingTest, SaveAsLeavesTheOldProgramWithItsStoredValues)
{
    Ostrum::Program& lead = program("Rock", "Lead");
    lead.setValue(0, 0.8f);
    // The edit 0.8 is to end up in the new program only, while lead goes back to its stored 0.5.
    // Jazz has no directory yet, so the save has to make it.
    ASSERT_TRUE(manager->saveProgramAs(lead, "Lead 2", programs.bank("Jazz"), "Jazz", root.getChildFile("Jazz"), true));
    EXPECT_TRUE(messages().isEmpty()) << messages().joinIntoString("\n");

    EXPECT_FLOAT_EQ(lead.getParameter(0).value, 0.5f) << "the old program is back at its stored values";
    EXPECT_FALSE(lead.modified);
    Ostrum::ProgramBank& jazz = programs.bankNamed("Jazz");
    ASSERT_EQ(programs.aggregator.defaultBankIndex, programs.bank("Jazz"));
    // Saving under a new name also makes the new program current, so it is reached through Jazz's
    // current index.
    const Ostrum::Program* made = jazz.getProgram(jazz.currentIndex);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name.toJuceString(), "Lead 2");
    EXPECT_FLOAT_EQ(made->getParameter(0).value, 0.8f);
    EXPECT_FLOAT_EQ(made->getParameter(0).defaultValue, 0.8f) << "the edits are the new program's stored values";
    EXPECT_FALSE(made->unsaved);
    EXPECT_FLOAT_EQ(readBack(root.getChildFile("Jazz/Lead 2.rvup")).getParameter(0).value, 0.8f);
    ASSERT_NE(manager->getTree().getCurrentProgramItem(), nullptr);
    EXPECT_EQ(manager->getTree().getCurrentProgramItem()->name, "Lead 2") << "the rebuild marks the new current program";
    EXPECT_EQ(dynamic_cast<RigvaleBrowsers::ProgramManagerTreeViewItem*>(manager->getTree().getSelectedItem(0))->name, "Lead 2");

    // A name the folder already uses (in any letter case) is refused and nothing is written.
    EXPECT_FALSE(manager->saveProgramAs(lead, "smooth", programs.bank("Jazz"), "Jazz", root.getChildFile("Jazz"), true));
    EXPECT_EQ(messages(), juce::StringArray("Error: A Preset named 'smooth' already exists in 'Jazz'. Please remove it and try "
                                            "again or choose another name or folder."));
    EXPECT_FALSE(root.getChildFile("Jazz/smooth.rvup").exists());
}

TEST_F(SavingTest, AReadOnlyFolderReportsItsPathAndKeepsTheProgramModified)
{
    const juce::File folder = root.getChildFile("Rock");
    // Must exist before it can be made read-only or serve as a mount point.
    folder.createDirectory();
    if (!makeReadOnly(folder))
        GTEST_SKIP() << "no read-only folder can be made here";
    Ostrum::Program& lead = program("Rock", "Lead");
    lead.setValue(0, 0.7f);
    manager->saveProgramToFolder(programs.bank("Rock"), programs.program("Rock", "Lead"));
    // The messages are copied and the folder is restored before anything is checked, as TearDown
    // could not delete it while it is read-only or mounted.
    const juce::StringArray shown = messages();
    undoReadOnly(folder);

    EXPECT_EQ(shown, juce::StringArray("Error: Error while saving the Preset.\nPlease check your user permissions for the folder:\n"
                                       + folder.getFullPathName()));
    EXPECT_TRUE(lead.modified);
    // Still 0.5: the stored values may change only once the file is written. Otherwise the program
    // would look saved with nothing on disk.
    EXPECT_FLOAT_EQ(lead.getParameter(0).defaultValue, 0.5f);
}

TEST_F(SavingTest, AFullDiskLosesNothing)
{
    // The current program exists only in memory; the save under a new name fails on the disk.
    Ostrum::Program& lead = program("Rock", "Lead");
    lead.unsaved = true;
    lead.setValue(2, 0.1f);
    const juce::File existing = root.getChildFile("Rock/Rhythm.rvup");
    existing.getParentDirectory().createDirectory();
    ASSERT_TRUE(existing.replaceWithText("old"));
    const int rockCount = programs.bankNamed("Rock").getProgramCount();
    {
        // Files can be opened and filled up to 64 bytes, so the save fails while writing and not
        // when the file is created. This needs program JSON longer than that.
        FullDisk full(64);
        EXPECT_FALSE(manager->saveProgramAs(lead, "Lead Copy", programs.bank("Jazz"), "Jazz", root.getChildFile("Jazz"), true));
        program("Rock", "Rhythm").setValue(0, 0.3f);
        // The first save was to a new file, this one replaces an existing file, where a careless
        // write would destroy the old content before it fails.
        manager->saveProgramToFolder(programs.bank("Rock"), programs.program("Rock", "Rhythm"));
    }
    const juce::String failure = "Error: Error while saving the Preset.\nPlease check your user permissions for the folder:\n";
    juce::StringArray expected;
    // One message for each failed save, in the order of the calls, each with its own target
    // folder.
    expected.add(failure + root.getChildFile("Jazz").getFullPathName());
    expected.add(failure + root.getChildFile("Rock").getFullPathName());
    EXPECT_EQ(messages(), expected);

    EXPECT_EQ(programs.aggregator.defaultBankIndex, programs.bank("Rock")) << "still in its bank";
    // Lead has no file, so the bank holds its only copy. Dropping it before the new file is
    // written would lose it.
    EXPECT_EQ(programs.bankNamed("Rock").getProgramCount(), rockCount) << "the unwritten program is still there";
    EXPECT_TRUE(lead.unsaved);
    EXPECT_FLOAT_EQ(lead.getParameter(2).value, 0.1f) << "with its edits";
    EXPECT_EQ(programs.bankNamed("Jazz").indexOfProgram(text("Lead Copy")), -1);
    // The old text survives only if the file is not emptied or overwritten before the new content
    // is complete.
    EXPECT_EQ(existing.loadFileAsString(), "old") << "the old file is intact";
    EXPECT_TRUE(program("Rock", "Rhythm").modified);
    EXPECT_EQ(root.getChildFile("Rock").getNumberOfChildFiles(juce::File::findFiles, "*"), 1) << "no temporary file left";
}

TEST_F(SavingTest, NamesThatLeaveTheFolderWriteNothing)
{
    Ostrum::Program& lead = program("Rock", "Lead");
    // Set directly on the program, past the cleaning of the name dialogs. From the folder Rock,
    // two steps up lead to the parent of the root, which is where the check below looks.
    lead.setName(text("../../outside"));
    lead.setValue(0, 0.9f);
    manager->saveProgramToFolder(programs.bank("Rock"), programs.program("Rock", "../../outside"));
    // Only the number of messages is checked, not the text.
    EXPECT_EQ(messages().size(), 1);
    EXPECT_FALSE(root.getParentDirectory().getChildFile("outside.rvup").exists());
    EXPECT_TRUE(lead.modified);
}

// The target folder of AddProgram is the selected one; with none it reports so.
TEST_F(SavingTest, DeselectingLeavesNoTargetFolder)
{
    auto& m = manager;
    // -1 as the program picks the folder's own item.
    m->getTree().findItem(programs.bank("Rock"), -1)->setSelected(true, true);
    // Makes sure that there was a selection, as otherwise the -1 after clearing would prove
    // nothing.
    ASSERT_EQ(m->getSelectedBank(), programs.bank("Rock"));
    m->getTree().clearSelectedItems();
    EXPECT_EQ(m->getSelectedBank(), -1);
    EXPECT_EQ(m->getSelectedProgram(), -1);

    // The button takes its target from the selection, so -1 ends in the same refusal as a direct
    // call with no folder, and no name dialog opens.
    m->buttonClicked(&m->getToolbarButton(ProgramManagerComponent::addProgramButton));
    ASSERT_EQ(desktop.fake.dialogs().size(), 1u);
    EXPECT_EQ(desktop.fake.dialogs().front().message(), "No folder selected");
}
