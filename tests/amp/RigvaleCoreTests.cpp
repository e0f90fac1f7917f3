/*
 * Drives one RigvaleCore at a time, its preamplifiers and power amplifier replaced by probes that
 * apply plain gains and record what they receive, so that expected values can be worked out by
 * hand. A test builds a fresh core, sends it parameters or selections, processes audio and then
 * compares the output, the probes' records or the core's getters. Amplifier status, dry level and
 * model choice are taken over at the start of a block, so a test that reads them back processes a
 * short silent block first. No state passes from one test to another.
 */
#include "Source/amp/RigvaleCore.h"
#include "Source/amp/RigvaleCoreParameters.h"
#include "Source/effects/BossDS1Lite.h"
#include "framework/dsp/PolyphaseIIROversamplerWrapper.h"
#include "tests/amp/CoreTestKit.h"
#include "tests/dsp/AllocationCounter.h"
#include "tests/effects/UnitTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Ostrum;
using namespace CoreTestKit;

namespace
{

// Four times 44.1 kHz, the rate a core sees inside the oversampler at a 44.1 kHz host.
constexpr float rate = 176400.0f;

// Built at 44.1 kHz and moved to its rate, as the owner does.
std::unique_ptr<RigvaleCore> makeCore(float at = rate, int blockSize = 256)
{
    // The probePreamp and probePowerAmp helpers used below need a core built from probeModels; one
    // built from the standard models has no probes to read.
    auto core = std::make_unique<RigvaleCore>(44100.0f, probeModels);
    core->setBlockSize(blockSize);
    // The rate change runs the warm-up, so the probes have already counted samples of silence when
    // the core is returned. A test that counts samples has to allow for them.
    core->setSampleRate(at);
    return core;
}

// Every stomp and the pre-equaliser bypassed: what reaches the amplifier path is the input.
void bypassStompsAndEqualiser(RigvaleCore& core)
{
    // This one switch overrides all the stomps' own statuses, so none of them needs to be turned
    // off separately.
    core.setParameter(RigvaleCoreParameters::stompsStatus, 0.0f);
    core.setParameter(RigvaleCoreParameters::preEqStatus, 0.0f);
}

std::vector<double> testSignal(size_t n = 1024)
{
    auto x = SignalKit::randomSignal<double>(n, 7);
    // Rounding errors grow with the size of the samples, and the dry level test compares against
    // an absolute 1e-15. A louder signal here could make that test fail without any change in the
    // core.
    for (double& v : x)
        v *= 0.25;
    return x;
}

// Walks the length of a, so b must be at least as long. Two empty vectors give 0.
double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

// Gives the scale for relative tolerances, and an exact 0 for a silent or empty signal, which the
// oversampler test relies on.
double largestMagnitude(const std::vector<double>& a)
{
    double m = 0.0;
    for (double v : a)
        m = std::max(m, std::fabs(v));
    return m;
}

// The value the routing test sends to core index i: distinct for every index.
float valueFor(int index) { return 0.1f + (float)index / 100.0f; }

} // namespace

