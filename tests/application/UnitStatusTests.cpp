#include "ProbeUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrum;
using Ostrum::test::ProbeUnit;

namespace
{

template <typename T>
std::vector<T> ramp(int n, double start, double step)
{
    std::vector<T> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<T>(start + step * i);
    return v;
}

template <typename T>
std::vector<T> filled(int n, double value)
{
    return std::vector<T>(static_cast<std::size_t>(n), static_cast<T>(value));
}

/** Once a unit has processed, its changes wait for the start of its next block: a block of no
    samples applies them. */
template <typename T>
void applyChanges(ProbeUnit<T>& unit)
{
    T none[1] = {};
    unit.processMono(none, none, 0);
}

template <typename T>
class UnitStatusTest : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(UnitStatusTest, SampleTypes);

} // namespace

TYPED_TEST(UnitStatusTest, StartsOnInMonoWithTheSettleLengthOfAQuarterSecond)
{
    ProbeUnit<TypeParam> unit;
    EXPECT_EQ(unit.getStatus(), UnitStatus::On);
    EXPECT_EQ(unit.getGroupStatus(), UnitStatus::On);
    EXPECT_EQ(unit.getChannelMode(), ChannelMode::Mono);
    EXPECT_EQ(unit.settleLength.load(), 11025);
    EXPECT_EQ(unit.settleLengthRate.load(), 44100.0f);
    EXPECT_EQ(unit.targetStatus.load(), UnitStatus::On);
    EXPECT_EQ(unit.getTempo(), 120.0f);
    EXPECT_EQ(unit.getBlockSize(), 0);

    auto in = ramp<TypeParam>(4, 1, 1);
    auto out = filled<TypeParam>(4, -1);
    unit.processMono(in.data(), out.data(), 4);
    EXPECT_EQ(out, (std::vector<TypeParam>{ 2, 5, 8, 11 }));
}

TYPED_TEST(UnitStatusTest, EachStatusActsOnEveryLayout)
{
    // Inputs 1, 2 (left) and 10, 20 (right); the probe's ramp starts at 0 for each case.
    struct Case
    {
        UnitStatus status;
        std::vector<double> mono, monoToDualL, monoToDualR, monoToStereoL, monoToStereoR, stereoL, stereoR, dualL, dualR;
    };
    const std::vector<Case> cases = {
        { UnitStatus::On, { 2, 5 }, { 4, 9 }, { 5, 11 }, { 2, 5 }, { 2, 5 }, { 2, 5 }, { 20, 41 }, { 3, 7 }, { 30, 61 } },
        { UnitStatus::Bypassed, { 1, 2 }, { 1, 2 }, { 1, 2 }, { 1, 2 }, { 1, 2 }, { 1, 2 }, { 10, 20 }, { 1, 2 }, { 10, 20 } },
        { UnitStatus::Silent, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.status));
        auto make = [&] {
            auto unit = std::make_unique<ProbeUnit<TypeParam>>();
            unit->setStatus(c.status);
            return unit;
        };
        const std::vector<TypeParam> left{ 1, 2 }, right{ 10, 20 };
        auto expect = [](const std::vector<TypeParam>& got, const std::vector<double>& want) {
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(static_cast<double>(got[i]), want[i]) << "sample " << i;
        };
        {
            auto unit = make();
            auto out = filled<TypeParam>(2, -7);
            unit->processMono(left.data(), out.data(), 2);
            expect(out, c.mono);
        }
        {
            auto unit = make();
            auto l = filled<TypeParam>(2, -7), r = filled<TypeParam>(2, -7);
            unit->processMonoToDual(left.data(), l.data(), r.data(), 2);
            expect(l, c.monoToDualL);
            expect(r, c.monoToDualR);
        }
        {
            auto unit = make();
            auto l = filled<TypeParam>(2, -7), r = filled<TypeParam>(2, -7);
            unit->processMonoToStereo(left.data(), l.data(), r.data(), 2);
            expect(l, c.monoToStereoL);
            expect(r, c.monoToStereoR);
        }
        {
            auto unit = make();
            auto l = filled<TypeParam>(2, -7), r = filled<TypeParam>(2, -7);
            unit->processStereo(left.data(), right.data(), l.data(), r.data(), 2);
            expect(l, c.stereoL);
            expect(r, c.stereoR);
        }
        {
            auto unit = make();
            auto l = filled<TypeParam>(2, -7), r = filled<TypeParam>(2, -7);
            unit->processDual(left.data(), right.data(), l.data(), r.data(), 2);
            expect(l, c.dualL);
            expect(r, c.dualR);
        }
    }
}

