// Where each chain slot's change goes, and the two routing updates (amplifier type and cabinet
// path) as one table of edge cases.

#include "processor/ChainTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Ostrum;
using ChainTestKit::makeChain;
using ChainTestKit::setText;

namespace
{

// Drives a whole RigvaleMimeon through setParameter() and text settings, then reads the inner
// units back to see where a change arrived. The slot test names its destinations by this enum, and
// componentsOf() turns such a name into the actual units, one per channel or a single player for
// both. The later tests look at what a plain copy does not show: operations that combine several
// slots, preview gains, and which units are on or bypassed after a sequence of changes. Order
// matters there, because routing depends on values set earlier and the amplifier switch is taken
// up when a block is processed.
enum class Target
{
    cores,
    octavers,
    volumePedals,
    wahs,
    compressors,
    stomp1,
    stomp2,
    stomp3,
    ampPlayer,
    postEqs,
    builtInCabinets,
    // The number is the cabinet slot, not the channel; both channels have both slots.
    neuralCabinet0,
    neuralCabinet1
};

// The parameter component a target's inner index lives on, per channel (players have one).
std::vector<ProgrammableComponent*> componentsOf(RigvaleMimeon& chain, Target t)
{
    // There is no default label, so a compiler that checks enum switches can warn when a new
    // target has no case.
    switch (t)
    {
        // Units kept per channel are returned as a pair, so a test sees a change that reached one
        // channel but not the other.
        case Target::cores: return { &chain.getCore(0), &chain.getCore(1) };
        case Target::octavers: return { &chain.getOctaver(0), &chain.getOctaver(1) };
        case Target::volumePedals: return { &chain.getVolumePedal(0), &chain.getVolumePedal(1) };
        case Target::wahs: return { &chain.getWah(0), &chain.getWah(1) };
        case Target::compressors: return { &chain.getCompressor(0), &chain.getCompressor(1) };
        // A stomp player is one object for both channels, and the index here is the player's
        // number.
        case Target::stomp1: return { &chain.getStompPlayer(0) };
        case Target::stomp2: return { &chain.getStompPlayer(1) };
        case Target::stomp3: return { &chain.getStompPlayer(2) };
        case Target::ampPlayer: return { &chain.getAmpPlayer() };
        case Target::postEqs: return { &chain.getPostEq(0), &chain.getPostEq(1) };
        // The parameters are read from the unit inside the cabinet, not from the cabinet around
        // it.
        case Target::builtInCabinets: return { &chain.getCabinet(0).getCabinetUnit(), &chain.getCabinet(1).getCabinetUnit() };
        // The outer index is the channel and the inner one the cabinet slot; the next case differs
        // only in the inner one.
        case Target::neuralCabinet0: return { &chain.getNeuralCabinet(0).getCabinet(0), &chain.getNeuralCabinet(1).getCabinet(0) };
        case Target::neuralCabinet1: return { &chain.getNeuralCabinet(0).getCabinet(1), &chain.getNeuralCabinet(1).getCabinet(1) };
    }
    // Reached only by a value outside the enum, and the caller's loop then has nothing to check.
    return {};
}

} // namespace

