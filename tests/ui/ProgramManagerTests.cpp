// The program manager base: its toolbar and layout at the editor's scales, how it reacts to the
// tree's events, the periodic refresh that follows a program changed elsewhere, and the folder
// list and bank switch it offers its dialogs.
#include "tests/ui/ProgramTreeFixture.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/Snapshots.h"

#include <gtest/gtest.h>

using namespace ProgramTreeFixture;
using RigvaleBrowsers::ProgramManagerComponent;

namespace
{
// Managers refer to the processor and the library here, so they must go first; a manager held by a
// test body does, since the fixture outlives it. Banks are looked up by name because their index
// follows the order of this table, whereas the tree sorts them.
struct ManagerTest : testing::Test
{
    Programs programs{ { "Rock", { "Lead", "Rhythm" } }, { "Jazz", { "Smooth" } }, { "Default", { "Default" } } };
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeDesktopServices::Installed desktop;
    juce::TemporaryFile root;

    // JUCE components start hidden, hence the explicit call. The size is left as the constructor
    // sets it, 182 by 341, and the layout tests count on that.
    std::unique_ptr<RecordingManager> make(const juce::String& search = {})
    {
        auto manager = std::make_unique<RecordingManager>(processor, programs, root.getFile(), search);
        manager->setVisible(true);
        return manager;
    }

    // Builds a single click at a fixed point, with the given component as both target and
    // originator. Only the modifiers vary, so they alone decide how a handler treats the press.
    juce::MouseEvent pressAt(juce::Component& c, juce::ModifierKeys mods)
    {
        const juce::Point<float> at(100.0f, 20.0f);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    }
};

// Goes through the buttons in toolbar order and skips hidden ones, so the result also shows how
// many take part in the layout. Each visible one must be centred at 15, half the strip height of
// 30.
std::vector<int> centresOfVisibleButtons(RecordingManager& m)
{
    std::vector<int> xs;
    for (auto which : { ProgramManagerComponent::addFolderButton, ProgramManagerComponent::addProgramButton,
                        ProgramManagerComponent::saveProgramButton, ProgramManagerComponent::currentProgramOptionsButton })
        if (m.getToolbarButton(which).isVisible())
        {
            EXPECT_EQ(m.getToolbarButton(which).getBounds().getCentreY(), 15);
            xs.push_back(m.getToolbarButton(which).getBounds().getCentreX());
        }
    return xs;
}
} // namespace

TEST_F(ManagerTest, ToolbarButtonsShareTheWidthEvenly)
{
    auto m = make();
    // The step is the width divided by one more than the number of buttons, cut to whole pixels
    // before it is multiplied: 182 / 5 gives 36, so the fourth centre is 144 and not 145. With two
    // buttons, 182 / 3 gives 60.
    EXPECT_EQ(centresOfVisibleButtons(*m), (std::vector<int>{ 36, 72, 108, 144 }));
    m->getToolbarButton(ProgramManagerComponent::addProgramButton).setVisible(false);
    m->getToolbarButton(ProgramManagerComponent::saveProgramButton).setVisible(false);
    m->layoutComponents();
    EXPECT_EQ(centresOfVisibleButtons(*m), (std::vector<int>{ 60, 120 }));
}

TEST_F(ManagerTest, RowsAndToolbarStripScaleWithTheWidth)
{
    struct Case
    {
        int width, rowHeight, stripHeight;
    };
    // At the design width of 182 a row is 22 high and the strip 30. At 227 the factor is about
    // 1.247, which comes to 27 and 37 in whole pixels.
    for (const Case c : { Case{ 182, 22, 30 }, Case{ 227, 27, 37 } })
    {
        auto m = make();
        // Multiplying before dividing matters in integers, as 341 / 182 alone would be 1. A width
        // of 227 gives a height of 425.
        m->setSize(c.width, c.width * 341 / 182);
        EXPECT_EQ(m->getTree().getRowHeight(), c.rowHeight);
        const juce::Image picture = UiHarness::snapshot(*m);
        // The strip's last pixel row must be painted and the one below it must still be
        // transparent, which fixes its height exactly.
        EXPECT_GT(picture.getPixelAt(2, c.stripHeight - 1).getAlpha(), 0) << c.width;
        EXPECT_EQ(picture.getPixelAt(2, c.stripHeight).getAlpha(), 0) << c.width;
    }

    auto bare = make();
    bare->hideToolbar();
    EXPECT_EQ(bare->getTree().getBounds(), juce::Rectangle<int>(0, 0, 182, 341));
    EXPECT_EQ(UiHarness::snapshot(*bare).getPixelAt(2, 10).getAlpha(), 0) << "no strip without the toolbar";
}

