// Banks and bank sets: stamping, list edits, sorting and the two JSON forms.
#include "framework/application/ProgramBank.h"

#include "framework/core/JSON.h"
#include "tests/application/TestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ostrum;

namespace
{
using app_text::str;
using app_text::text;

/** A three-part descriptor "Test App" (version 2.0.1) with two host parameters. */
struct TestDescriptor : ApplicationDescriptor
{
    TestDescriptor() : ApplicationDescriptor(true)
    {
        setName(str("Test App"));
        setManufacturer(str("Test Maker"));
        setVersionString(str("2.0.1"));
        setParameterCount(2);
    }
};

const TestDescriptor& descriptor()
{
    static const TestDescriptor instance;
    return instance;
}

Program program(const char* name) { return Program(str(name), 2, str("Test App")); }

Variant parse(const char* json)
{
    Variant v;
    const Result r = JSON::parse(str(json), v);
    EXPECT_TRUE(r.ok) << text(r.message) << " in " << json;
    return v;
}

std::vector<std::string> programNames(const ProgramBank& bank)
{
    std::vector<std::string> out;
    for (int i = 0; i < bank.getProgramCount(); ++i)
        out.push_back(text(bank.getProgram(i)->name));
    return out;
}

/** A bank "B" holding programs of the given names (the template copy removed), current c. */
ProgramBank bankOf(std::initializer_list<const char*> programs, int current)
{
    ProgramBank bank(str("B"), &descriptor());
    bank.removeProgram(0);
    for (const char* p : programs)
        bank.addProgram(program(p), false);
    bank.currentIndex = current;
    return bank;
}
} // namespace

TEST(ProgramBank, NewBankHoldsOneStampedCopyOfItsTemplate)
{
    const ProgramBank bank(str("Factory"), &descriptor());
    ASSERT_EQ(bank.getProgramCount(), 1);
    EXPECT_EQ(bank.currentIndex, 0);
    EXPECT_EQ(bank.version, 20001);
    EXPECT_FALSE(bank.readOnly);
    EXPECT_TRUE(bank.metadata.isEmpty());
    const Program& first = *bank.getProgram(0);
    EXPECT_EQ(text(first.name), "Default");
    EXPECT_EQ(text(first.model), "Test App");
    EXPECT_EQ(first.getParameterCount(), 2);
    EXPECT_EQ(text(first.bank), "Factory");
    EXPECT_EQ(first.version, 20001);
    EXPECT_TRUE(bank.templateProgram.bank.isEmpty()); // the template itself is not stamped

    Program lead = program("Lead");
    lead.setValue(1, 0.75f);
    const ProgramBank given(str("Mine"), lead, &descriptor());
    ASSERT_EQ(given.getProgramCount(), 1);
    EXPECT_EQ(text(given.getProgram(0)->name), "Lead");
    EXPECT_FLOAT_EQ(given.getProgram(0)->getParameter(1).value, 0.75f);
    EXPECT_EQ(text(given.getProgram(0)->bank), "Mine");

    // A copy of a bank holds copies of its programs, not the same objects.
    const ProgramBank copy(given);
    EXPECT_NE(copy.getProgram(0), given.getProgram(0));
    EXPECT_EQ(programNames(copy), programNames(given));
    ProgramBank assigned(str("Other"), &descriptor());
    assigned.metadata.set(str("Old"), Variant(1));
    assigned = given;
    EXPECT_EQ(text(assigned.name), "Mine");
    EXPECT_FALSE(assigned.metadata.contains(str("Old")));
    EXPECT_EQ(programNames(assigned), programNames(given));
    ProgramBank& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.getProgramCount(), 1);
}

TEST(ProgramBank, AddingReplacesNamesIgnoringCase)
{
    ProgramBank bank = bankOf({ "Clean", "Crunch", "Lead" }, 0);
    Program replacement = program("CRUNCH");
    replacement.setValue(0, 0.1f);
    bank.addProgram(replacement, true);
    EXPECT_EQ(programNames(bank), (std::vector<std::string>{ "Clean", "CRUNCH", "Lead" }));
    EXPECT_EQ(bank.currentIndex, 1);
    EXPECT_FLOAT_EQ(bank.getProgram(1)->getParameter(0).value, 0.1f);
    EXPECT_EQ(text(bank.getProgram(1)->bank), "B");

    bank.addProgram(program("Solo"), false);
    EXPECT_EQ(bank.currentIndex, 1);
    bank.addProgram(program("Ambient"), true);
    EXPECT_EQ(bank.currentIndex, 4);
    EXPECT_EQ(bank.indexOfProgram(str("lEaD")), 2);
    EXPECT_EQ(bank.indexOfProgram(str("missing")), -1);
    EXPECT_EQ(bank.indexOfProgram(String()), -1);
}

