#pragma once

#include "Source/sharing/PatchmartRecords.h"
#include "Source/sharing/juce_ext/views/PatchmartItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace Rigvale::Sharing
{

/** One page of the item list: up to 33 cards in 3 columns and 11 rows (886 x 2233 design
    units), empty until its page has been fetched. */
class SinglePageItemViewer : public juce::Component
{
public:
    static constexpr int columns = 3;
    static constexpr int rows = 11;
    static constexpr int capacity = columns * rows;
    static constexpr int designWidth = 886;
    static constexpr int rowHeight = 203;
    static constexpr int designHeight = rows * rowHeight;

    enum LoadState
    {
        notRequested = 0,
        requested = 1,
        filled = 2
    };

    SinglePageItemViewer(PatchmartManager& manager, SharingBrowserView& mainView);
    ~SinglePageItemViewer() override;

    /** Replaces the cards with those of the page's items (the first 33). */
    void setItems(const PatchmartSearchPage& page);

    void resized() override;

    int loadState = notRequested;

    const std::vector<std::unique_ptr<PatchmartItem>>& getItems() const noexcept { return items; }

private:
    PatchmartManager* const manager;
    SharingBrowserView* const mainView;
    std::vector<std::unique_ptr<PatchmartItem>> items;
    juce::DropShadowEffect shadow;
};

} // namespace Rigvale::Sharing
