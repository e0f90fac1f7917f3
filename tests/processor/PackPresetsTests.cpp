// Pack preset loading against a fake processor and a profiles manager on packs written by the
// test: which host parameters, chain values and metadata a preset reaches with each section lock,
// the fix-ups of older presets, a load that only re-sends the chain's values, the reference
// texts, and the three lookups with their failures.
#include "Source/processor/PackPresets.h"
#include "Source/processor/chain/ChainParameters.h"

#include "Source/processor/TraceSlotRecord.h"
#include "tests/content/PackFixtures.h"
#include "tests/processor/FakeRigHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace rig_test;
namespace hp = RigvaleHostParameters;
namespace P = Ostrum::ChainParameters;

namespace
{
/** A preset that sets every pack parameter to value, with the given metadata members. */
std::string fullPreset(const std::string& name, float value, const std::string& metadata = "")
{
    // std::to_string writes six decimals, so 0.9f is stored as 0.900000 and comes back within the
    // tolerance of the float comparisons used below.
    std::vector<std::string> parameters;
    for (int i = 0; i < RigvaleParameterBindings::packParameterCount; ++i)
        parameters.push_back("\"" + s(RigvaleParameterBindings::packParameterName(i)) + "\" : " + std::to_string(value));
    return content_test::programJson(name, parameters, metadata);
}

// Names just the parameters it is given. For the rest the loaded bank decides the value, so a test
// that needs one has to read it back from the bank, as the dry level check in the fix-up test
// does.
std::string preset(const std::string& name, const std::vector<std::string>& parameters = {})
{
    return content_test::programJson(name, parameters);
}

// Fixture with one manager over five packs. Studio serves the lock, reference and step tests; Old,
// Nine and Later differ in the last number given to bankJson, which decides the fix-ups; Broken
// holds text that is not JSON. Tests that need several loads from the same starting point build
// their own host, slots and loader and share just the bindings and the manager.
class PackPresetsTest : public content_test::PackFolderTest
{
protected:
    // The packs are written before the manager is made, so it finds them whenever it reads the
    // folder. The log is cleared last, so a test can compare it from its first entry.
    void SetUp() override
    {
        PackFolderTest::SetUp();
        // Bright is written ahead of Alpha, out of name order, so the step test also shows that
        // stepping follows the names and not the order in the pack.
        installPack("Studio", content_test::bankJson(
                                  "Studio", { fullPreset("Bright", 0.9f, "\"ReverbAlgorithm\" : \"Hall\", \"PreampModel\" : \"VoxAC30\""),
                                              preset("Alpha"), preset("Zed") }));
        // As a float, 0.5000001 is two steps above 0.5 and not equal to it. Seven Off therefore
        // tests that the microphone fix-up wants an exact centre and not a near one.
        installPack("Old",
                    content_test::bankJson(
                        "Old",
                        { preset("Seven", { "\"Cab Mic X Position\" : 0.3", "\"Cab Mic Y Position\" : 0.5", "\"Chorus Rate\" : 0.5" }),
                          preset("Seven Off", { "\"Cab Mic X Position\" : 0.3", "\"Cab Mic Y Position\" : 0.5000001" }) },
                        700));
        installPack("Nine", content_test::bankJson("Nine", { preset("Chorus", { "\"Chorus Rate\" : 0.5" }) }, 900));
        installPack("Later", content_test::bankJson("Later", { preset("Chorus", { "\"Chorus Rate\" : 0.5" }) }, 930));
        installPack("Broken", "{ not a bank");
        manager = makeManager();
        presets = std::make_unique<RigvalePackPresets>(bindings, slots, fake, *manager);
        fake.slots = &slots;
        fake.log.clear();
    }

