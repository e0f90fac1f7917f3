// The trace slots against a fake processor: loading a saved trace into the amplifier and the
// capture stomps (host parameters, metadata writes and their order, the cabinet values of
// cabinetless traces), the queries of the editor, the chain keys a slot's record turns into,
// and the preview relay.
#include "Source/processor/TraceSlots.h"

#include "Source/processor/HostParameterTable.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/TraceSlotRecord.h"
#include "tests/processor/FakeRigHost.h"

#include "framework/core/Base64.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Ostrum;
namespace hp = RigvaleHostParameters;

namespace
{
using namespace rig_test;

/** A saved trace of a type, with parameter i at 0.05 * (i + 1). */
Program savedTrace(const std::string& name, const std::string& type)
{
    // Starts from the default program, so the trace has the full set of parameters the slots
    // expect.
    Program trace = RigvaleTraceSlots::makeDefaultTraceProgram();
    trace.setName(str(name));
    // Gives 0.05, 0.10, 0.15 and so on; as each position has its own value, a value written to the
    // wrong host parameter is noticed.
    for (int i = 0; i < trace.getParameterCount(); ++i)
        trace.setValue(i, 0.05f * static_cast<float>(i + 1));
    trace.setMetadataValue(str("TraceType"), Variant::fromString(str(type)));
    // The model text carries the trace's name, so a test can tell from the chain which trace
    // arrived there.
    trace.setMetadataValue(str("TraceData"), Variant::fromString(encodeBase64String(str("{ \"model\" : \"" + name + "\" }"))));
    trace.setMetadataValue(str("TonestackModel"), Variant::fromString(str("TonestackModelJCM800")));
    trace.setMetadataValue(str("CompensationSpectrum"), Variant::fromString(str("AACAPw==")));
    return trace;
}

// Links the slots to a fake host with one folder of four traces: one with a cabinet, two amplifier
// traces without, and a stomp. The slots take the bindings and the host when they are built, so
// they have to be declared after both.
class TraceSlotsTest : public ::testing::Test
{
protected:
    TraceSlotsTest()
    {
        // The host and the slots refer to each other; this closes the loop once both exist.
        fake.slots = &slots;
        ProgramBank folder(str("Clean Amps"), RigvaleTraceSlots::makeDefaultTraceProgram(), nullptr);
        for (const auto& [name, type] :
             { std::pair{ "Twin", "Amp + Cab" }, { "Head A", "Amp" }, { "Head B", "Stomp + Amp" }, { "Fuzz", "Stomp" } })
            folder.addProgram(savedTrace(name, type), false);
        fake.banks.setBank(folder, true);
    }

    void load(const char* trace, int slot) { slots.loadTraceIntoSlot(str("Clean Amps"), str(trace), slot); }

    // The seven cabinet values lie next to each other in the host table, beginning with
    // cabMicXPosition.
    std::array<float, 7> cabinet() const
    {
        std::array<float, 7> v{};
        for (int i = 0; i < 7; ++i)
            v[static_cast<size_t>(i)] = fake.values[static_cast<size_t>(hp::cabMicXPosition + i)];
        return v;
    }

    RigvaleParameterBindings bindings;
    FakeRigHost fake;
    RigvaleTraceSlots slots{ bindings, fake, RigvaleTraceSlots::makeDefaultTraceProgram() };
};
} // namespace