// Sends one change per row through the chain and reads it back from the units that row lists, on
// both channels where they exist per channel.
TEST(ChainRouting, EverySlotReachesItsInnerParameters)
{
    struct Case
    {
        int index;
        // Target and inner parameter index; several entries mean that one change fans out.
        std::vector<std::pair<Target, int>> reaches;
    };
    // The first cabinet's slots fan out: 102 goes to the amplifier player, the built-in cabinets
    // and neural slot 0, while 105 lists no built-in cabinet parameter and 106 to 108 list no
    // neural one. The second cabinet's rows name neural slot 1 alone. The gate threshold at 141
    // goes to inner 16 of all four players.
    const Case cases[] = {
        { 3, { { Target::cores, 3 } } },
        { 6, { { Target::cores, 6 } } },
        { 8, { { Target::postEqs, 0 } } },
        { 10, { { Target::octavers, 0 } } },
        { 14, { { Target::octavers, 4 } } },
        { 16, { { Target::volumePedals, 1 } } },
        { 18, { { Target::wahs, 1 } } },
        { 25, { { Target::compressors, 5 } } },
        { 27, { { Target::stomp1, 1 } } },
        { 29, { { Target::stomp1, 5 } } },
        { 30, { { Target::stomp1, 3 } } },
        { 31, { { Target::stomp1, 4 } } },
        { 35, { { Target::stomp2, 5 } } },
        { 43, { { Target::stomp3, 4 } } },
        { 44, { { Target::cores, 7 } } },
        { 75, { { Target::cores, 38 } } },
        { 88, { { Target::cores, 51 } } },
        { 89, { { Target::cores, 52 }, { Target::ampPlayer, 1 } } },
        { 90, { { Target::cores, 53 }, { Target::ampPlayer, 3 } } },
        { 92, { { Target::cores, 55 }, { Target::ampPlayer, 5 } } },
        { 93, { { Target::cores, 56 }, { Target::ampPlayer, 2 } } },
        { 95, { { Target::cores, 58 }, { Target::ampPlayer, 6 } } },
        { 96, { { Target::cores, 59 }, { Target::ampPlayer, 7 } } },
        { 97, { { Target::cores, 60 } } },
        { 99, { { Target::cores, 62 }, { Target::ampPlayer, 8 } } },
        { 100, { { Target::cores, 63 } } },
        { 102, { { Target::ampPlayer, 9 }, { Target::builtInCabinets, 1 }, { Target::neuralCabinet0, 1 } } },
        { 103, { { Target::ampPlayer, 10 }, { Target::builtInCabinets, 2 }, { Target::neuralCabinet0, 2 } } },
        { 104, { { Target::ampPlayer, 11 }, { Target::builtInCabinets, 3 }, { Target::neuralCabinet0, 3 } } },
        { 105, { { Target::ampPlayer, 12 }, { Target::neuralCabinet0, 4 } } },
        { 106, { { Target::ampPlayer, 13 }, { Target::builtInCabinets, 4 } } },
        { 107, { { Target::ampPlayer, 14 }, { Target::builtInCabinets, 5 } } },
        { 108, { { Target::ampPlayer, 15 }, { Target::builtInCabinets, 6 } } },
        { 112, { { Target::neuralCabinet1, 1 } } },
        { 114, { { Target::neuralCabinet1, 3 } } },
        { 115, { { Target::neuralCabinet1, 4 } } },
        { 124, { { Target::postEqs, 2 } } },
        { 135, { { Target::postEqs, 13 } } },
        { 141, { { Target::ampPlayer, 16 }, { Target::stomp1, 16 }, { Target::stomp2, 16 }, { Target::stomp3, 16 } } },
    };
    // One chain serves every row (building one warms its cores up): each row sets a value no
    // row before it set, so only its own change can have put it there.
    auto chain = makeChain();
    // Start and step are multiples of 1/128, so the additions are exact in float. The 39 rows use
    // 0.3203125 to 0.6171875, inside the slots' range of 0 to 1.
    float value = 0.3125f;
    for (const Case& c : cases)
    {
        value += 0.0078125f;
        // Switch slots such as 10 get a fraction too; the raw value is read back, not a rounded on
        // or off state.
        chain->setParameter(c.index, value);
        // Slot 89, for example, is read from two cores and the amplifier player, three reads for
        // one change.
        for (const auto& [target, inner] : c.reaches)
            for (ProgrammableComponent* unit : componentsOf(*chain, target))
                EXPECT_NEAR(unit->getParameterValue(inner), value, 1e-6) << "chain " << c.index << " inner " << inner;
    }
}

