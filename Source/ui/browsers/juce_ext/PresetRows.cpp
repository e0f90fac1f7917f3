/*
 * Turns a program bank into one row of text attributes per program and works out which rows a
 * browser shows. rebuild makes the full rows, filter picks the shown ones from them, and sort,
 * findShownPreset, refillLists and text then work on that shown set alone. Column numbers tie it
 * together: they start at 1, as does attributeOfColumn, while the keys and attributes arrays start
 * at 0 and need the column minus one.
 */
#include "Source/ui/browsers/juce_ext/PresetRows.h"

#include "Source/ui/browsers/juce_ext/ColumnNames.h"
#include "Source/ui/browsers/juce_ext/SharedTexts.h"

#include <array>

namespace RigvaleBrowsers
{
namespace
{
// The columns and the program metadata each is read from; none for the first two and the rating.
constexpr std::array<ColumnSource, PresetRows::columnCount> columnSources{ {
    { "Preset", nullptr },
    { "Pack", nullptr },
    { "Artist", "TraceArtist" },
    { "Amplifier", "TraceAmplifier" },
    { "Cabinet", "TraceCabinet" },
    { "Microphone", "TraceMicrophone" },
    { "Guitar", "TraceGuitar" },
    { "Pickup", "TracePickup" },
    { "Notes", "TraceNotes" },
    { "Instrument", "TraceInstrumentType" },
    { "Gain Type", "TraceGainType" },
    { "Gain Level", "TraceGainLevel" },
    { "Stomp", "TracePedals" },
    { "My Rating", nullptr },
} };

// Built on the first call and kept for the life of the process, so the references that columnName
// and attributeOfColumn hand out stay valid.
const ColumnNames<PresetRows::columnCount>& columnNames()
{
    static const ColumnNames<PresetRows::columnCount> names(columnSources);
    return names;
}

} // namespace

const juce::String& PresetRows::columnName(int column) { return columnNames().columnName(column); }

const juce::StringArray& PresetRows::attributeOfColumn() { return columnNames().attributeNames; }

const std::vector<int>& PresetRows::filterColumns()
{
    // Eleven of the fourteen columns; preset, notes and gainLevel have no list. refillLists fills
    // exactly these, so a column added here needs its values added there too.
    static const std::vector<int> order{
        pack, artist, instrument, gainType, amplifier, cabinet, microphone, stomp, guitar, pickup, myRating
    };
    return order;
}

std::vector<BrowserTableHeader::Column> PresetRows::factoryColumns(int browserWidth)
{
    // Integer division drops the remainder: a width of 1005 gives 125, so Notes gets 375 and the
    // other columns start at 125.
    const int eighth = browserWidth / 8;
    std::vector<BrowserTableHeader::Column> columns;
    // This sequence is the factory order and differs from the enum's: stomp, number 13, stands
    // seventh here.
    for (int id :
         { preset, pack, artist, amplifier, cabinet, microphone, stomp, guitar, pickup, gainType, gainLevel, instrument, myRating, notes })
    {
        BrowserTableHeader::Column column{ id, columnName(id), id == notes ? 3 * eighth : eighth };
        column.fixedWidth = id == gainLevel ? 110 : id == myRating ? 80 : 0;
        column.visible = id != pack;
        columns.push_back(column);
    }
    return columns;
}

void PresetRows::rebuild(const Ostrum::ProgramBank& bank, const RatingOf& ratingOf)
{
    const auto& names = columnNames();
    // Column numbers start at 1 and keys at 0, so instrument, column 10, is read at index 9.
    const auto instrumentKey = names.keys[instrument - 1];
    SharedTexts texts;
    table.clear();
    for (int p = 0; p < bank.getProgramCount(); ++p)
    {
        const Ostrum::Program& program = *bank.getProgram(p);
        auto& row = table.addRow();
        // A bank's names are distinct: the preset's name is never shared.
        const juce::String presetName = program.name.toJuceString().unquoted();
        const juce::String& packName = texts.unquoted(program.bank);
        row.setAttribute(names.attributes[preset - 1], presetName);
        row.setAttribute(names.attributes[pack - 1], packName);
        // Decides whether the row gets columns 10 to 13 at all. Without the key those attributes
        // are left out rather than set empty, and hasInstrument and refillLists rely on that
        // difference.
        const bool typed = program.getMetadataMap().contains(instrumentKey);
        // Runs from 3 to 13: columns 3 to 9 are set for every program, 10 to 13 only for typed
        // ones. Amplifier, column 4, uses index 3 of both arrays.
        for (int column = artist; column <= stomp; ++column)
            if (column < instrument || typed)
            {
                const auto k = static_cast<size_t>(column - 1);
                row.setAttribute(names.attributes[k], texts.unquoted(program.metadataValue(names.keys[k])));
            }
        // The rating is looked up by the unquoted names, the same text the row holds. An empty
        // ratingOf gives every row a rating of 0.
        row.setAttribute(names.attributes[myRating - 1], texts.number(ratingOf ? ratingOf(packName, presetName) : 0));
    }
}

void PresetRows::filter(const juce::String& searchText, const FilterPanelAccess& panel)
{
    // With neither a search text nor a selection every row is shown. With both, a row has to pass
    // both tests.
    const bool searching = searchText.isNotEmpty();
    const bool listing = panel.hasAnySelection();
    if (!searching && !listing)
    {
        table.show();
        return;
    }
    const auto& attributes = attributeOfColumn();
    table.show([&](const juce::XmlElement& row) {
        // One matching column is enough, and hidden columns and the rating's text count too. An
        // attribute the row lacks reads as an empty string, which can't contain the non-empty
        // search text.
        if (searching)
        {
            bool found = false;
            for (int column = 1; column <= columnCount && !found; ++column)
                found = row.getStringAttribute(attributes[column]).containsIgnoreCase(searchText);
            if (!found)
                return false;
        }
        return !listing || BrowserRows::passesLists(row, panel, attributes);
    });
}

void PresetRows::sort(int column, bool ascending)
{
    // Any number outside 1 to 14 leaves the present order alone.
    if (column >= 1 && column <= columnCount)
        table.sortShown(attributeOfColumn()[column], ascending);
}

int PresetRows::findShownPreset(const juce::String& packName, const juce::String& presetName) const
{
    const auto& attributes = attributeOfColumn();
    // Rows hold unquoted names, so the names passed in must be unquoted as well or nothing
    // matches.
    return table.findShown([&](const juce::XmlElement& row) {
        return row.getStringAttribute(attributes[pack]) == packName && row.getStringAttribute(attributes[preset]) == presetName;
    });
}

void PresetRows::refillLists(FilterPanelAccess& panel, FilterPanelAccess::Rebuild flags) const
{
    // With no shown rows to read, the panel keeps its lists: returning here skips both the begin
    // and the end call, which must come as a pair.
    if (!table.shownExist())
        return;
    const auto& attributes = attributeOfColumn();
    panel.beginListRebuild(flags);
    for (int r = 0; r < table.shownCount(); ++r)
    {
        const auto& row = *table.shownRow(r);
        for (int column : { pack, artist, amplifier, cabinet, microphone, guitar, pickup, myRating })
            panel.addListValues(column, row.getStringAttribute(attributes[column]), flags.includeActive);
        // For a row without an instrument type these three columns would read as empty strings and
        // put a blank value into the lists.
        if (row.hasAttribute(attributes[instrument]))
            for (int column : { instrument, stomp, gainType })
                panel.addListValues(column, row.getStringAttribute(attributes[column]), flags.includeActive);
    }
    panel.endListRebuild(flags);
}

juce::String PresetRows::text(int shownRow, int column) const { return table.shownText(shownRow, attributeOfColumn()[column]); }

bool PresetRows::hasInstrument(int shownRow) const
{
    // An index without a row gives null, which counts as having no instrument.
    const auto* row = table.shownRow(shownRow);
    return row != nullptr && row->hasAttribute(attributeOfColumn()[instrument]);
}

} // namespace RigvaleBrowsers
