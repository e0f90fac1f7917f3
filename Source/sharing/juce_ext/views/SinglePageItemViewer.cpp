/*
 * Builds the cards of one result page and lays them out in a grid scaled from the design width.
 * All cards share one shadow effect, which this view owns and must detach before it goes.
 */
#include "Source/sharing/juce_ext/views/SinglePageItemViewer.h"

namespace Rigvale::Sharing
{

SinglePageItemViewer::SinglePageItemViewer(PatchmartManager& managerToUse, SharingBrowserView& browser)
    : manager(&managerToUse), mainView(&browser)
{
    shadow.setShadowProperties(juce::DropShadow(juce::Colour(0x90000000), 4, {}));
}

// Members are destroyed in reverse order, the shadow before the cards, so the cards must drop
// their pointers to it first.
SinglePageItemViewer::~SinglePageItemViewer()
{
    for (auto& item : items)
        item->setComponentEffect(nullptr);
}

void SinglePageItemViewer::setItems(const PatchmartSearchPage& page)
{
    loadState = filled;
    items.clear();
    const size_t count = std::min(page.items.size(), static_cast<size_t>(capacity));
    for (size_t k = 0; k < count; ++k)
        items.push_back(std::make_unique<PatchmartItem>(page.items[k], *manager, *mainView));
    for (auto& item : items)
    {
        item->setComponentEffect(&shadow);
        addAndMakeVisible(*item);
    }
    // New cards have no bounds yet, and the view's own size hasn't changed to trigger a layout.
    resized();
    repaint();
}

void SinglePageItemViewer::resized()
{
    const double s = getWidth() / static_cast<double>(designWidth);
    for (size_t k = 0; k < items.size(); ++k)
    {
        // Card 4 falls in column 1, row 1, so at full width it sits at x 303, y 203.
        const int column = static_cast<int>(k) % columns, row = static_cast<int>(k) / columns;
        items[k]->setBounds(static_cast<int>((29 + 274 * column) * s), static_cast<int>(rowHeight * row * s), static_cast<int>(273 * s),
                            static_cast<int>(197 * s));
    }
    shadow.setShadowProperties(juce::DropShadow(juce::Colour(0x90000000), std::max(static_cast<int>(10 * s), 1), {}));
}

} // namespace Rigvale::Sharing