TYPED_TEST(UnitStatusTest, ASameStatusRunsNoHookAndAChangeRunsBothAroundTheInstallation)
{
    ProbeUnit<TypeParam> unit;
    unit.setStatus(UnitStatus::On);
    unit.setGroupStatus(UnitStatus::On, false);
    EXPECT_TRUE(unit.events.empty());

    unit.setStatus(UnitStatus::Settling);
    EXPECT_EQ(unit.events, (std::vector<std::string>{ "statusChanging 13", "mode 0", "statusChanged 13" }));
    unit.events.clear();
    unit.setStatus(UnitStatus::Settling);
    EXPECT_TRUE(unit.events.empty());
}

TYPED_TEST(UnitStatusTest, ZeroSamplesLeaveOutputsAloneAndCountNothing)
{
    for (UnitStatus s : { UnitStatus::On, UnitStatus::Bypassed, UnitStatus::Silent, UnitStatus::Settling, UnitStatus::TailSpillOver })
    {
        SCOPED_TRACE(static_cast<int>(s));
        ProbeUnit<TypeParam> unit;
        unit.setStatus(s);
        const TypeParam in[1] = { 3 };
        TypeParam out[1] = { -4 };
        unit.processMono(in, out, 0);
        EXPECT_EQ(out[0], static_cast<TypeParam>(-4));
        EXPECT_EQ(unit.getSettleCounter(), 0);
        EXPECT_EQ(unit.getStatus(), s);
    }
}

TYPED_TEST(UnitStatusTest, SettlingIsSilentUntilTheBlockThatReachesTheLengthThenTakesTheTarget)
{
    ProbeUnit<TypeParam> unit;
    unit.setBlockSize(64);
    unit.settleLength = 100;
    unit.targetStatus = UnitStatus::On;
    unit.setStatus(UnitStatus::Settling);
    unit.events.clear();

    auto in = filled<TypeParam>(64, 1);
    auto out = filled<TypeParam>(64, -1);

    unit.processMono(in.data(), out.data(), 64);
    EXPECT_EQ(out, filled<TypeParam>(64, 0));
    EXPECT_EQ(unit.getStatus(), UnitStatus::Settling);
    EXPECT_EQ(unit.getSettleCounter(), 64);

    unit.processMono(in.data(), out.data(), 64);
    EXPECT_EQ(out, filled<TypeParam>(64, 0)) << "the block that reaches the length is still silent";
    EXPECT_EQ(unit.getStatus(), UnitStatus::On);
    EXPECT_EQ(unit.events, (std::vector<std::string>{ "statusChanging 10", "mode 0", "statusChanged 10" }));

    unit.processMono(in.data(), out.data(), 64);
    EXPECT_EQ(out, ramp<TypeParam>(64, 2 + 128, 1)) << "the unit kept running while silent";
    EXPECT_EQ(unit.runLengths, (std::vector<int>{ 64, 64, 64 }));
}

TYPED_TEST(UnitStatusTest, ATargetEqualToTheSettlingStatusKeepsTheUnitSettling)
{
    ProbeUnit<TypeParam> unit;
    unit.settleLength = 10;
    unit.targetStatus = UnitStatus::Settling;
    unit.setStatus(UnitStatus::Settling);
    auto in = filled<TypeParam>(32, 1);
    auto out = filled<TypeParam>(32, -1);
    for (int block = 0; block < 20; ++block)
        unit.processMono(in.data(), out.data(), 32);
    EXPECT_EQ(unit.getStatus(), UnitStatus::Settling);
    EXPECT_EQ(unit.getSettleCounter(), 640);
    EXPECT_EQ(out, filled<TypeParam>(32, 0));
}

