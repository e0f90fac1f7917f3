// One filter list of a browser: the values it offers from the rows' field texts, their order, the
// selection a rebuild carries over, the active list left alone, type-ahead, the arrows, the reset
// button and the theme.
#include "Source/ui/browsers/juce_ext/BrowserFilterListComponent.h"

#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

#include <initializer_list>

using RigvaleBrowsers::BrowserFilterListComponent;
using Flags = BrowserFilterListComponent::RebuildFlags;

namespace
{
juce::String joined(const juce::StringArray& texts) { return texts.joinIntoString("|"); }

// Each selection report is stored as "id:value|value". An empty selection therefore leaves "3:",
// which the tests can tell from no report at all, an empty array.
struct Recorder : BrowserFilterListComponent::Listener
{
    void selectionChanged(int id, const juce::StringArray& selected) override
    {
        selections.add(juce::String(id) + ":" + selected.joinIntoString("|"));
    }
    void listClicked(int id) override { clicks.add(id); }
    juce::StringArray selections;
    juce::Array<int> clicks;
};

struct FilterListTest : testing::Test
{
    BrowserFilterListComponent list{ 3, "Brand" };
    Recorder heard;

    void SetUp() override
    {
        list.setSize(150, 136);
        // The same listener is added twice on purpose: the tests further down expect a single
        // report per change and one click per key, which holds only if a second registration of
        // the same object adds nothing.
        list.addListener(&heard);
        list.addListener(&heard);
    }

    // Runs a whole rebuild as a browser does: begin, one field text per row, end, with the same
    // flags at both ends. The false handed to addValues marks ordinary row values, which an active
    // list with a selection does not take in.
    void rebuild(std::initializer_list<const char*> rows, Flags flags = {})
    {
        list.beginRebuild(flags);
        for (const char* row : rows)
            list.addValues(row, false);
        list.endRebuild(flags);
    }

    // Turns the values into one-row ranges [index, index + 1) and selects them in one call, so the
    // listener hears one report for the whole set. Every value must already be on offer, since
    // indexOf gives -1 for a missing one.
    void select(std::initializer_list<const char*> chosen)
    {
        juce::SparseSet<int> rows;
        for (const char* value : chosen)
            rows.addRange({ list.getValues().indexOf(value), list.getValues().indexOf(value) + 1 });
        list.getListBox().setSelectedRows(rows);
    }

    // Names the list box as the component the key came from, because the list ignores keys that
    // come from elsewhere. Returns whether the list consumed the key.
    bool type(juce::juce_wchar character)
    {
        return list.keyPressed(juce::KeyPress(static_cast<int>(character), {}, character), &list.getListBox());
    }
};
} // namespace

TEST_F(FilterListTest, OffersEachTrimmedValueOnceInNaturalCaseSensitiveOrder)
{
    // Texts are split at commas and trimmed; blanks, "-", "N/A", "na" and "unknown" are dropped.
    // Marshall comes from two rows and is kept once. Numbers compare by value, so "Amp 9" precedes
    // "Amp 10", while "amp 9" is a value of its own and sorts after "Vox" because upper case comes
    // first.
    rebuild({ "Fender, Marshall , , N/A, unknown", "Marshall", "Amp 10,Amp 9", "amp 9", " - ,na,\tVox\n" });
    EXPECT_EQ(joined(list.getValues()), "Amp 9|Amp 10|Fender|Marshall|Vox|amp 9");

    list.addExcludedValue("vox");
    rebuild({ "Vox, Fender" });
    EXPECT_EQ(joined(list.getValues()), "Fender") << "an added exclusion in any letter case";
    EXPECT_TRUE(heard.selections.isEmpty()) << "a rebuild without a selection reports nothing";
}