TEST(RigvaleCoreRouting, EveryIndexReachesItsTarget)
{
    auto core = makeCore();
    // All the values are sent before the first check, so an index that also overwrote another
    // one's target would show up as a wrong value there. Comparing with equality works because the
    // parameters hand back the very float they were given.
    for (int index = 1; index < RigvaleCore::parameterCount; ++index)
        core->setParameter(index, valueFor(index));

    // The stomp parameters: core index, stomp, local index and its name there.
    struct StompTarget
    {
        int index, stomp, local;
        const char* name;
    };
    // Listed by core index, which does not always follow the stomp's own order: core index 25 is
    // the Precision Drive's Attack at local 4, while 26 is its Level at local 3, and the HM2's
    // four knobs sit at locals 7 to 10.
    const StompTarget stompTargets[] = {
        { 7, RigvaleCore::ds1Stomp, 0, "Status" },
        { 8, RigvaleCore::ds1Stomp, 1, "Drive" },
        { 9, RigvaleCore::ds1Stomp, 2, "Tone" },
        { 10, RigvaleCore::ds1Stomp, 3, "Level" },
        { 11, RigvaleCore::od808Stomp, 0, "Status" },
        { 12, RigvaleCore::od808Stomp, 1, "Overdrive" },
        { 13, RigvaleCore::od808Stomp, 2, "Tone" },
        { 14, RigvaleCore::od808Stomp, 3, "Balance" },
        { 15, RigvaleCore::bbPreampStomp, 0, "Status" },
        { 16, RigvaleCore::bbPreampStomp, 1, "Gain" },
        { 17, RigvaleCore::bbPreampStomp, 2, "Bass" },
        { 18, RigvaleCore::bbPreampStomp, 3, "Treble" },
        { 19, RigvaleCore::bbPreampStomp, 4, "Volume" },
        { 20, RigvaleCore::thirtyThreeStomp, 0, "Status" },
        { 21, RigvaleCore::thirtyThreeStomp, 1, "Volume" },
        { 22, RigvaleCore::precisionDriveStomp, 0, "Status" },
        { 23, RigvaleCore::precisionDriveStomp, 1, "Drive" },
        { 24, RigvaleCore::precisionDriveStomp, 2, "Tone" },
        { 25, RigvaleCore::precisionDriveStomp, 4, "Attack" },
        { 26, RigvaleCore::precisionDriveStomp, 3, "Level" },
        { 27, RigvaleCore::hm2Stomp, 0, "Status" },
        { 28, RigvaleCore::hm2Stomp, 10, "Dist" },
        { 29, RigvaleCore::hm2Stomp, 8, "Low" },
        { 30, RigvaleCore::hm2Stomp, 9, "High" },
        { 31, RigvaleCore::hm2Stomp, 7, "Level" },
        { 32, RigvaleCore::sixBandStomp, 0, "Status" },
        { 33, RigvaleCore::sixBandStomp, 1, "Gain 100" },
        { 34, RigvaleCore::sixBandStomp, 2, "Gain 200" },
        { 35, RigvaleCore::sixBandStomp, 3, "Gain 400" },
        { 36, RigvaleCore::sixBandStomp, 4, "Gain 800" },
        { 37, RigvaleCore::sixBandStomp, 5, "Gain 1600" },
        { 38, RigvaleCore::sixBandStomp, 6, "Gain 3200" },
    };
    for (const auto& t : stompTargets)
    {
        // The name check proves that the local index in the table points at the intended knob; the
        // value check proves that the core index arrives there. For example, core index 8 must
        // leave 0.18 in the DS-1's Drive.
        auto& stomp = core->getStomp(t.stomp);
        EXPECT_EQ(stomp.getParameter(t.local).name.toStdString(), t.name) << "core index " << t.index;
        EXPECT_EQ(stomp.getParameterValue(t.local), valueFor(t.index)) << "core index " << t.index;
    }
    // In slot order, not in core index order: the DS-1 has the lowest core indices but is the
    // third slot.
    const char* const stompNames[] = { "OD808", "BB Preamp", "DS-1", "33", "Precision Drive", "HM2", "MXR6Bands" };
    for (int s = 0; s < RigvaleCore::stompCount; ++s)
    {
        EXPECT_EQ(core->getStomp(s).getName().toStdString(), stompNames[s]);
        // Index 1 was sent 0.11. The group status can be read at once, whereas a stomp's effective
        // status follows only at the next block.
        EXPECT_EQ(core->getStomp(s).getGroupStatus(), UnitStatus::Bypassed) << "index 1 below 0.5";
    }

    // The pre-equaliser: 2 its status, 39 .. 51 its parameters 1 .. 13.
    EXPECT_EQ(core->getPreEq().getParameterValue(0), valueFor(2));
    for (int index = 39; index <= 51; ++index)
        EXPECT_EQ(core->getPreEq().getParameterValue(index - 38), valueFor(index)) << "core index " << index;

    // 52 every preamplifier's gain; 54 also the SVT's middle and nobody else's.
    for (int p = 0; p < RigvaleCore::preampCount; ++p)
    {
        // Gain is the probe's value 0, here 0.62. A probe answers unset for a value it was never
        // sent, which is how the next check shows that 0.64 from index 54 went to the SVT alone.
        EXPECT_EQ(probePreamp(*core, p).value(0), valueFor(52)) << "preamp " << p;
        EXPECT_EQ(probePreamp(*core, p).value(1), p == RigvaleCore::svtPreamp ? valueFor(54) : unset) << "preamp " << p;
    }

    // 53 .. 57 the five knobs of all three tonestacks, 58 .. 62 the power amplifier.
    for (int slot = 0; slot < RigvaleCore::tonestackSlotCount; ++slot)
        for (int index = 53; index <= 57; ++index)
            EXPECT_EQ(core->getTonestack(slot).getTarget(index - 53), valueFor(index)) << "slot " << slot << " index " << index;
    for (int index = 58; index <= 62; ++index)
        EXPECT_EQ(probePowerAmp(*core).value(index - 58), valueFor(index));

    // 6 and 63 reach the core's own record, taken at the next block.
    EXPECT_TRUE(core->isAmplifierOn());
    // Until this block runs the amplifier still reads as on, although index 6 was sent 0.16. The
    // two checks around it pin down that the change waits for the block.
    std::vector<double> block(16, 0.0);
    core->processMono(block.data(), block.data(), 16);
    EXPECT_FALSE(core->isAmplifierOn()) << "index 6 below 0.5";
    // 0.73 times 4 is 2.92. Multiplying by four is exact in binary floating point, so equality
    // holds.
    EXPECT_EQ(core->getDryGain(), (double)(valueFor(63) * 4.0f));

    EXPECT_EQ(core->getParameter(63).name.toStdString(), "Direct Dry Level");
    EXPECT_EQ(core->getParameterDefault(63), 0.0f);
}

