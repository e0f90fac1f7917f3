/*
 * Puts one filter component behind the interface a browser drives. The two factories choose the
 * columns and hand over the saved defaults and the layout memory. User actions then come back from
 * the lists as listener calls and go on to whichever callbacks the browser has set.
 */
#include "Source/ui/browsers/juce_ext/BrowserFilterPanel.h"

#include "Source/ui/browsers/juce_ext/BrowserChrome.h"
#include "Source/ui/browsers/juce_ext/PresetRows.h"
#include "Source/ui/browsers/juce_ext/TraceRows.h"

namespace RigvaleBrowsers
{

BrowserFilterPanel::BrowserFilterPanel(std::vector<BrowserFilterComponent::Column> columns, BrowserFilterComponentSettings* savedDefaults,
                                       BrowserFilterComponent::Layout* instanceMemory)
{
    // Converted here because the listener base is private: inside make_unique the conversion from
    // this would not compile.
    BrowserFilterListComponent::Listener* listener = this;
    filters = std::make_unique<BrowserFilterComponent>(std::move(columns), listener, savedDefaults, instanceMemory);
    addAndMakeVisible(*filters);
    juce::ComponentListener* sizeListener = this;
    filters->addComponentListener(sizeListener);
    // The listener is added only after construction, so the size reached by then is copied by
    // hand.
    setSize(filters->getWidth(), filters->getHeight());
}

BrowserFilterPanel::~BrowserFilterPanel()
{
    juce::ComponentListener* sizeListener = this;
    filters->removeComponentListener(sizeListener);
}

std::unique_ptr<FilterPanel> BrowserFilterPanel::forTraceBrowser(BrowserHost& host)
{
    std::vector<BrowserFilterComponent::Column> columns;
    for (int field : { TraceRows::folder, TraceRows::user, TraceRows::instrument, TraceRows::traceType, TraceRows::gainType,
                       TraceRows::stomp, TraceRows::amplifier, TraceRows::cabinet, TraceRows::microphone })
        columns.push_back({ field, TraceRows::columnName(field) });
    // The cast gives null when the section is of another type, and that null is passed on as it
    // is.
    auto* saved =
        dynamic_cast<BrowserFilterComponentSettings*>(host.getGlobalSettings().getSubSettings(PluginGlobalSettings::traceFilterId));
    // Points into the host's memory, which must therefore outlive the panel.
    return std::make_unique<BrowserFilterPanel>(std::move(columns), saved, &host.getBrowserMemory().traceBrowser.filters);
}

std::unique_ptr<FilterPanel> BrowserFilterPanel::forPresetBrowser(BrowserHost& host)
{
    std::vector<BrowserFilterComponent::Column> columns;
    for (int column : PresetRows::filterColumns())
        columns.push_back({ column, PresetRows::columnName(column) });
    auto* saved =
        dynamic_cast<BrowserFilterComponentSettings*>(host.getGlobalSettings().getSubSettings(PluginGlobalSettings::presetFilterId));
    return std::make_unique<BrowserFilterPanel>(std::move(columns), saved, &host.getBrowserMemory().presetBrowser.filters);
}

void BrowserFilterPanel::updateTheme() { filters->updateTheme(BrowserChrome::isDark()); }

// Also arrives from a list's endRebuild when a remembered selection is restored, so the callback
// can run while a rebuild is still under way.
void BrowserFilterPanel::selectionChanged(int, const juce::StringArray&)
{
    if (onSelectionChanged)
        onSelectionChanged();
}

void BrowserFilterPanel::listClicked(int listId)
{
    if (onListClicked)
        onListClicked(listId);
}

void BrowserFilterPanel::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    if (wasResized && &component == filters.get())
        setSize(filters->getWidth(), filters->getHeight());
}

} // namespace RigvaleBrowsers
