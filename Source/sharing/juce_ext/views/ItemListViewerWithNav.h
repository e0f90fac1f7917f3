#pragma once

#include "Source/sharing/PatchmartRecords.h"
#include "Source/sharing/juce_ext/views/PageNavigator.h"
#include "Source/sharing/juce_ext/views/SinglePageItemViewer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Rigvale::Sharing
{

/** The result of a sharing-service search as one long list of item cards (980 x 481 design
    units with the page navigator under it), split into pages of 33 that are fetched one at a
    time as they scroll into view. Empty page viewers reserve the height of the pages not yet
    fetched, so the scroll range covers the whole result from the first page on. A search
    restricted to one user shows the user's profile header above the pages.

    The page count of an answer is bounded (0 to maxPages) before it makes viewers, and a list
    with no width follows no scroll position. Message thread; the search runs on the manager's
    worker thread and its answer finds the list only while it exists. */
class ItemListViewerWithNav : public juce::Component
{
public:
    static constexpr int designWidth = 980;
    static constexpr int headerBand = 215;
    static constexpr int maxPages = 3000;

    ItemListViewerWithNav(SharingBrowserView* mainView, PatchmartManager* manager);
    ~ItemListViewerWithNav() override;

    // The query of the next search (the browser sets these, then calls newSearch).
    int sortOrder = 5;
    std::string searchText;
    std::optional<std::string> userName;
    std::optional<std::string> entityType;

    /** Empties the list and requests page 1 of the query. */
    void newSearch();

    /** Requests that page (from 1) of the current query. */
    void loadPage(int page);

    /** Puts a fetched page on screen. */
    void applyPage(const PatchmartSearchPage& page);

    /** Scrolls the top of that page (from 1) to the top of the list. */
    void scrollToPage(int page);

    void resized() override;

    // Tests and the screenshot tool.
    const std::vector<std::unique_ptr<SinglePageItemViewer>>& getPages() const noexcept { return pages; }
    PageNavigator& getNavigator() noexcept { return navigator; }
    juce::Viewport& getViewport() noexcept { return *viewport; }
    juce::Component& getContent() noexcept { return content; }
    juce::Component* getHeader() const noexcept { return header.get(); }
    int getTotalPages() const noexcept { return totalPages; }

private:
    class CustomViewport : public juce::Viewport
    {
    public:
        explicit CustomViewport(ItemListViewerWithNav& list) : owner(&list) {}
        ~CustomViewport() override;
        void visibleAreaChanged(const juce::Rectangle<int>& area) override;

    private:
        ItemListViewerWithNav* owner;
    };

    void followVisibleArea(const juce::Rectangle<int>& area);
    void showError(const juce::String& text);
    double scale() const noexcept { return getWidth() / static_cast<double>(designWidth); }

    SharingBrowserView* const mainView;
    PatchmartManager* const manager;
    std::vector<std::unique_ptr<SinglePageItemViewer>> pages;
    PageNavigator navigator;
    int pageSize = SinglePageItemViewer::capacity;
    int totalPages = 0;
    juce::Component content;
    std::unique_ptr<CustomViewport> viewport;
    std::unique_ptr<juce::Component> header;
    // Off while a page is applied (it follows the new area once, at its end) and while the list
    // is destroyed.
    bool followsScroll = true;
};

} // namespace Rigvale::Sharing
