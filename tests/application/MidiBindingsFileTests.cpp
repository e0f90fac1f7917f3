// The JSON form of binding tables, the global bindings file, export and import.
#include "tests/application/MidiLearnTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Ostrum;
using namespace midi_test;

namespace
{
/** A handler whose global tables were read from the given JSON text (through its file). */
std::unique_ptr<MidiLearnHandler> handlerWithGlobalFile(const std::string& json, std::string* pathOut = nullptr)
{
    const std::string path = freshPath("global");
    writeFile(path, json);
    if (pathOut != nullptr)
        *pathOut = path;
    return std::make_unique<MidiLearnHandler>(parameterProgram(), str(path), str("MIDI Bindings"));
}

std::string programScopeText(MidiLearnHandler& handler)
{
    Variant object;
    handler.toJson(object, true);
    return text(JSON::write(object));
}
} // namespace

TEST(MidiBindingsFile, WrittenForm)
{
    MidiLearnHandler handler(parameterProgram(), str(freshPath("form")), str("MIDI Bindings"));
    EXPECT_EQ(programScopeText(handler), "{  }");
    ASSERT_TRUE(handler
                    .fromJson(parse("{ \"CC\" : [ { \"7\" : \"Gain\", \"Min\" : 0.2, \"Max\" : 0.8 } ], "
                                    "\"PC\" : [ { \"3\" : \"Tap Tempo\", \"Min\" : 300, \"Max\" : 900, \"Tap\" : true, "
                                    "\"Data\" : { \"k\" : 1 } } ] }"),
                              true)
                    .ok);
    EXPECT_EQ(programScopeText(handler),
              "{ \"CC\" : [ { \"7\" : \"Gain\", \"Min\" : 0.20000000298023224, \"Max\" : 0.800000011920929, \"Data\" : null, "
              "\"Tap\" : false } ], \"PC\" : [ { \"3\" : \"Tap Tempo\", \"Min\" : 300.000000, \"Max\" : 900.000000, "
              "\"Data\" : { \"k\" : 1 }, \"Tap\" : true } ] }");

    // Members the object already has are replaced in place; others stay.
    Variant object = parse("{ \"PC\" : 1, \"Other\" : true, \"CC\" : 2 }");
    handler.toJson(object, true);
    const std::string written = text(JSON::write(object));
    EXPECT_EQ(written.find("{ \"PC\" : [ "), 0u) << written;
    EXPECT_NE(written.find("\"Other\" : true, \"CC\" : [ "), std::string::npos) << written;

    // An entry whose set became empty still writes its (empty) array.
    handler.takeBinding(0, { 0, 7 }, true);
    EXPECT_EQ(programScopeText(handler).find("{ \"CC\" : [  ], \"PC\" : [ "), 0u);
}