TEST(RigvaleCoreRouting, InertIndicesChangeNothing)
{
    auto core = makeCore();
    // An untouched core built the same way supplies the default values, so the test need not list
    // them.
    const auto fresh = makeCore();
    // 0, 3, 4 and 5 lie inside the index range and 64 and 100 beyond its end; both kinds must be
    // ignored. 0.9 would switch a status on and move a knob if one were connected.
    for (int index : { 0, 3, 4, 5, 64, 100 })
        core->setParameter(index, 0.9f);
    // Without a block, a change that was merely queued would go unnoticed.
    std::vector<double> block(16, 0.0);
    core->processMono(block.data(), block.data(), 16);
    for (int s = 0; s < RigvaleCore::stompCount; ++s)
    {
        EXPECT_EQ(core->getStomp(s).getGroupStatus(), UnitStatus::On);
        for (int k = 0; k < core->getStomp(s).getParameterCount(); ++k)
            EXPECT_EQ(core->getStomp(s).getParameterValue(k), fresh->getStomp(s).getParameterValue(k));
    }
    for (int k = 0; k < core->getPreEq().getParameterCount(); ++k)
        EXPECT_EQ(core->getPreEq().getParameterValue(k), fresh->getPreEq().getParameterValue(k));
    for (int p = 0; p < RigvaleCore::preampCount; ++p)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(probePreamp(*core, p).value(k), unset);
    for (int slot = 0; slot < RigvaleCore::tonestackSlotCount; ++slot)
        EXPECT_FALSE(core->getTonestack(slot).isActive());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(probePowerAmp(*core).value(k), unset);
    EXPECT_TRUE(core->isAmplifierOn());
    EXPECT_EQ(core->getDryGain(), 0.0);
}

