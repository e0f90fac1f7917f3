#include "framework/application/units/Program.h"
#include "tests/application/TestText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace Ostrum;

namespace
{
using app_text::str;
using app_text::text;

/** A program with "Gain" and "Level" and one metadata key "Cabinet". */
Program makeProgram()
{
    Program p(str("Crunch"), 2, str("Amp"));
    p.addParameter(0, str("Gain"), 0.25f, ParameterRange(), String(), false, 1);
    p.addParameter(1, str("Level"), 0.75f, ParameterRange(), String(), false, 1);
    p.addMetadata(str("Cabinet"), Variant::fromUTF8("Open Back"));
    return p;
}

TEST(Program, Construction)
{
    const Program p(str("Clean"), 3, str("Amp"));
    EXPECT_EQ(text(p.name), "Clean");
    EXPECT_EQ(text(p.model), "Amp");
    EXPECT_FALSE(p.modified);
    EXPECT_FALSE(p.readOnly);
    EXPECT_FALSE(p.unsaved);
    EXPECT_TRUE(p.copyable);
    EXPECT_TRUE(p.bank.isEmpty());
    EXPECT_EQ(p.version, 0);
    ASSERT_EQ(p.getParameterCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(text(p.getParameter(i).name), "Parameter " + std::to_string(i));
        EXPECT_EQ(p.getParameter(i).value, 0.5f);
        EXPECT_EQ(p.getParameter(i).defaultValue, 0.5f);
    }
}

TEST(Program, ModifiedFollowsRealChanges)
{
    Program p = makeProgram();
    EXPECT_FALSE(p.modified);

    p.setValue(0, 0.25f); // the value it already holds
    EXPECT_FALSE(p.modified);
    p.setValueByName(str("Missing"), 0.1f);
    EXPECT_FALSE(p.modified);
    p.setMetadataValue(str("Cabinet"), Variant::fromUTF8("Open Back"));
    EXPECT_FALSE(p.modified);
    p.setDefault(0, 0.9f); // defaults never mark the program
    EXPECT_FALSE(p.modified);

    p.setValueByName(str("Level"), 0.5f);
    EXPECT_TRUE(p.modified);
    EXPECT_EQ(p.getParameter(1).value, 0.5f);

    p.resetToDefaults(false);
    EXPECT_FALSE(p.modified);
    p.setMetadataValue(str("Cabinet"), Variant::fromUTF8("Closed Back"));
    EXPECT_TRUE(p.modified);
    p.storeAsDefaults();
    EXPECT_FALSE(p.modified);
    EXPECT_EQ(text(p.findMetadata(str("Cabinet"))->defaultValue.getString()), "Closed Back");
}

TEST(Program, NaNAndNullAlwaysCountAsChanges)
{
    Program p = makeProgram();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.setValue(0, nan);
    EXPECT_TRUE(p.modified);
    p.modified = false;
    p.setValue(0, nan);
    EXPECT_TRUE(p.modified);

    p.modified = false;
    p.setMetadataValue(str("Cabinet"), Variant());
    EXPECT_TRUE(p.modified);
    p.modified = false;
    p.setMetadataValue(str("Cabinet"), Variant()); // already null, still a change
    EXPECT_TRUE(p.modified);
}

TEST(Program, ReadOnlyKeepsDefaultsAndNameButNotValues)
{
    Program p = makeProgram();
    p.readOnly = true;

    p.setValue(0, 0.6f);
    EXPECT_EQ(p.getParameter(0).value, 0.6f);
    EXPECT_TRUE(p.modified);

    p.setDefault(0, 0.1f);
    p.setDefaultByName(str("Level"), 0.1f);
    p.setMetadataDefault(str("Cabinet"), Variant(7));
    p.setName(str("Renamed"));
    p.storeAsDefaults();
    EXPECT_EQ(p.getParameter(0).defaultValue, 0.25f);
    EXPECT_EQ(p.getParameter(1).defaultValue, 0.75f);
    EXPECT_EQ(text(p.findMetadata(str("Cabinet"))->defaultValue.getString()), "Open Back");
    EXPECT_EQ(text(p.name), "Crunch");
    EXPECT_TRUE(p.modified); // storeAsDefaults did nothing at all

    // Metadata values still change.
    p.setMetadataValue(str("Cabinet"), Variant(7));
    EXPECT_EQ(p.metadataValue(str("Cabinet")).getInt(), 7);

    // A reset restores the values and clears modified on a read-only program too.
    p.resetToDefaults(false);
    EXPECT_EQ(p.getParameter(0).value, 0.25f);
    EXPECT_EQ(text(p.metadataValue(str("Cabinet")).getString()), "Open Back");
    EXPECT_FALSE(p.modified);

    // A writable program takes a new name.
    Program w = makeProgram();
    w.setName(str("Renamed"));
    EXPECT_EQ(text(w.name), "Renamed");
}

TEST(Program, CopiesAreNotModifiedAndKeepTheirAttributes)
{
    Program p = makeProgram();
    p.readOnly = true;
    p.unsaved = true;
    p.copyable = false;
    p.bank = str("Factory");
    p.version = 20001;
    p.setValue(0, 0.9f);
    ASSERT_TRUE(p.modified);

    const Program copy(p);
    EXPECT_FALSE(copy.modified);
    EXPECT_TRUE(copy.readOnly);
    EXPECT_TRUE(copy.unsaved);
    EXPECT_FALSE(copy.copyable);
    EXPECT_EQ(text(copy.bank), "Factory");
    EXPECT_EQ(copy.version, 20001);
    EXPECT_EQ(text(copy.model), "Amp");
    EXPECT_EQ(copy.getParameter(0).value, 0.9f);
    EXPECT_EQ(copy.getParameter(0).defaultValue, 0.25f);
    EXPECT_EQ(text(copy.metadataValue(str("Cabinet")).getString()), "Open Back");

    Program assigned(str("Other"), 5, str("Delay"));
    assigned.addMetadata(str("Tempo"), Variant(120));
    assigned.modified = true;
    assigned = p;
    EXPECT_FALSE(assigned.modified);
    EXPECT_EQ(assigned.getParameterCount(), 2);
    EXPECT_EQ(text(assigned.getParameter(1).name), "Level");
    EXPECT_EQ(assigned.findMetadata(str("Tempo")), nullptr);
    EXPECT_EQ(text(assigned.name), "Crunch");

    Program& self = assigned;
    assigned.modified = true;
    assigned = self;
    EXPECT_TRUE(assigned.modified); // assigning to itself changes nothing
    EXPECT_EQ(assigned.getParameterCount(), 2);
}

TEST(Program, CopyAsMakesAWritableProgramFromTheCurrentValues)
{
    Program p = makeProgram();
    p.readOnly = true;
    p.unsaved = true;
    p.copyable = false;
    p.setValue(0, 0.8f);
    p.setMetadataValue(str("Cabinet"), Variant::fromUTF8("Closed Back"));

    const Program copy = Program::copyAs(p, str("My Crunch"));
    EXPECT_EQ(text(copy.name), "My Crunch");
    EXPECT_FALSE(copy.readOnly);
    EXPECT_FALSE(copy.unsaved);
    EXPECT_TRUE(copy.copyable);
    EXPECT_FALSE(copy.modified);
    EXPECT_EQ(copy.getParameter(0).defaultValue, 0.8f);
    EXPECT_EQ(text(copy.findMetadata(str("Cabinet"))->defaultValue.getString()), "Closed Back");

    const Program banked = Program::copyAs(p, str("Banked"), str("User Presets 1"), 20001);
    EXPECT_EQ(text(banked.bank), "User Presets 1");
    EXPECT_EQ(banked.version, 20001);
    EXPECT_EQ(banked.getParameter(0).defaultValue, 0.8f);
}

TEST(Program, CopyValuesFromTakesOnlyTheNamesAndKeysBothHold)
{
    Program target = makeProgram();
    Program source(str("Source"), 3, str("Amp"));
    source.addParameter(0, str("Level"), 0.1f, ParameterRange(), String(), false, 1);
    source.addParameter(1, str("Bass"), 0.9f, ParameterRange(), String(), false, 1);
    source.addParameter(2, str("gain"), 0.9f, ParameterRange(), String(), false, 1);
    source.addMetadata(str("Cabinet"), Variant::fromUTF8("Closed Back"));
    source.addMetadata(str("Microphone"), Variant(2));

    target.copyValuesFrom(source);
    EXPECT_EQ(target.getParameter(0).value, 0.25f); // "gain" is not "Gain"
    EXPECT_EQ(target.getParameter(1).value, 0.1f);
    EXPECT_EQ(target.indexOfParameter(str("Bass")), -1);
    EXPECT_EQ(text(target.metadataValue(str("Cabinet")).getString()), "Closed Back");
    EXPECT_EQ(target.findMetadata(str("Microphone")), nullptr);
    EXPECT_TRUE(target.modified);
}

TEST(ProgramComparator, OrdersByNameIgnoringCase)
{
    Program alpha(str("alpha"), 0, str("Amp"));
    Program beta(str("Beta"), 0, str("Amp"));
    Program betaLower(str("beta"), 0, str("Amp"));
    const auto& comparator = ProgramComparator::getInstance();

    EXPECT_LT(comparator.compare(&alpha, &beta), 0);
    EXPECT_GT(comparator.compare(&beta, &alpha), 0);
    EXPECT_EQ(comparator.compare(&beta, &betaLower), 0);
    EXPECT_TRUE(comparator.equals(&beta, &betaLower));
    EXPECT_FALSE(comparator.equals(&alpha, &beta));

    Array<Program*> programs;
    programs.add(&beta);
    programs.add(&alpha);
    programs.sort(comparator, 0, 1);
    EXPECT_EQ(programs[0], &alpha);
}

} // namespace
