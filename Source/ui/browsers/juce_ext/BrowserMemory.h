#pragma once

// What the processor keeps for the browsers from one editor to the next: the editor state values
// (the browsers' modes, search texts and panel flags, among others) and, per browser, the layout
// of its table and of its filter panel. The browsers read it when they are built and write it
// back when they are destroyed.

#include "Source/content/SettingsSections.h"

#include "framework/core/LinkedHashMap.h"

#include <juce_core/juce_core.h>

#include <array>

namespace RigvaleBrowsers
{

class BrowserMemory
{
public:
    enum StateIndex
    {
        packListSelection = 2,
        presetSearchText = 5,
        presetPendingSearchText = 6,
        presetFilterPanelShown = 7,
        sidebarSearchText = 8,
        traceBrowserMode = 13,
        traceSearchText = 14,
        traceRememberedSearchText = 15,
        traceFilterPanelShown = 16
    };
    static constexpr int stateValueCount = 17;

    using TableMemory = Ostrum::LinkedHashMap<int, TableSettings::ColumnSettings>;
    using FilterMemory = Ostrum::LinkedHashMap<int, BrowserFilterComponentSettings::ListSettings>;

    /** The values a new plug-in instance starts with; both layouts of each browser empty. */
    BrowserMemory();

    const juce::var& getStateValue(int index) const;
    void setStateValue(int index, const juce::var& value);

    struct Layout
    {
        TableMemory table;
        FilterMemory filters;
    };
    Layout presetBrowser, traceBrowser;

private:
    std::array<juce::var, stateValueCount> state;
};

} // namespace RigvaleBrowsers