TEST(RigvaleCore, AmplifierPathRunsEveryStageWithTheTrimOfItsPreampAndTonestack)
{
    // The stand-in stages are gains, so the path is the selected tonestack's filter of twice the
    // input, times 3, times the trim times 0.2, times 5, times 0.025.
    const auto in = testSignal(512);
    for (int preamp = 0; preamp < RigvaleCore::preampCount; ++preamp)
        for (int type = 0; type < RigvaleCore::tonestackTypeCount; ++type)
        {
            // A new core for each pair keeps the filter state of one combination out of the next,
            // so the output can be compared from its first sample.
            auto core = makeCore();
            bypassStompsAndEqualiser(*core);
            core->setPreampIndex(preamp);
            core->setTonestackType(type);
            const auto out = UnitTestKit::processMono(*core, in);

            std::unique_ptr<RigvaleTonestackFilter> reference;
            // Types 5 and 8 have circuits of their own; the others are variants of the FMV, where
            // the type number is also the variant number. The knobs stay at their defaults in both
            // the core and the reference.
            if (type == 5)
                reference = std::make_unique<PVTonestack>(rate);
            else if (type == 8)
                reference = std::make_unique<BaxandallTonestack>(rate);
            else
            {
                auto fmv = std::make_unique<FMVTonestack>(rate);
                fmv->setCircuitVariant(type);
                reference = std::move(fmv);
            }
            std::vector<double> want(in.size());
            for (size_t i = 0; i < in.size(); ++i)
                want[i] = ProbePreamp::stageGain * in[i];
            reference->process(want.data(), want.data(), (int)want.size());
            // The fixed gains come to 2 * 3 * 0.2 * 5 * 0.025 = 0.15, the 2 having been applied
            // before the filter. With preamp 3 and type 3 the trim is 0.0658, so the filtered
            // input is scaled by 0.00987 overall.
            for (double& v : want)
                v = (((v * ProbePreamp::outputStageGain) * (RigvaleCore::gainTableEntry(preamp, type) * 0.2)) * ProbePowerAmp::gain)
                    * 0.025;
            // The tolerance follows the output level because the trims differ so much: 0.0034 in
            // one entry and 14.15964 in another, sign aside. A fixed limit would be too loose for
            // the first or too tight for the second.
            EXPECT_LE(largestDifference(out, want), 1e-12 * largestMagnitude(want)) << "preamp " << preamp << " type " << type;
        }
}

TEST(RigvaleCore, GainTableEntriesAndSigns)
{
    struct Entry
    {
        // The column is the tonestack type, the same number that setTonestackType takes.
        int preamp, column;
        double value;
    };
    for (auto e : { Entry{ 0, 0, -0.5048 }, Entry{ 0, 5, -14.15964 }, Entry{ 3, 3, 0.0658 }, Entry{ 4, 7, -0.316575 },
                    Entry{ 8, 4, -0.0034 }, Entry{ 9, 8, -2.185 }, Entry{ 10, 7, 0.00968 } })
        EXPECT_EQ(RigvaleCore::gainTableEntry(e.preamp, e.column), e.value) << e.preamp << ", " << e.column;
    // Most models invert the signal; the two Wizard channels are each other's negatives.
    for (int column = 0; column < RigvaleCore::tonestackTypeCount; ++column)
        for (int preamp = 0; preamp < RigvaleCore::preampCount; ++preamp)
        {
            // A trim above zero keeps the polarity. Changing the sign of an entry flips the
            // amplified signal against the dry signal mixed with it, so the signs are checked over
            // the whole table.
            const bool keepsSign = preamp == 1 || preamp == 3 || preamp == 10;
            EXPECT_EQ(RigvaleCore::gainTableEntry(preamp, column) > 0.0, keepsSign) << preamp << ", " << column;
            if (preamp == 2)
            {
                EXPECT_EQ(RigvaleCore::gainTableEntry(2, column), -RigvaleCore::gainTableEntry(1, column));
            }
        }
}