TYPED_TEST(UnitStatusTest, TailAddsTheResponseToSilenceInChunksOf32)
{
    struct Case
    {
        int n;
        std::vector<int> chunks;
    };
    for (const Case& c : { Case{ 70, { 32, 32, 6 } }, Case{ 20, { 20 } }, Case{ 64, { 32, 32 } } })
    {
        SCOPED_TRACE(c.n);
        ProbeUnit<TypeParam> unit;
        unit.setStatus(UnitStatus::TailSpillOver);
        auto in = ramp<TypeParam>(c.n, 100, 1);
        auto out = filled<TypeParam>(c.n, -1);
        unit.processMono(in.data(), out.data(), c.n);
        EXPECT_EQ(unit.runLengths, c.chunks);
        // Dry input plus the probe's response to silence (its ramp), chunk after chunk.
        EXPECT_EQ(out, ramp<TypeParam>(c.n, 100, 2));
        EXPECT_EQ(unit.getSettleCounter(), c.n);
    }
}

TYPED_TEST(UnitStatusTest, TailOfEveryLayoutFeedsSilenceThroughTheSameLayout)
{
    const int n = 40;
    auto left = ramp<TypeParam>(n, 1, 1), right = ramp<TypeParam>(n, 1000, 1);
    auto expectSum = [&](const std::vector<TypeParam>& got, const std::vector<TypeParam>& dry) {
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(got[static_cast<std::size_t>(i)], dry[static_cast<std::size_t>(i)] + static_cast<TypeParam>(i)) << i;
    };
    {
        ProbeUnit<TypeParam> unit;
        unit.setStatus(UnitStatus::TailSpillOver);
        auto l = filled<TypeParam>(n, -1), r = filled<TypeParam>(n, -1);
        unit.processMonoToDual(left.data(), l.data(), r.data(), n);
        expectSum(l, left);
        expectSum(r, left);
        EXPECT_EQ(unit.runLengths, (std::vector<int>{ 32, 8 }));
    }
    {
        ProbeUnit<TypeParam> unit;
        unit.setStatus(UnitStatus::TailSpillOver);
        auto l = left, r = right; // in place
        unit.processStereo(l.data(), r.data(), l.data(), r.data(), n);
        expectSum(l, left);
        expectSum(r, right);
    }
    {
        ProbeUnit<TypeParam> unit;
        unit.setStatus(UnitStatus::TailSpillOver);
        auto l = filled<TypeParam>(n, -1), r = filled<TypeParam>(n, -1);
        unit.processDual(left.data(), right.data(), l.data(), r.data(), n);
        expectSum(l, left);
        expectSum(r, right);
    }
}

TYPED_TEST(UnitStatusTest, TailEndsAfterTheSettleLengthAtTheEndOfTheBlock)
{
    ProbeUnit<TypeParam> unit;
    unit.settleLength = 70;
    unit.targetStatus = UnitStatus::Bypassed;
    unit.setStatus(UnitStatus::TailSpillOver);
    auto in = filled<TypeParam>(50, 1);
    auto out = filled<TypeParam>(50, 0);
    unit.processMono(in.data(), out.data(), 50);
    EXPECT_EQ(unit.getStatus(), UnitStatus::TailSpillOver);
    unit.processMono(in.data(), out.data(), 50);
    EXPECT_EQ(unit.getStatus(), UnitStatus::Bypassed);
    EXPECT_EQ(out[49], static_cast<TypeParam>(1 + 99)) << "the whole block that reaches the length carries the tail";
    unit.processMono(in.data(), out.data(), 50);
    EXPECT_EQ(out, in);
}