// Browser rows hand the list one shared text for a value many rows repeat; the list skips a
// text it has met since its rebuild began. Each rebuild must still offer every value afresh.
TEST_F(FilterListTest, SharedTextsOfManyRowsAreOfferedByEveryRebuild)
{
    // juce::String shares its characters between copies, so passing these same objects in both
    // passes hands the list the very same texts. A record of texts met that outlived its rebuild
    // would leave the second pass empty.
    const juce::String marshall("Marshall"), unknown("Unknown"), pair("Vox, Marshall");
    for (int pass = 0; pass < 2; ++pass)
    {
        list.beginRebuild({});
        // Marshall arrives both as a text of its own and as part of "Vox, Marshall". These are
        // different texts, so skipping repeated texts is not enough and the values themselves must
        // be kept unique too.
        for (const juce::String* field : { &marshall, &unknown, &marshall, &pair, &unknown, &marshall })
            list.addValues(*field, false);
        list.endRebuild({});
        EXPECT_EQ(joined(list.getValues()), "Marshall|Vox") << "pass " << pass;
    }
    list.addValues(juce::String("Fender"), false);
    EXPECT_EQ(joined(list.getValues()), "Fender|Marshall|Vox") << "a value added after the rebuild ended";
}

TEST_F(FilterListTest, RebuildCarriesTheSelectionAndKeepsSelectedValuesOnOffer)
{
    rebuild({ "Fender", "Marshall", "Vox" });
    select({ "Marshall", "Vox" });
    EXPECT_EQ(heard.selections.strings.getLast(), "3:Marshall|Vox");
    EXPECT_TRUE(list.getHeader().getResetButton().isVisible());

    heard.selections.clear();
    // No row has Marshall any more and Vox comes back only as "vox". The two selected values stay
    // on offer, and "vox" joins the selection because it equals a selected value apart from case.
    rebuild({ "Fender", "vox", "Orange" });
    EXPECT_EQ(joined(list.getValues()), "Fender|Marshall|Orange|Vox|vox") << "selected values stay although no row has them";
    EXPECT_EQ(joined(list.getSelectedValues()), "Marshall|Vox|vox") << "rows matched ignoring case";
    EXPECT_EQ(joined(heard.selections), "3:Marshall|Vox|vox") << "one report, at the end of the rebuild";

    // Dropping the selection clears it, so the browser does not filter by values nobody sees.
    heard.selections.clear();
    // The second flag drops the selection, so Marshall and the two spellings of Vox lose what kept
    // them on offer and only the rows' values remain.
    rebuild({ "Fender", "Orange" }, Flags{ false, true });
    EXPECT_EQ(joined(list.getValues()), "Fender|Orange");
    EXPECT_TRUE(list.getSelectedValues().isEmpty());
    EXPECT_EQ(list.getListBox().getNumSelectedRows(), 0);
    EXPECT_EQ(joined(heard.selections), "3:");
    EXPECT_FALSE(list.getHeader().getResetButton().isVisible());
}

TEST_F(FilterListTest, TheActiveListWithASelectionKeepsItsValuesUnlessIncluded)
{
    rebuild({ "Fender", "Marshall", "Vox" });
    select({ "Vox" });
    // Being active protects the values only together with a selection; the end of this test clears
    // the selection and the same rebuild goes through.
    list.setActive(true);
    heard.selections.clear();

    rebuild({ "Fender" });
    EXPECT_EQ(joined(list.getValues()), "Fender|Marshall|Vox");
    list.addValues("Orange", true);
    EXPECT_TRUE(list.getValues().contains("Orange")) << "keep-active lets a value in";
    EXPECT_TRUE(heard.selections.isEmpty());

    // The first flag includes the active list in the rebuild. Marshall and the added Orange go
    // because no row has them; Vox stays because it is selected.
    rebuild({ "Fender" }, Flags{ true, false });
    EXPECT_EQ(joined(list.getValues()), "Fender|Vox");
    EXPECT_EQ(joined(list.getSelectedValues()), "Vox");

    list.clearSelection();
    rebuild({ "Fender" });
    EXPECT_EQ(joined(list.getValues()), "Fender") << "without a selection the active list is rebuilt";
}