TEST(ProgramBank, RemovingMovesTheCurrentIndex)
{
    struct Case
    {
        int current;
        int removed;
        int expectedCurrent;
        int expectedCount;
    };
    const Case cases[] = {
        { 0, 0, 0, 2 }, // the current program at 0: the index stays 0
        { 2, 0, 1, 2 }, // a program before the current one
        { 1, 1, 0, 2 }, // the current program elsewhere: back by one
        { 0, 2, 0, 2 }, // a program after the current one
        { 1, 5, 1, 3 }, // outside the list: nothing
    };
    for (const Case& c : cases)
    {
        ProgramBank bank = bankOf({ "A", "B", "C" }, c.current);
        EXPECT_EQ(bank.removeProgram(c.removed), c.expectedCurrent);
        EXPECT_EQ(bank.getProgramCount(), c.expectedCount);
    }

    ProgramBank bank = bankOf({ "A", "B", "C" }, 2);
    bank.removeCurrentProgram();
    EXPECT_EQ(programNames(bank), (std::vector<std::string>{ "A", "B" }));
    EXPECT_EQ(bank.currentIndex, 1);
    bank.currentIndex = 0;
    bank.removeCurrentProgram();
    EXPECT_EQ(programNames(bank), (std::vector<std::string>{ "B" }));
    EXPECT_EQ(bank.currentIndex, 0);
}

TEST(ProgramBank, SortingKeepsTheCurrentProgram)
{
    ProgramBank bank = bankOf({ "delta", "Alpha", "charlie", "Bravo", "echo" }, 2);
    bank.sortPrograms();
    EXPECT_EQ(programNames(bank), (std::vector<std::string>{ "Alpha", "Bravo", "charlie", "delta", "echo" }));
    EXPECT_EQ(text(bank.getProgram(bank.currentIndex)->name), "charlie");

    ProgramBank outside = bankOf({ "b", "a" }, 7);
    outside.sortPrograms();
    EXPECT_EQ(outside.currentIndex, -1);

    ProgramBank empty = bankOf({}, 0);
    empty.sortPrograms();
    EXPECT_EQ(empty.currentIndex, -1);

    ProgramBank single = bankOf({ "only" }, 0);
    single.sortPrograms();
    EXPECT_EQ(single.currentIndex, 0);
}

TEST(ProgramBank, JsonRoundTrip)
{
    ProgramBank bank = bankOf({ "Clean", "Lead" }, 1);
    bank.readOnly = true;
    bank.metadata.set(str("Pack"), Variant::fromUTF8("Core"));
    bank.getProgram(1)->setValue(0, 0.25f);

    Variant json;
    bank.toJson(json);
    const std::string written = text(JSON::write(json));
    EXPECT_EQ(written.find("{ \"Name\" : \"B\", \"Application\" : { \"Name\" : \"Test App\", \"Vendor\" : \"Test Maker\", "
                           "\"Version\" : \"2.0.1\" }, \"Attributes\" : { \"Read Only\" : true, \"Version\" : 20001 }, "
                           "\"Metadata\" : { \"Pack\" : \"Core\" }, \"Programs\" : [ "),
              0u)
        << written;
    EXPECT_NE(written.find("\"Default Program\" : 1 }"), std::string::npos) << written;

    ProgramBank read(str("Default"), &descriptor());
    const Result r = read.fromJson(parse(written.c_str()), nullptr);
    ASSERT_TRUE(r.ok) << text(r.message);
    EXPECT_EQ(text(r.message), "OK");
    EXPECT_EQ(text(read.name), "B");
    EXPECT_TRUE(read.readOnly);
    EXPECT_EQ(read.version, 20001);
    EXPECT_EQ(read.currentIndex, 1);
    EXPECT_EQ(programNames(read), (std::vector<std::string>{ "Clean", "Lead" }));
    EXPECT_FLOAT_EQ(read.getProgram(1)->getParameter(0).value, 0.25f);
    EXPECT_EQ(text(read.getProgram(1)->bank), "B");
    EXPECT_EQ(text(read.metadata.get(str("Pack"))->getString()), "Core");

    // Without metadata the member is left out.
    ProgramBank plain = bankOf({ "A" }, 0);
    Variant plainJson;
    plain.toJson(plainJson);
    EXPECT_FALSE(plainJson.getObject()->hasProperty("Metadata"));
}

