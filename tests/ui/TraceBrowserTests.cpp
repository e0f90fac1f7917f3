// The trace browser: its rows from the user trace banks, filtering by mode, search and filter
// lists, the sort cycle, selection by trace id, the keys, random loading, the empty state and the
// table layout it keeps from one editor to the next.

#include "Source/ui/browsers/juce_ext/NeuralTraceBrowserComponent.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

using RigvaleBrowsers::TraceRows;
using UiHarness::TraceSpec;

namespace
{
// Drives a real trace browser against a fake processor, host and filter panel, and checks the
// rows, selection, loads and remembered layout that result. A test may first publish another
// library to the host; it then calls make(), acts on the browser and reads the outcome through
// shown(), the panel's record or host.calls. The host belongs to the fixture and outlives each
// browser, so its memory carries state from one browser to the next within a test. Members
// initialise in declaration order, so traces must stay above host, which is built from it.
struct TraceBrowserTest : testing::Test
{
    // Two of the six traces never become rows: the one named "Default" and the one in the folder
    // "Default". The unsorted, unfiltered rows are therefore 0 Plexi, 1 Screamer, 2 Tweed and 3
    // Untyped, and the row numbers expected below rest on that order.
    UiHarness::TraceLibrary traces{
        { "Rock", "Plexi", "Amp", "", "Plexi 50, Rectoverb", "4x12", "Crunch" },
        { "Rock", "Screamer", "Stomp", "valvejoe", "", "", "Edge", "green pedal" },
        { "Rock", "Default", "Amp" },
        { "Clean", "Tweed", "Stomp + Amp", "tonehound", "Tweed Deluxe", "", "Clean", "", "uuid-tweed" },
        { "Clean", "Untyped", "", "", "JC Clean", "", "Clean" },
        { "Default", "Hidden", "Amp" },
    };
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeBrowserHost host{ traces };
    // Not owned: it points into the browser made last, is null before make() and may be used only
    // while that browser lives.
    UiHarness::FakeFilterPanel* panel = nullptr;

    std::unique_ptr<NeuralTraceBrowserComponent> make()
    {
        auto ownedPanel = std::make_unique<UiHarness::FakeFilterPanel>();
        // The raw pointer has to be taken before the move below empties ownedPanel.
        panel = ownedPanel.get();
        ownedPanel->setSize(980, 146);
        return std::make_unique<NeuralTraceBrowserComponent>(processor, host, std::move(ownedPanel));
    }

    // Reads one field of each row in display order, so the result reflects the current filtering
    // as well as the sort.
    static juce::StringArray shown(NeuralTraceBrowserComponent& b, int field = TraceRows::traceName)
    {
        juce::StringArray names;
        for (int r = 0; r < b.getNumRows(); ++r)
            names.add(b.getRows().text(r, field));
        return names;
    }

    // Goes through the header's own click handling, so repeated calls on one column walk through
    // its sort cycle.
    static void clickHeader(NeuralTraceBrowserComponent& b, int columnId)
    {
        b.getHeader().columnClicked(columnId, {});
        UiHarness::dispatchPendingMessages(); // the table hears of a new sort order later
    }
};
} // namespace

TEST_F(TraceBrowserTest, RowsComeFromTheBanksWithoutDefaultsAndWithMeForAnEmptyUser)
{
    auto b = make();
    EXPECT_EQ(shown(*b), (juce::StringArray{ "Plexi", "Screamer", "Tweed", "Untyped" }));
    // Plexi and Untyped have an empty user, which is shown as "Me".
    EXPECT_EQ(shown(*b, TraceRows::user), (juce::StringArray{ "Me", "valvejoe", "tonehound", "Me" }));
    EXPECT_EQ(shown(*b, TraceRows::folder), (juce::StringArray{ "Rock", "Rock", "Clean", "Clean" }));
    EXPECT_TRUE(b->getRows().hasAmpTraces());
    EXPECT_TRUE(b->getRows().hasStompTraces());
}

TEST_F(TraceBrowserTest, ModesKeepTheirTraceTypes)
{
    const struct
    {
        int mode;
        juce::StringArray names;
    } cases[] = {
        { 0, { "Plexi", "Screamer", "Tweed", "Untyped" } },
        { 2, { "Screamer" } },
        { 4, { "Plexi", "Tweed", "Untyped" } }, // "Stomp + Amp" and a trace without a type
    };
    auto b = make();
    // One browser runs through all the modes, so the step from 2 to 4 also shows that rows hidden
    // by one mode return in the next.
    for (const auto& c : cases)
    {
        b->setMode(c.mode);
        EXPECT_EQ(shown(*b), c.names) << "mode " << c.mode;
    }
}

