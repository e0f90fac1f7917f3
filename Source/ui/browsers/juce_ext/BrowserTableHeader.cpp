/*
 * Turns column records into header columns and back. Restoring picks one source of records, fills
 * in columns it lacks, sorts by stored index and adds the columns in that order; currentLayout
 * reads the same records off the live header for the memory and the saved defaults. The factory
 * function is called anew for each restore, so its widths follow the browser's size at that
 * moment. The settings section is held by reference and must outlive the header.
 */
#include "Source/ui/browsers/juce_ext/BrowserTableHeader.h"

#include <algorithm>

namespace RigvaleBrowsers
{

BrowserTableHeader::BrowserTableHeader(std::function<std::vector<Column>()> factoryColumns, TableSettings& saveDefaults)
    : factory(std::move(factoryColumns)), defaults(saveDefaults)
{
}

void BrowserTableHeader::addColumnFor(const Column& column, int width)
{
    int flags = defaultFlags;
    if (column.fixedWidth != 0)
    {
        // A fixed column drops the resizable flag and ignores the width passed in, so a width
        // stored earlier cannot override it.
        flags &= ~resizable;
        width = column.fixedWidth;
    }
    addColumn(column.name, column.id, width, minimumColumnWidth, -1, flags);
}

void BrowserTableHeader::restoreFactoryColumns()
{
    removeAllColumns();
    for (const auto& column : factory())
    {
        addColumnFor(column, column.width);
        setColumnVisible(column.id, column.visible);
    }
}

void BrowserTableHeader::restoreLayout(const BrowserMemory::TableMemory& memory, const TableSettings& saved, int browserWidth)
{
    // Column 1 serves as the mark of a stored layout: storeLayout writes a record for each column,
    // hidden or not, so a stored layout that has this column contains its entry.
    const bool fromMemory = memory.findEntry(1) != nullptr;
    const auto& source = fromMemory ? memory : saved.columns;
    if (!fromMemory && saved.columns.isEmpty())
    {
        restoreFactoryColumns();
        return;
    }
    auto columns = factory();
    // Sorting by id first settles ties: the stable sort further down leaves records of equal index
    // in ascending id order.
    std::sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) { return a.id < b.id; });
    std::vector<std::pair<TableSettings::ColumnSettings, Column>> records;
    for (const auto& column : columns)
    {
        const auto* found = source.findEntry(column.id);
        TableSettings::ColumnSettings record;
        if (found != nullptr)
            record = found->value;
        else
        {
            record.id = column.id;
            // With 11 columns a missing one gets index 10, behind ten records stored as 0 to 9.
            record.index = static_cast<int>(columns.size()) - 1;
            record.width = browserWidth / 8;
            record.visible = true;
            record.sorting = 0;
        }
        record.name = Ostrum::String::fromJuceString(column.name);
        records.emplace_back(record, column);
    }
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first.index < b.first.index; });
    removeAllColumns();
    for (const auto& [record, column] : records)
        addColumnFor(column, record.width);
    for (const auto& [record, column] : records)
    {
        setColumnVisible(record.id, record.visible);
        // The sign carries the direction, above 0 for ascending. Setting a sort column clears the
        // previous one, so if several records had a sorting value the last in header order would
        // win.
        if (record.sorting != 0)
            setSortColumnId(record.id, record.sorting > 0);
    }
}

std::vector<TableSettings::ColumnSettings> BrowserTableHeader::currentLayout() const
{
    std::vector<TableSettings::ColumnSettings> layout;
    const int sortColumn = getSortColumnId();
    for (int i = 0; i < getNumColumns(false); ++i)
    {
        // Passing false counts hidden columns too, so the stored index is a position among all
        // columns, which is what restoreLayout sorts by.
        const int id = getColumnIdOfIndex(i, false);
        TableSettings::ColumnSettings record;
        record.id = id;
        record.index = i;
        record.name = Ostrum::String::fromJuceString(getColumnName(id));
        record.width = getColumnWidth(id);
        record.visible = isColumnVisible(id);
        // A table sorted descending by column 3 gives -1 in the record of column 3 and 0 in the
        // others.
        record.sorting = id == sortColumn ? (isSortedForwards() ? 1 : -1) : 0;
        layout.push_back(record);
    }
    return layout;
}

void BrowserTableHeader::storeLayout(BrowserMemory::TableMemory& memory) const
{
    for (const auto& record : currentLayout())
        memory.set(record.id, record);
}

void BrowserTableHeader::columnClicked(int columnId, const juce::ModifierKeys& mods)
{
    // A third click on the sort column (sorted descending) leaves the table unsorted.
    if (columnId != 0 && columnId == getSortColumnId() && !isSortedForwards())
    {
        // A right click on that column must not clear the sorting. Otherwise column id 0, which
        // stands for no column, removes the sort mark and has the table told.
        if (!mods.isPopupMenu())
            setSortColumnId(0, true);
        return;
    }
    juce::TableHeaderComponent::columnClicked(columnId, mods);
}

void BrowserTableHeader::addMenuItems(juce::PopupMenu& menu, int columnIdClicked)
{
    // The base class uses column ids as the item ids of its show and hide entries, so ids of
    // columns must stay clear of 1001 and 1002.
    juce::TableHeaderComponent::addMenuItems(menu, columnIdClicked);
    menu.addSeparator();
    menu.addItem(restoreFactoryItem, juce::translate("Restore factory settings"), columnIdClicked != 0);
    menu.addSeparator();
    menu.addItem(saveAsDefaultItem, juce::translate("Save as default settings"), columnIdClicked != 0);
}

void BrowserTableHeader::reactToMenuItem(int menuReturnId, int columnIdClicked)
{
    if (menuReturnId == saveAsDefaultItem)
    {
        const auto layout = currentLayout();
        // The second argument is true for the last record only, for example at i = 10 of 11
        // columns.
        for (size_t i = 0; i < layout.size(); ++i)
            defaults.putColumnSettings(layout[i], i + 1 == layout.size());
    }
    else if (menuReturnId == restoreFactoryItem)
    {
        // The columns go with their sort column; the table is told it is unsorted now.
        restoreFactoryColumns();
        reSortTable();
    }
    else
        juce::TableHeaderComponent::reactToMenuItem(menuReturnId, columnIdClicked);
}

} // namespace RigvaleBrowsers
