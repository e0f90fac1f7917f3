#pragma once

// What the processor keeps for the browsers from one editor to the next: their slots of the
// editor state values (the browsers' modes, search texts and panel flags, among others), which
// are the editor's own, so both read what either wrote, and, per browser, the layout of its table
// and of its filter panel. The browsers read it when they are built and write it back when they
// are destroyed.

#include "Source/content/SettingsSections.h"
#include "Source/ui/shell/juce_ext/RigEditorHost.h"

#include "framework/core/LinkedHashMap.h"

#include <juce_core/juce_core.h>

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
    static_assert(packListSelection == EditorStateValues::packListSelection && traceBrowserMode == EditorStateValues::traceBrowserTab,
                  "the editor reads these slots too");

    using TableMemory = Ostrum::LinkedHashMap<int, TableSettings::ColumnSettings>;
    using FilterMemory = Ostrum::LinkedHashMap<int, BrowserFilterComponentSettings::ListSettings>;

    /** Over the editor's state values (which outlive this); both layouts of each browser empty. */
    explicit BrowserMemory(EditorStateValues& values);

    const juce::var& getStateValue(int index) const;
    void setStateValue(int index, const juce::var& value);

    struct Layout
    {
        TableMemory table;
        FilterMemory filters;
    };
    Layout presetBrowser, traceBrowser;

private:
    EditorStateValues& values;
};

} // namespace RigvaleBrowsers
