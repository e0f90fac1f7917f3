// The preset browser: the state display as its pack steps through its load states, the rows of a
// pack with their columns, search and filters, the natural sort, ratings and the re-sort they
// make stale, the follow rule, stepping and type-ahead, the first reset, and its columns from
// each layout source.

#include "Source/ui/browsers/juce_ext/PresetBrowserComponent.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

using RigvaleBrowsers::PackCatalogue;
using Rows = RigvaleBrowsers::PresetRows;

namespace
{
Ostrum::String text(const juce::String& s) { return Ostrum::String::fromJuceString(s); }

// The host borrows traces, so traces comes first. The browsers are made inside the tests and
// therefore end before these members do.
struct PresetBrowserTest : testing::Test
{
    UiHarness::TraceLibrary traces;
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeBrowserHost host{ traces };
    UiHarness::FakeFilterPanel* panel = nullptr;

    PresetBrowserTest()
    {
        // The values are chosen for the tests: mixed case and the numbers 10 and 2 for sorting,
        // single and double quotes to be stripped, a list of two amplifiers for the filters, and a
        // "Clean" without artist, instrument or gain for the empty cases.
        host.packs.addPack("Core",
                           { { "Lead 10", "TraceArtist", "Ana Vox", "TraceAmplifier", "Plexi 50, Tweed Deluxe", "TraceInstrumentType",
                               "Guitar", "TraceGainLevel", "10", "TraceGainType", "High Gain", "TracePedals", "Klone" },
                             { "lead 2", "TraceArtist", "'Bo Ray'", "TraceAmplifier", "Tweed Deluxe", "TraceInstrumentType", "Guitar",
                               "TraceGainLevel", "2" },
                             { "Clean", "TraceAmplifier", "JC Clean", "TraceNotes", "\"glassy\"" } });
        // Has the same preset name as Core, so a match by name alone would confuse the two packs.
        host.packs.addPack("Other", { { "Clean", "TraceAmplifier", "AC Thirty" } });
    }

    // Names the current program in the processor's metadata without loading anything; a browser
    // takes notice at its next refreshView().
    void setCurrent(const juce::String& pack, const juce::String& preset)
    {
        processor.setProgramMetadata(text("ProfilePack"), Ostrum::Variant::fromString(text(pack)));
        processor.setProgramMetadata(text("ProfileName"), Ostrum::Variant::fromString(text(preset)));
    }

    std::unique_ptr<PresetBrowserComponent> make()
    {
        auto ownedPanel = std::make_unique<UiHarness::FakeFilterPanel>();
        // The browser takes ownership of the panel, so this pointer is kept for the tests to feed
        // and inspect it. It is valid as long as the browser made last, and the next make()
        // replaces it.
        panel = ownedPanel.get();
        ownedPanel->setSize(980, 146);
        return std::make_unique<PresetBrowserComponent>(processor, host, std::move(ownedPanel));
    }

    /** A browser showing Core, its rows built. */
    std::unique_ptr<PresetBrowserComponent> makeShowing()
    {
        auto b = make();
        b->showPack("Core");
        b->refreshView();
        return b;
    }

    // Reads the rows in their displayed order, after search, filters and sort, which lets a single
    // comparison check both the choice and the order.
    static juce::StringArray shown(PresetBrowserComponent& b, int column = Rows::preset)
    {
        juce::StringArray values;
        for (int r = 0; r < b.getNumRows(); ++r)
            values.add(b.getRows().text(r, column));
        return values;
    }

    static void clickHeader(PresetBrowserComponent& b, int columnId)
    {
        // The header announces a new sort through an asynchronous update, so the pending messages
        // have to be dispatched before the rows can be read.
        b.getHeader().columnClicked(columnId, {});
        UiHarness::dispatchPendingMessages();
    }
};
} // namespace

TEST_F(PresetBrowserTest, APackIsRequestedThenAnimatedThenShown)
{
    // The test moves the pack through its states by hand, so nothing changes between two refreshes
    // that it has not set.
    host.packs.packs[0].state = PackCatalogue::idle;
    auto b = make();
    b->showPack("Core");
    b->refreshView();
    // Choosing the pack and refreshing together must ask for it exactly once, by its index in the
    // catalogue.
    EXPECT_EQ(host.packs.loadRequests, std::vector<int>{ 0 });
    EXPECT_FALSE(b->isBuilt());

    host.packs.packs[0].state = PackCatalogue::loading;
    b->refreshView();
    EXPECT_TRUE(b->getLoadingAnimation().isVisible());
    EXPECT_FALSE(b->getTable().isVisible());
    EXPECT_FALSE(b->getSearchField().isVisible());
    // The close button stays while the table and the search field are hidden, so the user can
    // leave during a slow load.
    EXPECT_TRUE(b->getButton(RigvaleBrowsers::BrowserChrome::closeButton).isVisible());

    host.packs.packs[0].state = PackCatalogue::loaded;
    b->refreshView();
    EXPECT_FALSE(b->getLoadingAnimation().isVisible());
    EXPECT_TRUE(b->getTable().isVisible());
    EXPECT_EQ(b->getNumRows(), 3);
    EXPECT_TRUE(b->isBuilt());
}

