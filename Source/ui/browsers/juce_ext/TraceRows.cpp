/*
 * Turns the user trace banks into table rows of text attributes, then narrows, orders and searches
 * those rows for the trace browser. A rebuild reads every field once from the program's name, its
 * bank or its metadata; filtering, sorting and finding then work on the row attributes alone.
 * Filtering chooses the shown rows, so it comes after a rebuild and before a sort. The lookup by
 * id is separate: it reads the banks directly and needs no rows.
 */
#include "Source/ui/browsers/juce_ext/TraceRows.h"

#include "Source/ui/browsers/juce_ext/ColumnNames.h"
#include "Source/ui/browsers/juce_ext/MetadataText.h"
#include "Source/ui/browsers/juce_ext/NameOrder.h"

namespace RigvaleBrowsers
{
namespace
{
// The fields' column names and the trace metadata each is read from (the first two are the
// program's name and bank).
constexpr std::array<ColumnSource, TraceRows::fieldCount> fieldSources{ {
    { "Trace Name", nullptr },
    { "Folder", nullptr },
    { "User", "User" },
    { "Trace Type", "TraceType" },
    { "Instrument", "InstrumentType" },
    { "Amplifier", "Amplifier" },
    { "Cabinet", "Cabinet" },
    { "Microphone", "Microphone" },
    { "Stomp", "Stomp" },
    { "Gain Type", "GainType" },
    { "Notes", "Notes" },
} };

const juce::String stompType("Stomp");

// Exact matches only: a trace with an empty or unlisted type does not set ampTraces, although the
// amplifier mode still keeps its row.
bool isAmpType(const juce::String& type)
{
    return type == "Amp" || type == "Amp + Cab" || type == "Stomp + Amp" || type == "Stomp + Amp + Cab";
}

juce::String metadataText(const Ostrum::Program& program, const Ostrum::String& key)
{
    // The qualified name reaches the one-argument conversion outside this unnamed namespace;
    // ordinary lookup of the bare name would stop at this two-argument function.
    return RigvaleBrowsers::metadataText(program.metadataValue(key));
}

// Made once: the rows of thousands of traces are rebuilt on every change of the user's traces.
struct FieldNames : ColumnNames<TraceRows::fieldCount>
{
    FieldNames() : ColumnNames(fieldSources) {}
    const Ostrum::String traceUuid = Ostrum::String::fromUTF8("TraceUuid");
};

const FieldNames& fieldNames()
{
    // Built on the first call and kept until the program ends, so the references handed out by
    // columnName and attributeOfField stay valid.
    static const FieldNames names;
    return names;
}
} // namespace

const juce::String& TraceRows::columnName(int field) { return fieldNames().columnName(field); }

const juce::StringArray& TraceRows::attributeOfField() { return fieldNames().attributeNames; }

// "Stomp + Amp" is not equal to "Stomp", so modes 1 to 3 drop it and mode 4 keeps it. A mode
// outside 1 to 4 keeps every row.
bool TraceRows::modeKeeps(int mode, const juce::String& traceType)
{
    if (mode >= 1 && mode <= 3)
        return traceType == stompType;
    if (mode == ampMode)
        return traceType != stompType;
    return true;
}

void TraceRows::rebuild(const Ostrum::ProgramBankAggregator& banks)
{
    table.clear();
    // The loop below only ever turns these on, so without the reset a type whose last trace was
    // deleted would still count as present.
    ampTraces = stompTraces = false;
    const auto& attributes = attributeOfField();
    const auto& names = fieldNames();
    for (int b = 0; b < banks.banks.getCount(); ++b)
    {
        const Ostrum::ProgramBank& bank = banks.banks[b];
        const juce::String bankName = bank.name.toJuceString();
        if (bankName == reservedDefaultName())
            continue;
        for (int p = 0; p < bank.getProgramCount(); ++p)
        {
            const Ostrum::Program& program = *bank.getProgram(p);
            const juce::String name = program.name.toJuceString();
            if (name == reservedDefaultName())
                continue;
            auto& row = table.addRow();
            // This array counts from 0 and so takes field - 1, while attributeOfField is indexed
            // by the field number itself. For traceType, field 4, the attribute and key are at
            // index 3.
            row.setAttribute(names.attributes[traceName - 1], name);
            row.setAttribute(names.attributes[folder - 1], bankName);
            // Starts at user because the two fields before it have no metadata key; they were set
            // from the program and bank names above.
            for (int field = user; field <= fieldCount; ++field)
            {
                const auto k = static_cast<size_t>(field - 1);
                juce::String value = metadataText(program, names.keys[k]);
                // The substitute is stored in the row itself, so searching, sorting and the filter
                // lists see "Me" as well, not just the painted cell.
                if (field == user && value.isEmpty())
                    value = "Me";
                row.setAttribute(names.attributes[k], value);
            }
            const auto type = row.getStringAttribute(attributes[traceType]);
            ampTraces = ampTraces || isAmpType(type);
            stompTraces = stompTraces || type == stompType;
        }
    }
}

void TraceRows::filter(int mode, const juce::String& searchText, const FilterPanelAccess* panel)
{
    const bool searching = searchText.isNotEmpty();
    const bool listing = panel != nullptr && panel->hasAnySelection();
    // With nothing to narrow by, all rows are shown without testing each one.
    if (!searching && !listing && mode == 0)
    {
        table.show();
        return;
    }
    const auto& attributes = attributeOfField();
    table.show([&](const juce::XmlElement& row) {
        if (!modeKeeps(mode, row.getStringAttribute(attributes[traceType])))
            return false;
        if (searching)
        {
            bool found = false;
            // The search text is matched as one piece within a single field: "clean amp" does not
            // match a row with "clean" in its notes and "amp" in its name. The loop stops at the
            // first field that matches.
            for (int field = 1; field <= fieldCount && !found; ++field)
                found = row.getStringAttribute(attributes[field]).containsIgnoreCase(searchText);
            if (!found)
                return false;
        }
        return !listing || BrowserRows::passesLists(row, *panel, attributes);
    });
}

void TraceRows::sort(int field, bool ascending)
{
    // Keeps the index within the fields; column 0 means no sort column, and the shown order is
    // then left alone.
    if (field >= 1 && field <= fieldCount)
        table.sortShown(attributeOfField()[field], ascending);
}

int TraceRows::findShownTrace(const juce::String& folderName, const juce::String& name) const
{
    const auto& attributes = attributeOfField();
    return table.findShown([&](const juce::XmlElement& row) {
        return row.getStringAttribute(attributes[folder]) == folderName && row.getStringAttribute(attributes[traceName]) == name;
    });
}

std::optional<std::pair<juce::String, juce::String>> TraceRows::findTraceByUuid(const Ostrum::ProgramBankAggregator& banks,
                                                                                const juce::String& traceUuid)
{
    // Traces without the metadata yield an empty text, so an empty id would otherwise match the
    // first of them.
    if (traceUuid.isEmpty())
        return std::nullopt;
    for (int b = 0; b < banks.banks.getCount(); ++b)
    {
        const Ostrum::ProgramBank& bank = banks.banks[b];
        // Banks and programs with the reserved default name are searched too, although rebuild
        // gives them no row; a result may therefore have no row to select.
        for (int p = 0; p < bank.getProgramCount(); ++p)
            if (metadataText(*bank.getProgram(p), fieldNames().traceUuid) == traceUuid)
                return std::make_pair(bank.name.toJuceString(), bank.getProgram(p)->name.toJuceString());
    }
    return std::nullopt;
}

void TraceRows::refillLists(FilterPanelAccess& panel, FilterPanelAccess::Rebuild flags) const
{
    table.refillLists(panel, flags, attributeOfField(), folder, gainType);
}

juce::String TraceRows::text(int shownRow, int field) const { return table.shownText(shownRow, attributeOfField()[field]); }

} // namespace RigvaleBrowsers
