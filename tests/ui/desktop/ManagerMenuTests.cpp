// The managers' context menus: their entries and enabled states for the background, a folder, a
// program and the current program (with its information header), the choices that change the
// current program (Revert, Copy and Paste Settings), Close All Folders, the reveal entry and the
// move submenu. Choices that open dialogs need a display.
#include "tests/ui/ManagerMenuKit.h"
#include "tests/ui/ProgramTreeFixture.h"

#include "framework/core/Variant.h"

#include <gtest/gtest.h>

using namespace ProgramTreeFixture;
using ManagerMenuKit::linesOf;
using Manager = RigvaleBrowsers::ProgramManagerComponent;

namespace
{
// Fixture for the menu tests: a program tree of three banks, fake desktop services and an empty
// folder on disk, with a manager built over them anew for each test. Tests read the menu through
// menu() and act on it through choose(), then check the programs, the files or what the fake
// desktop recorded.
struct MenuTest : testing::Test
{
    Programs programs{ { "Rock", { "Lead", "Rhythm" } }, { "Jazz", { "Smooth" } }, { "Default", { "Default" } } };
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeDesktopServices::Installed desktop;
    // Supplies only a unique path; SetUp makes a directory there. It must stay declared before
    // root, whose initialiser reads it.
    juce::TemporaryFile rootHolder;
    juce::File root = rootHolder.getFile();
    std::unique_ptr<RecordingManager> manager;

    void SetUp() override
    {
        // The clipboard is static, so it outlives any one manager. Without this reset a copy left
        // by another test would enable "Paste Settings" where a test expects it off.
        Manager::programClipboard().reset();
        root.createDirectory();
        root.getChildFile("Rock").createDirectory();
        programs.makeCurrent("Rock", "Lead");
        manager = std::make_unique<RecordingManager>(processor, programs, root);
        manager->setVisible(true);
    }
    void TearDown() override
    {
        // The manager goes first, while the programs, the processor and the root folder it was
        // built with still exist.
        manager.reset();
        Manager::programClipboard().reset();
        root.deleteRecursively();
    }

    // Lines of the menu for the given place: both names null means the background (-1, -1), a null
    // program means the folder itself (bank, -1). A program needs its bank, since it is looked up
    // inside it.
    juce::StringArray menu(const char* bank, const char* program, bool information = false)
    {
        const int b = bank != nullptr ? programs.bank(bank) : -1;
        return linesOf(manager->buildPopupMenu(b, program != nullptr ? programs.program(bank, program) : -1, information));
    }

    // Sends a menu choice straight to the manager without showing a menu. The item is given by
    // index and by name, both taken from the tree as it is now.
    void choose(int id, const char* bank, const char* program)
    {
        const int b = bank != nullptr ? programs.bank(bank) : -1;
        const int p = program != nullptr ? programs.program(bank, program) : -1;
        manager->handlePopupMenuResult(id, { b, p, bank, program });
    }

    Ostrum::Program& lead() { return *programs.bankNamed("Rock").getProgram(programs.program("Rock", "Lead")); }
};
} // namespace

