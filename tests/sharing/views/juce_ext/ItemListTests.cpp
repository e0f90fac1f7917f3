// The paged item list: which pages it fetches as it scrolls, its geometry with and without a
// profile header, answers that change nothing, and hostile page counts and sizes.

#include "tests/sharing/views/juce_ext/ViewsKit.h"

namespace Rigvale::Sharing::test
{
namespace
{

using namespace std::chrono_literals;

class ItemListTest : public SharingViewsTest
{
protected:
    void SetUp() override
    {
        SharingViewsTest::SetUp();
        signIn();
        list = std::make_unique<ItemListViewerWithNav>(&browser, manager.get());
        browser.component.addAndMakeVisible(*list);
    }

    void TearDown() override
    {
        list.reset();
        SharingViewsTest::TearDown();
    }

    int pageRequests(int page)
    {
        int count = 0;
        for (const auto& request : service.requestsTo("GET", "/v1/presets"))
            count += request.path.find("&page=" + std::to_string(page) + "&") != std::string::npos ? 1 : 0;
        return count;
    }

    bool filled(int page)
    {
        const auto& pages = list->getPages();
        return static_cast<int>(pages.size()) >= page && pages[static_cast<size_t>(page - 1)]->loadState == SinglePageItemViewer::filled;
    }

    std::unique_ptr<ItemListViewerWithNav> list;
};

TEST_F(ItemListTest, LoadsPageOneAndEachFurtherPageOnceWhenItScrollsIntoView)
{
    list->setSize(980, 493);
    list->sortOrder = 4;
    list->newSearch();
    ASSERT_TRUE(pumpUntil([&] { return filled(1); }));
    ASSERT_EQ(list->getPages().size(), 3u); // 70 seed items
    EXPECT_EQ(list->getPages()[0]->getItems().size(), 33u);
    EXPECT_EQ(list->getPages()[1]->loadState, SinglePageItemViewer::notRequested);
    EXPECT_EQ(list->getContent().getHeight(), 3 * 2233);
    EXPECT_EQ(shown->progressTitles, std::vector<juce::String>{ "Loading" });

    // Scrolling within page 1 asks for nothing; page 2 coming into view is asked for once.
    list->getViewport().setViewPosition(0, 1000);
    list->getViewport().setViewPosition(0, 2233 - 481 + 10);
    ASSERT_TRUE(pumpUntil([&] { return filled(2); }));
    list->getViewport().setViewPosition(0, 2233 + 100);
    list->getViewport().setViewPosition(0, 2233 + 900);
    pumpFor(100ms);
    // The navigator shows the page at the top of the view.
    const auto& buttons = list->getNavigator().getButtons();
    EXPECT_TRUE(
        std::any_of(buttons.begin(), buttons.end(), [](const auto& b) { return b->getButtonText() == "2" && b->getToggleState(); }));
    EXPECT_EQ(pageRequests(1), 1);
    EXPECT_EQ(pageRequests(2), 1);
    EXPECT_EQ(pageRequests(3), 0);

    // The last page holds 4 items, two rows: the content shrinks by the rows it leaves empty.
    list->scrollToPage(3);
    ASSERT_TRUE(pumpUntil([&] { return filled(3); }));
    EXPECT_EQ(list->getPages()[2]->getItems().size(), 4u);
    EXPECT_EQ(list->getContent().getHeight(), 3 * 2233 - (2233 - 2 * 203));
    EXPECT_EQ(pageRequests(3), 1);
}

TEST_F(ItemListTest, AFailedPageRequestShowsTheErrorAndLeavesItsPageEmpty)
{
    list->setSize(980, 493);
    list->newSearch();
    ASSERT_TRUE(pumpUntil([&] { return filled(1); }));
    service.script({ { "method", "GET" }, { "path_prefix", "/v1/presets" }, { "status", 500 }, { "body", "{}" } });
    list->scrollToPage(2);
    ASSERT_TRUE(pumpUntil([&] { return !shown->messages.empty(); }));
    EXPECT_EQ(shown->messages[0].title, "Error");
    EXPECT_EQ(shown->messages[0].button, "Close");
    EXPECT_TRUE(shown->messages[0].warningIcon);
    EXPECT_EQ(list->getPages()[1]->loadState, SinglePageItemViewer::requested);
    EXPECT_TRUE(list->getPages()[1]->getItems().empty());
}

TEST_F(ItemListTest, GeometryWithAndWithoutAHeaderAtAScale)
{
    list->setSize(1225, 616); // 125 %
    list->userName = "bob";
    const double s = 1.25;
    PatchmartSearchPage page = fetchPage(1, "bob"); // a user's items carry the user's record
    ASSERT_NE(page.user_info, nullptr);
    page.total_pages = 3; // as though bob had three pages
    list->applyPage(page);
    ASSERT_NE(list->getHeader(), nullptr);
    EXPECT_EQ(list->getHeader()->getBounds(), juce::Rectangle<int>(178, 0, 750, 250));
    EXPECT_EQ(list->getViewport().getBounds(), juce::Rectangle<int>(60, 0, 1145, 601));
    EXPECT_EQ(list->getNavigator().getBounds(), juce::Rectangle<int>(0, 567, 1225, 48));
    EXPECT_EQ(list->getPages()[1]->getBounds(), juce::Rectangle<int>(0, static_cast<int>((2233 + 215) * s), 1107, 2791));
    const auto& cards = list->getPages()[0]->getItems();
    ASSERT_GE(cards.size(), 5u);
    EXPECT_EQ(cards[4]->getBounds(), juce::Rectangle<int>(static_cast<int>(303 * s), static_cast<int>(203 * s), 341, 246));

    // A navigator click on page 3 scrolls to its top, below the header band.
    list->getNavigator().setPages(1, 3);
    for (const auto& button : list->getNavigator().getButtons())
        if (button->getButtonText() == "3")
            button->triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return list->getViewport().getViewPositionY() != 0; }));
    EXPECT_EQ(list->getViewport().getViewPositionY(), static_cast<int>((2 * 2233 + 215) * s));

    // The same answer again rebuilds nothing and keeps the scroll position.
    const SinglePageItemViewer* second = list->getPages()[1].get();
    const int position = list->getViewport().getViewPositionY();
    list->applyPage(page);
    EXPECT_EQ(list->getPages()[1].get(), second);
    EXPECT_EQ(list->getViewport().getViewPositionY(), position);

    // A page without a user record takes the header away and moves the pages up.
    page.user_info = nullptr;
    list->applyPage(page);
    EXPECT_EQ(list->getHeader(), nullptr);
    EXPECT_EQ(list->getPages()[1]->getY(), static_cast<int>(2233 * s));
}

