// The rows of the MIDI settings tables: which bindings become rows, their texts and their orders.
#include "Source/ui/shell/MidiBindingRows.h"

#include "tests/application/MidiLearnTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ostrum;
using namespace midi_test;

namespace
{
// Checks how learned bindings turn into table rows, mostly by comparing whole rows as short
// strings. A test builds bindings here, has the fixture's handler learn them through its normal
// arm-then-message path, reads them back through a reader and flattens the rows to text. The tests
// of message text, sorting, preset content and column widths skip the handler and feed hand-made
// rows or numbers straight to the functions.
MidiBinding binding(int32_t scope, int32_t target, float min = 0.0f, float max = 1.0f, bool tap = false, Variant data = Variant())
{
    MidiBinding b;
    b.scope = scope;
    b.target = target;
    b.min = min;
    b.max = max;
    b.tap = tap;
    b.data = data;
    return b;
}

/** A handler with its bindings file in the temporary Documents folder. */
struct Handler
{
    MidiLearnHandler handler{ parameterProgram(), str(freshPath("rows")), str("MIDI Bindings") };

    // Arming comes first: the message carries only a kind and a number, while scope, target and
    // range come from the armed binding.
    void learn(const MidiBinding& b, int32_t kind, int number)
    {
        handler.armLearn(b, MidiBinding());
        MidiBindingMessage message;
        message.kind = kind;
        message.number = static_cast<uint8_t>(number);
        handler.handleLearnMessage(message);
    }
};

/** "name|message|min|max|tap" per row. */
std::vector<std::string> lines(const std::vector<MidiBindingRows::Row>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows)
    {
        char range[48];
        // %g rounds to six digits and drops trailing zeros, so 0.2f prints as 0.2 and 1.0f as 1.
        std::snprintf(range, sizeof range, "%g|%g", r.min, r.max);
        out.push_back(text(r.name) + "|" + text(MidiBindingRows::messageText(r)) + "|" + range + (r.tap ? "|tap" : ""));
    }
    return out;
}

// The reader lives only for this call; the rows are returned by value and compared after it is
// gone.
std::vector<MidiBindingRows::Row> parameterRows(const MidiLearnHandler& handler, bool global,
                                                MidiBindingRows::Comparator compare = MidiBindingRows::compareNames, bool ascending = true)
{
    const MidiLearnHandler::BindingsReader reader(handler);
    return MidiBindingRows::parameterRows(reader, handler.getParameterNames(), global, compare, ascending);
}

std::vector<MidiBindingRows::Row> featureRows(const MidiLearnHandler& handler,
                                              MidiBindingRows::Comparator compare = MidiBindingRows::compareNames)
{
    const MidiLearnHandler::BindingsReader reader(handler);
    return MidiBindingRows::featureRows(reader, compare, true);
}
} // namespace

TEST(MidiBindingRows, WithoutBindingsOnlyTheTwoPresetStepRowsStand)
{
    Handler h;
    EXPECT_TRUE(parameterRows(h.handler, true).empty());
    EXPECT_TRUE(parameterRows(h.handler, false).empty());
    const auto rows = featureRows(h.handler);
    EXPECT_EQ(lines(rows), (std::vector<std::string>{ "Preset - Next|None|0|1", "Preset - Previous|None|0|1" }));
    // 255 lies outside the MIDI range of 0 to 127 and marks a row without a message, shown as
    // None.
    EXPECT_EQ(rows[0].messageNumber, 255);
    EXPECT_EQ(rows[0].messageKind, 3);
}

TEST(MidiBindingRows, RowsFollowTheScopesAndKeepFeaturesApart)
{
    Handler h;
    h.learn(binding(MidiBinding::ScopeGlobal, 0, 0.2f, 0.8f), 0, 7);  // Gain on CC 7
    // A second message for the same target adds a row instead of replacing the first.
    h.learn(binding(MidiBinding::ScopeGlobal, 0), 1, 42);             // Gain again, on PC 42
    h.learn(binding(MidiBinding::ScopeGlobal, 1, 0, 1, true), 0, 20); // Bass as a tap
    // Learned with tap false, yet its row is expected to show tap.
    h.learn(binding(MidiBinding::ScopeGlobal, TapTempo), 0, 64);
    h.learn(binding(MidiBinding::ScopeGlobal, PresetNext), 1, 3);
    h.learn(binding(MidiBinding::ScopeProgram, 2, 0.1f, 0.9f), 0, 9);  // Treble, preset scope
    h.learn(binding(MidiBinding::ScopeProgram, TunerShowHide), 0, 10); // a feature in the preset scope

    // Equal names keep no order, so the messages order this check.
    EXPECT_EQ(lines(parameterRows(h.handler, true, MidiBindingRows::compareMessages)),
              (std::vector<std::string>{ "Gain|CC # 007|0.2|0.8", "Bass|CC # 020|0|1|tap", "Gain|PC # 042|0|1" }));
    EXPECT_EQ(lines(parameterRows(h.handler, false)), (std::vector<std::string>{ "Treble|CC # 009|0.1|0.9" }));
    // The learned "Preset - Next" replaces its place-holder; the preset-scope tuner binding shows nowhere.
    EXPECT_EQ(lines(featureRows(h.handler)),
              (std::vector<std::string>{ "Preset - Next|PC # 003|0|1", "Preset - Previous|None|0|1", "Tap Tempo|CC # 064|0|1|tap" }));
}