// A microphone position has coordinates set by separate slots, so a change of one must keep the
// other, and the second cabinet's values must stay out of the first.
TEST(ChainRouting, CabinetSlotOperationsTakeTheOtherCoordinateAndTheSlot)
{
    auto chain = makeChain();
    // Y goes first, so the X change after it would undo it if it passed on anything but the
    // current Y.
    chain->setParameter(ChainParameters::cabMicY, 0.25f);
    chain->setParameter(ChainParameters::cabMicX, 0.75f);
    chain->setParameter(ChainParameters::cabMicAngle, 0.4f);
    // Both coordinates differ from the first cabinet's, so a mix-up of slots or of X and Y shows
    // in the values.
    chain->setParameter(ChainParameters::cab2MicY, 0.125f);
    chain->setParameter(ChainParameters::cab2MicX, 0.875f);
    chain->setParameter(ChainParameters::cabsBalance, 0.2f);
    chain->setParameter(ChainParameters::cab2Status, 0.0f);
    for (int c = 0; c < 2; ++c)
    {
        // The built-in cabinet follows the first cabinet's slots only: it keeps 0.75 and 0.25
        // although Cab2's coordinates were set later.
        Zephal& builtIn = chain->getCabinet(c).getCabinetUnit();
        EXPECT_FLOAT_EQ(builtIn.getParameterValue(1), 0.75f);
        EXPECT_FLOAT_EQ(builtIn.getParameterValue(2), 0.25f);
        // The angle is asked of the cabinet, not of the unit inside it, where the two coordinates
        // are read.
        EXPECT_FLOAT_EQ(chain->getCabinet(c).getMicAngle(), 0.4f);
        ChainNeuralCabinet& neural = chain->getNeuralCabinet(c);
        EXPECT_FLOAT_EQ(neural.getCabinet(0).getParameterValue(1), 0.75f);
        EXPECT_FLOAT_EQ(neural.getCabinet(0).getParameterValue(2), 0.25f);
        EXPECT_FLOAT_EQ(neural.getCabinet(1).getParameterValue(1), 0.875f);
        EXPECT_FLOAT_EQ(neural.getCabinet(1).getParameterValue(2), 0.125f);
        EXPECT_FLOAT_EQ(neural.getBalance(), 0.2f);
        // Switching Cab2 off must leave the first slot enabled.
        EXPECT_TRUE(neural.isSlotEnabled(0));
        EXPECT_FALSE(neural.isSlotEnabled(1));
    }
}

// The reference and direct output slots are scaled in decibels from -18 to 18, giving a gain of
// 10^(dB/20), while the direct input gain is twice its slot value.
TEST(ChainRouting, PreviewLevels)
{
    auto chain = makeChain();
    // The three slots start at 0.5, which is 0 dB on the decibel scale and 2 * 0.5 on the linear
    // one, so unity must come out exactly.
    EXPECT_EQ(chain->getReferenceGain(), 1.0);
    EXPECT_EQ(chain->getDirectInputGain(), 1.0);
    EXPECT_EQ(chain->getDirectOutputGain(), 1.0);
    chain->setParameter(ChainParameters::referenceLevel, 0.0f);
    chain->setParameter(ChainParameters::directOutputLevel, 1.0f);
    chain->setParameter(ChainParameters::directInputLevel, 1.0f);
    // 0 on the slot is -18 dB: -18 / 20 = -0.9, a gain of about 0.126.
    EXPECT_NEAR(chain->getReferenceGain(), std::pow(10.0, -0.9), 1e-6);
    // +18 dB is a gain of about 7.94; the wider tolerance goes with the larger number.
    EXPECT_NEAR(chain->getDirectOutputGain(), std::pow(10.0, 0.9), 1e-5);
    EXPECT_EQ(chain->getDirectInputGain(), 2.0);
    chain->setParameter(ChainParameters::referenceLevel, 0.5f);
    EXPECT_EQ(chain->getReferenceGain(), 1.0);
}