// "me" leaves out only Tweed: Plexi and Untyped match through the "Me" shown for their empty user,
// Screamer through its own name. The empty search comes last to show that it lifts the filter
// before it.
TEST_F(TraceBrowserTest, SearchIsTrimmedAndMatchesAnyFieldInAnyCase)
{
    const struct
    {
        const char* search;
        juce::StringArray names;
    } cases[] = {
        { "  clean ", { "Tweed", "Untyped" } },       // a folder and a gain type
        { "GREEN", { "Screamer" } },                  // notes
        { "me", { "Plexi", "Screamer", "Untyped" } }, // "Me" and "Screamer"
        { "", { "Plexi", "Screamer", "Tweed", "Untyped" } },
    };
    auto b = make();
    for (const auto& c : cases)
    {
        b->applySearchText(c.search);
        EXPECT_EQ(shown(*b), c.names) << "search '" << c.search << "'";
    }
}

// Plexi's amplifier text "Plexi 50, Rectoverb" is split at the comma and trimmed, so "Rectoverb"
// matches as a whole piece. Several values chosen in one list widen the result: "Clean" brings
// Tweed and Untyped, "Edge" adds Screamer, and Plexi with "Crunch" stays out.
TEST_F(TraceBrowserTest, ListSelectionsMatchTrimmedCommaPiecesExactly)
{
    auto b = make();
    const struct
    {
        int list;
        juce::StringArray selected;
        juce::StringArray names;
    } cases[] = {
        { TraceRows::amplifier, { "Rectoverb" }, { "Plexi" } }, // the second of two amplifiers
        { TraceRows::amplifier, { "rectoverb" }, {} },          // letter case counts
        { TraceRows::user, { "Me" }, { "Plexi", "Untyped" } },  // the empty user is "Me"
        { TraceRows::gainType, { "Clean", "Edge" }, { "Screamer", "Tweed", "Untyped" } },
    };
    for (const auto& c : cases)
    {
        // Assigning the whole map drops the previous case's list, so each case filters by one list
        // alone.
        panel->selected = { { c.list, c.selected } };
        b->applyFilters({});
        EXPECT_EQ(shown(*b), c.names) << c.selected.joinIntoString(",");
    }
}

TEST_F(TraceBrowserTest, ListsAreRefilledFromTheShownRowsOnlyWhenTheyCanBeSeen)
{
    auto b = make();
    // Starts the count afresh, so that any refill made while the browser was being built is not
    // counted.
    panel->refills = 0;
    b->applySearchText("Rock");
    EXPECT_EQ(panel->refills, 0); // the panel is hidden
    b->setVisible(true);
    b->buttonClicked(&b->getButton(NeuralTraceBrowserComponent::filterToggleButton));
    EXPECT_EQ(panel->refills, 1);
    EXPECT_TRUE(panel->lastFlags.includeActive);
    // Only the users of the two Rock rows are offered; "tonehound" is missing because the search
    // hides Tweed.
    EXPECT_EQ(panel->offered[TraceRows::user], (juce::StringArray{ "Me", "valvejoe" }));
    EXPECT_EQ(panel->offered.count(TraceRows::traceName), 0u); // lists 2 to 10 only
    EXPECT_EQ(panel->offered.count(TraceRows::notes), 0u);
}

TEST_F(TraceBrowserTest, HeaderClicksCycleAscendingDescendingUnsorted)
{
    auto b = make();
    clickHeader(*b, TraceRows::traceName);
    // The bank order happens to be ascending by name already, so it is the reversed list after the
    // second click that proves the sorting.
    EXPECT_EQ(shown(*b), (juce::StringArray{ "Plexi", "Screamer", "Tweed", "Untyped" }));
    clickHeader(*b, TraceRows::traceName);
    EXPECT_EQ(shown(*b), (juce::StringArray{ "Untyped", "Tweed", "Screamer", "Plexi" }));
    clickHeader(*b, TraceRows::traceName);
    EXPECT_EQ(b->getHeader().getSortColumnId(), 0);
    // The folders tell bank order from the descending sort just left, which would put both Clean
    // rows first.
    EXPECT_EQ(shown(*b, TraceRows::folder), (juce::StringArray{ "Rock", "Rock", "Clean", "Clean" }));
}