TYPED_TEST(UnitStatusTest, GroupStatusOverridesTheUnitStatusWhileItIsNotOn)
{
    ProbeUnit<TypeParam> unit;
    unit.setGroupStatus(UnitStatus::Bypassed, false);
    EXPECT_EQ(unit.getStatus(), UnitStatus::On);
    EXPECT_EQ(unit.getEffectiveStatus(), UnitStatus::Bypassed);

    const std::vector<TypeParam> a{ 1, 2 }, b{ 3, 4 };
    auto l = filled<TypeParam>(2, 0), r = filled<TypeParam>(2, 0);
    unit.processMono(a.data(), l.data(), 2);
    EXPECT_EQ(l, a);
    unit.processMonoToStereo(a.data(), l.data(), r.data(), 2);
    EXPECT_EQ(l, a);
    EXPECT_EQ(r, a);
    unit.processDual(a.data(), b.data(), l.data(), r.data(), 2);
    EXPECT_EQ(l, a);
    EXPECT_EQ(r, b);
    EXPECT_TRUE(unit.runLengths.empty());

    // The own status changes underneath without showing.
    unit.setStatus(UnitStatus::Silent);
    unit.processMono(a.data(), l.data(), 2);
    EXPECT_EQ(l, a);

    unit.setStatus(UnitStatus::On);
    applyChanges(unit);
    unit.events.clear();
    unit.setGroupStatus(UnitStatus::On, true);
    applyChanges(unit);
    EXPECT_EQ(unit.events, (std::vector<std::string>{ "groupChanging 10 immediate", "mode 0", "groupChanged 10" }));
    unit.processMono(a.data(), l.data(), 2);
    EXPECT_EQ(l, (std::vector<TypeParam>{ 2, 5 }));
}

TYPED_TEST(UnitStatusTest, AGroupBypassLetsATailFinishOnlyWhenTheOperationsAreKept)
{
    // A delay-like unit: switching its group off enters the tail from its hook.
    for (bool keep : { false, true })
    {
        SCOPED_TRACE(keep);
        ProbeUnit<TypeParam> unit;
        unit.tailOnGroupBypass = true;
        unit.settleLength = 64;
        unit.targetStatus = UnitStatus::Bypassed;
        if (keep)
            unit.setGroupStatusAfterTransition(UnitStatus::Bypassed, false);
        else
            unit.setGroupStatus(UnitStatus::Bypassed, false);
        EXPECT_EQ(unit.getStatus(), UnitStatus::TailSpillOver);
        EXPECT_EQ(unit.getGroupStatus(), UnitStatus::Bypassed);

        auto in = filled<TypeParam>(32, 1);
        auto out = filled<TypeParam>(32, 0);
        unit.processMono(in.data(), out.data(), 32);
        if (!keep)
        {
            EXPECT_EQ(out, in) << "the group's bypass replaced the tail operations at once";
            continue;
        }
        EXPECT_EQ(out, ramp<TypeParam>(32, 1, 1));
        unit.processMono(in.data(), out.data(), 32);
        EXPECT_EQ(unit.getStatus(), UnitStatus::Bypassed);
        unit.processMono(in.data(), out.data(), 32);
        EXPECT_EQ(out, in);
    }

    // An immediate switch resets instead.
    ProbeUnit<TypeParam> unit;
    unit.tailOnGroupBypass = true;
    unit.setGroupStatusAfterTransition(UnitStatus::Bypassed, true);
    EXPECT_EQ(unit.getStatus(), UnitStatus::On);
    EXPECT_EQ(unit.events, (std::vector<std::string>{ "groupChanging 11 immediate", "reset", "groupChanged 11" }));
}

TYPED_TEST(UnitStatusTest, AStatusOutsideTheTableInstallsNothing)
{
    ProbeUnit<TypeParam> unit;
    unit.setStatus(UnitStatus::Silent);
    unit.setStatus(static_cast<UnitStatus>(20));
    EXPECT_EQ(static_cast<int>(unit.getStatus()), 20);
    const TypeParam in[2] = { 1, 2 };
    TypeParam out[2] = { 5, 5 };
    unit.processMono(in, out, 2);
    EXPECT_EQ(out[0], static_cast<TypeParam>(0));
    EXPECT_EQ(out[1], static_cast<TypeParam>(0));
}