    void setLock(const String& key, bool on) { fake.session[s(key)] = Variant::fromBool(on); }
    // Writes the program map directly and so leaves no log entry. The lookup test depends on this
    // when it expects an empty log after changing the current pack twice.
    void setCurrent(const char* pack, const char* name)
    {
        fake.program[s(keys().profilePack)] = Variant::fromString(str(pack));
        fake.program[s(keys().profileName)] = Variant::fromString(str(name));
    }
    std::string current() { return textOf(fake.program[s(keys().profilePack)]) + "/" + textOf(fake.program[s(keys().profileName)]); }

    // The order of these members matters. The slots are constructed from bindings and fake, which
    // must exist first, and presets is destroyed before the manager, slots and host it was built
    // on.
    RigvaleParameterBindings bindings;
    FakeRigHost fake;
    RigvaleTraceSlots slots{ bindings, fake, RigvaleTraceSlots::makeDefaultTraceProgram() };
    std::unique_ptr<RigvaleProfilesManager> manager;
    std::unique_ptr<RigvalePackPresets> presets;
};
} // namespace

// Loads the same preset four times, with no lock and then with each section locked, and checks
// every host parameter against one rule: 0.9 if the pack maps it and its section is open,
// otherwise the value from before the load.
TEST_F(PackPresetsTest, SectionLocksSkipExactlyTheirSections)
{
    const auto& k = keys();
    // The position in this array is also compared with the numeric value of RigvaleSection, so
    // stomps, eq and effects must stay 1, 2 and 3 in both places. Position 0 is the round without
    // a lock.
    const String* locks[] = { nullptr, &k.sectionLockStomps, &k.sectionLockEq, &k.sectionLockEffects };
    for (int locked = 0; locked < 4; ++locked)
    {
        SCOPED_TRACE(locked);
        // A new host each round, since values written under one lock would otherwise be the
        // starting values of the next and hide a section that was wrongly skipped.
        FakeRigHost fresh;
        RigvaleTraceSlots freshSlots(bindings, fresh, RigvaleTraceSlots::makeDefaultTraceProgram());
        RigvalePackPresets loader(bindings, freshSlots, fresh, *manager);
        if (locks[locked] != nullptr)
            fresh.session[s(*locks[locked])] = Variant::fromBool(true);
        const auto before = fresh.values;
        // The preset is stored as Bright and asked for as bright: preset names match in any letter
        // case, while the lookup test shows that pack names do not.
        ASSERT_TRUE(loader.findPresetInPack(str("Studio"), str("bright"), false, true).ok);

        for (int h = 0; h < hp::count; ++h)
        {
            const bool mapped = bindings.pack.isTargetBound(h);
            // The test for locked != 0 keeps a section whose number is 0 from counting as locked
            // in the round without a lock.
            const bool skipped = locked != 0 && static_cast<int>(bindings.sectionOf(h)) == locked;
            const float expected = mapped && !skipped ? 0.9f : before[static_cast<size_t>(h)];
            if (h >= hp::stomp1Status && locked != 1)
                continue; // the capture stomps were emptied to their defaults, which equal before
            EXPECT_FLOAT_EQ(fresh.values[static_cast<size_t>(h)], expected) << h;
        }
        // Input level, gate threshold and output level are the player's own.
        EXPECT_EQ(fresh.values[hp::noiseGateThreshold], before[hp::noiseGateThreshold]);
        EXPECT_EQ(fresh.values[hp::outputLevel], before[hp::outputLevel]);

        // The chain's own values are never locked.
        EXPECT_EQ(fresh.chainParameters.size(), 14u);
        EXPECT_FLOAT_EQ(fresh.chainParameters[P::preEqHpFreq], 0.9f);
        EXPECT_FLOAT_EQ(fresh.chainParameters[P::directDryLevel], 0.9f);
        EXPECT_EQ(fresh.chain["PreampModel"], "VoxAC30");
        // An algorithm that was never written reads as "<not text>", which tells a skipped write
        // from an empty text. The effects lock thus covers this text member as well as the
        // numbers.
        EXPECT_EQ(textOf(fresh.program["ReverbAlgorithm"]), locked == 3 ? "<not text>" : "Hall");
        EXPECT_FALSE(fresh.loadingPackPreset);
        EXPECT_FALSE(fresh.suspended);
    }
}