TEST(MidiBindingsFile, ReadRuleTable)
{
    struct Case
    {
        const char* element;
        const char* expected; // the binding read, as dump() shows it, or "" when skipped
    };
    const Case cases[] = {
        { "{ \"7\" : \"Gain\", \"Min\" : 0.25, \"Max\" : 0.75 }", "G CC 7 Gain 0.25 0.75" },
        { "{ \"0\" : \"Bass\", \"Min\" : 0, \"Max\" : 1 }", "G CC 0 Bass 0 1" },
        { "{ \"127\" : \"Treble\", \"Min\" : 1, \"Max\" : 0 }", "G CC 127 Treble 1 0" },
        { "{ \"128\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 }", "" },
        { "{ \"-1\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 }", "" },
        { "{ \"x7\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 }", "" },
        { "{ \"\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 }", "" },
        { "{ \"7\" : \"Volume\", \"Min\" : 0, \"Max\" : 1 }", "" },
        { "{ \"7\" : \"gain\", \"Min\" : 0, \"Max\" : 1 }", "" },
        { "{ \"7\" : 0, \"Min\" : 0, \"Max\" : 1 }", "" },
        { "{ \"Min\" : 0, \"7\" : \"Gain\", \"Max\" : 1 }", "" },
        { "{ \"7\" : \"Gain\", \"Max\" : 1 }", "" },
        { "{ \"7\" : \"Gain\", \"Min\" : \"0\", \"Max\" : 1 }", "" },
        { "{ \"7\" : \"Gain\", \"Min\" : 0.5 }", "G CC 7 Gain 0.5 0" },
        { "{ \"7\" : \"Gain\", \"Min\" : 0.5, \"Max\" : true }", "G CC 7 Gain 0.5 0" },
        { "{ \"7\" : \"Gain\", \"Min\" : -0.5, \"Max\" : 3 }", "G CC 7 Gain 0 1" },
        { "{ \"7\" : \"Gain\", \"Min\" : -0.5, \"Max\" : 3, \"Tap\" : \"yes\" }", "G CC 7 Gain 0 1" },
        { "{ \"7\" : \"Gain\", \"Min\" : -0.5, \"Max\" : 3, \"Tap\" : true }", "G CC 7 Gain -0.5 3 tap" },
        { "{ \"9\" : \"Preset - Next\", \"Min\" : 0, \"Max\" : 1 }", "G CC 9 Preset - Next 0 1" },
        { "{ \"9\" : \"Preset - User selected\", \"Min\" : 0, \"Max\" : 1, \"Data\" : { \"Preset\" : \"A\" } }",
          "G CC 9 Preset - User selected 0 1 { \"Preset\" : \"A\" }" },
        { "[ \"7\", \"Gain\" ]", "" },
        { "{ }", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        auto handler = handlerWithGlobalFile(std::string("{ \"CC\" : [ ") + c.element + " ] }");
        const std::vector<std::string> tables = dump(*handler);
        if (*c.expected == 0)
            EXPECT_TRUE(tables.empty()) << (tables.empty() ? "" : tables[0]);
        else
            EXPECT_EQ(tables, std::vector<std::string>{ c.expected });
    }

    // Two elements for the same number and target keep only the first; the kind follows the array.
    auto handler = handlerWithGlobalFile("{ \"CC\" : [ { \"7\" : \"Gain\", \"Min\" : 0.1, \"Max\" : 1 }, "
                                         "{ \"7\" : \"Gain\", \"Min\" : 0.9, \"Max\" : 1 }, "
                                         "{ \"7\" : \"Bass\", \"Min\" : 0, \"Max\" : 1 } ], "
                                         "\"PC\" : [ { \"7\" : \"Gain\", \"Min\" : 0.3, \"Max\" : 1 } ] }");
    EXPECT_EQ(dump(*handler), (std::vector<std::string>{ "G CC 7 Bass 0 1", "G CC 7 Gain 0.1 1", "G PC 7 Gain 0.3 1" }));
    const std::optional<MidiBinding> pcBinding = handler->getBinding(MidiBinding::ScopeGlobal, 1, 0, 7);
    ASSERT_TRUE(pcBinding.has_value());
    EXPECT_EQ(pcBinding->scope, MidiBinding::ScopeGlobal);
    EXPECT_EQ(pcBinding->kind, 1);
    EXPECT_FALSE(handler->getBinding(2, 1, 0, 7).has_value());
    EXPECT_FALSE(handler->getBinding(1, 3, 0, 7).has_value());
}

TEST(MidiBindingsFile, FromJsonFailuresChangeNothing)
{
    MidiLearnHandler handler(parameterProgram(), str(freshPath("failures")), str("MIDI Bindings"));
    ASSERT_TRUE(handler.fromJson(parse("{ \"CC\" : [ { \"1\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 } ] }"), true).ok);

    struct Case
    {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        { "[ ]", "JSON root is not an Object." },
        { "{ }", "JSON does not contain any CC or PC binding" },
        { "{ \"CC\" : null, \"PC\" : null }", "JSON does not contain any CC or PC binding" },
        { "{ \"CC\" : { } }", "CC array not valid." },
        { "{ \"CC\" : [ { \"2\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 } ], \"PC\" : 5 }", "PC array not valid." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        const Result r = handler.fromJson(parse(c.json), true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(text(r.message), c.message);
        EXPECT_EQ(dump(handler), (std::vector<std::string>{ "P CC 1 Gain 0 1" }));
    }

    // Only "PC": the scope's CC table ends up empty. The other scope is untouched.
    ASSERT_TRUE(handler.fromJson(parse("{ \"CC\" : [ { \"5\" : \"Bass\", \"Min\" : 0, \"Max\" : 1 } ] }"), false).ok);
    const Result onlyPC = handler.fromJson(parse("{ \"PC\" : [ { \"4\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 } ] }"), true);
    EXPECT_TRUE(onlyPC.ok);
    EXPECT_EQ(text(onlyPC.message), "OK");
    EXPECT_EQ(dump(handler), (std::vector<std::string>{ "G CC 5 Bass 0 1", "P PC 4 Gain 0 1" }));

    // Arrays with nothing usable read as success with empty tables.
    EXPECT_TRUE(handler.fromJson(parse("{ \"CC\" : [ 1, \"x\" ], \"PC\" : null }"), true).ok);
    EXPECT_EQ(dump(handler), (std::vector<std::string>{ "G CC 5 Bass 0 1" }));
}

TEST(MidiBindingsFile, GlobalFileRoundTrip)
{
    std::string path;
    {
        auto handler = handlerWithGlobalFile("not used", &path);
        EXPECT_TRUE(dump(*handler).empty()); // a bad file leaves the tables empty
        MidiBinding learn;
        learn.scope = MidiBinding::ScopeGlobal;
        const std::pair<int, MidiBindingMessage> learned[] = {
            { 0, { 0, 7 } }, { 1, { 0, 7 } }, { TapTempo, { 1, 64 } }, { PresetUserSelected, { 1, 3 } }, { 2, { 0, 100 } },
        };
        for (const auto& [target, message] : learned)
        {
            learn.target = target;
            learn.min = target == TapTempo ? 200.0f : 0.25f;
            learn.max = target == TapTempo ? 2000.0f : 0.5f;
            learn.data = target == PresetUserSelected ? parse("{ \"Bank\" : \"B\", \"Preset\" : \"P\" }") : Variant();
            handler->armLearn(learn, MidiBinding());
            ASSERT_TRUE(handler->handleLearnMessage(message).has_value());
        }
    }

    // A new handler reads the file it saved.
    MidiLearnHandler reread(parameterProgram(), str(path), str("MIDI Bindings"));
    EXPECT_EQ(dump(reread), (std::vector<std::string>{
                                "G CC 100 Treble 0.25 0.5",
                                "G CC 7 Bass 0.25 0.5",
                                "G CC 7 Gain 0.25 0.5",
                                "G PC 3 Preset - User selected 0.25 0.5 { \"Bank\" : \"B\", \"Preset\" : \"P\" }",
                                "G PC 64 Tap Tempo 200 2000 tap",
                            }));
    EXPECT_EQ(readFile(path).find('\xEF'), std::string::npos); // no byte-order mark
    EXPECT_EQ(readFile(path)[0], '{');
}

TEST(MidiBindingsFile, ImportAndExportMessages)
{
    const std::string folder = testing_roots::documentsRoot();
    const std::string globalPath = freshPath("import-global");
    MidiLearnHandler handler(parameterProgram(), str(globalPath), str("MIDI Bindings"));
    ASSERT_TRUE(handler.fromJson(parse("{ \"CC\" : [ { \"1\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 } ] }"), false).ok);
    const std::vector<std::string> before = dump(handler);

    const std::string notJson = freshPath("not-json");
    writeFile(notJson, "this is not JSON {");
    const std::string notBindings = freshPath("not-bindings");
    writeFile(notBindings, "{ \"Something\" : 1 }");
    const std::string emptyFile = freshPath("empty");
    writeFile(emptyFile, "");
    const std::string missing = freshPath("missing");

    struct Case
    {
        std::string path;
        std::string message;
    };
    const Case failures[] = {
        { folder, "File does not exist: " + folder },
        { "", "File does not exist: " },
        { missing, "File does not exist: " + missing },
        { notJson, "The selected file doesn't contain valid MIDI bindings data" },
        { notBindings, "The selected file doesn't contain valid MIDI bindings data" },
        { emptyFile, "The selected file doesn't contain valid MIDI bindings data" },
    };
    for (const Case& c : failures)
    {
        SCOPED_TRACE(c.path);
        const Result r = handler.importFromFile(str(c.path));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(text(r.message), c.message);
        EXPECT_EQ(dump(handler), before);
    }

    // Export, then import it into another handler: the tables come back and are saved there.
    const std::string exported = freshPath("exported");
    const Result r = handler.exportToFile(str(exported));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(text(r.message), "OK");
    const std::string otherGlobal = freshPath("other-global");
    MidiLearnHandler other(parameterProgram(), str(otherGlobal), str("MIDI Bindings"));
    RecordingListener listener;
    other.addListener(&listener);
    const Result imported = other.importFromFile(str(exported));
    ASSERT_TRUE(imported.ok);
    EXPECT_EQ(text(imported.message), "OK");
    EXPECT_EQ(dump(other), before);
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(readFile(otherGlobal), readFile(exported));
    const MidiLearnHandler::BindingsReader reader(other);
    EXPECT_TRUE(reader.hasCCBindings(1));

    // Exporting where nothing can be written: the two-line message, tables unchanged.
    const std::string blocked = exported + "/inside-a-file.rvmb";
    const Result refused = handler.exportToFile(str(blocked));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(text(refused.message),
              "Error writing file: " + blocked + "\nCheck your user permission for the selected folder and the available drive space.");
    EXPECT_EQ(dump(handler), before);

    // A file too large to be a bindings file is refused before it is read.
    const std::string huge = freshPath("huge");
    writeFile(huge, "{ \"CC\" : [ ] }");
    ASSERT_EQ(truncate(huge.c_str(), MidiLearnHandler::maximumFileSize + 1), 0);
    EXPECT_EQ(text(handler.importFromFile(str(huge)).message), "The selected file doesn't contain valid MIDI bindings data");
}

TEST(MidiBindingsFile, AFailedSaveIsReported)
{
    const std::string blockingFile = freshPath("blocking");
    writeFile(blockingFile, "x");
    const std::string unwritable = blockingFile + "/GlobalMidiBindings.rvmb";
    MidiLearnHandler handler(parameterProgram(), str(unwritable), str("MIDI Bindings"));
    RecordingListener listener;
    handler.addListener(&listener);
    EXPECT_TRUE(handler.getLastSaveResult().ok);

    MidiBinding learn;
    learn.scope = MidiBinding::ScopeProgram;
    learn.target = 0;
    handler.armLearn(learn, MidiBinding());
    handler.handleLearnMessage({ 0, 3 });
    EXPECT_TRUE(listener.saveFailures.empty()); // program scope: no save

    learn.scope = MidiBinding::ScopeGlobal;
    handler.armLearn(learn, MidiBinding());
    ASSERT_TRUE(handler.handleLearnMessage({ 0, 7 }).has_value());
    ASSERT_FALSE(listener.saveFailures.empty());
    EXPECT_EQ(listener.saveFailures.front(), "Error writing file: " + unwritable);
    EXPECT_FALSE(handler.getLastSaveResult().ok);
    EXPECT_EQ(text(handler.saveGlobalBindings().message), "Error writing file: " + unwritable);
    // The change itself is kept in memory.
    EXPECT_TRUE(handler.getBinding(MidiBinding::ScopeGlobal, 0, 0, 7).has_value());
}

TEST(MidiBindingsFile, ActionNames)
{
    const std::pair<const char*, int> names[] = {
        { "Preset - Next", PresetNext },
        { "Preset - Previous", PresetPrevious },
        { "Preset - User selected", PresetUserSelected },
        { "Tuner - Show/Hide", TunerShowHide },
        { "Tap Tempo", TapTempo },
    };
    for (const auto& [name, code] : names)
    {
        EXPECT_EQ(globalMidiActionForName(str(name)), code);
        EXPECT_EQ(text(globalMidiActionName(code)), name);
    }
    EXPECT_EQ(globalMidiActionForName(str("tap tempo")), -1);
    EXPECT_EQ(globalMidiActionForName(String()), -1);
    EXPECT_TRUE(globalMidiActionName(0x10005).isNull());
    EXPECT_EQ(PresetNext, 65536);
    EXPECT_EQ(TapTempo, 65540);
}