TYPED_TEST(UnitStatusTest, AcceptedChannelModesFollowTheChannelCounts)
{
    struct Case
    {
        int inputs, outputs;
        std::vector<bool> accepted; // modes 0..5
    };
    const std::vector<Case> cases = {
        { 1, 2, { true, true, true, false, false, false } },    { 1, 1, { true, false, false, false, false, false } },
        { 2, 2, { true, true, true, true, true, false } },      { 2, 1, { true, false, false, false, false, false } },
        { 0, 2, { false, false, false, false, false, false } },
    };
    for (const Case& c : cases)
    {
        ProbeUnit<TypeParam> unit(c.inputs, c.outputs);
        for (int mode = 0; mode < 6; ++mode)
            EXPECT_EQ(unit.acceptsChannelMode(static_cast<ChannelMode>(mode)), c.accepted[static_cast<std::size_t>(mode)])
                << c.inputs << " in, " << c.outputs << " out, mode " << mode;
    }
}

TYPED_TEST(UnitStatusTest, TheMultichannelEntryDispatchesByChannelMode)
{
    const std::vector<TypeParam> a{ 1, 2 }, b{ 10, 20 };
    struct Case
    {
        int mode;
        std::vector<double> left, right;
    };
    const std::vector<Case> cases = {
        { 0, { 2, 5 }, { -1, -1 } }, // mono: input 0 to output 0
        { 1, { 4, 9 }, { 5, 11 } },  { 2, { 2, 5 }, { 2, 5 } }, { 3, { 2, 5 }, { 20, 41 } },
        { 4, { 3, 7 }, { 30, 61 } }, { 9, { 0, 0 }, { 0, 0 } }, // unknown mode: outputs cleared
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ProbeUnit<TypeParam> unit;
        unit.setChannelMode(static_cast<ChannelMode>(c.mode));
        auto l = filled<TypeParam>(2, -1), r = filled<TypeParam>(2, -1);
        const TypeParam* inputs[2] = { a.data(), b.data() };
        TypeParam* outputs[2] = { l.data(), r.data() };
        unit.process(inputs, outputs, 2, 2, 2);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(static_cast<double>(l[static_cast<std::size_t>(i)]), c.left[static_cast<std::size_t>(i)]);
            EXPECT_EQ(static_cast<double>(r[static_cast<std::size_t>(i)]), c.right[static_cast<std::size_t>(i)]);
        }
    }

    // Mono uses the owner's channels.
    ProbeUnit<TypeParam> unit;
    unit.inputChannel = 1;
    unit.outputChannel = 1;
    auto l = filled<TypeParam>(2, -1), r = filled<TypeParam>(2, -1);
    const TypeParam* inputs[2] = { a.data(), b.data() };
    TypeParam* outputs[2] = { l.data(), r.data() };
    unit.process(inputs, outputs, 2, 2, 2);
    EXPECT_EQ(l, filled<TypeParam>(2, -1));
    EXPECT_EQ(r, (std::vector<TypeParam>{ 20, 41 }));
}

TYPED_TEST(UnitStatusTest, TheMultichannelBypassCopiesOnlyChannelsThatExistBothWays)
{
    ProbeUnit<TypeParam> unit;
    unit.setStatus(UnitStatus::Bypassed);
    const std::vector<TypeParam> a{ 1, 2 }, b{ 3, 4 };
    auto l = filled<TypeParam>(2, -1), r = filled<TypeParam>(2, -1);
    const TypeParam* inputs[2] = { a.data(), b.data() };
    TypeParam* outputs[2] = { l.data(), r.data() };
    unit.process(inputs, outputs, 2, 1, 2);
    EXPECT_EQ(l, a);
    EXPECT_EQ(r, filled<TypeParam>(2, -1));

    unit.setStatus(UnitStatus::Silent);
    unit.process(inputs, outputs, 2, 2, 2);
    EXPECT_EQ(l, filled<TypeParam>(2, 0));
    EXPECT_EQ(r, filled<TypeParam>(2, 0));
}