TEST_F(TraceBrowserTest, ASortIsKeptThroughANewSearch)
{
    auto b = make();
    clickHeader(*b, TraceRows::gainType);
    // The second click makes the sort descending.
    clickHeader(*b, TraceRows::gainType);
    // Each of the four rows contains an "e", so the search rebuilds the list without dropping a
    // row and only the order is under test.
    b->applySearchText("e");
    EXPECT_EQ(shown(*b, TraceRows::gainType), (juce::StringArray{ "Edge", "Crunch", "Clean", "Clean" }));
}

// A plain text comparison would put "Lead 10" before "lead 2"; here 2 comes before 10 by value,
// and the lower-case "l" does not move the row.
TEST_F(TraceBrowserTest, NaturalOrderComparesDigitRunsByValue)
{
    UiHarness::TraceLibrary numbered{ { "A", "Lead 10" }, { "A", "lead 2" }, { "A", "Lead 1" } };
    // Published before make(), so the browser is built from these three traces instead of the
    // fixture's.
    host.publishTraces(numbered);
    auto b = make();
    b->sortRows(TraceRows::traceName, true);
    EXPECT_EQ(shown(*b), (juce::StringArray{ "Lead 1", "lead 2", "Lead 10" }));
}

TEST_F(TraceBrowserTest, SelectingByTraceIdFindsTheTraceOrResetsTheSearch)
{
    auto b = make();
    b->applySearchText("Rock");
    // Tweed is in the folder Clean and hidden by the search for "Rock", so the search has to be
    // cleared before its row can be selected. The cleared text is kept as the remembered search.
    b->selectTraceByUuid("uuid-tweed");
    EXPECT_EQ(b->getSearchText(), "");
    EXPECT_EQ(b->getRememberedSearchText(), "Rock");
    // Row 2 is Tweed's place in the full list of four.
    ASSERT_EQ(b->getTable().getSelectedRow(), 2);

    b->applySearchText("Plexi");
    panel->selected = { { TraceRows::folder, { "Rock" } } };
    // An unknown id clears the search and the panel's selections and leaves no row selected, which
    // the table reports as -1.
    b->selectTraceByUuid("no such id");
    EXPECT_EQ(b->getSearchText(), "");
    EXPECT_EQ(b->getRememberedSearchText(), "Plexi");
    EXPECT_FALSE(panel->hasAnySelection());
    EXPECT_EQ(b->getTable().getSelectedRow(), -1);
    EXPECT_EQ(b->getNumRows(), 4);
}

TEST_F(TraceBrowserTest, TheRememberedSearchComesBackWhenTheEmptyFieldGetsTheFocus)
{
    auto b = make();
    b->applySearchText("Rock");
    // An empty id matches no trace; it serves here to move "Rock" from the search to the
    // remembered text.
    b->selectTraceByUuid("");
    b->getSearchField().onFocusGained(juce::Component::focusChangedByMouseClick);
    EXPECT_EQ(b->getSearchText(), "Rock");
    EXPECT_EQ(b->getSearchField().getText(), "Rock");
    // All four characters of "Rock" are highlighted, so typing replaces the restored text.
    EXPECT_EQ(b->getSearchField().getHighlightedRegion().getLength(), 4);
    // Restoring uses up the remembered text.
    EXPECT_EQ(b->getRememberedSearchText(), "");
}

TEST_F(TraceBrowserTest, EscapeInTheSearchFieldClearsTheSearch)
{
    auto b = make();
    b->getSearchField().setText("tweed", true);
    UiHarness::dispatchPendingMessages(); // the field tells of a change later
    EXPECT_EQ(b->getNumRows(), 1);
    b->getSearchField().onEscapeKey();
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(b->getSearchText(), "");
    EXPECT_EQ(b->getNumRows(), 4);
}

TEST_F(TraceBrowserTest, UpAndDownWrapAndLoadTypingOnlySelects)
{
    auto b = make();
    // With nothing selected, Up starts from the end and picks the last row, 3; Down then wraps to
    // 0.
    b->keyPressed(juce::KeyPress(juce::KeyPress::upKey), &b->getTable());
    EXPECT_EQ(b->getTable().getSelectedRow(), 3);
    b->keyPressed(juce::KeyPress(juce::KeyPress::downKey), &b->getTable());
    EXPECT_EQ(b->getTable().getSelectedRow(), 0);
    // Mode 0 loads a stomp into capture stomp slot 1 and everything else into the amplifier.
    b->keyPressed(juce::KeyPress(juce::KeyPress::downKey), &b->getTable());
    EXPECT_EQ(host.calls, (juce::StringArray{ "load Clean/Untyped 4", "load Rock/Plexi 4", "load Rock/Screamer 1" }));

    host.calls.clear();
    // No folder starts with "T" or a later character: consumed, nothing selected anew.
    EXPECT_TRUE(b->keyPressed(juce::KeyPress('t', {}, 't'), &b->getTable()));
    EXPECT_EQ(b->getTable().getSelectedRow(), 1);
    EXPECT_TRUE(host.calls.isEmpty());
    // A space is not taken as type-ahead, so the key is left for others to handle.
    EXPECT_FALSE(b->keyPressed(juce::KeyPress(juce::KeyPress::spaceKey, {}, ' '), &b->getTable()));
}

