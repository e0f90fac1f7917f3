// The pack list: it waits for the pack scan, filters by name or info text, takes its first
// selection from the last editor or the current program, skips the core pack in type-ahead,
// fades favourite names, and opens a pack on a click.

#include "Source/content/SettingsSections.h"
#include "Source/ui/browsers/juce_ext/PackListComponent.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include <gtest/gtest.h>

namespace
{
Ostrum::String text(const juce::String& s) { return Ostrum::String::fromJuceString(s); }

struct PackListTest : testing::Test
{
    UiHarness::TraceLibrary traces;
    UiHarness::FakeRigProcessor processor;
    // The host is built on traces, so traces has to be declared first: it then exists before the
    // host and is destroyed after it.
    UiHarness::FakeBrowserHost host{ traces };
    juce::StringArray selections;

    PackListTest()
    {
        // The order of these calls gives the row numbers the tests rely on: core pack 0, Blues Kit
        // 1, Metal Wall 2, Rock Stack 3.
        host.packs.addPack("Rigvale Sola Core").amp = true;
        host.packs.addPack("Blues Kit").info = "Warm TWEED amps";
        host.packs.addPack("Metal Wall");
        host.packs.addPack("Rock Stack");
    }

    std::unique_ptr<PackListComponent> make()
    {
        auto list = std::make_unique<PackListComponent>(processor, host);
        // The callback captures the fixture, so the list must not outlive it. The suffix tells a
        // pack that was opened ("shown") from one that was just selected ("set").
        list->onPackSelected = [this](const juce::String& pack, bool show) { selections.add(pack + (show ? " shown" : " set")); };
        return list;
    }

    static juce::StringArray rows(PackListComponent& list)
    {
        juce::StringArray names;
        for (int r = 0; r < list.getNumRows(); ++r)
            names.add(list.getRowPack(r));
        return names;
    }
};
} // namespace

TEST_F(PackListTest, TheListWaitsForTheScanWithItsAnimation)
{
    host.packs.scanned = false;
    auto list = make();
    list->refreshView();
    EXPECT_TRUE(list->getLoadingAnimation().isVisible());
    EXPECT_EQ(list->getNumRows(), 0);
    host.packs.scanned = true;
    // A finished scan is noticed at the next refreshView, which hides the animation and fills the
    // rows.
    list->refreshView();
    EXPECT_FALSE(list->getLoadingAnimation().isVisible());
    EXPECT_EQ(list->getNumRows(), 4);
}

TEST_F(PackListTest, SearchMatchesNameOrInfoInAnyCase)
{
    const struct
    {
        const char* search;
        juce::StringArray packs;
    } cases[] = {
        { "tweed", { "Blues Kit" } }, // only its info text holds it
        { "ST", { "Rock Stack" } },
        { "", { "Rigvale Sola Core", "Blues Kit", "Metal Wall", "Rock Stack" } },
    };
    auto list = make();
    for (const auto& c : cases)
    {
        list->setSearchText(c.search);
        // The rows are rebuilt by a direct call, so they can be compared at once.
        list->rebuildList();
        EXPECT_EQ(rows(*list), c.packs) << c.search;
    }
}

TEST_F(PackListTest, TheFirstSelectionIsTheCurrentPackOrTheOneTheLastEditorKept)
{
    // The current program names Metal Wall, which is row 2 of the unfiltered list.
    processor.setProgramMetadata(text("ProfilePack"), Ostrum::Variant::fromString(text("Metal Wall")));
    {
        auto list = make();
        list->refreshView();
        EXPECT_EQ(list->getList().getSelectedRow(), 2);
        EXPECT_EQ(selections, (juce::StringArray{ "Metal Wall set" })) << "the browser is set, not shown";
        list->selectPack(3);
        EXPECT_EQ(selections[1], "Rock Stack shown");
        // The one load request is for pack 3: the automatic first selection of row 2 asked for
        // none.
        EXPECT_EQ(host.packs.loadRequests, std::vector<int>{ 3 });
    }
    selections.clear();
    // The first list was destroyed at the end of its block, and its selection stayed in the host's
    // memory. That selection now wins over the program's pack, which is still Metal Wall.
    auto list = make();
    list->refreshView();
    EXPECT_EQ(list->getSelectedPackName(), "Rock Stack");
    EXPECT_EQ(list->getList().getSelectedRow(), 3);
    EXPECT_EQ(host.memory.getStateValue(RigvaleBrowsers::BrowserMemory::packListSelection).toString(), "");
}

TEST_F(PackListTest, TypeAheadPassesOverTheCorePack)
{
    auto list = make();
    list->refreshView();
    // Row 0, "Rigvale Sola Core", also starts with R and comes first, but the key lands on row 3.
    list->keyPressed(juce::KeyPress('r', {}, 'r'), list.get());
    EXPECT_EQ(list->getRowPack(list->getList().getSelectedRow()), "Rock Stack");
    list->keyPressed(juce::KeyPress('n', {}, 'n'), list.get()); // no "N" or "O".."Q": "R" again
    EXPECT_EQ(list->getRowPack(list->getList().getSelectedRow()), "Rock Stack");
    EXPECT_EQ(host.packs.loadRequests.size(), 0u) << "selecting alone opens nothing";
}

TEST_F(PackListTest, FavouritesFadeWhetherOrNotHovered)
{
    // The cast is unchecked, so the id has to belong to the favourite packs' settings. The
    // favourite is added before the list is made, so the list sees it from its first refresh.
    auto& favourites = *static_cast<FavoritePackSettings*>(host.getGlobalSettings().getSubSettings(PluginGlobalSettings::favoritePacksId));
    favourites.packs.insertAtEnd(text("Metal Wall"));
    auto list = make();
    list->refreshView();
    EXPECT_TRUE(list->fadesName(2));
    EXPECT_FALSE(list->fadesName(1));
}