// Starts with a trace in the amplifier slot and in each stomp slot. After the load the amplifier
// has changed type and lost its trace, while the locked stomps keep theirs.
TEST_F(PackPresetsTest, LockedStompsKeepTheirTracesWhileTheAmplifierBecomesTheCircuit)
{
    const auto& k = keys();
    const String stomp = RigvaleTraceSlotRecord::encode(RigvaleTraceSlots::makeDefaultTraceProgram());
    fake.program[s(k.ampType)] = Variant::fromString(k.neuralAmp);
    fake.program[s(k.ampTrace)] = Variant::fromString(stomp);
    for (const String& key : k.stompTraces)
        fake.program[s(key)] = Variant::fromString(stomp);
    setLock(k.sectionLockStomps, true);
    const auto before = fake.values;

    ASSERT_TRUE(presets->findPresetInPack(str("Studio"), str("Bright"), false, true).ok);
    EXPECT_EQ(textOf(fake.program[s(k.ampType)]), "RigvaleAmp");
    EXPECT_EQ(textOf(fake.program[s(k.ampTrace)]), "");
    for (const String& key : k.stompTraces)
        EXPECT_EQ(textOf(fake.program[s(key)]), s(stomp));
    // Bright would set the stomp parameters it maps to 0.9, so an unchanged value here means the
    // lock held.
    for (int h = 0; h < hp::count; ++h)
        if (bindings.sectionOf(h) == RigvaleSection::stomps)
        {
            EXPECT_EQ(fake.values[static_cast<size_t>(h)], before[static_cast<size_t>(h)]) << h;
        }

    // The load is one suspended stretch; the references follow it without an undo step.
    const std::vector<std::string> tail = { "reset keeping tails", "resume",     "quietly ProfileReference", "quietly ProfileName",
                                            "quietly ProfilePack", "put Profile" };
    // Must stop the test when the log is too short, because the subtraction from end() below would
    // then reach before the start of the vector.
    ASSERT_GE(fake.log.size(), tail.size());
    EXPECT_EQ(fake.log.front(), "suspend");
    EXPECT_EQ(std::vector<std::string>(fake.log.end() - static_cast<long>(tail.size()), fake.log.end()), tail);
    EXPECT_EQ(textOf(fake.program[s(k.profileReference)]), s(RigvalePackPresets::makeReference(str("Studio"), str("Bright"))));
    Variant json;
    ASSERT_TRUE(JSON::parse(fake.session[s(k.profile)].getString(), json).ok);
    EXPECT_EQ(s(Program(json).name), "Bright");
}