TEST_F(ManagerTest, TreeEventsReachTheHooks)
{
    auto m = make();
    const int rock = programs.bank("Rock");
    // A program index of -1 stands for the folder itself.
    m->itemDoubleClicked(rock, -1, pressAt(*m, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(m->loads.empty()) << "a folder loads nothing";
    m->itemDoubleClicked(rock, 1, pressAt(*m, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(m->loads, (std::vector<std::pair<int, int>>{ { rock, 1 } }));

    m->mouseDown(pressAt(*m, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(m->menus.empty()) << "a left press opens nothing";
    // The background menu is reached in two ways, by a right press on the manager and by the
    // tree's message. Both must ask for bank -1 and program -1, meaning no row. The message is
    // posted, so it counts only after the pump has run.
    m->mouseDown(pressAt(*m, juce::ModifierKeys::rightButtonModifier));
    m->getTree().sendActionMessage(RigvaleBrowsers::ProgramManagerTreeView::launchBackgroundPopupMessage);
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(m->menus, (std::vector<std::pair<int, int>>{ { -1, -1 }, { -1, -1 } }));

    // A right click on a row does not open or close it, and reaches the manager with the event.
    auto* folder = m->getTree().findItem(programs.bank("Jazz"), -1);
    // The folder is closed first so that a right click that toggled it would be noticed.
    folder->setOpen(false);
    folder->itemClicked(pressAt(*m, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE(folder->isOpen());
    EXPECT_EQ(m->menus.back(), std::make_pair(programs.bank("Jazz"), -1));
    folder->itemClicked(pressAt(*m, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(folder->isOpen());

    // Return on a selected program loads it, at delivery.
    m->getTree().findItem(programs.bank("Jazz"), 0)->setSelected(true, true);
    EXPECT_EQ(m->getSelectedBank(), programs.bank("Jazz"));
    EXPECT_EQ(m->getSelectedProgram(), 0);
    m->getTree().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(m->loads.back(), std::make_pair(programs.bank("Jazz"), 0));
}

TEST_F(ManagerTest, RefreshFollowsTheCurrentProgramOnceAndMarksItsState)
{
    programs.makeCurrent("Rock", "Lead");
    auto m = make();
    m->refreshView();
    EXPECT_EQ(m->currentChanges, 0) << "the tree already marks the current program";

    // Another view selects Rhythm: one tick moves the marks and calls the hook once.
    programs.bankNamed("Rock").currentIndex = programs.program("Rock", "Rhythm");
    // The index was set directly in the library, with no notification, so only the refresh can
    // find the change. The second call finds the marks already right and must not call the hook
    // again.
    m->refreshView();
    m->refreshView();
    EXPECT_EQ(m->currentChanges, 1);
    ASSERT_NE(m->getTree().getCurrentProgramItem(), nullptr);
    EXPECT_EQ(m->getTree().getCurrentProgramItem()->name, "Rhythm");

    // Modified and unwritten marks follow the program; SaveProgram only when there is something to save.
    juce::DrawableButton& save = m->getToolbarButton(ProgramManagerComponent::saveProgramButton);
    Ostrum::Program& rhythm = *programs.bankNamed("Rock").getProgram(programs.program("Rock", "Rhythm"));
    struct Case
    {
        bool modified, unsaved, readOnly, saveEnabled;
    };
    // Saving needs a modified or unsaved program that is not read-only. The last case has both
    // marks and still keeps the button disabled.
    for (const Case c : { Case{ false, false, false, false }, Case{ true, false, false, true }, Case{ false, true, false, true },
                          Case{ true, true, true, false } })
    {
        rhythm.modified = c.modified;
        rhythm.unsaved = c.unsaved;
        rhythm.readOnly = c.readOnly;
        m->refreshView();
        EXPECT_EQ(m->getTree().getCurrentProgramItem()->isModified, c.modified);
        EXPECT_EQ(m->getTree().getCurrentProgramItem()->isUnwritten, c.unsaved);
        EXPECT_EQ(save.isEnabled(), c.saveEnabled);
    }
    // Changes to a program's marks do not count as a change of the current program.
    EXPECT_EQ(m->currentChanges, 1);

    // While the search hides the new current program nothing changes and the hook is not called.
    m->setSearchText("Smooth");
    programs.makeCurrent("Rock", "Lead");
    m->refreshView();
    EXPECT_EQ(m->currentChanges, 1);
    // "Smooth" matches only the program in Jazz, so the new current program in Rock has no row
    // that could be marked.
    EXPECT_EQ(m->getTree().getCurrentProgramItem(), nullptr);

    // No current bank: nothing at all.
    programs.aggregator.defaultBankIndex = 7;
    m->refreshView();
    // Index 7 lies beyond the three banks, so no bank is current.
    EXPECT_EQ(m->currentChanges, 1);
}

TEST_F(ManagerTest, FolderListIsInNameOrderWithoutDefault)
{
    Programs named{ { "b10", {} }, { "Default", {} }, { "a", {} }, { "B2", {} } };
    // This manager works on its own library, declared before it so that it outlives the manager.
    RecordingManager m(processor, named, root.getFile());
    // Names sort by number and without regard to case. Plain character order would put "B2" before
    // "a", and ignoring case alone would put "b10" before "B2".
    EXPECT_EQ(m.listBankIndices(-1), (std::vector<int>{ named.bank("a"), named.bank("B2"), named.bank("b10") }));
    // The argument is a bank to leave out; -1 leaves out none.
    EXPECT_EQ(m.listBankIndices(named.bank("B2")), (std::vector<int>{ named.bank("a"), named.bank("b10") }));
}

TEST_F(ManagerTest, SwitchingToTheCurrentBankKeepsUnsavedValues)
{
    programs.makeCurrent("Rock", "Lead");
    auto m = make();
    Ostrum::Program& lead = *programs.bankNamed("Rock").getProgram(programs.program("Rock", "Lead"));
    lead.setValue(0, 0.9f);
    // Leaving a bank resets its program, so a switch to the bank that is already current has to do
    // nothing, or the edited 0.9 would be lost.
    m->switchToBank("Rock");
    EXPECT_FLOAT_EQ(lead.getParameter(0).value, 0.9f);
    EXPECT_TRUE(lead.modified);

    m->switchToBank("Jazz");
    EXPECT_EQ(programs.aggregator.defaultBankIndex, programs.bank("Jazz"));
    EXPECT_FLOAT_EQ(lead.getParameter(0).value, 0.5f) << "leaving a bank returns its program to its stored values";
    EXPECT_FALSE(lead.modified);
}

TEST_F(ManagerTest, FileNamesStayInsideTheRootFolder)
{
    auto m = make();
    programs.bankNamed("Rock").getProgram(0)->setName(text("../../escape"));
    // Joined to the folder, this name would climb two levels and end beside the root. The result
    // is an empty File, so callers must be ready for one.
    EXPECT_EQ(m->getProgramFile(programs.bank("Rock"), 0), juce::File());
    EXPECT_EQ(m->getProgramFile(programs.bank("Jazz"), 0), root.getFile().getChildFile("Jazz/Smooth.rvup"));
    // With program -1 the path is the bank's folder, and with both indices -1 it is the root
    // itself.
    EXPECT_EQ(m->getProgramFile(programs.bank("Jazz"), -1), root.getFile().getChildFile("Jazz"));
    EXPECT_EQ(m->getProgramFile(-1, -1), root.getFile());
}
