#include "framework/application/units/ProgrammableComponent.h"
#include "tests/application/TestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Ostrum;

namespace
{
using app_text::str;
using app_text::text;

std::string num(float v) { return std::to_string(static_cast<int>(v * 100.0f + 0.5f)); }

/** A unit with three parameters and two metadata keys that writes every hook it sees, with what
    the current program holds at that moment, into one shared log. */
class RecordingUnit : public ProgrammableComponent
{
public:
    explicit RecordingUnit(std::vector<std::string>& sharedLog) : ProgrammableComponent(str("Recorder"), 3), log(sharedLog)
    {
        declareParameter(0, str("Gain"), 0.5f, ParameterRange(-24.0f, 24.0f));
        declareParameter(1, str("Tone"), 0.25f, ParameterRange(0.0f, 1.0f, 1));
        declareParameter(2, str("Level"), 1.0f, ParameterRange());
        addMetadata(str("Cabinet"), Variant::fromUTF8("Open Back"));
        addMetadata(str("Model File"), Variant::fromUTF8("clean.json"));
    }

    bool validateParameter(int index, float value) override
    {
        log.push_back("validate " + std::to_string(index) + " " + num(value));
        return value <= 1.0f; // values above 1 are refused
    }

    Result validateMetadata(const String& key, const Variant& value) override
    {
        log.push_back("validate " + text(key));
        if (value.isString() && text(value.getString()) == "missing.json")
            return Result(false, "Error loading the file");
        return Result(true, "OK");
    }

    void parameterChanging(int index, float value) override
    {
        log.push_back("changing " + std::to_string(index) + " " + num(value) + " holds " + num(getParameterValue(index)));
    }

    void parameterChanged(int index, float value) override
    {
        log.push_back("changed " + std::to_string(index) + " " + num(value) + " holds " + num(getParameterValue(index)));
    }

    void metadataChanged(const String& key, const Variant& value) override
    {
        log.push_back("metadata " + text(key) + " " + text(value.toString()));
    }

    void parameterDefaultChanged(int index, float value) override { log.push_back("default " + std::to_string(index) + " " + num(value)); }

    void parameterInfoChanged(int index, const ParameterRange& range) override
    {
        log.push_back("info " + std::to_string(index) + " " + num(range.max));
    }

    void defaultsStored() override { log.push_back("defaults stored"); }

    std::vector<std::string>& log;
};

class RecordingListener : public ProgrammableComponent::ParameterChangeListener
{
public:
    RecordingListener(std::vector<std::string>& sharedLog, const char* listenerName) : log(sharedLog), name(listenerName) {}

    void parameterChanged(ProgrammableComponent& component, int index, float value) override
    {
        log.push_back(name + " " + text(component.getName()) + " " + std::to_string(index) + " " + num(value));
    }

    void metadataChanged(ProgrammableComponent&, const String& key, const Variant&) override { log.push_back(name + " " + text(key)); }