TEST_F(PresetBrowserTest, PacksThatCannotBeShownGiveTheirMessages)
{
    const struct
    {
        int state;
        const char* message;
    } cases[] = {
        { PackCatalogue::failed, PresetBrowserComponent::packFailedText },
        { PackCatalogue::filesMissing, PresetBrowserComponent::packMissingText },
        { PackCatalogue::needsNewerVersion, PresetBrowserComponent::newerVersionText },
    };
    for (const auto& c : cases)
    {
        host.packs.packs[0].state = c.state;
        // A new browser for each state, so a message left from the previous case cannot satisfy
        // the check.
        auto b = makeShowing();
        EXPECT_TRUE(b->getMessageLabel().isVisible());
        EXPECT_EQ(b->getMessageLabel().getText(), c.message);
        EXPECT_FALSE(b->getTable().isVisible());
    }
    setCurrent("Not Installed", "Lead");
    auto b = make();
    // Without showPack the browser turns to the current program's pack, which the catalogue does
    // not have here.
    b->refreshView();
    EXPECT_EQ(b->getMessageLabel().getText(), PresetBrowserComponent::packMissingText);
    b->showPack("Not Installed either");
    EXPECT_TRUE(b->isBuilt()) << "an unknown pack changes nothing";
}

TEST_F(PresetBrowserTest, RowsHoldUnquotedValuesAndTheInstrumentGroupOnlyWhereTyped)
{
    auto b = makeShowing();
    EXPECT_EQ(shown(*b), (juce::StringArray{ "Lead 10", "lead 2", "Clean" }));
    EXPECT_EQ(shown(*b, Rows::pack), (juce::StringArray{ "Core", "Core", "Core" }));
    // Joined with bars so that the empty artist of the third row stays visible, as the trailing
    // bar.
    EXPECT_EQ(shown(*b, Rows::artist).joinIntoString("|"), "Ana Vox|Bo Ray|");
    EXPECT_EQ(shown(*b, Rows::notes)[2], "glassy");
    EXPECT_EQ(shown(*b, Rows::myRating), (juce::StringArray{ "0", "0", "0" }));
    EXPECT_TRUE(b->getRows().hasInstrument(0));
    EXPECT_FALSE(b->getRows().hasInstrument(2));

    b->setVisible(true);
    b->refreshFilterLists({ true, false });
    // One entry for each preset that has a value: the repeat is passed on to the panel, not
    // merged.
    EXPECT_EQ(panel->offered[Rows::instrument], (juce::StringArray{ "Guitar", "Guitar" })) << "the untyped preset offers none";
    // Three texts for three presets, so "Plexi 50, Tweed Deluxe" is offered whole; split at the
    // comma, with repeats kept, it would make four.
    EXPECT_EQ(panel->offered[Rows::amplifier].size(), 3);
    EXPECT_EQ(panel->excluded[Rows::pickup].size(), 22);
    EXPECT_EQ(panel->excluded[Rows::cabinet].size(), 9);
}

TEST_F(PresetBrowserTest, SearchAndFiltersMustBothPass)
{
    auto b = makeShowing();
    // The search is trimmed, ignores case and looks beyond the preset's name, since "tweed" stands
    // only in the amplifiers. A filter value has to match in case as well. In the last case the
    // search lets two presets through and the gain type leaves one of them.
    const struct
    {
        const char* search;
        std::map<int, juce::StringArray> selected;
        juce::StringArray presets;
    } cases[] = {
        { "  tweed ", {}, { "Lead 10", "lead 2" } },
        { "", { { Rows::amplifier, { "Tweed Deluxe" } } }, { "Lead 10", "lead 2" } }, // the second of two amplifiers
        { "", { { Rows::amplifier, { "tweed deluxe" } } }, {} },
        { "", { { Rows::artist, { "Ana Vox", "" } } }, { "Lead 10" } }, // an empty artist never passes
        { "lead", { { Rows::gainType, { "High Gain" } } }, { "Lead 10" } },
    };
    // One browser runs through all the cases, so each sets both the selection and the search text,
    // even when one is empty, to replace what the case before left.
    for (const auto& c : cases)
    {
        panel->selected = c.selected;
        b->searchTextChanged(c.search);
        b->applyFilters({});
        EXPECT_EQ(shown(*b), c.presets) << "'" << c.search << "'";
    }
}

