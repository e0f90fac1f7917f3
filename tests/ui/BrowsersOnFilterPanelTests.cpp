// Both browsers over the real filter panel: the lists offer the values of the rows shown, a
// selection in a list filters the rows and shows the reset button, the reset clears it, and the
// panel's layout goes into the processor's memory with the browser.

#include "Source/ui/browsers/juce_ext/BrowserFilterPanel.h"
#include "Source/ui/browsers/juce_ext/NeuralTraceBrowserComponent.h"
#include "Source/ui/browsers/juce_ext/PresetBrowserComponent.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

using RigvaleBrowsers::BrowserFilterPanel;
using RigvaleBrowsers::TraceRows;

namespace
{
struct BrowsersOnFilterPanelTest : testing::Test
{
    // The fifth text of a trace lists its amplifiers and the sixth its cabinet. "Plexi 50,
    // Rectoverb" counts as two values, which with "Tweed Deluxe" makes the three amplifiers
    // expected below; the second trace has neither.
    UiHarness::TraceLibrary traces{
        { "Rock", "Plexi", "Amp", "", "Plexi 50, Rectoverb", "4x12", "Crunch" },
        { "Rock", "Screamer", "Stomp", "valvejoe" },
        { "Clean", "Tweed", "Amp", "tonehound", "Tweed Deluxe", "2x12 Open", "Clean" },
    };
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeBrowserHost host{ traces };

    // The cast is unchecked: it holds because both tests give their browser a real
    // BrowserFilterPanel. The id must be one of that panel's lists, since the pointer found is
    // used directly.
    static RigvaleBrowsers::BrowserFilterListComponent& listOf(RigvaleBrowsers::FilterPanel& panel, int id)
    {
        return *static_cast<BrowserFilterPanel&>(panel).getFilterComponent().getList(id);
    }
};
} // namespace

TEST_F(BrowsersOnFilterPanelTest, TheTraceBrowsersListsFilterItsRows)
{
    // Held by pointer so that the test can destroy the browser before its end and then look at
    // what it left in the host's memory.
    auto b = std::make_unique<NeuralTraceBrowserComponent>(processor, host, BrowserFilterPanel::forTraceBrowser(host));
    b->setVisible(true);
    b->buttonClicked(&b->getButton(NeuralTraceBrowserComponent::filterToggleButton));
    auto& amplifiers = listOf(b->getFilterPanel(), TraceRows::amplifier);
    EXPECT_EQ(amplifiers.getValues().size(), 3);
    EXPECT_FALSE(amplifiers.getValues().contains("4x12")) << "cabinet values stay in their own list";
    EXPECT_FALSE(listOf(b->getFilterPanel(), TraceRows::cabinet).getValues().contains("4x12")) << "an excluded cabinet";

    const int rectoverb = amplifiers.getValues().indexOf("Rectoverb");
    // indexOf gives -1 for a missing value, which must not be passed on as a row number.
    ASSERT_GE(rectoverb, 0);
    amplifiers.getListBox().selectRow(rectoverb);
    b->getFilterPanel().onListClicked(TraceRows::amplifier); // what the user's click on the row tells
    UiHarness::dispatchPendingMessages();
    // Of the three traces only the first names Rectoverb.
    EXPECT_EQ(b->getNumRows(), 1);
    EXPECT_TRUE(b->getButton(NeuralTraceBrowserComponent::filterResetButton).isVisible());

    b->buttonClicked(&b->getButton(NeuralTraceBrowserComponent::filterResetButton));
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(b->getNumRows(), 3);
    // The layout is written when the panel goes, and the panel goes with the browser, so the check
    // has to come after this.
    b.reset();
    EXPECT_GT(host.memory.traceBrowser.filters.getCount(), 0) << "the panel's layout is kept";
}

TEST_F(BrowsersOnFilterPanelTest, ThePresetBrowsersPanelHasItsElevenListsAndFilters)
{
    // The third text of a preset is its artist. The two artists differ, so choosing one must leave
    // exactly one row.
    host.packs.addPack("Core", { { "Lead", "TraceArtist", "Ana Vox" }, { "Clean", "TraceArtist", "Bo Ray" } });
    PresetBrowserComponent b(processor, host, BrowserFilterPanel::forPresetBrowser(host));
    b.setVisible(true);
    b.showPack("Core");
    // The pack's rows have to be in the view before the lists are filled, as the lists take their
    // values from the rows shown.
    b.refreshView();
    auto& filters = static_cast<BrowserFilterPanel&>(b.getFilterPanel()).getFilterComponent();
    EXPECT_EQ(filters.getNumLists(), 11);
    b.buttonClicked(&b.getButton(RigvaleBrowsers::BrowserChrome::filterToggleButton));
    b.refreshFilterLists({ true, false }); // as the browser does when it is showing
    auto& artists = *filters.getList(RigvaleBrowsers::PresetRows::artist);
    EXPECT_EQ(artists.getValues(), (juce::StringArray{ "Ana Vox", "Bo Ray" }));
    // The values are sorted, so row 1 is "Bo Ray", the artist of "Clean".
    artists.getListBox().selectRow(1);
    b.getFilterPanel().onListClicked(RigvaleBrowsers::PresetRows::artist);
    UiHarness::dispatchPendingMessages();
    // An assertion and not an expectation, because the next check reads row 0, which has to exist.
    ASSERT_EQ(b.getNumRows(), 1);
    EXPECT_EQ(b.getRows().text(0, RigvaleBrowsers::PresetRows::preset), "Clean");
}