    std::vector<std::string>& log;
    std::string name;
};

class ProgrammableComponentTest : public testing::Test
{
protected:
    std::vector<std::string> log;
    RecordingUnit unit{ log };
    RecordingListener first{ log, "first" };
    RecordingListener second{ log, "second" };
};

TEST_F(ProgrammableComponentTest, DeclarationsGoToBothPrograms)
{
    for (const Program* p : { &unit.getCurrentProgram(), &unit.getDefaultProgram() })
    {
        EXPECT_EQ(text(p->name), "Default");
        EXPECT_EQ(text(p->model), "Recorder");
        EXPECT_FALSE(p->readOnly);
        ASSERT_EQ(p->getParameterCount(), 3);
        EXPECT_EQ(text(p->getParameter(1).name), "Tone");
        EXPECT_EQ(p->getParameter(1).value, 0.25f);
        EXPECT_EQ(p->getParameter(1).defaultValue, 0.25f);
        EXPECT_EQ(text(p->getParameter(1).info.displayName), "Tone");
        EXPECT_NE(p->findMetadata(str("Cabinet")), nullptr);
    }
    EXPECT_EQ(unit.getParameterInfo(0), ParameterRange(-24.0f, 24.0f));
    EXPECT_EQ(unit.getParameterDefault(2), 1.0f);

    // An index at or above the count is ignored.
    unit.declareParameter(3, str("Extra"), 0.0f, ParameterRange());
    EXPECT_EQ(unit.getCurrentProgram().indexOfParameter(str("Extra")), -1);
    EXPECT_EQ(unit.getParameterCount(), 3);
}

TEST_F(ProgrammableComponentTest, SetParameterRunsThePipelineInOrder)
{
    unit.addListener(&first);
    unit.addListener(&second);
    unit.addListener(&first); // once only

    EXPECT_TRUE(unit.setParameter(0, 0.75f));
    const std::vector<std::string> expected{
        "validate 0 75",
        "changing 0 75 holds 50", // before the store
        "changed 0 75 holds 75",  // after it
        "first Recorder 0 75",    "second Recorder 0 75",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(unit.getParameterValue(0), 0.75f);
    EXPECT_TRUE(unit.getCurrentProgram().modified);
    EXPECT_EQ(unit.getDefaultProgram().getParameter(0).value, 0.5f);

    // A refused validation stops before any hook.
    log.clear();
    EXPECT_FALSE(unit.setParameter(0, 1.5f));
    EXPECT_EQ(log, std::vector<std::string>{ "validate 0 150" });
    EXPECT_EQ(unit.getParameterValue(0), 0.75f);

    // A removed listener hears nothing more.
    log.clear();
    unit.removeListener(&first);
    EXPECT_TRUE(unit.setParameter(2, 0.5f));
    EXPECT_EQ(log.back(), "second Recorder 2 50");
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("first", 0) == 0; }), 0);
}

TEST_F(ProgrammableComponentTest, LockedParameterIsRefusedBeforeValidation)
{
    unit.addListener(&first);
    unit.addParameterFlags(1, lockedFlag);
    EXPECT_EQ(unit.getParameterFlags(1) & lockedFlag, lockedFlag);
    EXPECT_EQ(unit.getCurrentProgram().getParameter(1).info.flags & lockedFlag, lockedFlag);

    EXPECT_FALSE(unit.setParameter(1, 0.9f));
    EXPECT_FALSE(unit.setParameterReal(1, 0.9f));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(unit.getParameterValue(1), 0.25f);

    // Flag 2 alone does not lock.
    unit.addParameterFlags(2, notInProgramJsonFlag);
    EXPECT_TRUE(unit.setParameter(2, 0.1f));

    // Neither does an index outside the declarations reach anything.
    log.clear();
    EXPECT_FALSE(unit.setParameter(3, 0.1f));
    EXPECT_FALSE(unit.setParameter(-1, 0.1f));
    EXPECT_TRUE(log.empty());
}

