#pragma once

// The preset browser's rows: one row per preset of the shown pack with fourteen text values, and
// the rows the browser shows for its search text and filter selections, in the table's order.

#include "Source/ui/browsers/juce_ext/BrowserRows.h"
#include "Source/ui/browsers/juce_ext/BrowserTableHeader.h"

#include "framework/application/ProgramBank.h"

#include <functional>

namespace RigvaleBrowsers
{

class PresetRows
{
public:
    /** The columns; a column's number is its table column id and its filter list's id. */
    enum Column
    {
        preset = 1,
        pack,
        artist,
        amplifier,
        cabinet,
        microphone,
        guitar,
        pickup,
        notes,
        instrument,
        gainType,
        gainLevel,
        stomp,
        myRating
    };
    static constexpr int columnCount = 14;

    static const juce::String& columnName(int column);

    /** The row attribute of a column (its name without blanks); index = column number. */
    static const juce::StringArray& attributeOfColumn();

    /** The columns that have a filter list, in the panel's order. */
    static const std::vector<int>& filterColumns();

    /** The factory columns for a browser of that width, in factory order (Pack hidden, Gain Level
        and My Rating of fixed widths). */
    static std::vector<BrowserTableHeader::Column> factoryColumns(int browserWidth);

    /** The rating of a pack's preset. */
    using RatingOf = std::function<int(const juce::String& pack, const juce::String& preset)>;

    /** The full rows from the bank's programs, in bank order: every value unquoted; Instrument,
        Gain Type, Gain Level and Stomp only for programs that hold "TraceInstrumentType". */
    void rebuild(const Ostrum::ProgramBank& bank, const RatingOf& ratingOf);

    /** The shown rows for the (trimmed) search text and the panel's selections. */
    void filter(const juce::String& searchText, const FilterPanelAccess& panel);

    /** Orders the shown rows by a column; nothing for column 0. */
    void sort(int column, bool ascending);

    /** The first shown row of that pack and preset (exact comparisons), -1 when none. */
    int findShownPreset(const juce::String& packName, const juce::String& presetName) const;

    void refillLists(FilterPanelAccess& panel, FilterPanelAccess::Rebuild flags) const;

    const BrowserRows& rows() const noexcept { return table; }
    juce::String text(int shownRow, int column) const;

    /** Whether shown row r has the values of programs with an instrument type. */
    bool hasInstrument(int shownRow) const;

private:
    BrowserRows table;
};

} // namespace RigvaleBrowsers