TEST_F(PresetBrowserTest, GainLevelsSortNaturallyAndTheThirdClickUnsorts)
{
    auto b = makeShowing();
    clickHeader(*b, Rows::gainLevel);
    // Compared as plain text, "10" would come before "2"; the natural sort compares the numbers,
    // and an empty value comes first.
    EXPECT_EQ(shown(*b, Rows::gainLevel), (juce::StringArray{ "", "2", "10" }));
    clickHeader(*b, Rows::gainLevel);
    clickHeader(*b, Rows::gainLevel);
    EXPECT_EQ(shown(*b), (juce::StringArray{ "Lead 10", "lead 2", "Clean" })) << "back to bank order";
}

TEST_F(PresetBrowserTest, RatingsAreStoredErasedAndCountInTheNextSort)
{
    auto b = makeShowing();
    // Row 2 is "Clean" while the rows stand in bank order.
    b->setRatingAtRow(2, 3);
    EXPECT_EQ(host.packs.ratings["Core/Clean"], 3);
    EXPECT_EQ(b->getRows().text(2, Rows::myRating), "0") << "the row keeps its text until the rows are built again";
    clickHeader(*b, Rows::myRating);
    // The first click sorts upwards and would leave the rated preset last; the second turns the
    // order and brings the 3 to the top.
    clickHeader(*b, Rows::myRating); // descending
    EXPECT_EQ(shown(*b)[0], "Clean") << "rebuilt with the new rating first";
    EXPECT_EQ(shown(*b, Rows::myRating)[0], "3");
    EXPECT_EQ(b->getRatingAtRow(0), 3);
    b->setRatingAtRow(0, 0);
    // A rating of 0 removes the entry instead of storing a zero. count() is used because
    // operator[] on the map would create the entry it looks for.
    EXPECT_EQ(host.packs.ratings.count("Core/Clean"), 0u);
}

TEST_F(PresetBrowserTest, TheCurrentPresetIsFollowedUntilTheUserPicks)
{
    setCurrent("Core", "lead 2");
    auto b = makeShowing();
    EXPECT_EQ(b->getTable().getSelectedRow(), 1);
    setCurrent("Core", "Clean");
    b->refreshView();
    EXPECT_EQ(b->getTable().getSelectedRow(), 2);

    // Return loads the row it is given, row 0, although row 2 is selected. The fake host merely
    // records the call, so the current program is still "Clean".
    b->returnKeyPressed(0);
    EXPECT_TRUE(b->hasUserPicked());
    EXPECT_EQ(host.calls, (juce::StringArray{ "load preset Core/Lead 10" }));
    // Moves the selection to a row that is not the current preset's, so that the check below can
    // tell staying put from following to row 1.
    b->getTable().selectRow(0);
    setCurrent("Core", "lead 2");
    b->refreshView();
    EXPECT_EQ(b->getTable().getSelectedRow(), 0) << "a preset loaded elsewhere no longer moves the selection";
}

TEST_F(PresetBrowserTest, ThePackOnShowIsTheOneMarkedNotTheCurrentProgramsPack)
{
    setCurrent("Core", "Clean");
    auto b = make();
    b->showPack("Other");
    b->refreshView();
    EXPECT_EQ(b->getShownPackName(), "Other");
    EXPECT_EQ(shown(*b), (juce::StringArray{ "Clean" }));
    // Both packs hold a "Clean", so marking by preset name alone would have selected row 0.
    EXPECT_EQ(b->getTable().getSelectedRow(), -1) << "Core's Clean is current, not Other's";
    // Resetting the filters must not send the browser back to the current program's pack.
    b->resetFilterSelection();
    b->refreshView();
    EXPECT_EQ(b->getShownPackName(), "Other");
    EXPECT_FALSE(b->getMessageLabel().isVisible());
}

TEST_F(PresetBrowserTest, StepsGoThroughTheTableOrAskTheProcessor)
{
    auto b = makeShowing();
    b->keyPressed(juce::KeyPress(juce::KeyPress::downKey), &b->getTable());
    // No row is selected, because no current program was set, so the step is passed to the host,
    // which is then asked to show the program it arrived at.
    EXPECT_EQ(host.calls, (juce::StringArray{ "next pack preset", "browser for current program" }));
    host.calls.clear();
    b->getTable().selectRow(2);
    // From the last row the next step wraps round to row 0, "Lead 10", and the step back wraps to
    // row 2, "Clean". The second result also shows that the first step moved the selection; from
    // row 2 it would have been "lead 2".
    b->actionListenerCallback("NextProfile");
    b->actionListenerCallback("PreviousProfile");
    EXPECT_EQ(host.calls, (juce::StringArray{ "load preset Core/Lead 10", "load preset Core/Clean" }));
    EXPECT_TRUE(b->hasUserPicked());
}

