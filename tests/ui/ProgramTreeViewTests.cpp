// The program tree: name order, hidden "Default" items, the search filter, a rebuild that keeps
// what the user had open, selected and scrolled to, the scroll arithmetic, the Return key and the
// right press on the empty area, and the marks of the rows as drawn.
#include "tests/ui/ProgramTreeFixture.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/Snapshots.h"

#include <gtest/gtest.h>

using namespace ProgramTreeFixture;
using RigvaleBrowsers::ProgramManagerTreeView;
using RigvaleBrowsers::ProgramManagerTreeViewItem;

namespace
{
/** Counts the action messages of a tree as they are delivered. */
struct MessageLog : juce::ActionListener
{
    void actionListenerCallback(const juce::String& message) override { messages.add(message); }
    juce::StringArray messages;
};

// A tree of fixed size with a listener attached. The height of 300 is the view height that the
// scroll test calculates with. The log is declared after the tree and so is destroyed before it,
// which is why the destructor unregisters it while both are alive. Tests call rebuild themselves
// before they look at rows.
struct TreeAt
{
    explicit TreeAt(Programs& p, const juce::String& search = {}) : tree(&p.aggregator, nullptr, search)
    {
        tree.setBounds(0, 0, 182, 300);
        tree.addActionListener(&log);
    }
    ~TreeAt() { tree.removeActionListener(&log); }
    ProgramManagerTreeView tree;
    MessageLog log;
};

// Returns pointers to the names "P 1" to "P n"; n may be at most 40, as the index is not checked.
// The static strings keep the pointers valid after the call.
std::vector<const char*> numberedPrograms(int n)
{
    static std::vector<juce::String> names;
    static std::vector<const char*> pointers;
    // All 40 names are made on the first call, before a pointer is taken, so the strings are never
    // moved or changed afterwards.
    if (names.empty())
        for (int i = 1; i <= 40; ++i)
            names.push_back("P " + juce::String(i));
    pointers.clear();
    for (int i = 0; i < n; ++i)
        pointers.push_back(names[static_cast<size_t>(i)].toRawUTF8());
    // The caller gets a copy, so several calls in one expression do not disturb each other
    // although they share the static list.
    return pointers;
}
} // namespace

TEST(ProgramTreeView, OrdersNamesNaturallyIgnoringCaseAndHidesDefault)
{
    Programs p{ { "b10", { "x" } }, { "B2", {} }, { "a", { "Lead 10", "lead 2", "Default" } }, { "Default", { "Default" } } };
    TreeAt t(p);
    t.tree.rebuild(-1, -1, -1, -1, -1);
    EXPECT_EQ(rowsOf(t.tree), juce::StringArray({ "a", "  lead 2", "  Lead 10", "B2", "b10", "  x" }));
    // The folder state has three values: 1 for open, 0 for closed and -1 for a bank without a row.
    EXPECT_EQ(t.tree.isFolderOpen(p.bank("Default")), -1);
    // The program exists in the bank, but a lookup by its index finds nothing because it has no
    // row.
    EXPECT_EQ(t.tree.findItem(p.bank("a"), p.program("a", "Default")), nullptr);
}

TEST(ProgramTreeView, SearchMatchesFolderOrProgramNamesAndKeepsEmptyFolders)
{
    Programs p{ { "Clean Dodar", { "Lead", "Rhythm" } }, { "Misc", { "Sparkly clean", "Heavy", "CLEAN 2" } }, { "Other", { "Lead" } } };
    struct Case
    {
        const char* search;
        juce::StringArray rows;
    };
    // A folder whose own name matches keeps all its programs: "CLEAN" leaves Lead and Rhythm under
    // Clean Dodar. In other folders only matching programs remain, and a folder left without any
    // is still listed, as Other is here.
    const Case cases[] = {
        { "CLEAN", { "Clean Dodar", "  Lead", "  Rhythm", "Misc", "  CLEAN 2", "  Sparkly clean", "Other" } },
        { "lead", { "Clean Dodar", "  Lead", "Misc", "Other", "  Lead" } },
        { "", { "Clean Dodar", "  Lead", "  Rhythm", "Misc", "  CLEAN 2", "  Heavy", "  Sparkly clean", "Other", "  Lead" } },
    };
    for (const Case& c : cases)
    {
        TreeAt t(p, c.search);
        t.tree.rebuild(-1, -1, -1, -1, -1);
        EXPECT_EQ(rowsOf(t.tree), c.rows) << "search '" << c.search << "'";
    }
}