TEST(RigvaleCore, DirectDryLevelAddsUpToFourTimesTheInput)
{
    const auto in = testSignal();
    // Each run uses a new core and the same input, so two runs differ only in the settings passed
    // in and their difference is the dry part alone.
    auto run = [&](float dry, bool amplifier) {
        auto core = makeCore();
        bypassStompsAndEqualiser(*core);
        core->setParameter(RigvaleCoreParameters::amplifierStatus, amplifier ? 1.0f : 0.0f);
        core->setParameter(RigvaleCoreParameters::directDryLevel, dry);
        return UnitTestKit::processMono(*core, in);
    };
    for (bool amplifier : { false, true })
    {
        const auto none = run(0.0f, amplifier), full = run(1.0f, amplifier), half = run(0.5f, amplifier);
        for (size_t i = 0; i < in.size(); ++i)
        {
            // With the amplifier off, a sample of 0.1 comes out as 0.1 at dry 0 and as 0.5 at dry
            // 1; the difference is 0.4, four times the input.
            ASSERT_NEAR(full[i] - none[i], 4.0 * in[i], 1e-15) << i;
            ASSERT_NEAR(half[i] - none[i], 2.0 * in[i], 1e-15) << i;
            if (!amplifier)
            {
                // Equality, not a tolerance: with everything bypassed and the dry gain at 0, no
                // arithmetic may alter the samples.
                ASSERT_EQ(none[i], in[i]) << "the bypassed path leaves the signal";
            }
        }
    }
}

TEST(RigvaleCore, AmplifierOffGivesTheStompsTheEqualiserAndTheDryMix)
{
    const auto in = testSignal(2048);
    auto core = makeCore();
    core->setParameter(RigvaleCoreParameters::stompsStatus, 1.0f);
    // The six other stomps' own statuses. The DS-1's is index 7, set on just below.
    for (int status : { 11, 15, 20, 22, 27, 32 })
        core->setParameter(status, 0.0f);
    core->setParameter(RigvaleCoreParameters::ds1Status, 1.0f);         // the DS-1 on
    core->setParameter(RigvaleCoreParameters::ds1Drive, 0.8f);          // its drive
    core->setParameter(RigvaleCoreParameters::preEqLowShelfGain, 0.9f); // a low shelf boost
    core->setParameter(RigvaleCoreParameters::amplifierStatus, 0.0f);
    // 0.25 times 4 gives a dry gain of 1.0, the factor used for the expected signal.
    core->setParameter(RigvaleCoreParameters::directDryLevel, 0.25f);
    const auto out = UnitTestKit::processMono(*core, in);

    // Built and re-rated as the core's own.
    BossDS1Lite ds1(String::fromUTF8("DS-1"), 44100.0f);
    RigvaleEq eq(String::fromUTF8("Rigvale Eq"), 44100.0f);
    for (AudioProcessor* unit : { (AudioProcessor*)&ds1, (AudioProcessor*)&eq })
    {
        unit->setBlockSize(256);
        unit->setSampleRate(rate);
    }
    ds1.setParameter(0, 1.0f);
    ds1.setParameter(1, 0.8f);
    eq.setParameter(3, 0.9f);
    // The inner call runs first: stomp, then equaliser. The dry part is added afterwards from the
    // untouched input, so neither unit colours it.
    auto want = UnitTestKit::processMono(eq, UnitTestKit::processMono(ds1, in));
    for (size_t i = 0; i < in.size(); ++i)
        want[i] += 1.0 * in[i];
    EXPECT_LE(largestDifference(out, want), 1e-12 * largestMagnitude(want));
    EXPECT_GT(largestDifference(out, in), 0.1) << "the DS-1 ran";
}