TEST(MidiBindingRows, AParameterOutsideTheListGetsANumberedName)
{
    Handler h;
    // Target 40 has no entry in the parameter names, so the number goes into the row's name.
    h.learn(binding(MidiBinding::ScopeGlobal, 40), 0, 1);
    EXPECT_EQ(lines(parameterRows(h.handler, true)), (std::vector<std::string>{ "Parameter 40|CC # 001|0|1" }));
}

TEST(MidiBindingRows, MessageTexts)
{
    struct Case
    {
        int32_t kind;
        // Kept as an int so that a failure prints digits; a uint8_t would be streamed as a
        // character.
        int number;
        const char* text;
    };
    // Numbers 128 and 255 read None even with a known kind. Below 128 the kind picks the prefix: 3
    // gives an empty one, which leaves the leading space, and 9 gives N.A.
    const Case cases[] = { { 0, 7, "CC # 007" },   { 1, 42, "PC # 042" },  { 2, 5, "EXP # 005" }, { 3, 42, " # 042" },
                           { 9, 1, "N.A. # 001" }, { 0, 127, "CC # 127" }, { 0, 128, "None" },    { 1, 255, "None" } };
    for (const Case& c : cases)
    {
        MidiBindingRows::Row row;
        row.messageKind = c.kind;
        row.messageNumber = static_cast<uint8_t>(c.number);
        EXPECT_EQ(text(MidiBindingRows::messageText(row)), c.text) << c.kind << " " << c.number;
    }
}

TEST(MidiBindingRows, SortOrdersOfBothColumnsInBothDirections)
{
    const auto row = [](const char* name, int32_t kind, int number) {
        MidiBindingRows::Row r;
        r.name = str(name);
        r.messageKind = kind;
        r.messageNumber = static_cast<uint8_t>(number);
        return r;
    };
    // Equal keys on both sides of the pivot exercise the scans that stop on equal rows.
    const std::vector<MidiBindingRows::Row> start = { row("b", 1, 0),  row("a", 0, 10), row("B", 3, 255), row("ab", 0, 2),
                                                      row("a", 0, 10), row("a", 1, 0),  row("b", 3, 255) };
    // Takes the rows by value, so both directions start from the same unsorted list. The sort's
    // bounds are inclusive, hence size - 1.
    const auto messages = [](std::vector<MidiBindingRows::Row> rows, bool ascending) {
        MidiBindingRows::sort(rows, MidiBindingRows::compareMessages, 0, static_cast<int>(rows.size()) - 1, ascending);
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(text(MidiBindingRows::messageText(r)));
        return out;
    };
    // The order is that of the texts, not of the kind numbers: the None rows have kind 3 but land
    // between CC (kind 0) and PC (kind 1).
    const std::vector<std::string> up = { "CC # 002", "CC # 010", "CC # 010", "None", "None", "PC # 000", "PC # 000" };
    EXPECT_EQ(messages(start, true), up);
    // An exact reversal can be expected although equal rows have no fixed order, because rows with
    // equal keys print the same text.
    EXPECT_EQ(messages(start, false), std::vector<std::string>(up.rbegin(), up.rend()));

    auto byName = start;
    MidiBindingRows::sort(byName, MidiBindingRows::compareNames, 0, static_cast<int>(byName.size()) - 1, true);
    std::vector<std::string> names;
    for (const auto& r : byName)
        names.push_back(text(r.name));
    EXPECT_EQ(names, (std::vector<std::string>{ "B", "a", "a", "a", "ab", "b", "b" })); // bytes: capitals first, prefix first
}

TEST(MidiBindingRows, ContentNamesTheSelectedPreset)
{
    struct Case
    {
        const char* data;
        const char* text;
    };
    // The stored names Default (bank) and DEFAULT (preset) are shown as User Presets 1 and User
    // Preset 1; other names pass unchanged. A preset that is absent or not a string, or null data,
    // leaves only the dash.
    const Case cases[] = {
        { R"({"Bank":"Default","Preset":"Clean"})", "User Presets 1 : Clean" },
        { R"({"Bank":"Factory","Preset":"DEFAULT"})", "Factory : User Preset 1" },
        { R"({"Bank":"Factory"})", " -" },
        { R"({"Bank":"Factory","Preset":3})", " -" },
        { "null", " -" },
    };
    for (const Case& c : cases)
    {
        MidiBindingRows::Row row;
        row.data = parse(c.data);
        EXPECT_EQ(text(MidiBindingRows::contentText(row)), c.text) << c.data;
    }
}

TEST(MidiBindingRows, ColumnsFillTheListBox)
{
    std::vector<int> parameter, feature;
    // Ids 0 to 6 reach past both ends of each table, where the width must be 0. The real columns
    // add up to 273 + 3 * 182 + 91 = 910 for parameters and 273 + 182 + 365 + 91 = 911 for
    // features, both within 921.
    for (int id = 0; id <= 6; ++id)
    {
        parameter.push_back(MidiBindingRows::columnWidth(false, id, 921));
        feature.push_back(MidiBindingRows::columnWidth(true, id, 921));
    }
    EXPECT_EQ(parameter, (std::vector<int>{ 0, 273, 182, 182, 182, 91, 0 }));
    EXPECT_EQ(feature, (std::vector<int>{ 0, 273, 182, 365, 91, 0, 0 }));
}