TYPED_TEST(UnitStatusTest, AModeChangeWhileBypassedWaitsForTheNextInstallation)
{
    ProbeUnit<TypeParam> unit;
    unit.setStatus(UnitStatus::Bypassed);
    unit.events.clear();
    unit.setChannelMode(ChannelMode::Stereo);
    EXPECT_EQ(unit.getChannelMode(), ChannelMode::Stereo);
    EXPECT_TRUE(unit.events.empty());

    const std::vector<TypeParam> a{ 1, 2 }, b{ 3, 4 };
    auto l = filled<TypeParam>(2, -1), r = filled<TypeParam>(2, -1);
    const TypeParam* inputs[2] = { a.data(), b.data() };
    TypeParam* outputs[2] = { l.data(), r.data() };
    unit.process(inputs, outputs, 2, 2, 2);
    EXPECT_EQ(l, a);
    EXPECT_EQ(r, b);

    unit.setStatus(UnitStatus::On);
    applyChanges(unit);
    EXPECT_EQ(unit.events, (std::vector<std::string>{ "statusChanging 10", "mode 3", "statusChanged 10" }));
    unit.process(inputs, outputs, 2, 2, 2);
    EXPECT_EQ(l, (std::vector<TypeParam>{ 2, 5 }));
    EXPECT_EQ(r, (std::vector<TypeParam>{ 6, 9 }));
}

TYPED_TEST(UnitStatusTest, SettleLengthKeepsItsDurationWhenTheRateChanges)
{
    ProbeUnit<TypeParam> unit;
    unit.setSampleRate(48000.0f);
    EXPECT_EQ(unit.settleLength.load(), 12000);
    EXPECT_EQ(unit.settleLengthRate.load(), 48000.0f);
    EXPECT_EQ(unit.getSampleRate(), 48000.0f);

    unit.settleLength = 441; // samples at the rate the owner reads (48000 now)
    unit.setSampleRate(96000.0f);
    EXPECT_EQ(unit.settleLength.load(), 882);

    unit.events.clear();
    unit.setSampleRate(96000.0f);
    EXPECT_EQ(unit.settleLength.load(), 882);
    EXPECT_TRUE(unit.events.empty()) << "an unchanged rate runs no hook";
}

TYPED_TEST(UnitStatusTest, RateAndBlockSizeChangesRunTheirHooksOnlyWhenTheyChange)
{
    ProbeUnit<TypeParam> unit;
    unit.setSampleRate(44100.0f);
    unit.setSampleRate(48000.0f);
    unit.setBlockSize(128);
    unit.setBlockSize(128);
    unit.setTempo(120.0f);
    unit.setTempo(100.0f);
    unit.reset();
    EXPECT_EQ(unit.events, (std::vector<std::string>{ "sampleRate 48000", "sampleRateChange 44100 48000", "blockSize 128",
                                                      "blockSizeChange 0 128", "tempo 100", "reset" }));
    EXPECT_EQ(unit.getTempo(), 100.0f);
}

TYPED_TEST(UnitStatusTest, BlocksLongerThanThePreparedSizeRunInSlices)
{
    ProbeUnit<TypeParam> unit;
    unit.setBlockSize(64);
    auto in = ramp<TypeParam>(200, 0, 1);
    auto out = filled<TypeParam>(200, 0);
    unit.processMono(in.data(), out.data(), 200);
    EXPECT_EQ(unit.runLengths, (std::vector<int>{ 64, 64, 64, 8 }));
    EXPECT_EQ(out, ramp<TypeParam>(200, 0, 3));

    unit.runLengths.clear();
    auto l = filled<TypeParam>(200, 0), r = filled<TypeParam>(200, 0);
    unit.processStereo(in.data(), in.data(), l.data(), r.data(), 100);
    EXPECT_EQ(unit.runLengths, (std::vector<int>{ 64, 36 }));
}

TYPED_TEST(UnitStatusTest, LatencyIsTheBypassedOneWhileEitherStatusIsBypassed)
{
    class LatentUnit : public ProbeUnit<TypeParam>
    {
    public:
        float getActiveLatency() const override { return 12.0f; }
        float getBypassedLatency() const override { return 3.0f; }
    };
    LatentUnit unit;
    EXPECT_EQ(unit.getLatency(), 12.0f);
    unit.setGroupStatus(UnitStatus::Bypassed, false);
    EXPECT_EQ(unit.getLatency(), 3.0f);
    unit.setGroupStatus(UnitStatus::On, false);
    unit.setStatus(UnitStatus::Bypassed);
    EXPECT_EQ(unit.getLatency(), 3.0f);
    unit.setStatus(UnitStatus::Silent);
    EXPECT_EQ(unit.getLatency(), 12.0f);
}