TEST(RigvaleCore, StompsStatusOverridesEachStompsOwnStatus)
{
    auto core = makeCore();
    // The DS-1's index 7 stands third here because the slots start with the OD808 and the BB
    // Preamp.
    const int ownStatus[] = { 11, 15, 7, 20, 22, 27, 32 }; // by stomp slot
    // The HM2 stays off on its own. That tells a master switch that hands control back to each
    // stomp from one that simply turns them all on.
    for (int s = 0; s < RigvaleCore::stompCount; ++s)
        core->setParameter(ownStatus[s], s == RigvaleCore::hm2Stomp ? 0.0f : 1.0f);
    std::vector<double> block(64, 0.0);
    auto effective = [&](int s) {
        core->processMono(block.data(), block.data(), 64); // queued status changes apply at a block
        return core->getStomp(s).getEffectiveStatus();
    };
    core->setParameter(RigvaleCoreParameters::stompsStatus, 0.0f);
    for (int s = 0; s < RigvaleCore::stompCount; ++s)
        EXPECT_EQ(effective(s), UnitStatus::Bypassed) << "stomp " << s;
    // The stomps' own statuses are not sent again, so this also shows that they survived the
    // override.
    core->setParameter(RigvaleCoreParameters::stompsStatus, 1.0f);
    for (int s = 0; s < RigvaleCore::stompCount; ++s)
        EXPECT_EQ(effective(s), s == RigvaleCore::hm2Stomp ? UnitStatus::Bypassed : UnitStatus::On) << "stomp " << s;
}

TEST(RigvaleCore, TonestackTypeSelectsSlotVariantAndTrimColumn)
{
    struct Case
    {
        // The two variant fields give what each tonestack holds after the step, even when another
        // slot is selected.
        int type, slot, fmvVariant, baxandallVariant;
    };
    // The FMV keeps the variant it had when the PV or the Baxandall is chosen; each type is looked
    // up only in its own slot's binder (the Baxandall's maps 0 back to type 8).
    const Case sequence[] = { { 3, 0, 3, 0 }, { 5, 1, 3, 0 }, { 8, 2, 3, 0 }, { 0, 0, 0, 0 }, { 7, 0, 7, 0 },
                              { 1, 0, 1, 0 }, { 2, 0, 2, 0 }, { 4, 0, 4, 0 }, { 6, 0, 6, 0 } };
    auto core = makeCore();
    std::vector<double> block(16, 0.0);
    // The selection of a new core, before any block: FMV slot, trim column 0 and preamp 5.
    EXPECT_EQ(core->getTonestackSlot(), 0);
    EXPECT_EQ(core->getGainColumn(), 0);
    EXPECT_EQ(core->getPreampIndex(), 5);
    // The steps share one core and depend on their order. Type 3 sets the FMV to variant 3, which
    // must still be there after types 5 and 8, until type 0 changes it.
    for (const Case& c : sequence)
    {
        core->setTonestackType(c.type);
        core->processMono(block.data(), block.data(), 16);
        EXPECT_EQ(core->getTonestackSlot(), c.slot) << "type " << c.type;
        EXPECT_EQ(core->getGainColumn(), c.type);
        EXPECT_EQ(core->getFMVTonestack().getCircuitVariant(), c.fmvVariant) << "type " << c.type;
        EXPECT_EQ(core->getBaxandallTonestack().getCircuitVariant(), c.baxandallVariant) << "type " << c.type;
        EXPECT_EQ(RigvaleCore::tonestackSlotOf(c.type), c.slot);
    }
    EXPECT_EQ(core->getBaxandallVariantBinder().source(0), 8);
    EXPECT_FALSE(core->getFMVVariantBinder().isSourceBound(5));

    // Values outside the tables leave the selection.
    core->setTonestackType(9);
    core->setTonestackType(-1);
    core->setPreampIndex(11);
    core->setPowerAmpIndex(1);
    core->processMono(block.data(), block.data(), 16);
    // 6 is the last type of the sequence and preamp 5 has been in place from the start. A rejected
    // value neither wraps nor clamps: clamping 9 would have given column 8.
    EXPECT_EQ(core->getGainColumn(), 6);
    EXPECT_EQ(core->getPreampIndex(), 5);
    EXPECT_EQ(core->getPowerAmpIndex(), 0);
}

