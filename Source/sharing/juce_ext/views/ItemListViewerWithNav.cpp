/*
 * Shows a paged search as one scrolling column of page viewers. newSearch asks for page 1,
 * loadPage runs the query as a job whose returned function brings the answer back, and applyPage
 * builds the viewers and fills the answered one. followVisibleArea turns the scroll position into
 * the navigator's current page and, where a page in view has not been asked for, into the next
 * loadPage. Because applyPage ends in followVisibleArea, one answer can lead to the next request.
 * searchNumber ties answers to their search, and followsScroll holds the scroll reaction back
 * while the layout changes.
 */
#include "Source/sharing/juce_ext/views/ItemListViewerWithNav.h"

#include "Source/sharing/juce_ext/PatchmartManager.h"
#include "Source/sharing/juce_ext/views/SharingBrowserView.h"

#include <algorithm>

namespace Rigvale::Sharing
{

namespace
{

constexpr int pageHeight = SinglePageItemViewer::designHeight;

int truncated(double value) { return static_cast<int>(value); }

} // namespace

ItemListViewerWithNav::CustomViewport::~CustomViewport() = default;

void ItemListViewerWithNav::CustomViewport::visibleAreaChanged(const juce::Rectangle<int>& area)
{
    if (owner != nullptr)
        owner->followVisibleArea(area);
}

ItemListViewerWithNav::ItemListViewerWithNav(SharingBrowserView* browser, PatchmartManager* managerToUse)
    : mainView(browser)
    , manager(managerToUse)
    , navigator([this](int page) { scrollToPage(page); })
    , viewport(std::make_unique<CustomViewport>(*this))
{
    // false leaves ownership here: content is a member, so the viewport must not delete it.
    viewport->setViewedComponent(&content, false);
    addAndMakeVisible(*viewport);
    addAndMakeVisible(navigator); // over the viewport's lower edge, so its buttons take the clicks
}

ItemListViewerWithNav::~ItemListViewerWithNav()
{
    // Detaching the content can report a new visible area. With the flag cleared first,
    // followVisibleArea returns before it reads the pages or starts a request from a list that is
    // being destroyed.
    followsScroll = false;
    viewport->setViewedComponent(nullptr, false);
}

void ItemListViewerWithNav::newSearch()
{
    // loadPage copies this number into its request, so raising it makes the answers still under
    // way for the old query fail the comparison there.
    ++searchNumber;
    pages.clear();
    // With 0 here, the first answer that has pages differs from totalPages, which makes applyPage
    // build the viewers.
    totalPages = 0;
    loadPage(1);
}

void ItemListViewerWithNav::loadPage(int page)
{
    // After newSearch there is no viewer to mark, so page 1 goes out unmarked. For later pages the
    // mark stops followVisibleArea from asking again at the next scroll step.
    if (page >= 1 && page <= static_cast<int>(pages.size()))
    {
        pages[static_cast<size_t>(page - 1)]->loadState = SinglePageItemViewer::requested;
        pages[static_cast<size_t>(page - 1)]->repaint();
    }
    PatchmartSearchQuery query;
    query.page = page;
    query.pageSize = SinglePageItemViewer::capacity;
    query.sortOrder = sortOrder;
    query.searchText = searchText;
    query.userName = userName.value_or(std::string());
    query.entityType = entityType.value_or(std::string());
    const juce::Component::SafePointer<ItemListViewerWithNav> self(this);
    manager->runWithSession(
        this,
        [self, query, search = searchNumber] {
            if (self == nullptr)
                return;
            // Query, search number and client handle are copied into the job, so its working part
            // reads no member of the list. The function it returns is the part that touches the
            // list, after testing that it still exists.
            self->manager->runJob(*self, *self, "Loading", [self, query, search, client = self->manager->shareClient()] {
                auto found = std::make_shared<PatchmartSearchPage>();
                const std::string error = client->searchItems(query, *found);
                return std::function<void()>([self, error, found, search] {
                    // An answer to an earlier search (slower than the one after it) is dropped.
                    if (self == nullptr || search != self->searchNumber)
                        return;
                    if (error.empty())
                        self->applyPage(*found);
                    else
                        self->showError(juce::String::fromUTF8(error.c_str()));
                });
            });
        },
        true);
}

void ItemListViewerWithNav::showError(const juce::String& text)
{
    juce::Component* top = getTopLevelComponent();
    manager->getDialogs().showAlert(top != nullptr ? *top : *this, { "Error", text, "Close", true }, {});
}

void ItemListViewerWithNav::applyPage(const PatchmartSearchPage& page)
{
    // Until resized has run, the pages have no places and the header may have come or gone, so a
    // page number worked out from the scroll position would be wrong.
    followsScroll = false;
    // The service's count sizes the viewers: a negative or huge one must not.
    const int total = std::clamp(page.total_pages, 0, maxPages);
    // While size and total stay the same the viewers are kept, so pages fetched earlier remain
    // filled. If the total goes from 12 to 13 between two answers, the 12 viewers are dropped, 13
    // new ones are made and the view returns to the top.
    if (page.page_size != pageSize || total != totalPages)
    {
        pageSize = page.page_size;
        totalPages = total;
        pages.clear();
        for (int i = 0; i < totalPages; ++i)
        {
            pages.push_back(std::make_unique<SinglePageItemViewer>(*manager, *mainView));
            content.addAndMakeVisible(*pages.back());
        }
        viewport->setViewPosition(0, 0);
    }
    header.reset();
    if (page.user_info != nullptr)
    {
        // The service marks the signed-in user's own items; its user records say nothing of it.
        const std::string& name = page.user_info->name;
        // A page without items gives false, as any_of does for an empty range.
        const bool own = std::any_of(page.items.begin(), page.items.end(),
                                     [&name](const PatchmartItemInfo& item) { return item.belongs && item.user_name == name; });
        header = mainView->makeProfileHeader(*page.user_info, own);
        content.addAndMakeVisible(*header);
    }
    // A total of 0 leaves pages empty, so even an answer for page 1 is passed over here instead of
    // indexing past the end.
    if (page.current_page >= 1 && page.current_page <= static_cast<int>(pages.size()))
        pages[static_cast<size_t>(page.current_page - 1)]->setItems(page);
    // Must follow setItems: the number of cards on the last page goes into the content height.
    resized();
    followsScroll = true;
    followVisibleArea(viewport->getViewArea());
    repaint();
}

void ItemListViewerWithNav::resized()
{
    const double s = scale();
    navigator.setBounds(0, truncated(454 * s), truncated(980 * s), truncated(39 * s));
    viewport->setBounds(truncated(48 * s), 0, truncated(916 * s), truncated(481 * s));

    const int band = header != nullptr ? headerBand : 0;
    int emptyRows = 0;
    if (!pages.empty() && pages.back()->loadState == SinglePageItemViewer::filled)
    {
        // Once the last page is filled, the height of its unused rows is taken off the content.
        // Adding columns - 1 rounds up, so a started row counts in full: 7 cards in 3 columns
        // would need (7 + 2) / 3 = 3 rows.
        const int cards = static_cast<int>(pages.back()->getItems().size());
        emptyRows =
            pageHeight - SinglePageItemViewer::rowHeight * ((cards + SinglePageItemViewer::columns - 1) / SinglePageItemViewer::columns);
    }
    const int64_t designHeight = static_cast<int64_t>(pages.size()) * pageHeight + band - emptyRows;
    content.setSize(truncated(SinglePageItemViewer::designWidth * s), truncated(static_cast<double>(designHeight) * s));
    if (header != nullptr)
        header->setBounds(truncated(143 * s), 0, truncated(600 * s), truncated(200 * s));
    // Each place is worked out from the page's index and truncated once, so rounding does not add
    // up down the list.
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i]->setBounds(0, truncated((static_cast<double>(i) * pageHeight + band) * s),
                            truncated(SinglePageItemViewer::designWidth * s), truncated(pageHeight * s));
}