TEST(ProgramTreeView, RebuildKeepsOpenFoldersSelectionAndScrollByName)
{
    Programs p{ { "Rock", numberedPrograms(30) }, { "Jazz", numberedPrograms(5) }, { "Blues", numberedPrograms(5) } };
    TreeAt t(p);
    t.tree.rebuild(-1, -1, -1, -1, -1);
    // Looking up a program opens its folder, so Rock is open from here on without a call to
    // setOpen.
    t.tree.findItem(p.bank("Rock"), p.program("Rock", "P 12"))->setSelected(true, true);
    t.tree.findItem(p.bank("Jazz"), -1)->setOpen(true);
    // Opened folders add to the tree's height only when the pending update runs. Before that the
    // three folder rows are 60 high in a view of 300, and there is nothing to scroll.
    UiHarness::dispatchPendingMessages();
    // Blues, Jazz and the five programs of Jazz fill seven rows of 20, so 140 puts the Rock folder
    // at the top of the view.
    t.tree.getViewport()->setViewPosition(0, 140);
    ASSERT_EQ(t.tree.getViewport()->getViewPositionY(), 140);

    t.tree.rebuild(-1, -1, -1, -1, -1);
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(t.tree.isFolderOpen(p.bank("Rock")), 1);
    EXPECT_EQ(t.tree.isFolderOpen(p.bank("Jazz")), 1);
    EXPECT_EQ(t.tree.isFolderOpen(p.bank("Blues")), 0);
    auto* selected = dynamic_cast<ProgramManagerTreeViewItem*>(t.tree.getSelectedItem(0));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->name, "P 12");
    EXPECT_EQ(t.tree.getNumSelectedItems(), 1);
    EXPECT_EQ(t.tree.getViewport()->getViewPositionY(), 140);

    // A folder that was given another name between two rebuilds comes back closed, unless the
    // open-state argument opens it.
    p.bankNamed("Jazz").name = text("Fusion");
    t.tree.rebuild(-1, -1, -1, -1, -1);
    // The bank still has the same index, so this shows that open folders are remembered by name.
    EXPECT_EQ(t.tree.isFolderOpen(p.bank("Fusion")), 0);
    t.tree.rebuild(p.bank("Fusion"), -1, -1, -1, 1);
    EXPECT_EQ(t.tree.isFolderOpen(p.bank("Fusion")), 1);
}

TEST(ProgramTreeView, SelectionArgumentsOfARebuild)
{
    Programs p{ { "b", { "x" } }, { "a", { "y" } }, { "c", {} } };
    TreeAt t(p);
    t.tree.rebuild(-1, -1, -1, -1, -1);
    EXPECT_EQ(t.tree.getNumSelectedItems(), 0) << "nothing given, nothing selected";

    // A bank without a program selects the folder row.
    t.tree.rebuild(p.bank("b"), -1, -1, -1, -1);
    auto* folder = dynamic_cast<ProgramManagerTreeViewItem*>(t.tree.getSelectedItem(0));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->name, "b");
    EXPECT_TRUE(folder->isOpen()) << "a selected folder with rows opens";

    t.tree.rebuild(p.bank("c"), -1, -1, -1, -1);
    EXPECT_FALSE(t.tree.getSelectedItem(0)->isOpen()) << "an empty folder stays closed";

    // Bank "a" has a single program, so index 7 finds no row. "First" refers to the order shown:
    // "a" comes second in the library but first in the tree.
    t.tree.rebuild(p.bank("a"), 7, -1, -1, -1);
    EXPECT_EQ(dynamic_cast<ProgramManagerTreeViewItem*>(t.tree.getSelectedItem(0))->name, "a") << "a missing pair selects the first folder";
    EXPECT_EQ(t.tree.getNumSelectedItems(), 1);
}

TEST(ProgramTreeView, ScrollingToARowCentresItWhenItIsOutOfView)
{
    // Folder row 0, program "P k" at row k: row 20 lies at y = 400 with rows 20 high.
    Programs p{ { "Rock", numberedPrograms(40) } };
    TreeAt t(p);
    t.tree.rebuild(-1, -1, -1, -1, -1);
    UiHarness::dispatchPendingMessages();
    ASSERT_EQ(t.tree.isFolderOpen(p.bank("Rock")), 0);

    // The scroll cannot happen at once, because the rows of the folder just opened have no
    // position until the tree has updated.
    t.tree.scrollToItem(p.bank("Rock"), p.program("Rock", "P 20"));
    EXPECT_EQ(t.tree.isFolderOpen(p.bank("Rock")), 1) << "the lookup opens the folder";
    EXPECT_EQ(t.tree.getViewport()->getViewPositionY(), 0) << "the scroll waits for the update";
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(t.tree.getViewport()->getViewHeight(), 300);
    // The top of the row plus half its height, less half the view height: 400 + 10 - 150 = 260.
    EXPECT_EQ(t.tree.getViewport()->getViewPositionY(), 400 + 10 - 150);

    // A row already in view does not move the view.
    t.tree.scrollToItem(p.bank("Rock"), p.program("Rock", "P 25"));
    UiHarness::dispatchPendingMessages();
    // P 25 spans 500 to 520, inside the visible 260 to 560, so the view stays where it is.
    EXPECT_EQ(t.tree.getViewport()->getViewPositionY(), 260);
}