// Each row loads one older preset into a new host and checks the four values that fix-ups can
// change.
TEST_F(PackPresetsTest, OlderPresetsGetTheirFixUps)
{
    struct Case
    {
        const char* pack;
        const char* preset;
        bool effectsLocked;
        float micX, dryLevel, chorusRate;
        const char* algorithm; // "<not text>": not written; "": the preset's own (empty) one
    };
    // Markers for expectations that are no fixed number. They are negative so that they cannot be
    // confused with the real expected values, which lie between 0.3 and 1.
    const float untouched = -1.0f, presetsOwn = -2.0f;
    // In Old, microphone X goes from 0.3 to 0.7 when Y is exactly 0.5, and stays at 0.3 otherwise.
    // The effects lock stops the dry level, chorus and algorithm changes but not the microphone
    // one, as the cabinet has no section. Chorus rate 0.5 becomes 0.9 in Nine and stays 0.5 in
    // Later.
    const Case cases[] = {
        { "Old", "Seven", false, 0.7f, 1.0f, 0.9f, "LongPlate" },
        { "Old", "Seven Off", false, 0.3f, 1.0f, 0.9f, "LongPlate" }, // Y not exactly 0.5
        { "Old", "Seven", true, 0.7f, untouched, untouched, "<not text>" },
        { "Nine", "Chorus", false, 0.5f, presetsOwn, 0.9f, "" },
        { "Later", "Chorus", false, 0.5f, presetsOwn, 0.5f, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pack) + "/" + c.preset + (c.effectsLocked ? " locked" : ""));
        FakeRigHost fresh;
        RigvaleTraceSlots freshSlots(bindings, fresh, RigvaleTraceSlots::makeDefaultTraceProgram());
        RigvalePackPresets loader(bindings, freshSlots, fresh, *manager);
        fresh.session[s(keys().sectionLockEffects)] = Variant::fromBool(c.effectsLocked);
        const auto before = fresh.values;
        ASSERT_TRUE(loader.findPresetInPack(str(c.pack), str(c.preset), true, true).ok);
        EXPECT_FLOAT_EQ(fresh.values[hp::cabMicXPosition], c.micX);
        const ProgramBank& bank = manager->getPackBank(manager->findPackIndex(str(c.pack)));
        // Goes backwards through the pack binder, from the host index to the pack position, to
        // read the value the preset holds in the bank.
        const float ownDryLevel =
            bank.getProgram(bank.indexOfProgram(str(c.preset)))->getParameter(bindings.pack.source(hp::reverbDryLevel)).value;
        EXPECT_FLOAT_EQ(fresh.values[hp::reverbDryLevel], c.dryLevel == untouched    ? before[hp::reverbDryLevel]
                                                          : c.dryLevel == presetsOwn ? ownDryLevel
                                                                                     : c.dryLevel);
        EXPECT_FLOAT_EQ(fresh.values[hp::chorusRate], c.chorusRate == untouched ? before[hp::chorusRate] : c.chorusRate);
        EXPECT_EQ(textOf(fresh.program["ReverbAlgorithm"]), c.algorithm);
    }
}

TEST_F(PackPresetsTest, WithoutApplyingToTheHostOnlyTheChainAndTheReferencesChange)
{
    // Set by hand because no preset value reaches the host in this load. In the locked stomps test
    // Bright turns the spillover on itself, and both logs then show a reset that keeps the tails.
    fake.values[hp::effectsTailSpillover] = 1.0f;
    const auto before = fake.values;
    const auto programBefore = fake.program;
    ASSERT_TRUE(presets->findPresetInPack(str("Studio"), str("Bright"), true, false).ok);

    EXPECT_EQ(fake.values, before);
    EXPECT_TRUE(fake.parameterWrites.empty());
    EXPECT_EQ(fake.chainParameters.size(), 14u);
    EXPECT_EQ(fake.chain["PreampModel"], "VoxAC30");
    const std::vector<std::string> expected = {
        "suspend", "reset keeping tails", "resume", "quietly ProfileReference", "quietly ProfileName", "quietly ProfilePack", "put Profile"
    };
    EXPECT_EQ(fake.log, expected);
    // Only the three reference members may differ. The loop runs over the copy, so each key that
    // existed before the load is compared.
    for (const auto& [key, value] : programBefore)
        if (key != "ProfileReference" && key != "ProfileName" && key != "ProfilePack")
        {
            EXPECT_EQ(textOf(fake.program[key]), textOf(value)) << key;
        }
}