TEST_F(TraceSlotsTest, AnAmpTraceOverTheCircuitAmplifierResetsThePackPresetAndSelectsTheNeuralAmplifier)
{
    const auto& k = keys();
    // Fills the second stomp slot, so that the test can see it being emptied by the load.
    fake.program[s(k.stompTraces[1])] = Variant::fromString(RigvaleTraceSlotRecord::encode(savedTrace("Fuzz", "Stomp")));
    fake.values[40] = 0.0f;
    fake.values[hp::outputLevel] = 0.9f; // no pack preset value: stays
    load("Twin", RigvaleTraceSlots::ampSlot);

    // Every pack-mapped parameter took its default, then the trace set its own.
    for (int i = 0; i < RigvaleParameterBindings::packParameterCount; ++i)
    {
        const int h = bindings.pack.targetOf(i, -1);
        // Skips positions without a host parameter (-1) and those the trace sets itself, which are
        // checked further down.
        if (h >= 0 && !bindings.ampTrace.isTargetBound(h))
        {
            EXPECT_EQ(fake.values[static_cast<size_t>(h)], fake.defaults[static_cast<size_t>(h)]) << h;
        }
    }
    EXPECT_EQ(fake.values[hp::outputLevel], 0.9f);
    for (int t = 0; t < hp::trace::parameterCount; ++t)
        EXPECT_FLOAT_EQ(fake.values[static_cast<size_t>(bindings.ampTrace.target(t))], 0.05f * static_cast<float>(t + 1)) << t;
    // The stomp parameters go back to their defaults too, since the load empties the three stomp
    // slots.
    for (int i = hp::stomp1Status; i <= hp::stomp3Tone3; ++i)
        EXPECT_EQ(fake.values[static_cast<size_t>(i)], fake.defaults[static_cast<size_t>(i)]) << i;

    // The amplifier kind is changed before the reference is emptied (the check needs it).
    const std::vector<std::string> expected = {
        "set MimeonStomp1Trace", "set MimeonStomp2Trace", "set MimeonStomp3Trace", "set AmpType",     "set ProfilePack", "set ProfileName",
        "set ProfileReference",  "session Profile",       "set MimeonAmpTrace",    "begin AmpStatus", "end AmpStatus",
    };
    // Compares the whole log, so an additional write or a changed order fails as well.
    EXPECT_EQ(fake.log, expected);
    // The reference has to be emptied in both places, the program and the session.
    EXPECT_EQ(textOf(fake.program[s(k.profileReference)]), "");
    EXPECT_EQ(textOf(fake.session[s(k.profile)]), "");
    EXPECT_EQ(textOf(fake.program[s(k.stompTraces[1])]), "");
    EXPECT_EQ(fake.values[hp::ampStatus], 1.0f);
    EXPECT_TRUE(slots.isMimeonAmpSelected());
    EXPECT_FALSE(slots.isCabinetlessAmpTrace());
    EXPECT_EQ(s(slots.getTraceProgramForKey(k.ampTrace).name), "Twin");
    // The trace keeps its model as Base64, while the chain gets the decoded text.
    EXPECT_EQ(fake.chain["NeuralMimeonAmpNamModelData"], "{ \"model\" : \"Twin\" }");
}

TEST_F(TraceSlotsTest, CabinetlessTracesKeepTheCabinetOfTheLastCabinetlessTrace)
{
    load("Head A", RigvaleTraceSlots::ampSlot); // nothing was put aside yet: the cabinet gets zeros
    EXPECT_TRUE(slots.isCabinetlessAmpTrace());
    // The trace brought cabinet values of its own, but for a trace without a cabinet the values
    // put aside win.
    EXPECT_EQ(cabinet(), (std::array<float, 7>{}));

    // The user shapes the cabinet; another cabinetless trace keeps it, although it set its own.
    for (int i = hp::cabMicXPosition; i <= hp::cabLpfFreq; ++i)
        fake.values[static_cast<size_t>(i)] = 0.1f * static_cast<float>(i - hp::cabMicXPosition + 1);
    // Now 0.1 to 0.7, which differs from anything the traces would write here.
    const auto shaped = cabinet();
    // Leaves only the writes of the next load to be counted.
    fake.parameterWrites.clear();
    load("Head B", RigvaleTraceSlots::ampSlot);
    EXPECT_EQ(cabinet(), shaped);
    EXPECT_EQ(fake.parameterWrites[hp::cabMicXPosition], 2) << "the trace's value, then the saved one";

    // A trace with a cabinet plays its own; the next cabinetless one gets the saved values back.
    load("Twin", RigvaleTraceSlots::ampSlot);
    // 0.05 * 9: the mic position is the ninth parameter of the trace.
    EXPECT_FLOAT_EQ(fake.values[hp::cabMicXPosition], 0.45f);
    load("Head A", RigvaleTraceSlots::ampSlot);
    EXPECT_EQ(cabinet(), shaped);
    // cabResonance is the fifth of the seven values, hence index 4.
    EXPECT_EQ(slots.savedCabinetValue(hp::cabResonance), shaped[4]);
}

