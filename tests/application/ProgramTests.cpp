#include "framework/application/Program.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace Ostrum;

namespace
{

String text(const char* utf8)
{
    return String::fromUTF8(utf8);
}

std::string str(const String& s)
{
    return s.toStdString();
}

/** A program with "Gain" and "Level" and one metadata key "Cabinet". */
Program makeProgram()
{
    Program p(text("Crunch"), 2, text("Amp"));
    p.addParameter(0, text("Gain"), 0.25f, ParameterRange(), String(), false, 1);
    p.addParameter(1, text("Level"), 0.75f, ParameterRange(), String(), false, 1);
    p.addMetadata(text("Cabinet"), Variant::fromUTF8("Open Back"));
    return p;
}

TEST(Program, Construction)
{
    const Program p(text("Clean"), 3, text("Amp"));
    EXPECT_EQ(str(p.name), "Clean");
    EXPECT_EQ(str(p.model), "Amp");
    EXPECT_FALSE(p.modified);
    EXPECT_FALSE(p.readOnly);
    EXPECT_FALSE(p.unsaved);
    EXPECT_TRUE(p.copyable);
    EXPECT_TRUE(p.bank.isEmpty());
    EXPECT_EQ(p.version, 0);
    ASSERT_EQ(p.getParameterCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(str(p.getParameter(i).name), "Parameter " + std::to_string(i));
        EXPECT_EQ(p.getParameter(i).value, 0.5f);
        EXPECT_EQ(p.getParameter(i).defaultValue, 0.5f);
    }
}

TEST(Program, ModifiedFollowsRealChanges)
{
    Program p = makeProgram();
    EXPECT_FALSE(p.modified);

    p.setValue(0, 0.25f);  // the value it already holds
    EXPECT_FALSE(p.modified);
    p.setValueByName(text("Missing"), 0.1f);
    EXPECT_FALSE(p.modified);
    p.setMetadataValue(text("Cabinet"), Variant::fromUTF8("Open Back"));
    EXPECT_FALSE(p.modified);
    p.setDefault(0, 0.9f);  // defaults never mark the program
    EXPECT_FALSE(p.modified);

    p.setValueByName(text("Level"), 0.5f);
    EXPECT_TRUE(p.modified);
    EXPECT_EQ(p.getParameter(1).value, 0.5f);

    p.resetToDefaults(false);
    EXPECT_FALSE(p.modified);
    p.setMetadataValue(text("Cabinet"), Variant::fromUTF8("Closed Back"));
    EXPECT_TRUE(p.modified);
    p.storeAsDefaults();
    EXPECT_FALSE(p.modified);
    EXPECT_EQ(str(p.findMetadata(text("Cabinet"))->defaultValue.getString()), "Closed Back");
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
    p.setMetadataValue(text("Cabinet"), Variant());
    EXPECT_TRUE(p.modified);
    p.modified = false;
    p.setMetadataValue(text("Cabinet"), Variant());  // already null, still a change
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
    p.setDefaultByName(text("Level"), 0.1f);
    p.setMetadataDefault(text("Cabinet"), Variant(7));
    p.setName(text("Renamed"));
    p.storeAsDefaults();
    EXPECT_EQ(p.getParameter(0).defaultValue, 0.25f);
    EXPECT_EQ(p.getParameter(1).defaultValue, 0.75f);
    EXPECT_EQ(str(p.findMetadata(text("Cabinet"))->defaultValue.getString()), "Open Back");
    EXPECT_EQ(str(p.name), "Crunch");
    EXPECT_TRUE(p.modified);  // storeAsDefaults did nothing at all

    // Metadata values still change.
    p.setMetadataValue(text("Cabinet"), Variant(7));
    EXPECT_EQ(p.metadataValue(text("Cabinet")).getInt(), 7);

    // A reset restores the values and clears modified on a read-only program too.
    p.resetToDefaults(false);
    EXPECT_EQ(p.getParameter(0).value, 0.25f);
    EXPECT_EQ(str(p.metadataValue(text("Cabinet")).getString()), "Open Back");
    EXPECT_FALSE(p.modified);

    // A writable program takes a new name.
    Program w = makeProgram();
    w.setName(text("Renamed"));
    EXPECT_EQ(str(w.name), "Renamed");
}

TEST(Program, CopiesAreNotModifiedAndKeepTheirAttributes)
{
    Program p = makeProgram();
    p.readOnly = true;
    p.unsaved = true;
    p.copyable = false;
    p.bank = text("Factory");
    p.version = 20001;
    p.setValue(0, 0.9f);
    ASSERT_TRUE(p.modified);

    const Program copy(p);
    EXPECT_FALSE(copy.modified);
    EXPECT_TRUE(copy.readOnly);
    EXPECT_TRUE(copy.unsaved);
    EXPECT_FALSE(copy.copyable);
    EXPECT_EQ(str(copy.bank), "Factory");
    EXPECT_EQ(copy.version, 20001);
    EXPECT_EQ(str(copy.model), "Amp");
    EXPECT_EQ(copy.getParameter(0).value, 0.9f);
    EXPECT_EQ(copy.getParameter(0).defaultValue, 0.25f);
    EXPECT_EQ(str(copy.metadataValue(text("Cabinet")).getString()), "Open Back");

    Program assigned(text("Other"), 5, text("Delay"));
    assigned.addMetadata(text("Tempo"), Variant(120));
    assigned.modified = true;
    assigned = p;
    EXPECT_FALSE(assigned.modified);
    EXPECT_EQ(assigned.getParameterCount(), 2);
    EXPECT_EQ(str(assigned.getParameter(1).name), "Level");
    EXPECT_EQ(assigned.findMetadata(text("Tempo")), nullptr);
    EXPECT_EQ(str(assigned.name), "Crunch");

    Program& self = assigned;
    assigned.modified = true;
    assigned = self;
    EXPECT_TRUE(assigned.modified);  // assigning to itself changes nothing
    EXPECT_EQ(assigned.getParameterCount(), 2);
}

TEST(Program, CopyAsMakesAWritableProgramFromTheCurrentValues)
{
    Program p = makeProgram();
    p.readOnly = true;
    p.unsaved = true;
    p.copyable = false;
    p.setValue(0, 0.8f);
    p.setMetadataValue(text("Cabinet"), Variant::fromUTF8("Closed Back"));

    const Program copy = Program::copyAs(p, text("My Crunch"));
    EXPECT_EQ(str(copy.name), "My Crunch");
    EXPECT_FALSE(copy.readOnly);
    EXPECT_FALSE(copy.unsaved);
    EXPECT_TRUE(copy.copyable);
    EXPECT_FALSE(copy.modified);
    EXPECT_EQ(copy.getParameter(0).defaultValue, 0.8f);
    EXPECT_EQ(str(copy.findMetadata(text("Cabinet"))->defaultValue.getString()), "Closed Back");

    const Program banked = Program::copyAs(p, text("Banked"), text("User Presets 1"), 20001);
    EXPECT_EQ(str(banked.bank), "User Presets 1");
    EXPECT_EQ(banked.version, 20001);
    EXPECT_EQ(banked.getParameter(0).defaultValue, 0.8f);
}

TEST(Program, CopyValuesFromTakesOnlyTheNamesAndKeysBothHold)
{
    Program target = makeProgram();
    Program source(text("Source"), 3, text("Amp"));
    source.addParameter(0, text("Level"), 0.1f, ParameterRange(), String(), false, 1);
    source.addParameter(1, text("Bass"), 0.9f, ParameterRange(), String(), false, 1);
    source.addParameter(2, text("gain"), 0.9f, ParameterRange(), String(), false, 1);
    source.addMetadata(text("Cabinet"), Variant::fromUTF8("Closed Back"));
    source.addMetadata(text("Microphone"), Variant(2));

    target.copyValuesFrom(source);
    EXPECT_EQ(target.getParameter(0).value, 0.25f);  // "gain" is not "Gain"
    EXPECT_EQ(target.getParameter(1).value, 0.1f);
    EXPECT_EQ(target.indexOfParameter(text("Bass")), -1);
    EXPECT_EQ(str(target.metadataValue(text("Cabinet")).getString()), "Closed Back");
    EXPECT_EQ(target.findMetadata(text("Microphone")), nullptr);
    EXPECT_TRUE(target.modified);
}

TEST(ProgramComparator, OrdersByNameIgnoringCase)
{
    Program alpha(text("alpha"), 0, text("Amp"));
    Program beta(text("Beta"), 0, text("Amp"));
    Program betaLower(text("beta"), 0, text("Amp"));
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
