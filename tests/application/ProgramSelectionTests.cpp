#include "tests/application/ApplicationTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace app_test;

/** An application with bank "User Presets 1" (Default, Clean, Clean 2, Lead) and bank "Other"
    (Default, Crunch), "User Presets 1" current. */
class ProgramSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string root = freshFolder("selection");
        writeFile(root + "/presets/User Presets 1/Clean.rvup", programJson("Clean", "User Presets 1", 0.1f));
        writeFile(root + "/presets/User Presets 1/Clean 2.rvup", programJson("Clean 2", "User Presets 1", 0.2f));
        writeFile(root + "/presets/User Presets 1/Lead.rvup", programJson("Lead", "User Presets 1", 0.3f));
        writeFile(root + "/presets/Other/Crunch.rvup", programJson("Crunch", "Other", 0.4f));
        app.start(root);
        app.selectProgramByName(str("Clean"), true);
        app.applied.clear();
        app.programChanges = 0;
    }

    TestApplication app;
};

TEST_F(ProgramSelection, SelectProgramAppliesUnlessAlreadyCurrent)
{
    ASSERT_EQ(app.currentName(), "Clean");
    app.selectProgram(app.getActiveBank()->currentIndex, false);
    EXPECT_EQ(app.programChanges, 0);
    EXPECT_TRUE(app.applied.empty());

    app.selectProgram(app.getActiveBank()->currentIndex, true);
    EXPECT_EQ(app.programChanges, 1);
    EXPECT_EQ(app.applied.size(), 4u);

    app.selectProgramByName(str("lead"), false);
    EXPECT_EQ(app.currentName(), "Lead");
    EXPECT_FLOAT_EQ(app.getHostParameterValue(0), 0.3f);
    EXPECT_EQ(app.notifiedSets, 0);
    app.selectProgramByName(str("Nothing"), true);
    EXPECT_EQ(app.currentName(), "Lead");
}

TEST_F(ProgramSelection, SelectBankWithTheCurrentIndexDoesNothing)
{
    const int current = app.getBankAggregator().defaultBankIndex;
    app.selectBank(current, true);
    EXPECT_EQ(app.programChanges, 0);
    app.selectBankByName(str("other"), false);
    EXPECT_EQ(app.currentBankName(), "Other");
    EXPECT_EQ(app.programChanges, 1);
    EXPECT_TRUE(app.applied.empty());
    app.selectBankByName(str("User Presets 1"), true);
    EXPECT_EQ(app.applied.size(), 4u);
}

TEST_F(ProgramSelection, ApplyingSetsHostParametersAndRunsCheckedMetadataHooks)
{
    Program* clean = app.getActiveProgram();
    clean->setMetadataValue(str("TempoBpm"), Variant::fromDouble(5000.0));
    app.metadataChanges.clear();
    app.applyCurrentProgram();
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(app.getHostParameterValue(i), clean->getParameter(i).value);
    std::vector<std::string> keys;
    for (const auto& change : app.metadataChanges)
        keys.push_back(change.first);
    std::sort(keys.begin(), keys.end());
    // The refused tempo never reaches the product.
    EXPECT_EQ(keys, (std::vector<std::string>{ "MIDI Bindings", "Routing" }));
}

TEST_F(ProgramSelection, HostChangesReachTheProductAtOnceAndTheProgramOnTheNextOperation)
{
    app.setHostParameterValueNotifyingHost(2, 0.125f);
    ASSERT_FALSE(app.applied.empty());
    EXPECT_EQ(app.applied.back(), std::make_pair(2, 0.125f));
    Program* program = app.getActiveProgram();
    EXPECT_FLOAT_EQ(program->getParameter(2).value, 0.125f);
    EXPECT_TRUE(program->modified);
}

TEST_F(ProgramSelection, StoringADefaultProgramLandsAsUserPreset1)
{
    Program stored = defaultProgram();
    stored.bank = str("Default");
    stored.setValue(0, 0.66f);
    app.selectBankByName(str("Other"), false);
    app.storeProgram(stored);
    EXPECT_EQ(app.currentBankName(), "User Presets 1");
    EXPECT_EQ(app.currentName(), "User Preset 1");
    EXPECT_TRUE(app.getActiveProgram()->unsaved);

    // Stored again: the program of that name takes the values and becomes current.
    Program again = defaultProgram();
    again.bank = str("Default");
    again.setValue(0, 0.11f);
    const int count = app.getActiveBank()->getProgramCount();
    app.storeProgram(again);
    EXPECT_EQ(app.getActiveBank()->getProgramCount(), count);
    EXPECT_FLOAT_EQ(app.getActiveProgram()->getParameter(0).value, 0.11f);
}

TEST_F(ProgramSelection, StoringIntoAMissingBankTakesTheSuffixInTheCurrentBank)
{
    Program stored = defaultProgram();
    stored.setName(str("Clean"));
    stored.bank = str("Nowhere");
    app.storeProgram(stored);
    EXPECT_EQ(app.currentBankName(), "User Presets 1");
    EXPECT_EQ(app.currentName(), "Clean 2 2");
    EXPECT_TRUE(app.getActiveProgram()->unsaved);
    EXPECT_EQ(text(app.getActiveProgram()->bank), "User Presets 1");
}

TEST_F(ProgramSelection, ProgramBindingsFollowTheAppliedProgram)
{
    MidiLearnHandler& handler = *app.getMidiLearnHandler();
    auto bindingsOn = [&handler](uint8_t number) { return handler.getCCBindings(number).getCount(); };
    handler.fromJson(json(R"({ "CC" : [ { "7" : "Gain", "Min" : 0, "Max" : 1 } ] })"), true);
    ASSERT_EQ(bindingsOn(7), 1);

    // A program without the key leaves the bindings as they are.
    {
        TestApplication bare;
        Program noKey(str("Default"), 4, str("TestApp"));
        bare.loadProgramFiles(str(""), str("rvup"), str("User Presets 1"), noKey);
        bare.setMidiLearnHandler(std::make_unique<MidiLearnHandler>(noKey, str(freshFolder("bare") + "/b.rvmb"), str("MIDI Bindings")));
        MidiLearnHandler& other = *bare.getMidiLearnHandler();
        other.fromJson(json(R"({ "CC" : [ { "7" : "Parameter 0", "Min" : 0, "Max" : 1 } ] })"), true);
        bare.applyCurrentProgram();
        EXPECT_EQ(other.getCCBindings(7).getCount(), 1);
    }

    // A null value empties them; so does the object written for empty tables.
    app.selectProgramByName(str("Lead"), false);
    EXPECT_EQ(bindingsOn(7), 0);
    handler.fromJson(json(R"({ "CC" : [ { "9" : "Drive", "Min" : 0, "Max" : 1 } ] })"), true);
    app.getActiveProgram()->setMetadataValue(str("MIDI Bindings"), json("{  }"));
    app.applyCurrentProgram();
    EXPECT_EQ(bindingsOn(9), 0);

    // Edits of program-scope bindings are written back into the current program.
    handler.fromJson(json(R"({ "CC" : [ { "9" : "Drive", "Min" : 0, "Max" : 1 } ] })"), true);
    handler.setBindingLimit(1, 0.5f, true, 1);
    const Variant& stored = app.getProgramMetadata(str("MIDI Bindings"));
    ASSERT_TRUE(stored.isObject());
    EXPECT_NE(text(JSON::write(stored)).find("\"9\" : \"Drive\""), std::string::npos) << text(JSON::write(stored));
}

} // namespace