TEST_F(PresetBrowserTest, TypeAheadLooksAtThePackColumnWhileUnsorted)
{
    auto b = makeShowing();
    b->getTable().deselectAllRows();
    EXPECT_TRUE(b->keyPressed(juce::KeyPress('d', {}, 'd'), &b->getTable())); // no "D"...; "Core" < "D": nothing
    EXPECT_EQ(b->getTable().getSelectedRow(), -1);
    b->keyPressed(juce::KeyPress('a', {}, 'a'), &b->getTable()); // "Core" is the first at or after "A"
    EXPECT_EQ(b->getTable().getSelectedRow(), 0);
    // Once a column is sorted, the type-ahead searches that column instead of the pack names.
    clickHeader(*b, Rows::preset);
    b->keyPressed(juce::KeyPress('l', {}, 'l'), &b->getTable());
    // Codes are tried from the upper-case letter up: "Lead 10" (L) comes before "lead 2" (l).
    EXPECT_EQ(b->getRows().text(b->getTable().getSelectedRow(), Rows::preset), "Lead 10");
    // Typing moves the selection and loads nothing.
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(PresetBrowserTest, TheFirstResetKeepsTheRestoredSearchALaterOneSetsItAside)
{
    // The search text is put in the memory before the browser is made, so it is there to be
    // restored.
    host.memory.setStateValue(RigvaleBrowsers::BrowserMemory::presetSearchText, "tweed");
    auto b = make();
    b->resetFilterSelection();
    EXPECT_EQ(b->getSearchText(), "tweed");
    // The second reset empties the field but keeps the text as pending, so it is not lost.
    b->resetFilterSelection();
    EXPECT_EQ(b->getSearchText(), "");
    EXPECT_EQ(b->getPendingSearchText(), "tweed");
    b->showPack("Core");
    b->refreshView();
    // Focusing the field brings the pending text back and applies it: two of Core's three presets
    // have "Tweed" among their amplifiers.
    b->getSearchField().onFocusGained(juce::Component::focusChangedByMouseClick);
    EXPECT_EQ(b->getSearchText(), "tweed");
    EXPECT_EQ(b->getNumRows(), 2);
}

TEST_F(PresetBrowserTest, ColumnsComeFromTheFactoryTheSavedDefaultsOrTheLastBrowser)
{
    // Writes each column as id:width in its displayed order, with an h after a hidden one; passing
    // false makes the header count hidden columns too.
    auto idsAndWidths = [](RigvaleBrowsers::BrowserTableHeader& header) {
        juce::StringArray all;
        for (int i = 0; i < header.getNumColumns(false); ++i)
        {
            const int id = header.getColumnIdOfIndex(i, false);
            all.add(juce::String(id) + ":" + juce::String(header.getColumnWidth(id)) + (header.isColumnVisible(id) ? "" : "h"));
        }
        return all.joinIntoString(" ");
    };
    {
        auto b = make();
        EXPECT_EQ(idsAndWidths(b->getHeader()), "1:122 2:122h 3:122 4:122 5:122 6:122 13:122 7:122 8:122 11:122 12:110 10:122 14:80 9:366");
        // Leaves two marks for the next browser to find: column 3 widened to 150 and column 9
        // moved to the front. The inner scope ends this browser before the next is made.
        b->getHeader().setColumnWidth(Rows::artist, 150);
        b->getHeader().moveColumn(Rows::notes, 0);
    }
    {
        auto b = make();
        EXPECT_TRUE(idsAndWidths(b->getHeader()).startsWith("9:366 1:122 2:122h 3:150")) << "from the instance memory";
    }
    // The remembered layout goes before the saved defaults, so it is emptied to let them through.
    host.memory.presetBrowser.table.clear();
    // A reference into the host's own settings, so the records put here are what the next browser
    // reads.
    auto& saved = *static_cast<TableSettings*>(host.getGlobalSettings().getSubSettings(PluginGlobalSettings::presetTableId));
    TableSettings::ColumnSettings record;
    record.id = Rows::guitar;
    record.index = 0;
    record.width = 200;
    record.visible = true;
    saved.putColumnSettings(record, false);
    // The record is reused: visible stays true from the first column, and the id, index and width
    // are replaced.
    record.id = Rows::gainLevel;
    record.index = 1;
    record.width = 50;
    saved.putColumnSettings(record, false);
    auto b = make();
    // Column 7 takes its saved place and width. Column 12 follows in its saved place, but at its
    // factory width of 110, not the saved 50. Column 2, hidden in the factory layout, is visible
    // here because it has no saved record.
    EXPECT_TRUE(idsAndWidths(b->getHeader()).startsWith("7:200 12:110 1:122 2:122 3:122")) << "the others last, in id order, visible";
}