// The letter is compared with the sorted column, or with the folder while the table is unsorted.
// If no row starts with it, the first row with a later letter is taken, so "p" lands on "Rock" in
// row 0.
TEST_F(TraceBrowserTest, TypeAheadFindsTheFirstRowFromTheTypedLetterOn)
{
    auto b = make();
    b->keyPressed(juce::KeyPress('c', {}, 'c'), &b->getTable()); // folder "Clean"
    EXPECT_EQ(b->getTable().getSelectedRow(), 2);
    b->keyPressed(juce::KeyPress('p', {}, 'p'), &b->getTable()); // no "P" folder: "R" is next
    EXPECT_EQ(b->getTable().getSelectedRow(), 0);
    clickHeader(*b, TraceRows::traceName);
    b->keyPressed(juce::KeyPress('t', {}, 't'), &b->getTable());
    EXPECT_EQ(b->getRows().text(b->getTable().getSelectedRow(), TraceRows::traceName), "Tweed");
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(TraceBrowserTest, TheRandomButtonLoadsARowOfASeededGenerator)
{
    auto b = make();
    // Two generators with the same seed: the browser draws from one, and the test repeats the draw
    // on the other. The prediction holds as long as the browser makes a single nextInt over its
    // four rows.
    juce::Random seeded(42), same(42);
    b->setRandomSource(seeded);
    b->buttonClicked(&b->getButton(NeuralTraceBrowserComponent::randomButton));
    const int expected = same.nextInt(4);
    EXPECT_EQ(b->getTable().getSelectedRow(), expected);
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_TRUE(host.calls[0].contains(b->getRows().text(expected, TraceRows::traceName)));

    host.calls.clear();
    // With no rows there is nothing to draw from, as nextInt needs a limit above zero; the button
    // must then load nothing.
    b->applySearchText("nothing matches this");
    b->buttonClicked(&b->getButton(NeuralTraceBrowserComponent::randomButton));
    EXPECT_TRUE(host.calls.isEmpty());
}

// Mode 4 shows Plexi, Tweed and Untyped. Stepping back with nothing selected wraps to Untyped, and
// stepping on from there wraps to Plexi. An unknown message adds no load.
TEST_F(TraceBrowserTest, AmpTraceStepsSwitchToTheAmplifierModeAndWrap)
{
    auto b = make();
    b->actionListenerCallback("PreviousNeuralAmpTrace");
    EXPECT_EQ(b->getMode(), 4);
    b->actionListenerCallback("NextNeuralAmpTrace");
    b->actionListenerCallback("SomethingElse");
    EXPECT_EQ(host.calls, (juce::StringArray{ "load Clean/Untyped 4", "load Rock/Plexi 4" }));
}

TEST_F(TraceBrowserTest, TheEmptyStateLabelShowsWhenTheModeHasNothing)
{
    UiHarness::TraceLibrary ampsOnly{ { "Rock", "Plexi", "Amp" } };
    host.publishTraces(ampsOnly);
    auto b = make();
    // Mode 4 follows the empty mode 2 to show that the table, search field and random button come
    // back.
    const struct
    {
        int mode;
        bool empty;
    } cases[] = { { 0, false }, { 2, true }, { 4, false } };
    for (const auto& c : cases)
    {
        b->setMode(c.mode);
        b->refreshView();
        EXPECT_EQ(b->getEmptyLabel().isVisible(), c.empty) << "mode " << c.mode;
        EXPECT_EQ(b->getTable().isVisible(), !c.empty);
        EXPECT_EQ(b->getSearchField().isVisible(), !c.empty);
        EXPECT_EQ(b->getButton(NeuralTraceBrowserComponent::randomButton).isVisible(), !c.empty);
    }
    EXPECT_EQ(b->getEmptyLabel().getText(), NeuralTraceBrowserComponent::emptyText);
}

TEST_F(TraceBrowserTest, RebuildingReadsTheBanksPublishedNow)
{
    auto b = make();
    UiHarness::TraceLibrary replaced{ { "New", "Fresh", "Stomp" } };
    host.publishTraces(replaced);
    b->rebuildTraceData();
    EXPECT_EQ(shown(*b), (juce::StringArray{ "Fresh" }));
    // The flags follow the new banks too: the only trace left is a stomp.
    EXPECT_FALSE(b->getRows().hasAmpTraces());
}

TEST_F(TraceBrowserTest, FirstUseHasTheFactoryColumns)
{
    auto b = make();
    auto& header = b->getHeader();
    std::vector<int> ids, widths;
    // Passing false counts hidden columns as well, so the index runs over the full set in display
    // order.
    for (int i = 0; i < header.getNumColumns(false); ++i)
    {
        ids.push_back(header.getColumnIdOfIndex(i, false));
        widths.push_back(header.getColumnWidth(ids.back()));
    }
    EXPECT_EQ(ids, (std::vector<int>{ 1, 2, 3, 5, 4, 10, 9, 6, 7, 8, 11 }));
    EXPECT_EQ(widths, (std::vector<int>{ 122, 122, 80, 80, 91, 80, 122, 122, 122, 122, 367 }));
    EXPECT_EQ(header.getSortColumnId(), 0);
    EXPECT_FALSE(b->isFilterPanelShown());
}

TEST_F(TraceBrowserTest, ANewBrowserKeepsTheLayoutSearchAndPanelOfTheLastOne)
{
    {
        auto b = make();
        auto& header = b->getHeader();
        header.moveColumn(TraceRows::notes, 0);
        header.setColumnWidth(TraceRows::folder, 200);
        header.setColumnVisible(TraceRows::user, false);
        clickHeader(*b, TraceRows::folder);
        // Two clicks leave the folder column sorted descending, which the new browser must
        // restore.
        clickHeader(*b, TraceRows::folder);
        b->applySearchText("Rock");
        b->buttonClicked(&b->getButton(NeuralTraceBrowserComponent::filterToggleButton));
        b->setMode(3);
    }
    auto b = make();
    auto& header = b->getHeader();
    EXPECT_EQ(header.getColumnIdOfIndex(0, false), TraceRows::notes);
    EXPECT_EQ(header.getColumnWidth(TraceRows::folder), 200);
    EXPECT_FALSE(header.isColumnVisible(TraceRows::user));
    EXPECT_EQ(header.getSortColumnId(), TraceRows::folder);
    EXPECT_FALSE(header.isSortedForwards());
    EXPECT_EQ(b->getSearchText(), "Rock");
    EXPECT_EQ(b->getSearchField().getText(), "Rock");
    EXPECT_TRUE(b->isFilterPanelShown());
    EXPECT_EQ(b->getMode(), 0); // the editor sets the mode when it shows the browser
    // The last mode is still recorded in the host's memory, although the new browser itself starts
    // in mode 0.
    EXPECT_EQ(host.memory.getStateValue(RigvaleBrowsers::BrowserMemory::traceBrowserMode), juce::var(3));
}

TEST_F(TraceBrowserTest, SavedDefaultsAreUsedWithoutAnInstanceMemoryAndTheMenuGuardsThem)
{
    {
        auto b = make();
        juce::PopupMenu outside, onColumn;
        // Column id 0 stands for a click outside the columns, where saving as default must be
        // disabled.
        b->getHeader().addMenuItems(outside, 0);
        b->getHeader().addMenuItems(onColumn, TraceRows::folder);
        // An item that is not in the menu counts as disabled.
        auto enabledOf = [](juce::PopupMenu& menu, int id) {
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                if (it.getItem().itemID == id)
                    return it.getItem().isEnabled;
            return false;
        };
        EXPECT_FALSE(enabledOf(outside, RigvaleBrowsers::BrowserTableHeader::saveAsDefaultItem));
        EXPECT_TRUE(enabledOf(onColumn, RigvaleBrowsers::BrowserTableHeader::saveAsDefaultItem));
        b->getHeader().moveColumn(TraceRows::stomp, 0);
        b->getHeader().reactToMenuItem(RigvaleBrowsers::BrowserTableHeader::saveAsDefaultItem, TraceRows::folder);
    }
    // With the instance's table layout emptied, the new browser's column order has to come from
    // the saved default, which has the stomp column first.
    host.memory.traceBrowser.table.clear();
    auto b = make();
    EXPECT_EQ(b->getHeader().getColumnIdOfIndex(0, false), TraceRows::stomp);
    // Restoring the factory layout overrides the saved default at once and puts the trace name
    // first again.
    b->getHeader().reactToMenuItem(RigvaleBrowsers::BrowserTableHeader::restoreFactoryItem, TraceRows::folder);
    EXPECT_EQ(b->getHeader().getColumnIdOfIndex(0, false), TraceRows::traceName);
}
