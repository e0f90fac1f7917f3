// The data side of the trace browser: rows from the user trace banks, the shown rows for the
// mode, the search text and the filter selections, their order, the filter lists refilled from
// them, and the selection of a given trace.

#include "Source/ui/browsers/juce_ext/NeuralTraceBrowserComponent.h"

using RigvaleBrowsers::TraceRows;

void NeuralTraceBrowserComponent::rebuildTraceData()
{
    rows.rebuild(host.getUserTraceBanks());
    applyFilters({ true, true });
}

void NeuralTraceBrowserComponent::applyFilters(Rebuild flags)
{
    if (!rows.rows().exist())
        return;
    rows.filter(mode, chrome->searchText, filterPanel.get());
    if (header->getSortColumnId() != 0)
        sortRows(header->getSortColumnId(), header->isSortedForwards());
    table.updateContent();
    selectTrace(currentFolder, currentTrace, false);
    repaint();
    // The lists are refilled only while the user sees them, or when a rebuild may have taken
    // away values that are selected.
    const bool panelSeen = isVisible() && chrome->filterPanelShown;
    if (panelSeen || (flags.includeActive && flags.dropSelection && filterPanel->hasAnySelection()))
        refreshFilterLists(flags);
}

void NeuralTraceBrowserComponent::refreshFilterLists(Rebuild flags)
{
    if (!rows.rows().shownExist())
        return;
    rows.refillLists(*filterPanel, flags);
}

void NeuralTraceBrowserComponent::sortRows(int columnId, bool ascending) { rows.sort(columnId, ascending); }

void NeuralTraceBrowserComponent::applySearchText(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed == chrome->searchText)
        return;
    chrome->searchText = trimmed;
    applyFilters({ true, false });
}

void NeuralTraceBrowserComponent::resetSearchAndFilters()
{
    chrome->setSearchAside();
    filterPanel->clearAllSelections();
    applyFilters({});
}

void NeuralTraceBrowserComponent::selectTrace(const juce::String& folderName, const juce::String& traceName, bool resetFirst)
{
    currentFolder = folderName;
    currentTrace = traceName;
    if (!rows.rows().shownExist())
        return;
    if (resetFirst)
        resetSearchAndFilters();
    table.deselectAllRows();
    const int r = rows.findShownTrace(folderName, traceName);
    if (r >= 0)
    {
        table.selectRow(r);
        table.scrollToEnsureRowIsOnscreen(r);
    }
}

void NeuralTraceBrowserComponent::selectTraceByUuid(const juce::String& traceUuid)
{
    if (const auto found = TraceRows::findTraceByUuid(host.getUserTraceBanks(), traceUuid))
    {
        selectTrace(found->first, found->second, true);
        return;
    }
    resetSearchAndFilters();
    table.deselectAllRows();
}

void NeuralTraceBrowserComponent::setMode(int newMode)
{
    if (newMode == mode)
        return;
    mode = newMode;
    applyFilters({ true, true });
}