TEST_F(TraceSlotsTest, AStompTraceSwitchesItsStompOnAndTouchesNothingElse)
{
    const auto& k = keys();
    // The section is off while the stomp itself is on, so the test can tell apart what happens to
    // each.
    fake.values[hp::stompsStatus] = 0.0f;
    fake.values[hp::stomp2Status] = 1.0f;
    const auto before = fake.values;
    load("Fuzz", RigvaleTraceSlots::stomp2Slot);

    // Gain, volume, then treble, bass and middle; the trace's other positions have no stomp place.
    const std::map<int, float> expected = { { hp::stomp2Gain, 0.05f },  { hp::stomp2Volume, 0.10f }, { hp::stomp2Tone1, 0.25f },
                                            { hp::stomp2Tone2, 0.15f }, { hp::stomp2Tone3, 0.20f },  { hp::stomp2Status, 1.0f } };
    // Goes through all host parameters. Tone 1 must get 0.25 from trace position 4, tone 2 0.15
    // from position 2 and tone 3 0.20 from position 3. stompsStatus has to stay 0, as the slots
    // leave the section to the router.
    for (int i = 0; i < hp::count; ++i)
    {
        const auto found = expected.find(i);
        EXPECT_FLOAT_EQ(fake.values[static_cast<size_t>(i)], found != expected.end() ? found->second : before[static_cast<size_t>(i)]) << i;
    }
    // Switched on again inside a gesture although it was on: the router then opens the section.
    EXPECT_EQ(fake.log, (std::vector<std::string>{ "set MimeonStomp2Trace", "begin Mimeon Stomp 2 Status", "end Mimeon Stomp 2 Status" }));
    // The amplifier and the profile stay selected, unlike when an amplifier trace is loaded.
    EXPECT_EQ(textOf(fake.program[s(k.ampType)]), "RigvaleAmp");
    EXPECT_EQ(textOf(fake.program[s(k.profileName)]), "Rhythm Crunch");
    EXPECT_EQ(s(slots.getTraceProgramForKey(k.stompTraces[1]).name), "Fuzz");
    EXPECT_EQ(fake.chain["NeuralMimeonStomp2NamModelData"], "{ \"model\" : \"Fuzz\" }");
    // Uses count because operator[] would add the missing key.
    EXPECT_EQ(fake.chain.count("NeuralMimeonAmpTraceType"), 0u);

    // Unknown folders, traces and slots change nothing.
    fake.log.clear();
    // The fake logs program writes and gestures, so an empty log means the load stopped before its
    // first write.
    slots.loadTraceIntoSlot(str("Nowhere"), str("Fuzz"), 1);
    load("Missing", 1);
    load("Fuzz", 5);
    load("Fuzz", 0);
    EXPECT_TRUE(fake.log.empty());
}

TEST_F(TraceSlotsTest, QueriesOfTheEditor)
{
    const auto& k = keys();
    EXPECT_FALSE(slots.hasLoadedTrace());
    fake.program[s(k.stompTraces[2])] = Variant::fromString(str("not a record"));
    EXPECT_TRUE(slots.hasLoadedTrace()) << "any text counts, readable or not";
    // Reading is stricter than hasLoadedTrace: text that does not decode gives null.
    EXPECT_TRUE(slots.readTraceFromMetadata(k.stompTraces[2]).isNull());

    // Stores over the unreadable text, then reads the same slot back.
    slots.storeTraceInMetadata(savedTrace("Fuzz", "Stomp"), k.stompTraces[2]);
    const Variant read = slots.readTraceFromMetadata(k.stompTraces[2]);
    ASSERT_TRUE(read.isObject());
    EXPECT_EQ(s(Program(read).name), "Fuzz");

    // Any key but the first three slots' names the third stomp.
    EXPECT_EQ(&slots.getTraceProgramForKey(str("")), &slots.getTraceProgramForKey(k.stompTraces[2]));
    EXPECT_NE(&slots.getTraceProgramForKey(k.ampTrace), &slots.getTraceProgramForKey(k.stompTraces[0]));

    // Empty text stands for an empty slot and passes. "AAAA" is proper Base64 but no zlib stream,
    // and a number is no text at all.
    EXPECT_TRUE(RigvaleTraceSlots::checkRecord(Variant::fromString(str(""))).ok);
    EXPECT_FALSE(RigvaleTraceSlots::checkRecord(Variant::fromString(str("AAAA"))).ok);
    EXPECT_FALSE(RigvaleTraceSlots::checkRecord(Variant::fromDouble(1.0)).ok);
}