TEST_F(MenuTest, EntriesFollowWhereTheMenuWasOpened)
{
    // With no folder open, the last entry would read "Close All Folders [off]".
    manager->getTree().findItem(programs.bank("Rock"), -1)->setOpen(true);
    struct Case
    {
        const char* bank;
        const char* program;
        bool information;
        juce::StringArray lines;
    };
    // The move submenu leaves out the program's own folder: Lead in Rock is offered Jazz, Smooth
    // in Jazz is offered Rock. "Save To Folder..." lists both. Only the current program, Lead,
    // gets the Save, Revert and Copy/Paste block; Save and Revert are off while it is unchanged,
    // Paste while the clipboard is empty.
    const Case cases[] = {
        { nullptr, nullptr, false, { "New Folder", "Show in Explorer", "---", "Close All Folders" } },
        { "Jazz", nullptr, false, { "Save To Folder", "---", "Rename", "Delete", "Show in Explorer [off]", "---", "Close All Folders" } },
        { "Jazz",
          "Smooth",
          false,
          { "Rename", "Move Preset To... > Rock", "Duplicate", "Delete", "Show in Explorer [off]", "---", "Close All Folders" } },
        { "Rock",
          "Lead",
          true,
          { "Current Preset Info [off]", "Folder: Rock [off]", "Preset: Lead [off]", "---", "Rename", "Move Preset To... > Jazz",
            "Duplicate", "Delete", "Show in Explorer [off]", "---", "Save [off]", "Save To Folder... > Jazz, Rock", "---", "Revert [off]",
            "Copy Settings", "Paste Settings [off]", "---", "Close All Folders" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(menu(c.bank, c.program, c.information).joinIntoString("\n"), c.lines.joinIntoString("\n"));

    // The built-in program as the current one: no header, nothing editable.
    Ostrum::ProgramBank& rock = programs.bankNamed("Rock");
    rock.addProgram(programs.templateProgram, true);
    EXPECT_EQ(menu("Rock", "Default", true).joinIntoString("\n"),
              juce::StringArray({ "Rename [off]", "Move Preset To... [off] > Jazz", "Duplicate [off]", "Delete [off]",
                                  "Show in Explorer [off]", "---", "Save [off]", "Save To Folder... > Jazz, Rock", "---", "Revert [off]",
                                  "Copy Settings", "Paste Settings [off]", "---", "Close All Folders" })
                  .joinIntoString("\n"));
}

TEST_F(MenuTest, RevertAndSaveFollowTheCurrentProgramsChanges)
{
    // Moves the parameter off its initial 0.5 and marks the program modified, which turns on Save
    // and Revert; reverting must undo both.
    lead().setValue(0, 0.9f);
    const juce::StringArray lines = menu("Rock", "Lead");
    EXPECT_TRUE(lines.contains("Save"));
    EXPECT_TRUE(lines.contains("Revert"));
    choose(Manager::revertId, "Rock", "Lead");
    EXPECT_FLOAT_EQ(lead().getParameter(0).value, 0.5f);
    EXPECT_FALSE(lead().modified);
    EXPECT_EQ(manager->currentChanges, 1);
}

TEST_F(MenuTest, CopySettingsTakesAFullCopyEveryTime)
{
    // Lead carries a metadata entry Rhythm lacks; Smooth has the entry with its own value.
    lead().addMetadata(text("ExtraKey"), Ostrum::Variant::fromString(text("from Lead")));
    Ostrum::Program& rhythm = *programs.bankNamed("Rock").getProgram(programs.program("Rock", "Rhythm"));
    // Marks the second copy: 0.75 can reach Smooth only if Rhythm's settings are the ones pasted.
    rhythm.setValue(2, 0.75f);
    Ostrum::Program& smooth = *programs.bankNamed("Jazz").getProgram(0);
    smooth.addMetadata(text("ExtraKey"), Ostrum::Variant::fromString(text("Smooth's own")));

    EXPECT_TRUE(menu("Rock", "Lead").contains("Paste Settings [off]"));
    choose(Manager::copySettingsId, "Rock", "Lead");
    EXPECT_TRUE(menu("Rock", "Lead").contains("Paste Settings")) << "enabled after a copy, in any manager";
    // Copy and paste work on the current program, so each source and the target is made current
    // before its choice.
    programs.makeCurrent("Rock", "Rhythm");
    choose(Manager::copySettingsId, "Rock", "Rhythm");
    programs.makeCurrent("Jazz", "Smooth");
    choose(Manager::pasteSettingsId, "Jazz", "Smooth");

    EXPECT_FLOAT_EQ(smooth.getParameter(2).value, 0.75f);
    // Had the second copy been merged into the first, Lead's "ExtraKey" would still be on the
    // clipboard and replace this value with "from Lead".
    EXPECT_EQ(smooth.findMetadata(text("ExtraKey"))->value.getString().toJuceString(), "Smooth's own")
        << "nothing of the earlier copy of Lead comes along";
}

TEST_F(MenuTest, CloseAllRevealAndMove)
{
    manager->getTree().findItem(programs.bank("Rock"), -1)->setOpen(true);
    manager->getTree().findItem(programs.bank("Jazz"), -1)->setOpen(true);
    choose(Manager::closeAllFoldersId, nullptr, nullptr);
    EXPECT_FALSE(manager->getTree().isAnyFolderOpen());
    EXPECT_TRUE(menu(nullptr, nullptr).contains("Close All Folders [off]"));

    // A folder reveals its own directory and the background reveals the root, recorded in the
    // order of the calls.
    choose(Manager::revealId, "Rock", nullptr);
    choose(Manager::revealId, nullptr, nullptr);
    EXPECT_EQ(desktop.fake.revealed, juce::Array<juce::File>({ root.getChildFile("Rock"), root }));

    // The move is chosen from the built menu because its target is a submenu entry, which choose()
    // has no way to name.
    const juce::PopupMenu built = manager->buildPopupMenu(programs.bank("Jazz"), 0, false);
    ASSERT_TRUE(ManagerMenuKit::choose(built, "Move Preset To...", "Rock"));
    EXPECT_NE(programs.program("Rock", "Smooth"), -1);
    EXPECT_TRUE(root.getChildFile("Rock/Smooth.rvup").existsAsFile());

    // A choice for an item that is gone by the time it comes does nothing.
    manager->handlePopupMenuResult(Manager::deleteId, { 0, 5, "Rock", "Vanished" });
    // A delete that was carried out would have asked for confirmation first, so no dialog means
    // the choice was dropped.
    EXPECT_TRUE(desktop.fake.dialogs().empty());
}

TEST_F(MenuTest, ChoicesOpenTheirDialogs)
{
    struct Case
    {
        int id;
        const char* bank;
        const char* program;
        const char* dialog;
    };
    // Rename and Delete use one id for folders and programs; whether a program is given decides
    // which dialog opens.
    const Case cases[] = {
        { Manager::newFolderId, nullptr, nullptr, "Create New Folder: Enter the new folder name:" },
        { Manager::saveToFolderId, "Jazz", nullptr, "Add New Preset: Enter the new Preset name:" },
        { Manager::renameId, "Jazz", nullptr, "Rename Folder: Enter the new folder name:" },
        { Manager::renameId, "Jazz", "Smooth", "Rename Preset: Enter the new Preset name:" },
        { Manager::deleteId, "Jazz", nullptr, "Delete Folder: Are you sure you want to delete 'Jazz'?" },
        { Manager::deleteId, "Jazz", "Smooth", "Delete Preset: Are you sure you want to delete 'Smooth'?" },
        { Manager::duplicateId, "Jazz", "Smooth", "Add New Preset: Enter the new Preset name:" },
    };
    for (const Case& c : cases)
    {
        choose(c.id, c.bank, c.program);
        // Stops the test here on a mismatch, since front() below needs a dialog to exist.
        ASSERT_EQ(desktop.fake.dialogs().size(), 1u) << c.dialog;
        EXPECT_EQ(desktop.fake.dialogs().front().title() + ": " + desktop.fake.dialogs().front().message(), c.dialog);
        // Closes the dialog unanswered, so Jazz and Smooth remain for the later cases and the next
        // one again finds exactly one dialog.
        desktop.fake.dismissDialog();
    }
}