// The routing updates: after each sequence of changes, which path runs. The last relevant
// change decides, whichever handler made it.
TEST(ChainRouting, AmplifierTypeAndCabinetRoutingEdgeCases)
{
    using Step = std::function<void(RigvaleMimeon&)>;
    // The step keeps its own copies of index and value, because it runs after this call has
    // returned.
    auto param = [](int i, float v) -> Step { return [=](RigvaleMimeon& c) { c.setParameter(i, v); }; };
    // Only the pointers are copied, so key and value must outlive the step; the string literals
    // passed here do.
    auto meta = [](const char* k, const char* v) -> Step { return [=](RigvaleMimeon& c) { setText(c, k, v); }; };
    const Step neural = meta("PlayerAmpType", "PlayerAmpTypeNeuralMimeon");
    const Step circuit = meta("PlayerAmpType", "PlayerAmpTypeRigvaleMimeon");

    struct Expected
    {
        float amplifier;    // cores' inner 6
        // Not always the value of the PreEq Status slot: the neural type holds it at 0 whatever
        // the slot says.
        float preEq;        // cores' inner 2
        // 1 only when the neural type is chosen and AmpStatus is on.
        float playerOn;     // amplifier player's Status
        // True only for the circuit type with Cabinet Status on.
        bool circuitPath;   // compensation convolvers and built-in cabinets on
        // Needs three things at once: the neural type, a trace type of Amp or StompAmp, and at
        // least one enabled cabinet slot.
        bool neuralCabinet; // neural cabinets on
    };
    struct Case
    {
        const char* name;
        // Run in order on top of the defaults; an empty list checks the defaults themselves.
        std::vector<Step> steps;
        Expected expected;
    };
    // In the row that returns to the circuit type, PreEq is switched off while the neural type
    // holds it at 0 anyway. Going back must then give 0, not 1, which shows that the slot's value
    // was remembered. In the Amp trace rows the neural cabinets stay on with slot 111 off, go off
    // once 121 is off too, and come back with it.
    const Case cases[] = {
        { "defaults", {}, { 1, 1, 0, true, false } },
        { "neural type", { neural }, { 0, 0, 1, false, false } },
        { "an unknown type is the circuit type", { meta("PlayerAmpType", "Other") }, { 1, 1, 0, true, false } },
        { "PreEq off with the circuit type", { param(2, 0) }, { 1, 0, 0, true, false } },
        { "PreEq off under the neural type stays off", { neural, param(2, 0) }, { 0, 0, 1, false, false } },
        { "PreEq on under the neural type stays off", { param(2, 0), neural, param(2, 1) }, { 0, 0, 1, false, false } },
        { "back to the circuit type restores PreEq", { neural, param(2, 0), circuit }, { 1, 0, 0, true, false } },
        { "AmpStatus off with the circuit type", { param(101, 0) }, { 1, 1, 0, true, false } },
        { "AmpStatus off with the neural type", { neural, param(101, 0) }, { 0, 0, 0, false, false } },
        { "AmpStatus back on", { param(101, 0), neural, param(101, 1) }, { 0, 0, 1, false, false } },
        { "Cabinet Status off", { param(7, 0) }, { 1, 1, 0, false, false } },
        { "Cabinet Status on again", { param(7, 0), param(7, 1) }, { 1, 1, 0, true, false } },
        { "neural Amp trace", { meta("NeuralMimeonAmpTraceType", "Amp"), neural }, { 0, 0, 1, false, true } },
        { "neural StompAmp trace", { neural, meta("NeuralMimeonAmpTraceType", "StompAmp") }, { 0, 0, 1, false, true } },
        { "neural AmpCab trace", { neural, meta("NeuralMimeonAmpTraceType", "AmpCab") }, { 0, 0, 1, false, false } },
        { "neural StompAmpCab trace", { neural, meta("NeuralMimeonAmpTraceType", "StompAmpCab") }, { 0, 0, 1, false, false } },
        { "AmpCab trace with both slots off and on",
          { neural, meta("NeuralMimeonAmpTraceType", "AmpCab"), param(111, 0), param(111, 1) },
          { 0, 0, 1, false, false } },
        { "Amp trace, slot 0 off", { neural, meta("NeuralMimeonAmpTraceType", "Amp"), param(111, 0) }, { 0, 0, 1, false, true } },
        { "Amp trace, both slots off",
          { neural, meta("NeuralMimeonAmpTraceType", "Amp"), param(111, 0), param(121, 0) },
          { 0, 0, 1, false, false } },
        { "Amp trace, slot 1 back on",
          { neural, meta("NeuralMimeonAmpTraceType", "Amp"), param(111, 0), param(121, 0), param(121, 1) },
          { 0, 0, 1, false, true } },
        { "Amp trace under the circuit type", { meta("NeuralMimeonAmpTraceType", "Amp") }, { 1, 1, 0, true, false } },
        { "Cabinet Status does not switch the neural cabinets",
          { neural, meta("NeuralMimeonAmpTraceType", "Amp"), param(7, 0) },
          { 0, 0, 1, false, true } },
        { "an unknown trace type has its cabinet",
          { neural, meta("NeuralMimeonAmpTraceType", "Amp"), meta("NeuralMimeonAmpTraceType", "X") },
          { 0, 0, 1, false, false } },
    };
    // One chain serves every row (building one is slow): before a row, the values the rows
    // touch go back to their defaults, which puts the routing back where construction left it.
    auto chain = makeChain();
    // The circuit type comes last, so after a row that ended in the neural type the switch back
    // finds the other values already restored.
    const std::vector<Step> defaults = { param(2, 1),   param(7, 1),   param(101, 1),
                                         param(111, 1), param(121, 1), meta("NeuralMimeonAmpTraceType", ""),
                                         circuit };
    for (const Case& c : cases)
    {
        for (const Step& step : defaults)
            step(*chain);
        for (const Step& step : c.steps)
            step(*chain);
        // One output buffer serves both channels because the sound is not examined.
        double silence[16] = {}, out[16];
        chain->processStereo(silence, silence, out, out, 16); // the cores take their amplifier switch
        // A unit outside the running path reports Bypassed, so the table's flags are turned into
        // that pair of states.
        const UnitStatus circuitState = c.expected.circuitPath ? UnitStatus::On : UnitStatus::Bypassed;
        const UnitStatus neuralState = c.expected.neuralCabinet ? UnitStatus::On : UnitStatus::Bypassed;
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ(chain->getCore(ch).getParameterValue(6), c.expected.amplifier) << c.name;
            // The state in effect, beside the stored switch checked above: reading both tells a
            // lost change from one that was not taken up by the block.
            EXPECT_EQ(chain->getCore(ch).isAmplifierOn(), c.expected.amplifier == 1.0f) << c.name;
            EXPECT_EQ(chain->getCore(ch).getParameterValue(2), c.expected.preEq) << c.name;
            // The compensation and the built-in cabinet share one expectation, as they must go on
            // and off together.
            EXPECT_EQ(chain->getCompensation(ch).getStatus(), circuitState) << c.name;
            EXPECT_EQ(chain->getCabinet(ch).getStatus(), circuitState) << c.name;
            EXPECT_EQ(chain->getNeuralCabinet(ch).getStatus(), neuralState) << c.name;
        }
        // Outside the channel loop because one amplifier player serves both channels.
        EXPECT_EQ(chain->getAmpPlayer().getParameterValue(0), c.expected.playerOn) << c.name;
    }
}

