#pragma once

// The trace browser's rows: one row of eleven text fields per user trace, and the rows the
// browser shows for its mode, search text and filter selections, in the table's order.

#include "Source/ui/browsers/juce_ext/BrowserRows.h"

#include "framework/application/ProgramBank.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <utility>

namespace RigvaleBrowsers
{

class TraceRows
{
public:
    /** The fields; a field's number is its table column id. */
    enum Field
    {
        traceName = 1,
        folder,
        user,
        traceType,
        instrument,
        amplifier,
        cabinet,
        microphone,
        stomp,
        gainType,
        notes
    };
    static constexpr int fieldCount = 11;

    /** The column name of a field (1 to 11). */
    static const juce::String& columnName(int field);

    /** The row attribute of a field: its column name without blanks; index = field number. */
    static const juce::StringArray& attributeOfField();

    /** Browser modes: 0 every trace; 1 to 3 the stomp traces for capture stomp slot 1 to 3; 4 the
        traces for the amplifier (every type but "Stomp", none included). */
    static constexpr int ampMode = 4;

    /** Whether a row of that trace type is kept in the mode (exact comparison). */
    static bool modeKeeps(int mode, const juce::String& traceType);

    /** The full rows from every bank and program of the banks, in order, except those named
        "Default"; an empty User reads "Me". */
    void rebuild(const Ostrum::ProgramBankAggregator& banks);

    bool hasAmpTraces() const noexcept { return ampTraces; }
    bool hasStompTraces() const noexcept { return stompTraces; }

    /** The shown rows for the mode, the (trimmed) search text and the panel's selections; a null
        panel selects nothing. */
    void filter(int mode, const juce::String& searchText, const FilterPanelAccess* panel);

    /** Orders the shown rows by a field; nothing for field 0. */
    void sort(int field, bool ascending);

    /** The first shown row of that folder and trace name (exact comparisons), -1 when none. */
    int findShownTrace(const juce::String& folderName, const juce::String& name) const;

    /** The folder and name of the first trace whose "TraceUuid" is the id, by bank and program
        order; nothing for an empty id or one no trace has. */
    static std::optional<std::pair<juce::String, juce::String>> findTraceByUuid(const Ostrum::ProgramBankAggregator& banks,
                                                                                const juce::String& traceUuid);

    void refillLists(FilterPanelAccess& panel, FilterPanelAccess::Rebuild flags) const;

    const BrowserRows& rows() const noexcept { return table; }
    juce::String text(int shownRow, int field) const;

private:
    BrowserRows table;
    bool ampTraces = false;
    bool stompTraces = false;
};

} // namespace RigvaleBrowsers