TEST_F(ItemListTest, HostilePageCountsAndAZeroWidthCrashNothing)
{
    PatchmartSearchPage page = fetchPage(1);
    struct Case
    {
        int width;
        int32_t totalPages;
        size_t viewers;
    };
    const Case cases[] = {
        { 980, std::numeric_limits<int32_t>::max(), ItemListViewerWithNav::maxPages },
        { 980, -5, 0 },
        { 0, 3, 3 }, // no width: no page follows the (empty) view
        { 980, 0, 0 },
        { 1, 2, 2 },
    };
    for (const auto& c : cases)
    {
        list->setSize(c.width, c.width / 2);
        page.total_pages = c.totalPages;
        list->applyPage(page);
        EXPECT_EQ(list->getPages().size(), c.viewers) << c.totalPages;
        EXPECT_LE(list->getNavigator().getButtons().size(), 13u);
        list->getViewport().setViewPosition(0, 5000);
    }
    pumpFor(50ms);
    // A current page outside the viewers fills nothing.
    page.total_pages = 5;
    page.current_page = 7;
    list->setSize(980, 493);
    list->applyPage(page);
    EXPECT_EQ(list->getPages()[0]->loadState == SinglePageItemViewer::filled, false);
}

} // namespace
} // namespace Rigvale::Sharing::test