// The typed character is put in upper case, and the first value in list order whose first
// character has that code or a higher one is selected. With 'm' the search starts at 'M' (77):
// "Nova" (78) is met before "mesa" (109), as upper case sorts first. For '~' (126) neither "mesa"
// nor "zed" (122) is high enough.
TEST_F(FilterListTest, TypeAheadSelectsTheFirstValueFromTheUpperCaseCodeUpwards)
{
    struct Case
    {
        std::initializer_list<const char*> rows;
        juce::juce_wchar typed;
        const char* selected; // nullptr: nothing selected
    };
    const Case cases[] = {
        { { "alpha", "mesa", "Mesa", "Zed" }, 'm', "Mesa" },
        { { "mesa", "Nova", "Orange" }, 'm', "Nova" },
        { { "mesa", "~tilde" }, 'm', "mesa" },
        { { "mesa", "zed" }, '~', nullptr },
        { { "2x", "Amp" }, '2', "2x" },
    };
    for (const Case& c : cases)
    {
        // Selected values survive a rebuild, so without this the value found in one case would
        // still be on offer in the next and could be the one selected there.
        list.clearSelection();
        rebuild(c.rows);
        heard.clicks.clear();
        // The key counts as consumed even when no value matches, as in the '~' case; only the
        // click report depends on a match.
        EXPECT_TRUE(type(c.typed)) << "a printable key is consumed";
        EXPECT_EQ(joined(list.getSelectedValues()), c.selected != nullptr ? c.selected : "") << static_cast<int>(c.typed);
        EXPECT_EQ(heard.clicks.size(), c.selected != nullptr ? 1 : 0);
    }

    EXPECT_FALSE(type(' ')) << "the blank goes to the list box";
    EXPECT_FALSE(list.keyPressed(juce::KeyPress('m', {}, 'm'), &list)) << "keys of another component";
}

TEST_F(FilterListTest, ArrowsMoveTheSelectionAndReportAClick)
{
    rebuild({ "A", "B", "C" });
    select({ "A" });
    heard.clicks.clear();
    // The selection moves from A to B and does not grow to both. The key also reports a click,
    // just as type-ahead does, so a browser hears of it in the same way.
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::downKey), &list.getListBox()));
    EXPECT_EQ(joined(list.getSelectedValues()), "B");
    EXPECT_EQ(heard.clicks, juce::Array<int>({ 3 }));
}

TEST_F(FilterListTest, ResetButtonClearsTheSelectionAndReportsAClick)
{
    rebuild({ "Fender", "Marshall", "Vox" });
    select({ "Fender", "Vox" });
    heard.selections.clear();
    heard.clicks.clear();
    // triggerClick only posts a message, so the click takes effect when the pending messages are
    // dispatched on the next line.
    list.getHeader().getResetButton().triggerClick();
    UiHarness::dispatchPendingMessages();
    // Two values were selected, yet clearing them gives one report and not one per row.
    EXPECT_EQ(joined(heard.selections), "3:");
    EXPECT_EQ(heard.clicks, juce::Array<int>({ 3 }));
    EXPECT_FALSE(list.getHeader().getResetButton().isVisible());
    EXPECT_EQ(list.getListBox().getNumSelectedRows(), 0);
}

TEST_F(FilterListTest, HeaderLayoutWidthLimitsAndTheme)
{
    EXPECT_EQ(list.getHeader().getBounds(), juce::Rectangle<int>(0, 0, 150, 20));
    // The 12 pixel button keeps 4 pixels from the right edge, 150 - 12 - 4 = 134, and is centred
    // in the 20 pixel header, (20 - 12) / 2 = 4.
    EXPECT_EQ(list.getHeader().getResetButton().getBounds(), juce::Rectangle<int>(134, 4, 12, 12));
    // Widths are held between 50 and 1000, so 20 becomes 50 and 5000 becomes 1000.
    list.setListWidth(20);
    EXPECT_EQ(list.getListWidth(), 50);
    list.setListWidth(5000);
    EXPECT_EQ(list.getListWidth(), 1000);

    EXPECT_EQ(list.getListBox().findColour(juce::ListBox::backgroundColourId), juce::Colour(0xff3a3a3a));
    list.updateTheme(false);
    EXPECT_EQ(list.getListBox().findColour(juce::ListBox::backgroundColourId), juce::Colour(0xffd0cfcf));
}