TEST_F(TraceSlotsTest, ASlotRecordReachesTheChainAndAnEmptyOneClearsIt)
{
    struct Case
    {
        // The label as it stands in the trace's metadata; the chain has its own spelling without
        // blanks and plus signs.
        const char* type;
        const char* chainType; // null: nothing sent
    };
    // A label that is not in the table sends no type, but the model, tonestack and spectrum of the
    // trace still go out.
    const Case cases[] = { { "Amp", "Amp" },
                           { "Amp + Cab", "AmpCab" },
                           { "Stomp", "Stomp" },
                           { "Stomp + Amp", "StompAmp" },
                           { "Stomp + Amp + Cab", "StompAmpCab" },
                           { "Pedal", nullptr } };
    const auto& k = keys();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The fixture is shared by all cases, so the values of the last one must not be taken for
        // new ones.
        fake.chain.clear();
        fake.chainFades = 0;
        slots.slotChanged(k.ampTrace, Variant::fromString(RigvaleTraceSlotRecord::encode(savedTrace("T", c.type))));
        EXPECT_EQ(fake.chainFades, 1);
        EXPECT_EQ(fake.chain["NeuralMimeonAmpNamModelData"], "{ \"model\" : \"T\" }");
        // The chain wants the tonestack name with a prefix that the trace does not store.
        EXPECT_EQ(fake.chain["NeuralMimeonAmpTonestackModel"], "NeuralMimeonTonestackModelJCM800");
        EXPECT_EQ(fake.chain["NeuralMimeonAmpCompensationSpectrum"], "AACAPw==");
        if (c.chainType != nullptr)
            EXPECT_EQ(fake.chain["NeuralMimeonAmpTraceType"], c.chainType);
        else
            EXPECT_EQ(fake.chain.count("NeuralMimeonAmpTraceType"), 0u);
    }

    // Empty and unreadable records empty the slot, without a fade and without a trace type.
    for (const char* record : { "", "eNrLSA==" })
    {
        fake.chain.clear();
        fake.chainFades = 0;
        slots.slotChanged(k.stompTraces[0], Variant::fromString(str(record)));
        EXPECT_EQ(fake.chainFades, 0);
        EXPECT_EQ(fake.chain["NeuralMimeonStomp1NamModelData"], "");
        EXPECT_EQ(fake.chain["NeuralMimeonStomp1CompensationSpectrum"], "");
        EXPECT_EQ(fake.chain["NeuralMimeonStomp1TonestackModel"], "NeuralMimeonTonestackModelJCM800");
        // Model, spectrum and tonestack are the only keys, so no trace type was sent.
        EXPECT_EQ(fake.chain.size(), 3u);
        // The slot's program falls back to the default, so the editor does not keep showing the
        // trace that was there before.
        EXPECT_EQ(s(slots.getTraceProgramForKey(k.stompTraces[0]).name), "Default");
    }
}

// Passes single metadata entries to the preview player. Model, tonestack and spectrum each come
// with one fade; the trace type and the matching time are sent without one.
TEST_F(TraceSlotsTest, TheTraceBeingEditedReachesThePreviewPlayer)
{
    struct Case
    {
        const char* key;
        Variant value;
        const char* playerKey;
        const char* expected; // null: nothing sent
        int fades;
    };
    // The same model is given once as plain JSON and once as Base64, and both must reach the
    // player as plain text.
    const String model = str("{ \"model\" : 1 }");
    // The player's tonestack name differs from both the trace's and the chain's. An unknown type
    // and a key the player has no use for, such as "Notes", send nothing.
    const Case cases[] = {
        { "TraceData", Variant::fromString(model), "NamModelData", "{ \"model\" : 1 }", 1 },
        { "TraceData", Variant::fromString(encodeBase64String(model)), "NamModelData", "{ \"model\" : 1 }", 1 },
        { "TraceData", Variant::fromString(str("")), "NamModelData", "", 1 },
        { "TraceType", Variant::fromString(str("Stomp + Amp")), "TraceType", "StompAmp", 0 },
        { "TraceType", Variant::fromString(str("Drum")), "TraceType", nullptr, 0 },
        { "TonestackModel", Variant::fromString(str("TonestackModelJCM800")), "TonestackModel", "MarshallJCM800", 1 },
        { "CompensationSpectrum", Variant::fromString(str("AACAPw==")), "CompensationSpectrum", "AACAPw==", 1 },
        { "CabMatchingAudioFileEndTime", Variant::fromString(str("0.5")), "CabMatchingAudioFileEndTime", "0.5", 0 },
        { "Notes", Variant::fromString(str("x")), "Notes", nullptr, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " " + textOf(c.value));
        // Emptied for each case, so the check for nothing sent sees only the current property.
        fake.preview.clear();
        fake.previewFades = 0;
        slots.handleTraceProperty(str(c.key), c.value);
        EXPECT_EQ(fake.previewFades, c.fades);
        if (c.expected != nullptr)
            EXPECT_EQ(fake.preview[c.playerKey], c.expected);
        else
            EXPECT_TRUE(fake.preview.empty());
    }
}
