#include "framework/application/units/Program.h"
#include "framework/core/JSON.h"

#include "core/VariantTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace Ostrum;
using Ostrum::test::array;
using Ostrum::test::dbl;
using Ostrum::test::object;
using Ostrum::test::written;

namespace
{

String text(const char* utf8) { return String::fromUTF8(utf8); }

std::string str(const String& s) { return s.toStdString(); }

Variant boolean(bool b) { return Variant::fromBool(b); }

Variant str(const char* utf8) { return Variant::fromUTF8(utf8); }

/** The template a preset is read into: "Drive", "Tone", "Level" and the key "Cabinet". */
Program makeTemplate()
{
    Program p(text("Default"), 3, text("Overdrive"));
    p.addParameter(0, text("Drive"), 0.5f, ParameterRange(), String(), false, 1);
    p.addParameter(1, text("Tone"), 0.5f, ParameterRange(), String(), false, 1);
    p.addParameter(2, text("Level"), 0.5f, ParameterRange(), String(), false, 1);
    p.addMetadata(text("Cabinet"), str("Open Back"));
    return p;
}

/** A preset object with the given members replacing or adding to a valid one. */
Variant preset(std::initializer_list<std::pair<const char*, Variant>> changes = {})
{
    Variant json = object({
        { "Model", str("Overdrive") },
        { "Name", str("Crunch") },
        { "Attributes", object({ { "Read Only", boolean(true) },
                                 { "Copyable", boolean(false) },
                                 { "Bank", str("Factory") },
                                 { "Version", Variant(20001) } }) },
        { "Parameters", array({ object({ { "Drive", dbl(0.75) } }), object({ { "Level", dbl(0.25) } }) }) },
        { "Metadata", object({ { "Cabinet", str("Closed Back") } }) },
    });
    for (const auto& [name, value] : changes)
        json.getObject()->setProperty(text(name), value);
    return json;
}

TEST(ProgramJson, WritesTheMembersInOrder)
{
    Program p = makeTemplate();
    p.name = text("Crunch");
    p.setValue(0, 0.75f);
    p.readOnly = true;
    p.version = 20001;

    Variant json;
    p.toJson(json);
    EXPECT_EQ(written(json), "{ \"Model\" : \"Overdrive\", \"Name\" : \"Crunch\", "
                             "\"Attributes\" : { \"Read Only\" : true, \"Copyable\" : true, \"Bank\" : null, \"Version\" : 20001 }, "
                             "\"Parameters\" : [ { \"Drive\" : 0.750000 }, { \"Tone\" : 0.500000 }, { \"Level\" : 0.500000 } ], "
                             "\"Metadata\" : { \"Cabinet\" : \"Open Back\" } }");
    // Writing does not change the program.
    EXPECT_TRUE(p.modified);
    EXPECT_EQ(p.getParameter(0).value, 0.75f);
}

TEST(ProgramJson, WriterRules)
{
    // No model text and no metadata: "Model" null and no "Metadata" member.
    Program bare(text("Bare"), 1, String());
    Variant json = Variant::makeEmpty(Variant::objectKind);
    bare.toJson(json);
    EXPECT_TRUE(json.getObject()->getProperty("Model")->isNull());
    EXPECT_FALSE(json.getObject()->hasProperty("Metadata"));
    EXPECT_EQ(written(*json.getObject()->getProperty("Parameters")), "[ { \"Parameter 0\" : 0.500000 } ]");

    // Flag 2 keeps parameters and metadata out; an empty "Metadata" object is still written.
    Program p = makeTemplate();
    p.addFlags(1, notInProgramJsonFlag);
    p.addMetadataFlags(text("Cabinet"), notInProgramJsonFlag);
    Variant flagged;
    p.toJson(flagged);
    EXPECT_EQ(written(*flagged.getObject()->getProperty("Parameters")), "[ { \"Drive\" : 0.500000 }, { \"Level\" : 0.500000 } ]");
    EXPECT_EQ(written(*flagged.getObject()->getProperty("Metadata")), "{  }");

    // Writing into an object that has members replaces them in place and keeps the others.
    Variant state = object({ { "Session Metadata", object({}) }, { "Name", str("Old") } });
    p.toJson(state);
    const NamedVariantArray& members = *state.getObject();
    EXPECT_EQ(str(members[0].name), "Session Metadata");
    EXPECT_EQ(str(members[1].name), "Name");
    EXPECT_EQ(str(members[1].value.getString()), "Default");
    EXPECT_EQ(str(members[2].name), "Model");

    // A non-finite value is never written as a number.
    Program broken = makeTemplate();
    broken.setValue(0, std::numeric_limits<float>::quiet_NaN());
    Variant withNaN;
    broken.toJson(withNaN);
    EXPECT_EQ(written(*withNaN.getObject()->getProperty("Parameters")),
              "[ { \"Drive\" : null }, { \"Tone\" : 0.500000 }, { \"Level\" : 0.500000 } ]");
}

TEST(ProgramJson, ReadsIntoAnExistingProgram)
{
    Program p = makeTemplate();
    p.setValue(1, 0.1f);
    ASSERT_TRUE(p.modified);

    const Result r = p.fromJson(preset(), nullptr);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(str(r.message), "OK");
    EXPECT_EQ(str(p.name), "Crunch");
    EXPECT_TRUE(p.readOnly);
    EXPECT_FALSE(p.copyable);
    EXPECT_EQ(str(p.bank), "Factory");
    EXPECT_EQ(p.version, 20001);
    EXPECT_FALSE(p.modified);

    // Values and defaults both take the numbers read; "Tone" was not listed and stays.
    EXPECT_EQ(p.getParameter(0).value, 0.75f);
    EXPECT_EQ(p.getParameter(0).defaultValue, 0.75f);
    EXPECT_EQ(p.getParameter(1).value, 0.1f);
    EXPECT_EQ(p.getParameter(2).defaultValue, 0.25f);
    EXPECT_EQ(str(p.metadataValue(text("Cabinet")).getString()), "Closed Back");
    EXPECT_EQ(str(p.findMetadata(text("Cabinet"))->defaultValue.getString()), "Closed Back");
}

TEST(ProgramJson, MemberKindsWhenReading)
{
    struct Case
    {
        const char* what;
        Variant json;
        bool readOnly;
        bool copyable;
        const char* bank;
        int version;
        float drive;
        float tone;
    };
    Program start = makeTemplate();
    start.bank = text("Before");
    const Case cases[] = {
        { "a two-member element is read by its first member",
          preset({ { "Parameters", array({ object({ { "Drive", dbl(0.1) }, { "Tone", dbl(0.9) } }) }) } }), true, false, "Factory", 20001,
          0.1f, 0.5f },
        { "an integer value reads as a float, a string value is skipped",
          preset({ { "Parameters", array({ object({ { "Drive", Variant(1) } }), object({ { "Tone", str("0.3") } }) }) } }), true, false,
          "Factory", 20001, 1.0f, 0.5f },
        { "elements that are not objects, or empty objects, are skipped",
          preset({ { "Parameters", array({ dbl(0.2), object({}), Variant(), object({ { "Tone", dbl(0.3) } }) }) } }), true, false,
          "Factory", 20001, 0.5f, 0.3f },
        { "attributes of other kinds: false, true, bank unchanged, version 0",
          preset({ { "Attributes", object({ { "Read Only", str("yes") }, { "Bank", Variant() }, { "Version", dbl(2.0) } }) } }), false,
          true, "Before", 0, 0.75f, 0.5f },
        { "attributes that are not an object leave the four fields", preset({ { "Attributes", str("none") } }), false, true, "Before", 0,
          0.75f, 0.5f },
        { "values from outside are clamped to 0..1",
          preset({ { "Parameters", array({ object({ { "Drive", dbl(1.5) } }), object({ { "Tone", Variant(-3) } }) }) } }), true, false,
          "Factory", 20001, 1.0f, 0.0f },
        { "non-finite values are dropped",
          preset({ { "Parameters", array({ object({ { "Drive", dbl(std::numeric_limits<double>::infinity()) } }),
                                           object({ { "Tone", dbl(std::numeric_limits<double>::quiet_NaN()) } }) }) } }),
          true, false, "Factory", 20001, 0.5f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Program p(start);
        ASSERT_TRUE(p.fromJson(c.json, nullptr).ok);
        EXPECT_EQ(p.readOnly, c.readOnly);
        EXPECT_EQ(p.copyable, c.copyable);
        EXPECT_EQ(str(p.bank), c.bank);
        EXPECT_EQ(p.version, c.version);
        EXPECT_EQ(p.getParameter(0).value, c.drive);
        EXPECT_EQ(p.getParameter(1).value, c.tone);
    }
}

TEST(ProgramJson, FailuresAndWhatTheyLeaveApplied)
{
    struct Case
    {
        const char* what;
        Variant json;
        const char* message;
        const char* name; // the program's name afterwards
        const char* model;
        bool readOnly;
        float drive;
        const char* cabinet;
        bool modified;
    };
    const Case cases[] = {
        { "root not an object", array({}), "JSON root is not an Object.", "Default", "Overdrive", false, 0.5f, "Open Back", true },
        { "name missing", object({ { "Model", str("Other") }, { "Parameters", array({}) } }), "Program Name not valid.", "Default",
          "Overdrive", false, 0.5f, "Open Back", true },
        { "name not a string", preset({ { "Name", Variant(3) } }), "Program Name not valid.", "Default", "Overdrive", false, 0.5f,
          "Open Back", true },
        // The model and the attributes are applied before the parameters are checked; the name is not.
        { "parameters not an array", preset({ { "Model", str("Fuzz") }, { "Parameters", object({}) } }), "Parameters array not valid.",
          "Default", "Fuzz", true, 0.5f, "Open Back", true },
        // Everything before the metadata stays applied and modified keeps its value.
        { "metadata not an object", preset({ { "Metadata", array({}) } }), "Metadata object not valid.", "Crunch", "Overdrive", true, 0.75f,
          "Open Back", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Program p = makeTemplate();
        p.setValue(2, 0.9f); // modified before the read
        const Result r = p.fromJson(c.json, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(str(r.message), c.message);
        EXPECT_EQ(str(p.name), c.name);
        EXPECT_EQ(str(p.model), c.model);
        EXPECT_EQ(p.readOnly, c.readOnly);
        EXPECT_EQ(p.getParameter(0).value, c.drive);
        EXPECT_EQ(str(p.metadataValue(text("Cabinet")).getString()), c.cabinet);
        EXPECT_EQ(p.modified, c.modified);
    }

    // A null "Metadata" is the same as none: the metadata stay as they were.
    Program p = makeTemplate();
    ASSERT_TRUE(p.fromJson(preset({ { "Metadata", Variant() } }), nullptr).ok);
    EXPECT_EQ(str(p.metadataValue(text("Cabinet")).getString()), "Open Back");
}

class CollectingHandler : public Program::UnmatchedHandler
{
public:
    void unmatchedParameter(Program& program, const ParametricComponent::Parameter& parameter) override
    {
        seen.push_back(str(program.name) + " parameter " + str(parameter.name) + " " + std::to_string(parameter.value) + " "
                       + std::to_string(parameter.defaultValue) + " " + std::to_string(parameter.info.range.max));
    }

    void unmatchedMetadata(Program& program, const ParametricComponent::Metadata& entry) override
    {
        seen.push_back(str(program.name) + " metadata " + str(entry.key) + " " + str(entry.value.toString()) + " "
                       + std::to_string(entry.flags));
    }

    std::vector<std::string> seen;
};

TEST(ProgramJson, UnmatchedEntriesGoToTheHandler)
{
    const Variant json = preset({ { "Parameters", array({ object({ { "Presence", dbl(0.5) } }), object({ { "Drive", dbl(0.2) } }) }) },
                                  { "Metadata", object({ { "Cabinet", str("Closed Back") }, { "Reverb", Variant(1) } }) } });
    CollectingHandler handler;
    Program p = makeTemplate();
    ASSERT_TRUE(p.fromJson(json, &handler).ok);
    EXPECT_EQ(handler.seen,
              (std::vector<std::string>{ "Crunch parameter Presence 0.500000 0.500000 1.000000", "Crunch metadata Reverb 1 0" }));
    EXPECT_EQ(p.indexOfParameter(text("Presence")), -1);
    EXPECT_EQ(p.findMetadata(text("Reverb")), nullptr);
    EXPECT_EQ(p.getParameter(0).value, 0.2f);

    // Without a handler they are dropped.
    Program q = makeTemplate();
    EXPECT_TRUE(q.fromJson(json, nullptr).ok);
    EXPECT_EQ(q.findMetadata(text("Reverb")), nullptr);
}

TEST(ProgramJson, RoundTrips)
{
    Program source = makeTemplate();
    source.name = text("Lead");
    source.bank = text("User Presets 1");
    source.version = 20001;
    source.copyable = false;
    source.setValue(0, 0.8f);
    source.setValue(1, 0.125f);
    source.setValue(2, 1.0f / 3.0f);
    source.setMetadataValue(text("Cabinet"), object({ { "Model", str("4x12") }, { "Distance", dbl(0.3) } }));

    // Through the object and through its text.
    Variant json;
    source.toJson(json);
    Variant reread;
    ASSERT_TRUE(JSON::parse(JSON::write(json), reread).ok);

    for (const Variant* form : { &json, &reread })
    {
        Program p = makeTemplate();
        ASSERT_TRUE(p.fromJson(*form, nullptr).ok);
        EXPECT_FALSE(p.modified);
        EXPECT_EQ(str(p.name), "Lead");
        EXPECT_EQ(str(p.bank), "User Presets 1");
        EXPECT_EQ(p.version, 20001);
        EXPECT_FALSE(p.copyable);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(p.getParameter(i).value, source.getParameter(i).value) << i;
            EXPECT_EQ(p.getParameter(i).defaultValue, source.getParameter(i).value) << i;
        }
        EXPECT_TRUE(p.metadataValue(text("Cabinet")) == source.metadataValue(text("Cabinet")));

        // Written again, the same text.
        Variant again;
        p.toJson(again);
        EXPECT_EQ(written(again), written(json));
    }

    // A program that belongs to no bank is written with "Bank" null and read back without one.
    Program unbanked = makeTemplate();
    Variant j;
    unbanked.toJson(j);
    EXPECT_TRUE(j.getObject()->getProperty("Attributes")->getObject()->getProperty("Bank")->isNull());
    Program back(j);
    EXPECT_TRUE(back.bank.isEmpty());
}

TEST(ProgramJson, ConstructorBuildsExactlyWhatTheJsonLists)
{
    const Variant json = preset({ { "Parameters", array({ object({ { "Drive", dbl(0.75) } }), object({ { "Tone", str("bright") } }),
                                                          object({ { "Level", Variant(2) } }) }) },
                                  { "Metadata", object({ { "Cabinet", str("Closed Back") }, { "Tempo", Variant(120) } }) } });
    const Program p(json);
    EXPECT_EQ(str(p.name), "Crunch");
    EXPECT_EQ(str(p.model), "Overdrive");
    EXPECT_TRUE(p.readOnly);
    EXPECT_FALSE(p.copyable);
    EXPECT_EQ(str(p.bank), "Factory");
    EXPECT_EQ(p.version, 20001);
    EXPECT_FALSE(p.modified);
    EXPECT_FALSE(p.unsaved);
    ASSERT_EQ(p.getParameterCount(), 3);
    EXPECT_EQ(str(p.getParameter(0).name), "Drive");
    EXPECT_EQ(p.getParameter(0).value, 0.75f);
    EXPECT_EQ(p.getParameter(0).defaultValue, 0.75f);
    EXPECT_EQ(p.getParameter(0).info.range, ParameterRange());
    EXPECT_EQ(str(p.getParameter(0).info.displayName), "Drive");
    // A string value leaves the placeholder; an integer beyond 1 is clamped.
    EXPECT_EQ(str(p.getParameter(1).name), "Parameter 1");
    EXPECT_EQ(p.getParameter(1).value, 0.5f);
    EXPECT_EQ(p.getParameter(2).value, 1.0f);
    EXPECT_EQ(p.getMetadataMap().getCount(), 2);
    EXPECT_EQ(p.metadataValue(text("Tempo")).getInt(), 120);
    EXPECT_EQ(p.findMetadata(text("Tempo"))->flags, 0u);

    // Without "Model" and "Attributes": no model, the default attributes.
    const Program plain(object({ { "Name", str("Plain") }, { "Parameters", array({}) } }));
    EXPECT_TRUE(plain.model.isNull());
    EXPECT_FALSE(plain.readOnly);
    EXPECT_TRUE(plain.copyable);
    EXPECT_TRUE(plain.bank.isNull());
    EXPECT_EQ(plain.version, 0);
    EXPECT_EQ(plain.getParameterCount(), 0);
}

TEST(ProgramJson, ConstructorGivesTheErrorProgramForBadInput)
{
    const Variant bad[] = {
        array({}),
        str("Crunch"),
        object({ { "Parameters", array({}) } }),
        object({ { "Name", Variant(1) }, { "Parameters", array({}) } }),
        object({ { "Name", str("Crunch") } }),
        object({ { "Name", str("Crunch") }, { "Parameters", object({}) } }),
    };
    for (const auto& json : bad)
    {
        SCOPED_TRACE(written(json));
        const Program p(json);
        EXPECT_EQ(str(p.name), "Error");
        EXPECT_EQ(p.getParameterCount(), 0);
        EXPECT_TRUE(p.getMetadataMap().isEmpty());
        EXPECT_TRUE(p.model.isEmpty());
        EXPECT_FALSE(p.readOnly);
        EXPECT_FALSE(p.unsaved);
        EXPECT_TRUE(p.copyable);
        EXPECT_TRUE(p.bank.isEmpty());
        EXPECT_EQ(p.version, 0);
    }
}

TEST(ProgramJson, RepeatedMetadataKeys)
{
    // Built in code (the text reader merges repeated names): the reader into a program uses the
    // first member's value, the constructor keeps the later one.
    Variant metadata = object({ { "Cabinet", str("Closed Back") } });
    metadata.getObject()->add(NamedVariant(text("Cabinet"), str("Combo")));
    const Variant json = preset({ { "Metadata", metadata } });

    Program p = makeTemplate();
    ASSERT_TRUE(p.fromJson(json, nullptr).ok);
    EXPECT_EQ(str(p.metadataValue(text("Cabinet")).getString()), "Closed Back");

    const Program built(json);
    EXPECT_EQ(str(built.metadataValue(text("Cabinet")).getString()), "Combo");
}

} // namespace
