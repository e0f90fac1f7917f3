#pragma once

// The filter panel a browser holds: the browser filter component of its filter columns, on the
// browser's section of saved defaults and the processor's memory of its layout, as the rows of the
// browser read and refill it. It takes the size the filter component gives itself.

#include "Source/ui/browsers/juce_ext/BrowserFilterComponent.h"
#include "Source/ui/browsers/juce_ext/BrowserHost.h"
#include "Source/ui/browsers/juce_ext/FilterPanel.h"

#include <memory>

namespace RigvaleBrowsers
{

class BrowserFilterPanel : public FilterPanel, private BrowserFilterListComponent::Listener, private juce::ComponentListener
{
public:
    BrowserFilterPanel(std::vector<BrowserFilterComponent::Column> columns, BrowserFilterComponentSettings* savedDefaults,
                       BrowserFilterComponent::Layout* instanceMemory);
    ~BrowserFilterPanel() override;

    /** The trace browser's panel: lists 2 to 10 in the factory order of its filter columns. */
    static std::unique_ptr<FilterPanel> forTraceBrowser(BrowserHost& host);

    /** The preset browser's panel: its eleven filter columns in the panel's order. */
    static std::unique_ptr<FilterPanel> forPresetBrowser(BrowserHost& host);

    bool hasAnySelection() const override { return filters->hasAnySelection(); }
    juce::StringArray getSelectedValues(int listId) const override { return filters->getSelectedValues(listId); }
    void clearAllSelections() override { filters->clearAllSelections(); }
    void beginListRebuild(Rebuild flags) override { filters->beginListRebuild({ flags.includeActive, flags.dropSelection }); }
    void addListValues(int listId, const juce::String& fieldText, bool keepActive) override
    {
        filters->addListValues(listId, fieldText, keepActive);
    }
    void endListRebuild(Rebuild flags) override { filters->endListRebuild({ flags.includeActive, flags.dropSelection }); }
    void setActiveList(int listId) override { filters->setActiveList(listId); }
    void addExcludedValue(int listId, const juce::String& value) override { filters->addExcludedValue(listId, value); }
    void updateTheme() override;
    void storeLayout() override {} // the filter component writes its memory when it goes

    BrowserFilterComponent& getFilterComponent() noexcept { return *filters; }

private:
    void selectionChanged(int listId, const juce::StringArray& selectedValues) override;
    void listClicked(int listId) override;
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    std::unique_ptr<BrowserFilterComponent> filters;
};

} // namespace RigvaleBrowsers