TEST_F(ProgrammableComponentTest, SetMetadataRefusalsAndOrder)
{
    unit.addListener(&first);
    Result r = unit.setMetadata(str("Cabinet"), Variant::fromUTF8("Closed Back"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(text(r.message), "OK");
    EXPECT_EQ(log, (std::vector<std::string>{ "validate Cabinet", "metadata Cabinet Closed Back", "first Cabinet" }));
    EXPECT_EQ(text(unit.getMetadata(str("Cabinet")).getString()), "Closed Back");

    // A failed validation keeps the old value and tells nobody.
    log.clear();
    r = unit.setMetadata(str("Model File"), Variant::fromUTF8("missing.json"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(text(r.message), "Error loading the file");
    EXPECT_EQ(log, std::vector<std::string>{ "validate Model File" });
    EXPECT_EQ(text(unit.getMetadata(str("Model File")).getString()), "clean.json");

    // A locked key is refused before validation.
    log.clear();
    unit.addMetadataFlags(str("Cabinet"), lockedFlag);
    EXPECT_EQ(unit.getMetadataFlags(str("Cabinet")), static_cast<uint64_t>(lockedFlag));
    r = unit.setMetadata(str("Cabinet"), Variant::fromUTF8("Open Back"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(text(r.message), "Metadata locked");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(text(unit.getMetadata(str("Cabinet")).getString()), "Closed Back");

    // A key that was never declared is refused as well.
    r = unit.setMetadata(str("Unknown"), Variant(1));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(&unit.getMetadata(str("Unknown")), &Variant::nullValue);
}

TEST_F(ProgrammableComponentTest, RealValuesGoThroughTheDeclaredRange)
{
    EXPECT_TRUE(unit.setParameterReal(0, 12.0f));
    EXPECT_EQ(unit.getParameterValue(0), 0.75f);
    EXPECT_EQ(unit.getParameterRealValue(0), 12.0f);

    EXPECT_TRUE(unit.setParameterReal(0, 99.0f)); // above max: normalised 1
    EXPECT_EQ(unit.getParameterValue(0), 1.0f);

    // The curved "Tone" reports its value through the forward curve: 0.5 -> 0.1.
    EXPECT_TRUE(unit.setParameter(1, 0.5f));
    EXPECT_NEAR(unit.getParameterRealValue(1), 0.1f, 1e-7);
    EXPECT_TRUE(unit.setParameterReal(1, 0.1f));
    EXPECT_NEAR(unit.getParameterValue(1), 0.5f, 1e-6);
}

TEST_F(ProgrammableComponentTest, DefaultsAndInfoChanges)
{
    EXPECT_TRUE(unit.setParameterDefault(2, 0.4f));
    EXPECT_EQ(log, (std::vector<std::string>{ "validate 2 40", "default 2 40" }));
    EXPECT_EQ(unit.getParameterDefault(2), 0.4f);
    EXPECT_EQ(unit.getDefaultProgram().getParameter(2).value, 0.4f);
    EXPECT_EQ(unit.getCurrentProgram().getParameter(2).defaultValue, 0.4f);
    EXPECT_EQ(unit.getParameterValue(2), 1.0f); // the current value stays

    log.clear();
    EXPECT_FALSE(unit.setParameterDefault(2, 3.0f));
    EXPECT_EQ(log, std::vector<std::string>{ "validate 2 300" });
    EXPECT_EQ(unit.getParameterDefault(2), 0.4f);

    log.clear();
    unit.setParameterInfo(0, ParameterRange(-12.0f, 12.0f));
    EXPECT_EQ(log, std::vector<std::string>{ "info 0 1200" });
    EXPECT_EQ(unit.getParameterInfo(0), ParameterRange(-12.0f, 12.0f));
    EXPECT_EQ(unit.getCurrentProgram().getParameter(0).info.range, ParameterRange(-12.0f, 12.0f));
}

TEST_F(ProgrammableComponentTest, ApplyAllParametersCallsOnlyTheUnitsHooks)
{
    unit.addListener(&first);
    unit.applyAllParameters();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "changed 0 50 holds 50");
    EXPECT_EQ(log[1], "changed 1 25 holds 25");
    EXPECT_EQ(log[2], "changed 2 100 holds 100");
    EXPECT_NE(std::find(log.begin() + 3, log.end(), "metadata Cabinet Open Back"), log.end());
    EXPECT_NE(std::find(log.begin() + 3, log.end(), "metadata Model File clean.json"), log.end());
}

/** A preset for the recording unit: "Level" and "Gain" (in another order), a name the unit lacks,
    one declared key and one the unit lacks. */
Program makePreset()
{
    Program preset(str("Lead"), 3, str("Recorder"));
    preset.addParameter(0, str("Level"), 0.2f, ParameterRange(), String(), false, 1);
    preset.addParameter(1, str("Gain"), 0.9f, ParameterRange(), String(), false, 1);
    preset.addParameter(2, str("Presence"), 0.6f, ParameterRange(), String(), false, 1);
    preset.addMetadata(str("Cabinet"), Variant::fromUTF8("Closed Back"));
    preset.addMetadata(str("Reverb"), Variant(1));
    return preset;
}

TEST_F(ProgrammableComponentTest, LoadProgramThroughTheSetters)
{
    unit.addListener(&first);
    unit.addParameterFlags(2, lockedFlag);
    unit.loadProgram(makePreset(), true);

    // The preset's order; "Level" is locked and stays; "Presence" and "Reverb" are skipped.
    const std::vector<std::string> expected{
        "validate 0 90",    "changing 0 90 holds 50",       "changed 0 90 holds 90", "first Recorder 0 90",
        "validate Cabinet", "metadata Cabinet Closed Back", "first Cabinet",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(unit.getParameterValue(0), 0.9f);
    EXPECT_EQ(unit.getParameterValue(1), 0.25f);
    EXPECT_EQ(unit.getParameterValue(2), 1.0f);
    EXPECT_EQ(text(unit.getMetadata(str("Cabinet")).getString()), "Closed Back");
}

TEST_F(ProgrammableComponentTest, LoadProgramWithoutTheSetters)
{
    unit.addListener(&first);
    unit.addParameterFlags(2, lockedFlag);
    unit.loadProgram(makePreset(), false);

    // Values copied by name (the lock is not consulted on this road), then every parameter of the
    // unit is applied, also "Tone" which the preset does not hold. No validation, no listener.
    EXPECT_EQ(unit.getParameterValue(0), 0.9f);
    EXPECT_EQ(unit.getParameterValue(1), 0.25f);
    EXPECT_EQ(unit.getParameterValue(2), 0.2f);
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "changed 0 90 holds 90");
    EXPECT_EQ(log[1], "changed 1 25 holds 25");
    EXPECT_EQ(log[2], "changed 2 20 holds 20");
    EXPECT_NE(std::find(log.begin(), log.end(), "metadata Cabinet Closed Back"), log.end());
    EXPECT_TRUE(unit.getCurrentProgram().modified);
}

TEST_F(ProgrammableComponentTest, StoreAsDefaultsThenLoadingTheDefaultsChangesNothing)
{
    unit.setParameter(0, 0.8f);
    unit.setParameter(1, 0.6f);
    unit.setMetadata(str("Cabinet"), Variant::fromUTF8("Closed Back"));
    log.clear();

    unit.storeAsDefaults();
    EXPECT_EQ(log.back(), "defaults stored");
    EXPECT_FALSE(unit.getCurrentProgram().modified);
    EXPECT_EQ(unit.getParameterDefault(0), 0.8f);
    EXPECT_EQ(unit.getDefaultProgram().getParameter(1).value, 0.6f);
    EXPECT_EQ(unit.getCurrentProgram().getParameter(1).defaultValue, 0.6f);
    EXPECT_EQ(text(unit.getDefaultProgram().metadataValue(str("Cabinet")).getString()), "Closed Back");

    unit.loadDefaultProgram();
    EXPECT_EQ(unit.getParameterValue(0), 0.8f);
    EXPECT_EQ(unit.getParameterValue(1), 0.6f);
    EXPECT_EQ(unit.getParameterValue(2), 1.0f);
    EXPECT_EQ(text(unit.getMetadata(str("Cabinet")).getString()), "Closed Back");
    EXPECT_EQ(text(unit.getMetadata(str("Model File")).getString()), "clean.json");
    EXPECT_FALSE(unit.getCurrentProgram().modified);

    // Loading the defaults after a change restores them.
    unit.setParameter(0, 0.1f);
    unit.loadDefaultProgram();
    EXPECT_EQ(unit.getParameterValue(0), 0.8f);
}

} // namespace