// Each name is Base64 on its own, joined by a bar, which is not in the Base64 alphabet and so
// cannot be mistaken for part of a name. The bytes of abc split into the six-bit values 24, 22, 9
// and 35, which are Y, W, J and j.
TEST_F(PackPresetsTest, ReferenceTexts)
{
    EXPECT_EQ(s(RigvalePackPresets::makeReference(str("abc"), str("abc"))), "YWJj|YWJj");
    EXPECT_EQ(s(RigvalePackPresets::makeReference(str("a"), str("b"))), "YQ==|Yg==");

    struct Case
    {
        const char* reference;
        const char* pack; // null: not readable
        const char* preset;
    };
    // Empty pieces between bars are ignored, so the second row still yields two names. A reference
    // needs two readable pieces: one alone, one followed by nothing, or a second with characters
    // outside the alphabet is refused.
    const Case cases[] = {
        { "UmlndmFsZSBTb2xhIENvcmU=|Umh5dGhtIENydW5jaA==", "Rigvale Sola Core", "Rhythm Crunch" },
        { "||YWJj|||YWJj|", "abc", "abc" },
        { "UklHVkFMRSBDT1JF|YWJj", "Rigvale Sola Core", "abc" }, // the pack's old name, any letter case
        { "YWJj", nullptr, nullptr },
        { "YWJj|", nullptr, nullptr },
        { "YWJj|@@@@", nullptr, nullptr },
        { "", nullptr, nullptr },
    };
    for (const Case& c : cases)
    {
        String pack, name;
        const bool read = RigvalePackPresets::readReference(str(c.reference), pack, name);
        EXPECT_EQ(read, c.pack != nullptr) << c.reference;
        // The null check matters when a reference is read against expectation: comparing a string
        // with a null pointer would crash the test instead of failing it.
        if (read && c.pack != nullptr)
        {
            EXPECT_EQ(s(pack), c.pack) << c.reference;
            EXPECT_EQ(s(name), c.preset) << c.reference;
        }
    }
}

// The first half checks the message of each failure and that nothing was logged; the second half
// steps through Studio in both directions.
TEST_F(PackPresetsTest, LookupsFailCleanlyAndStepsWrap)
{
    auto message = [](const Result& r) { return s(r.message); };
    EXPECT_EQ(message(presets->findPresetInPack(str("Nowhere"), str("Alpha"), true, true)), "Pack not found");
    EXPECT_EQ(message(presets->findPresetInPack(str("studio"), str("Alpha"), true, true)), "Pack not found") << "pack names are exact";
    EXPECT_EQ(message(presets->findPresetInPack(str("Studio"), str("Beta"), true, true)), "Preset not found in selected Pack");
    // A pack whose bank cannot be read is still found by name, but as a pack without presets. The
    // message is therefore about the preset, and stepping within that pack fails with its own
    // text.
    EXPECT_EQ(message(presets->findPresetInPack(str("Broken"), str("Default"), true, true)), "Preset not found in selected Pack");
    setCurrent("Nowhere", "Alpha");
    EXPECT_EQ(message(presets->checkCurrentPackPreset(str("Alpha"))), "Current Pack: Nowhere is missing");
    EXPECT_EQ(message(presets->selectAdjacentPackPreset(true)), "Current Pack: Nowhere is missing");
    setCurrent("Broken", "Default");
    EXPECT_EQ(message(presets->selectAdjacentPackPreset(true)), "Pack Broken has no presets");
    EXPECT_TRUE(fake.log.empty()) << "a failed lookup changes nothing";

    // The bank is in name order: Alpha, Bright, Zed.
    struct Step
    {
        const char* from;
        bool next;
        const char* to;
    };
    // Zed is last, so next wraps to Alpha, and previous from Alpha wraps to Zed. A current name
    // that is no longer in the bank does not fail: next gives the first preset and previous the
    // last.
    const Step steps[] = { { "Alpha", true, "Bright" },  { "Zed", true, "Alpha" },  { "Alpha", false, "Zed" },
                           { "Bright", false, "Alpha" }, { "Gone", true, "Alpha" }, { "Gone", false, "Zed" } };
    for (const Step& step : steps)
    {
        // Set anew for every row, because a successful step stores its result as the current
        // preset.
        setCurrent("Studio", step.from);
        ASSERT_TRUE(presets->selectAdjacentPackPreset(step.next).ok);
        EXPECT_EQ(current(), std::string("Studio/") + step.to) << step.from << (step.next ? " next" : " previous");
    }
}