TEST(ProgramBank, ReadFailuresLeaveTheBankAsItWas)
{
    struct Case
    {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        { "[ 1 ]", "JSON root is not an Object." },
        { "{ \"Name\" : 3 }", "Program Bank Name not valid." },
        { "{ \"Name\" : \"X\" }", "Application object not present." },
        { "{ \"Name\" : \"X\", \"Application\" : \"Test App\" }", "Application object not present." },
        { "{ \"Name\" : \"X\", \"Application\" : { \"Vendor\" : \"V\" } }", "Application name not valid." },
        { "{ \"Name\" : \"X\", \"Application\" : { \"Name\" : \"Other App\" } }", "Application name doesn't match." },
        { "{ \"Name\" : \"X\", \"Application\" : { \"Name\" : \"test app\" } }", "Application name doesn't match." },
        { "{ \"Name\" : \"X\", \"Application\" : { \"Name\" : \"Test App\" }, \"Metadata\" : [ ] }", "Metadata object not valid." },
        { "{ \"Name\" : \"X\", \"Application\" : { \"Name\" : \"Test App\" }, \"Programs\" : { } }", "Error parsing programs array." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        ProgramBank bank = bankOf({ "Keep" }, 0);
        const Result r = bank.fromJson(parse(c.json), nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(text(r.message), c.message);
        EXPECT_EQ(text(bank.name), "B");
        EXPECT_EQ(bank.version, 20001);
        EXPECT_EQ(programNames(bank), (std::vector<std::string>{ "Keep" }));
    }

    // A failure at "Programs" keeps the "Read Only" and the metadata read before it.
    ProgramBank bank = bankOf({ "Keep" }, 0);
    const Result r = bank.fromJson(parse("{ \"Name\" : \"X\", \"Application\" : { \"Name\" : \"Test App\" }, "
                                         "\"Attributes\" : { \"Read Only\" : true }, \"Metadata\" : { \"K\" : 1 }, "
                                         "\"Programs\" : 5 }"),
                                   nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(bank.readOnly);
    EXPECT_TRUE(bank.metadata.contains(str("K")));
}

TEST(ProgramBank, ReadRules)
{
    // Without "Programs": no programs, no current program, version 0 without "Attributes".
    {
        ProgramBank bank = bankOf({ "Old" }, 0);
        ASSERT_TRUE(bank.fromJson(parse("{ \"Name\" : \"Empty\", \"Application\" : { \"Name\" : \"Test App\" } }"), nullptr).ok);
        EXPECT_EQ(bank.getProgramCount(), 0);
        EXPECT_EQ(bank.currentIndex, -1);
        EXPECT_EQ(bank.version, 0);
        EXPECT_EQ(text(bank.name), "Empty");
    }

    // Elements without "Name", or refused by the program reader, are skipped; "Default Program"
    // is kept inside the programs read; metadata is merged into what the bank had.
    {
        ProgramBank bank = bankOf({ "Old" }, 0);
        bank.metadata.set(str("Kept"), Variant(1));
        bank.metadata.set(str("Changed"), Variant(1));
        const char* json = "{ \"Name\" : \"N\", \"Application\" : { \"Name\" : \"Test App\" }, "
                           "\"Attributes\" : { \"Version\" : \"12\" }, "
                           "\"Metadata\" : { \"Changed\" : 2, \"New\" : 3 }, "
                           "\"Programs\" : [ { \"Name\" : \"One\", \"Parameters\" : [ { \"Parameter 1\" : 0.5 } ] }, "
                           "{ \"Parameters\" : [ ] }, 7, "
                           "{ \"Name\" : 5, \"Parameters\" : [ ] }, "
                           "{ \"Name\" : \"NoParameters\" }, "
                           "{ \"Name\" : \"Two\", \"Parameters\" : [ ] } ], "
                           "\"Default Program\" : 9 }";
        ASSERT_TRUE(bank.fromJson(parse(json), nullptr).ok);
        EXPECT_EQ(programNames(bank), (std::vector<std::string>{ "One", "Two" }));
        EXPECT_EQ(bank.currentIndex, 1);
        EXPECT_EQ(bank.version, 0);
        EXPECT_EQ(bank.metadata.get(str("Kept"))->getInt(), 1);
        EXPECT_EQ(bank.metadata.get(str("Changed"))->getInt(), 2);
        EXPECT_EQ(bank.metadata.get(str("New"))->getInt(), 3);
        EXPECT_EQ(text(bank.getProgram(0)->bank), "N");
    }

    // Index table: what "Default Program" becomes.
    struct IndexCase
    {
        const char* value;
        int expected;
    };
    const IndexCase indexCases[] = { { "1", 1 }, { "2", 1 }, { "-5", -1 }, { "-1", -1 }, { "\"1\"", 0 }, { "null", 0 } };
    for (const IndexCase& c : indexCases)
    {
        SCOPED_TRACE(c.value);
        ProgramBank bank = bankOf({}, 0);
        const std::string json = std::string("{ \"Name\" : \"N\", \"Application\" : { \"Name\" : \"Test App\" }, "
                                             "\"Programs\" : [ { \"Name\" : \"a\", \"Parameters\" : [ ] }, "
                                             "{ \"Name\" : \"b\", \"Parameters\" : [ ] } ], \"Default Program\" : ")
                                 + c.value + " }";
        ASSERT_TRUE(bank.fromJson(parse(json.c_str()), nullptr).ok);
        EXPECT_EQ(bank.currentIndex, c.expected);
    }

    // A bank made with a display name answers to the display name only.
    TestDescriptor shown;
    shown.setDisplayName(str("Shown App"));
    ProgramBank bank(str("B"), &shown);
    EXPECT_EQ(text(bank.fromJson(parse("{ \"Name\" : \"N\", \"Application\" : { \"Name\" : \"Test App\" } }"), nullptr).message),
              "Application name doesn't match.");
    EXPECT_TRUE(bank.fromJson(parse("{ \"Name\" : \"N\", \"Application\" : { \"Name\" : \"Shown App\" } }"), nullptr).ok);
}

TEST(ProgramBankAggregator, SetBankReplacesByNameIgnoringCase)
{
    ProgramBankAggregator set(&descriptor());
    EXPECT_EQ(set.defaultBankIndex, -1);

    set.setBank(bankOf({ "a" }, 0), false);
    EXPECT_EQ(set.defaultBankIndex, 0); // the first bank becomes the default

    ProgramBank second(str("Second"), &descriptor());
    set.setBank(second, false);
    EXPECT_EQ(set.banks.getCount(), 2);
    EXPECT_EQ(set.defaultBankIndex, 0);

    ProgramBank renamed = bankOf({ "x", "y" }, 1);
    renamed.name = str("SECOND");
    set.setBank(renamed, true);
    EXPECT_EQ(set.banks.getCount(), 2);
    EXPECT_EQ(set.defaultBankIndex, 1);
    EXPECT_EQ(text(set.banks[1].name), "SECOND");
    EXPECT_EQ(set.banks[1].getProgramCount(), 2);
    EXPECT_EQ(text(set.banks[1].getProgram(0)->bank), "SECOND");

    set.setBank(ProgramBank(str("Third"), &descriptor()), true);
    EXPECT_EQ(set.defaultBankIndex, 2);
    EXPECT_EQ(set.indexOfBank(str("second")), 1);
    EXPECT_EQ(set.indexOfBank(str("none")), -1);
    EXPECT_EQ(set.indexOfBank(String()), -1);
}

TEST(ProgramBankAggregator, JsonRoundTripAndDuplicateNames)
{
    ProgramBankAggregator set(&descriptor());
    set.setBank(bankOf({ "a" }, 0), false);
    set.setBank(ProgramBank(str("Other"), &descriptor()), true);

    Variant json;
    set.toJson(json);
    const std::string written = text(JSON::write(json));
    EXPECT_EQ(written.find("{ \"Program Banks\" : [ { \"Name\" : \"B\""), 0u) << written;
    EXPECT_NE(written.find("\"Default Program Bank\" : 1 }"), std::string::npos);

    ProgramBankAggregator read(&descriptor());
    ASSERT_TRUE(read.fromJson(parse(written.c_str())).ok);
    ASSERT_EQ(read.banks.getCount(), 2);
    EXPECT_EQ(text(read.banks[0].name), "B");
    EXPECT_EQ(text(read.banks[1].name), "Other");
    EXPECT_EQ(read.defaultBankIndex, 1);

    // Two banks of one name (ignoring case) keep only the first; bad banks are skipped.
    const char* duplicates = "{ \"Program Banks\" : [ "
                             "{ \"Name\" : \"Mine\", \"Application\" : { \"Name\" : \"Test App\" } }, "
                             "{ \"Name\" : \"Foreign\", \"Application\" : { \"Name\" : \"Other\" } }, "
                             "{ \"Application\" : { \"Name\" : \"Test App\" } }, "
                             "{ \"Name\" : \"MINE\", \"Application\" : { \"Name\" : \"Test App\" }, "
                             "\"Attributes\" : { \"Read Only\" : true } } ], "
                             "\"Default Program Bank\" : 3 }";
    ASSERT_TRUE(read.fromJson(parse(duplicates)).ok);
    ASSERT_EQ(read.banks.getCount(), 1);
    EXPECT_EQ(text(read.banks[0].name), "Mine");
    EXPECT_FALSE(read.banks[0].readOnly);
    EXPECT_EQ(read.defaultBankIndex, 0);

    const Result notObject = read.fromJson(parse("[ ]"));
    EXPECT_EQ(text(notObject.message), "JSON root is not an Object.");
    const Result noBanks = read.fromJson(parse("{ \"Program Banks\" : { } }"));
    EXPECT_EQ(text(noBanks.message), "Program Banks not found.");
    EXPECT_EQ(read.banks.getCount(), 1);

    ASSERT_TRUE(read.fromJson(parse("{ \"Program Banks\" : [ ] }")).ok);
    EXPECT_EQ(read.banks.getCount(), 0);
    EXPECT_EQ(read.defaultBankIndex, -1);
}