TEST(ProgramTreeView, ReturnTogglesFoldersAndAsksToLoadPrograms)
{
    Programs p{ { "Rock", { "Lead" } } };
    TreeAt t(p);
    t.tree.rebuild(-1, -1, -1, -1, -1);
    const juce::KeyPress plainReturn(juce::KeyPress::returnKey);

    EXPECT_TRUE(t.tree.keyPressed(plainReturn)) << "nothing selected: consumed";
    UiHarness::dispatchPendingMessages();
    EXPECT_TRUE(t.log.messages.isEmpty());

    auto* folder = t.tree.findItem(p.bank("Rock"), -1);
    folder->setSelected(true, true);
    EXPECT_TRUE(t.tree.keyPressed(plainReturn));
    EXPECT_TRUE(folder->isOpen());
    EXPECT_TRUE(t.tree.keyPressed(plainReturn));
    EXPECT_FALSE(folder->isOpen());
    for (const juce::ModifierKeys mods :
         { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        // Only a plain Return is handled by the tree itself. The folder is closed at this point,
        // so a toggle by mistake would show in the next check.
        EXPECT_FALSE(t.tree.keyPressed(juce::KeyPress(juce::KeyPress::returnKey, mods, 0))) << "standard handling, not consumed";
        EXPECT_FALSE(folder->isOpen());
    }

    // The second argument clears the previous selection, so the program replaces the folder
    // instead of joining it.
    t.tree.findItem(p.bank("Rock"), p.program("Rock", "Lead"))->setSelected(true, true);
    EXPECT_TRUE(t.tree.keyPressed(plainReturn));
    EXPECT_TRUE(t.log.messages.isEmpty()) << "delivered later, never during the call";
    UiHarness::dispatchPendingMessages();
    // The message is a fixed text without a bank or program; a receiver has to ask the tree for
    // its selection when the message arrives.
    EXPECT_EQ(t.log.messages, juce::StringArray({ ProgramManagerTreeView::loadSelectedItemMessage }));
}

TEST(ProgramTreeView, RightPressOnTheEmptyAreaAsksForTheBackgroundMenu)
{
    Programs p{ { "Rock", { "Lead" } } };
    TreeAt t(p);
    t.tree.rebuild(-1, -1, -1, -1, -1);
    UiHarness::dispatchPendingMessages();
    const auto press = [&t](int y, juce::ModifierKeys mods) {
        const juce::Point<float> at(50.0f, static_cast<float>(y));
        t.tree.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                          &t.tree, &t.tree, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
    };
    // The closed folder takes up only y 0 to 20, so 250 is empty area and 10 is on its row. Just
    // the last of the three presses has both the right button and the empty area, hence the single
    // message at the end.
    press(250, juce::ModifierKeys::leftButtonModifier);
    press(10, juce::ModifierKeys::rightButtonModifier); // on the folder's row
    press(250, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE(t.log.messages.isEmpty()) << "delivered later, never during the call";
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(t.log.messages, juce::StringArray({ ProgramManagerTreeView::launchBackgroundPopupMessage }));
}

TEST(ProgramTreeView, RowsShowTheCurrentModifiedAndUnwrittenMarks)
{
    Programs p{ { "Rock", { "Lead", "Rhythm" } }, { "Empty", {} } };
    p.makeCurrent("Rock", "Lead");
    TreeAt t(p);
    // The row height is fixed because the areas checked below count on it: row n starts at y = 20
    // * n.
    t.tree.setRowHeight(20);
    // Selecting Rock also opens it, which brings the rows of its two programs into the picture.
    t.tree.rebuild(p.bank("Rock"), -1, -1, -1, -1);
    UiHarness::dispatchPendingMessages();
    ProgramManagerTreeViewItem* lead = t.tree.getCurrentProgramItem();
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->name, "Lead");
    EXPECT_EQ(t.tree.getCurrentFolderItem()->name, "Rock");

    // Rows: Empty (0), Rock (1), Lead (2), Rhythm (3); the accent shows in the current row's
    // text and its folder's icon, and never once the tree stops tracking the current program.
    const auto hasColour = [](const juce::Image& picture, juce::Rectangle<int> area, juce::Colour colour) {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (picture.getPixelAt(x, y) == colour)
                    return true;
        return false;
    };
    const juce::Colour accent(0xff43fe65);
    juce::Image picture = UiHarness::snapshot(t.tree);
    EXPECT_TRUE(hasColour(picture, { 0, 20, 30, 20 }, accent)) << "folder icon";
    EXPECT_TRUE(hasColour(picture, { 0, 40, 182, 20 }, accent)) << "current row text";
    EXPECT_FALSE(hasColour(picture, { 0, 60, 182, 20 }, accent)) << "other row";

    t.tree.stopTrackingCurrentProgram();
    picture = UiHarness::snapshot(t.tree);
    // The area covers all four rows, so neither the text nor the folder icon may keep the accent.
    EXPECT_FALSE(hasColour(picture, { 0, 0, 182, 80 }, accent));

    // The empty folder's icon is faint: no fully opaque white in its icon square.
    bool opaque = false;
    // The bound is stricter than full opacity: no pixel in the square, of whatever colour, may
    // have an alpha above 0x40, which is 64 of 255. The square is 20 by 20 in row 0, where the
    // empty folder sorts first.
    for (int y = 0; y < 20; ++y)
        for (int x = 5; x < 25; ++x)
            opaque = opaque || picture.getPixelAt(x, y).getAlpha() > 0x40;
    EXPECT_FALSE(opaque);
}