void ItemListViewerWithNav::followVisibleArea(const juce::Rectangle<int>& area)
{
    if (!followsScroll)
        return;
    const int pagePixels = truncated(pageHeight * getWidth() / static_cast<double>(designWidth));
    if (pagePixels <= 0)
    {
        navigator.setPages(0, totalPages); // no width yet: no page is anywhere
        return;
    }
    const int band = header != nullptr ? truncated(headerBand * scale()) : 0;
    // With pages of 1000 pixels and a band of 200, row 2300 is on page 1 + 2100 / 1000 = 3. Row
    // 100, inside the header, gives 1 + (-100 / 1000) = 1, as integer division drops the fraction
    // towards zero.
    const auto pageAt = [pagePixels, band](int row) { return std::max(0, 1 + (row - band) / pagePixels); };
    const int top = pageAt(area.getY()), bottom = pageAt(area.getBottom());
    navigator.setPages(top, totalPages);
    const auto waiting = [this](int page) {
        return page >= 1 && page <= totalPages && pages[static_cast<size_t>(page - 1)]->loadState == SinglePageItemViewer::notRequested;
    };
    // One request per call, the bottom edge first. If the page at the top is waiting too, the
    // followVisibleArea at the end of applyPage picks it up.
    if (waiting(bottom))
        loadPage(bottom);
    else if (waiting(top))
        loadPage(top);
}

void ItemListViewerWithNav::scrollToPage(int page)
{
    const int band = header != nullptr ? headerBand : 0;
    // The band is added for page 1 as well: with a profile header and a scale of 1 it scrolls to
    // 215, which moves the header out of view. The viewport reports the move, and that updates the
    // navigator and requests the page if needed.
    viewport->setViewPosition(0, truncated((static_cast<double>(page - 1) * pageHeight + band) * scale()));
}

} // namespace Rigvale::Sharing