TEST(RigvaleCore, RateChangeWarmsUpEveryModelOnSilenceAndRestoresTheTube)
{
    auto core = std::make_unique<RigvaleCore>(44100.0f, probeModels);
    // 17640 is not a multiple of 1000, so the exact counts below also require the last 640 samples
    // to be run.
    core->setBlockSize(1000);
    // Chosen before the rate change because the warm-up steps through the valve types and has to
    // return to this one.
    probePowerAmp(*core).setTube(3);
    core->setSampleRate(176400.0f);
    for (int p = 0; p < RigvaleCore::preampCount; ++p)
    {
        // Unselected preamps are warmed up too, both stages of each, so a later switch does not
        // meet a cold model. 176400 / 10 = 17640 samples, a tenth of a second.
        EXPECT_EQ(probePreamp(*core, p).stageSamples, 17640) << p;
        EXPECT_EQ(probePreamp(*core, p).outputSamples, 17640) << p;
        EXPECT_EQ(probePreamp(*core, p).largestInput, 0.0) << p;
        EXPECT_EQ(core->getPreamp(p).getSampleRate(), 176400.0f);
    }
    auto& power = probePowerAmp(*core);
    // Each valve type gets the full length, not a share of it.
    for (int t = 0; t < ProbePowerAmp::tubeCount; ++t)
        EXPECT_EQ(power.samplesPerTube[(size_t)t], 17640) << "tube " << t;
    EXPECT_EQ(power.largestInput, 0.0);
    EXPECT_EQ(power.getTube(), 3);
    EXPECT_EQ(power.getSampleRate(), 176400.0f);
    for (int s = 0; s < RigvaleCore::stompCount; ++s)
        EXPECT_EQ(core->getStomp(s).getSampleRate(), 176400.0f);
    for (int slot = 0; slot < RigvaleCore::tonestackSlotCount; ++slot)
        EXPECT_EQ(core->getTonestack(slot).getSampleRate(), 176400.0f);
    EXPECT_EQ(core->getPreEq().getSampleRate(), 176400.0f);

    struct Length
    {
        float rate;
        int samples;
    };
    // A tenth of the rate, rounded up: 11 gives 1.1 and so 2, while an exact tenth such as 17640
    // gains no extra sample. Zero, negative and NaN rates give 0, as does 1e12, whose tenth would
    // not fit in an int.
    for (auto l : { Length{ 176400.0f, 17640 }, Length{ 192000.0f, 19200 }, Length{ 44100.0f, 4410 }, Length{ 10.0f, 1 },
                    Length{ 11.0f, 2 }, Length{ 0.0f, 0 }, Length{ -48000.0f, 0 }, Length{ 1.0e12f, 0 }, Length{ NAN, 0 } })
        EXPECT_EQ(RigvaleCore::warmUpLength(l.rate), l.samples) << l.rate;
}

TEST(RigvaleCore, ResetClearsEveryModelAndKeepsTheSelection)
{
    auto core = makeCore();
    core->setPreampIndex(3);
    core->setTonestackType(8);
    core->setParameter(RigvaleCoreParameters::amplifierStatus, 0.0f);
    core->setParameter(RigvaleCoreParameters::directDryLevel, 0.5f);
    std::vector<double> block(16, 0.0);
    // Puts the selection in force before the reset; otherwise the checks below could not tell a
    // kept setting from one still waiting.
    core->processMono(block.data(), block.data(), 16);
    core->reset();
    // One reset for each preamp, not just for the selected number 3.
    for (int p = 0; p < RigvaleCore::preampCount; ++p)
        EXPECT_EQ(probePreamp(*core, p).resets, 1);
    EXPECT_EQ(probePowerAmp(*core).resets, 1);
    EXPECT_EQ(core->getPreampIndex(), 3);
    EXPECT_EQ(core->getTonestackSlot(), 2);
    EXPECT_FALSE(core->isAmplifierOn());
    EXPECT_EQ(core->getDryGain(), 2.0);
}

