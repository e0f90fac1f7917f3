/*
 * Turns the published MIDI bindings into flat rows for two tables, one of parameters and one of
 * global actions, and gives those tables their texts, orders and column widths. A build walks the
 * CC and PC tables of one scope, copies each wanted binding into a Row, adds its name and then
 * sorts the rows with the comparator the caller passes. isGlobalMidiAction splits the bindings:
 * parameterRows drops what featureRows keeps. Nothing is kept between calls, so a changed binding
 * shows only once the rows are built again.
 */
#include "Source/ui/shell/MidiBindingRows.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace MidiBindingRows
{
using Ostrum::MidiBinding;
using Ostrum::MidiBindingTable;
using Ostrum::String;

namespace
{
// strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1. The sort can then
// multiply it by its direction without overflow.
int compareBytes(const char* a, const char* b)
{
    const int c = std::strcmp(a, b); // strcmp compares as unsigned char
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

/** Calls add(binding, kind) for every binding of the scope, CC table first, each table in its
    own order. */
template <typename Add>
void forEachBinding(const Ostrum::MidiLearnHandler::BindingsReader& reader, bool globalScope, Add&& add)
{
    // The reader's first argument has the opposite sense of globalScope, hence the negation. One
    // table entry can hold several bindings, and each of them gets its own call of add.
    for (int32_t kind : { int32_t(MidiBinding::KindCC), int32_t(MidiBinding::KindPC) })
        reader.getScopeTable(!globalScope, kind).forEachEntry([&](const MidiBindingTable::Entry& e) {
            for (int i = 0; i < e.value.getCount(); ++i)
                add(e.value[i], kind);
        });
}

// Copies the fields both tables share. The name and the data stay at their defaults, so the caller
// fills in what its table shows.
Row rowOf(const MidiBinding& binding, int32_t kind)
{
    Row row;
    row.target = binding.target;
    row.messageKind = kind;
    // Only the low byte is kept: 7 stays 7, while -1 becomes 255, which messageText shows as
    // "None".
    row.messageNumber = static_cast<uint8_t>(binding.number & 0xff);
    row.min = binding.min;
    row.max = binding.max;
    row.tap = binding.tap;
    return row;
}

// Guards the sort, which needs a non-empty range: with no rows, last would be -1 and the pivot
// would be read from before the first row.
void sortIfMany(std::vector<Row>& rows, Comparator compare, bool ascending)
{
    if (rows.size() >= 2)
        sort(rows, compare, 0, static_cast<int>(rows.size()) - 1, ascending);
}

String parameterName(const Ostrum::Program& names, int32_t target)
{
    if (!names.isValidIndex(target))
        return String::fromUTF8(("Parameter " + std::to_string(target)).c_str());
    const auto& parameter = names.getParameter(target);
    return parameter.info.displayName.isEmpty() ? parameter.name : parameter.info.displayName;
}

// Gives a pointer to the member's own string, not a copy, so it may be used only while data lives
// unchanged. Data that is no object, a missing member and a member of another type all give
// nullptr.
const String* textMember(const Ostrum::Variant& data, const char* name)
{
    const auto* object = data.getObject();
    if (object == nullptr)
        return nullptr;
    const Ostrum::Variant* member = object->getProperty(name);
    return member != nullptr && member->isString() ? &member->getString() : nullptr;
}
} // namespace

String messageText(const Row& row)
{
    if (row.messageNumber >= 128)
        return String::fromUTF8("None");
    const char* kinds[] = { "CC", "PC", "EXP", "" };
    const char* kind = row.messageKind >= 0 && row.messageKind <= 3 ? kinds[row.messageKind] : "N.A.";
    char text[32];
    std::snprintf(text, sizeof text, "%s # %03u", kind, static_cast<unsigned>(row.messageNumber));
    return String::fromUTF8(text);
}

int compareNames(const Row& a, const Row& b) { return compareBytes(a.name.toUTF8(), b.name.toUTF8()); }

// Orders by the shown text, not by kind and number. The three-digit padding keeps numbers in
// numeric order within a kind ("CC # 009" before "CC # 010"), and rows reading "None" fall between
// the CC and the PC rows.
int compareMessages(const Row& a, const Row& b) { return compareBytes(messageText(a).toUTF8(), messageText(b).toUTF8()); }

void sort(std::vector<Row>& rows, Comparator compare, int first, int last, bool ascending)
{
    if (first == last)
        return;
    // The pivot is a copy, since the swaps below can move the row it came from. Example,
    // ascending: C, A, B takes A as pivot, swaps C with A and leaves i = 1 and j = 0; the right
    // part C, B is then sorted to B, C.
    const Row pivot = rows[static_cast<size_t>((first + last) >> 1)];
    // The direction turns the comparison around, so one pair of scans serves both orders.
    const int sign = ascending ? 1 : -1;
    int i = first;
    int j = last;
    while (i <= j)
    {
        // Both scans stop at a row equal to the pivot. That keeps the first pass inside the range,
        // as the pivot row itself ends it, and later passes are ended by rows already swapped.
        while (sign * compare(rows[static_cast<size_t>(i)], pivot) < 0)
            ++i;
        while (sign * compare(rows[static_cast<size_t>(j)], pivot) > 0)
            --j;
        if (i <= j)
        {
            std::swap(rows[static_cast<size_t>(i)], rows[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
    }
    if (first < j)
        sort(rows, compare, first, j, ascending);
    if (i < last)
        sort(rows, compare, i, last, ascending);
}

std::vector<Row> parameterRows(const Ostrum::MidiLearnHandler::BindingsReader& reader, const Ostrum::Program& names, bool globalScope,
                               Comparator compare, bool ascending)
{
    std::vector<Row> rows;
    rows.reserve(16);
    forEachBinding(reader, globalScope, [&](const MidiBinding& binding, int32_t kind) {
        if (Ostrum::isGlobalMidiAction(binding.target))
            return;
        Row row = rowOf(binding, kind);
        row.name = parameterName(names, binding.target);
        rows.push_back(std::move(row));
    });
    sortIfMany(rows, compare, ascending);
    return rows;
}

std::vector<Row> featureRows(const Ostrum::MidiLearnHandler::BindingsReader& reader, Comparator compare, bool ascending)
{
    std::vector<Row> rows;
    rows.reserve(16);
    bool bound[2] = { false, false };
    forEachBinding(reader, true, [&](const MidiBinding& binding, int32_t kind) {
        if (!Ostrum::isGlobalMidiAction(binding.target))
            return;
        Row row = rowOf(binding, kind);
        row.name = Ostrum::globalMidiActionName(binding.target);
        row.data = binding.data;
        // The index relies on PresetNext being the lowest global action and PresetPrevious
        // following it directly: they give 0 and 1, and higher actions are not recorded.
        if (binding.target <= Ostrum::PresetPrevious)
            bound[binding.target - Ostrum::PresetNext] = true;
        rows.push_back(std::move(row));
    });
    for (int32_t target : { int32_t(Ostrum::PresetNext), int32_t(Ostrum::PresetPrevious) })
        if (!bound[target - Ostrum::PresetNext])
        {
            // The untouched defaults make the place-holder: number 255 reads "None" and null data
            // gives " -" as content.
            Row row;
            row.target = target;
            row.name = Ostrum::globalMidiActionName(target);
            rows.push_back(std::move(row));
        }
    sortIfMany(rows, compare, ascending);
    return rows;
}

String contentText(const Row& row)
{
    const String* bank = textMember(row.data, "Bank");
    const String* preset = textMember(row.data, "Preset");
    if (bank == nullptr || preset == nullptr)
        return String::fromUTF8(" -");
    const String defaultName = String::fromUTF8("Default");
    // The comparison ignores case, so a bank "default" with a preset "Lead" reads "User Presets 1
    // : Lead".
    std::string text(bank->equalsIgnoreCase(defaultName) ? "User Presets 1" : bank->toUTF8());
    text += " : ";
    text += preset->equalsIgnoreCase(defaultName) ? "User Preset 1" : preset->toUTF8();
    return String::fromUTF8(text.c_str());
}

// Column ids start at 1. Each width is truncated on its own, so a few pixels can stay free: a
// feature table of 403 shares out 395 as 118, 79, 158 and 39, which is 394.
int columnWidth(bool featureTable, int columnId, int listWidth)
{
    const double parameterShares[] = { 0.3, 0.2, 0.2, 0.2, 0.1 };
    const double featureShares[] = { 0.3, 0.2, 0.4, 0.1 };
    const int columns = featureTable ? 4 : 5;
    if (columnId < 1 || columnId > columns)
        return 0;
    const double share = featureTable ? featureShares[columnId - 1] : parameterShares[columnId - 1];
    return static_cast<int>((listWidth - 8) * share);
}

} // namespace MidiBindingRows
