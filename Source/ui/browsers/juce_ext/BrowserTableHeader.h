#pragma once

// The header of a browser table: the columns from the first layout that applies (the
// processor's memory of this plug-in instance, the user's saved defaults, the factory layout),
// a sort cycle ascending, descending, unsorted, and a menu that also restores the factory layout
// or saves the current one as the user's default. The header writes its layout back into the
// memory when its browser is destroyed.

#include "Source/ui/browsers/juce_ext/BrowserMemory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace RigvaleBrowsers
{

class BrowserTableHeader : public juce::TableHeaderComponent
{
public:
    /** One column as the factory layout adds it. A fixed width (not 0) is used whatever a record
        says, and the column is then not resizable. */
    struct Column
    {
        int id;
        juce::String name;
        int width;
        int fixedWidth = 0;
        bool visible = true;
    };

    enum MenuItem
    {
        saveAsDefaultItem = 1001,
        restoreFactoryItem = 1002
    };

    static constexpr int minimumColumnWidth = 30;

    /** factoryColumns gives the columns in factory order, sized for the browser's current width;
        saveDefaults is the section "Save as default settings" writes. */
    BrowserTableHeader(std::function<std::vector<Column>()> factoryColumns, TableSettings& saveDefaults);

    /** The columns from the memory when it holds column 1, else from the saved defaults when they
        hold any record (a column without one comes last, one eighth of browserWidth wide, visible
        and unsorted), else the factory layout. Records are taken in index order; their names are
        replaced by the columns' own. */
    void restoreLayout(const BrowserMemory::TableMemory& memory, const TableSettings& defaults, int browserWidth);

    /** Every column removed and the factory columns added (the sort column is gone with them). */
    void restoreFactoryColumns();

    /** One record per column, in header order (hidden ones included). */
    std::vector<TableSettings::ColumnSettings> currentLayout() const;
    void storeLayout(BrowserMemory::TableMemory& memory) const;

    void columnClicked(int columnId, const juce::ModifierKeys& mods) override;
    void addMenuItems(juce::PopupMenu& menu, int columnIdClicked) override;
    void reactToMenuItem(int menuReturnId, int columnIdClicked) override;

private:
    void addColumnFor(const Column& column, int width);

    std::function<std::vector<Column>()> factory;
    TableSettings& defaults;
};

} // namespace RigvaleBrowsers