TEST(RigvaleCore, ProcessingAllocatesNothing)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "no allocation counter in this build";
    auto core = makeCore(rate, 512);
    std::vector<double> block(512, 0.1);
    // One block runs before counting starts, so anything set up on first use stays out of the
    // count.
    core->processMono(block.data(), block.data(), 512);
    AllocationCounter::Scope scope;
    // Twenty rounds reach each of the 11 preamps and 9 tonestack types at least once.
    for (int round = 0; round < 20; ++round)
    {
        // Gives tenths from 0.0 to 1.0: in round 0, index 1 gets 0.7 and index 2 gets 14 % 11 = 3,
        // so 0.3. Since 3 and 11 share no factor, an index meets all eleven values within eleven
        // rounds, and so each switch goes both ways. The setters run inside the counted scope as
        // well.
        for (int index = 1; index < RigvaleCore::parameterCount; ++index)
            core->setParameter(index, (float)((index * 7 + round * 3) % 11) / 10.0f);
        core->setPreampIndex(round % RigvaleCore::preampCount);
        core->setTonestackType(round % RigvaleCore::tonestackTypeCount);
        core->processMono(block.data(), block.data(), 512);
    }
    EXPECT_EQ(scope.count(), 0);
}

TEST(RigvaleCore, RunsInsideTheOversamplerWithoutLatencyOfItsOwn)
{
    // The rig's factor: 4 at 44.1 and 48 kHz, 2 at 88.2 and 96 kHz, 1 at 176.4 and 192 kHz.
    struct Case
    {
        float hostRate;
        int factor;
    };
    for (auto c : { Case{ 44100.0f, 4 }, Case{ 48000.0f, 4 }, Case{ 96000.0f, 2 }, Case{ 192000.0f, 1 } })
    {
        PolyphaseIIROversamplerWrapper<double, 1> wrapper(makeDefaultPolyphasePrototypes(), 44100.0f);
        // The cores are handed to the wrapper and not deleted here. The raw pointers are kept for
        // the checks and used only while the wrapper exists.
        auto* left = new RigvaleCore(44100.0f, probeModels);
        auto* right = new RigvaleCore(44100.0f, probeModels);
        for (RigvaleCore* core : { left, right })
        {
            core->setParameter(RigvaleCoreParameters::stompsStatus, 0.0f);
            core->setParameter(RigvaleCoreParameters::directDryLevel, 1.0f);
        }
        // The order decides the channel: the first core added takes the left, the second the
        // right.
        wrapper.addProcessor(left);
        wrapper.addProcessor(right);
        wrapper.setSampleRate(c.hostRate);
        wrapper.setOversamplingFactor(c.factor);
        wrapper.setBlockSize(128);
        // At a 48 kHz host and factor 4 the core runs at 192 kHz, and its block grows from 128 to
        // 512 samples.
        EXPECT_EQ(left->getSampleRate(), c.hostRate * (float)c.factor);
        EXPECT_EQ(right->getBlockSize(), 128 * c.factor);
        EXPECT_EQ(left->getLatency(), 0.0f);
        // The oversampling stages account for the whole latency. At factor 4 it is the same for
        // both host rates.
        EXPECT_EQ(wrapper.getLatency(), wrapper.getStages().getLatency()) << c.hostRate;
        if (c.factor == 4)
        {
            EXPECT_NEAR(wrapper.getLatency(), 6.8594f, 1e-4f);
        }

        // Each core takes its own channel: a silent right input leaves the right output silent.
        std::vector<double> l(128, 0.0), r(128, 0.0);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = 0.3 * std::sin(0.05 * (double)i);
        wrapper.processStereo(l.data(), r.data(), l.data(), r.data(), 128);
        // The sine peaks at 0.3 and completes just over one period in the block, so the dry part
        // alone reaches about 1.2.
        EXPECT_GT(largestMagnitude(l), 0.5) << "four times the input, and the amplified signal";
        // Exactly zero is possible because the probes only multiply; any leak from the left
        // channel would show.
        EXPECT_EQ(largestMagnitude(r), 0.0);
    }
}