// The section switch overrides the units' own switches in both directions, and a later change of a
// unit's own switch takes over again for that unit.
TEST(ChainRouting, StompsStatusSwitchesEveryStompAndTheCoresPedals)
{
    auto chain = makeChain();
    chain->setParameter(ChainParameters::octaverStatus, 1.0f); // the octaver's own switch
    chain->setParameter(ChainParameters::stompsStatus, 0.0f);
    // Checks the stomp units outside the cores for one state; when goes into the message to tell
    // the two calls apart.
    auto states = [&](UnitStatus s, const char* when) {
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ(chain->getOctaver(c).getStatus(), s) << when;
            EXPECT_EQ(chain->getVolumePedal(c).getStatus(), s) << when;
            EXPECT_EQ(chain->getWah(c).getStatus(), s) << when;
            EXPECT_EQ(chain->getCompressor(c).getStatus(), s) << when;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(chain->getStompPlayer(i).getStatus(), s) << when;
    };
    states(UnitStatus::Bypassed, "section off");
    for (int c = 0; c < 2; ++c)
    {
        // The cores get the section switch as inner 1, and their own pedals show it as a group
        // status.
        EXPECT_EQ(chain->getCore(c).getParameterValue(1), 0.0f);
        for (int s = 0; s < ChainCore::stompCount; ++s)
            EXPECT_EQ(chain->getCore(c).getStomp(s).getGroupStatus(), UnitStatus::Bypassed) << s;
        // The amplifier and cabinets keep running.
        EXPECT_EQ(chain->getCore(c).getParameterValue(6), 1.0f);
        EXPECT_EQ(chain->getCabinet(c).getStatus(), UnitStatus::On);
    }
    chain->setParameter(ChainParameters::stompsStatus, 1.0f);
    // On is expected even for the wah, whose own switch is still at its default of 0.
    states(UnitStatus::On, "section on, whatever the units' own switches");
    EXPECT_EQ(chain->getCore(0).getParameterValue(1), 1.0f);
    EXPECT_EQ(chain->getCore(1).getStomp(ChainCore::hm2Stomp).getGroupStatus(), UnitStatus::On);

    // A unit's own switch sets its state again afterwards.
    chain->setParameter(ChainParameters::volumePedalStatus, 0.0f);
    // Both channels must follow the one slot.
    EXPECT_EQ(chain->getVolumePedal(0).getStatus(), UnitStatus::Bypassed);
    EXPECT_EQ(chain->getVolumePedal(1).getStatus(), UnitStatus::Bypassed);
    // The wah stays on from the section switch, since the change above concerned the volume pedal
    // alone.
    EXPECT_EQ(chain->getWah(0).getStatus(), UnitStatus::On);
}
