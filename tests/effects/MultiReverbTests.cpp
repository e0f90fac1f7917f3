// The multi reverb: its algorithm choice, the crossfaded long plates, the dry path, the tail after
// switching off, the way mono feeds the plate, the hall's Time, and an audio thread that never
// allocates.

#include "Source/effects/MultiReverb.h"
#include "dsp/AllocationCounter.h"
#include "dsp/SignalKit.h"
#include "effects/ReverbTestKit.h"

#include <gtest/gtest.h>

#include <vector>

namespace Ostrum
{
namespace
{

using Dattorro = DattorroReverb<double>;

struct Stereo
{
    std::vector<double> left, right;
};

/** in (both channels, or left only with a null right) through the unit in blocks of `block`. */
Stereo run(MultiReverb& unit, const std::vector<double>& inL, const std::vector<double>* inR, int block = 256)
{
    Stereo out{ std::vector<double>(inL.size()), std::vector<double>(inL.size()) };
    for (std::size_t k = 0; k < inL.size(); k += static_cast<std::size_t>(block))
    {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), inL.size() - k));
        if (inR != nullptr)
            unit.processStereo(inL.data() + k, inR->data() + k, out.left.data() + k, out.right.data() + k, n);
        else
            unit.processMonoToStereo(inL.data() + k, out.left.data() + k, out.right.data() + k, n);
    }
    return out;
}

std::vector<double> runMono(MultiReverb& unit, const std::vector<double>& in, int block = 256)
{
    std::vector<double> out(in.size());
    for (std::size_t k = 0; k < in.size(); k += static_cast<std::size_t>(block))
        unit.processMono(in.data() + k, out.data() + k,
                         static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), in.size() - k)));
    return out;
}

/** A unit tuned as the rig tunes its three multi reverbs. */
struct RigReverb
{
    explicit RigReverb(float rate = 44100.0f) : unit(String::fromUTF8("Multi Reverb"), 44100.0f)
    {
        auto& plates = unit.getPlateCrossfader();
        const std::pair<int, float> plateTuning[] = { { Dattorro::earlyReflectionsParameter, 0.5f },
                                                      { Dattorro::decayParameter, 0.0f },
                                                      { Dattorro::bandwidthParameter, 1.0f },
                                                      { Dattorro::dampingParameter, 0.5f },
                                                      { Dattorro::decayDiffusionParameter, 0.45f } };
        for (const auto& [id, value] : plateTuning)
            plates.setParameter(id, value);
        ReverbTestKit::tuneHallLikeTheRig(unit.getHallReverb());
        unit.setSampleRate(rate);
        unit.setBlockSize(256);
    }
    MultiReverb unit;
};

TEST(MultiReverb, AlgorithmPicksOneOfThreeEngines)
{
    struct Case
    {
        float value;
        int engine;
    };
    RigReverb rig;
    const std::vector<double> silence(64, 0.0);
    for (const Case c : { Case{ 0.0f, 0 }, Case{ 1.0f / 6, 0 }, Case{ 1.0f / 3, 1 }, Case{ 0.5f, 1 }, Case{ 2.0f / 3, 2 },
                          Case{ 5.0f / 6, 2 }, Case{ 1.0f, 2 } })
    {
        EXPECT_EQ(MultiReverb::algorithmOf(c.value), c.engine) << c.value;
        rig.unit.setParameter(MultiReverb::algorithmParameter, c.value);
        runMono(rig.unit, silence);
        EXPECT_EQ(rig.unit.getAlgorithm(), c.engine) << c.value;
    }
}

TEST(MultiReverb, PreDelayAndTimeFadeBetweenThePlatesAndASecondChangeWaits)
{
    RigReverb rig;
    auto& plates = rig.unit.getPlateCrossfader();
    EXPECT_EQ(plates.getFadeLength(), 22050);
    const std::vector<double> noise = SignalKit::randomSignal<double>(256, 4);
    runMono(rig.unit, noise);
    ASSERT_FALSE(plates.isFading());

    rig.unit.setParameter(MultiReverb::preDelayParameter, 0.25f); // 50 ms
    runMono(rig.unit, noise);
    ASSERT_TRUE(plates.isFading());
    EXPECT_EQ(plates.getB().getParameter(Dattorro::preDelayParameter), 50.0);
    EXPECT_EQ(plates.getA().getParameter(Dattorro::preDelayParameter), 0.0);

    // A Time change during the fade waits for its end, and for the zeroing of the plate that
    // became idle then (a share per block), then starts the next one.
    rig.unit.setParameter(MultiReverb::timeParameter, 0.5f);
    int blocks = 1;
    while (plates.isFading())
    {
        runMono(rig.unit, noise);
        ++blocks;
    }
    EXPECT_EQ(blocks, (22050 + 255) / 256);
    EXPECT_EQ(plates.getA().getParameter(Dattorro::preDelayParameter), 50.0);
    EXPECT_EQ(plates.getA().getParameter(Dattorro::sizeParameter), 1.0);
    int waited = 0;
    for (; !plates.isFading() && waited < 20; ++waited)
    {
        EXPECT_TRUE(plates.getB().isClearing()) << waited;
        runMono(rig.unit, noise);
    }
    // Its lines take five blocks' shares of 256 x 512 samples.
    EXPECT_EQ(waited, 5);
    ASSERT_TRUE(plates.isFading());
    EXPECT_FLOAT_EQ(static_cast<float>(plates.getB().getParameter(Dattorro::sizeParameter)), 0.55f);
    EXPECT_EQ(plates.getB().getParameter(Dattorro::preDelayParameter), 50.0);
}

// The fade between the long plates starts slowly: B's share is g = t / (9 - 8t) of the way
// through the fade (0.104 at 255 ms of 500), not t. Seen from outside: a unit whose pre-delay
// moves to 50 ms as noise starts plays g times a unit that always had 50 ms plus 1 - g times one
// that kept 0 ms, since both plates start from silence; g is fitted over 10 ms windows.
TEST(MultiReverb, ThePlateFadeFollowsItsSlowStartingCurve)
{
    const std::vector<double> noise = SignalKit::randomSignal<double>(22050, 5);
    RigReverb fading, kept, moved;
    for (RigReverb* r : { &fading, &kept, &moved })
    {
        r->unit.setParameter(MultiReverb::dryLevelParameter, 0.0f);
        r->unit.setParameter(MultiReverb::wetLevelParameter, 1.0f);
    }
    moved.unit.getPlateCrossfader().setCrossfadeEnabled(false);
    moved.unit.setParameter(MultiReverb::preDelayParameter, 0.25f);
    fading.unit.setParameter(MultiReverb::preDelayParameter, 0.25f);
    const std::vector<double> u = runMono(fading.unit, noise), a = runMono(kept.unit, noise), b = runMono(moved.unit, noise);
    for (const double ms : { 100.0, 255.0, 400.0 })
    {
        const auto from = static_cast<std::size_t>(ms * 44.1) - 220, to = from + 441;
        double along = 0.0, across = 0.0;
        for (std::size_t n = from; n < to; ++n)
        {
            along += (u[n] - a[n]) * (b[n] - a[n]);
            across += (b[n] - a[n]) * (b[n] - a[n]);
        }
        const double t = ms / 500.0;
        EXPECT_NEAR(along / across, t / (9.0 - 8.0 * t), 0.005) << ms << " ms";
    }
}

TEST(MultiReverb, FullDryAndNoWetPassesTheInputUnchanged)
{
    const std::vector<double> left = SignalKit::randomSignal<double>(3000, 1);
    const std::vector<double> right = SignalKit::randomSignal<double>(3000, 2);
    for (float algorithm : { 0.0f, 0.5f, 1.0f })
    {
        RigReverb rig;
        rig.unit.setParameter(MultiReverb::algorithmParameter, algorithm);
        rig.unit.setParameter(MultiReverb::wetLevelParameter, 0.0f);
        rig.unit.setParameter(MultiReverb::dryLevelParameter, 1.0f);
        rig.unit.setParameter(MultiReverb::hpfFrequencyParameter, 0.7f);
        const Stereo stereo = run(rig.unit, left, &right);
        EXPECT_EQ(stereo.left, left) << algorithm;
        EXPECT_EQ(stereo.right, right) << algorithm;
        const Stereo spread = run(rig.unit, left, nullptr);
        EXPECT_EQ(spread.right, left) << algorithm;
        EXPECT_EQ(runMono(rig.unit, left), left) << algorithm;
    }
}

TEST(MultiReverb, MonoFeedsThePlateHalfTheInputAndSumsBothSides)
{
    const std::vector<double> in = SignalKit::randomSignal<double>(20000, 8);
    RigReverb mono, spread;
    for (RigReverb* r : { &mono, &spread })
    {
        r->unit.setParameter(MultiReverb::algorithmParameter, 0.5f);
        r->unit.setParameter(MultiReverb::dryLevelParameter, 0.0f);
        r->unit.setParameter(MultiReverb::wetLevelParameter, 1.0f);
    }
    const std::vector<double> m = runMono(mono.unit, in);
    const Stereo s = run(spread.unit, in, nullptr);
    for (std::size_t n = 0; n < in.size(); ++n)
        ASSERT_NEAR(m[n], 0.5 * (s.left[n] + s.right[n]), 1e-12) << n;
    EXPECT_GT(ReverbTestKit::peakOf(m), 1e-3);
}

TEST(MultiReverb, TimeSetsTheHallsRegenerationUpToItsStableLimit)
{
    struct Case
    {
        float time;
        double regeneration;
    };
    RigReverb rig;
    const std::vector<double> silence(32, 0.0);
    for (const Case c : { Case{ 0.0f, 1.0 }, Case{ 0.5f, 2.2 }, Case{ 0.9f, 3.16 }, Case{ 1.0f, MultiReverb::maxHallRegeneration } })
    {
        rig.unit.setParameter(MultiReverb::timeParameter, c.time);
        runMono(rig.unit, silence);
        EXPECT_NEAR(rig.unit.getHallReverb().values().regeneration, c.regeneration, 1e-6) << c.time;
    }
    EXPECT_EQ(rig.unit.getPlate().getInputDiffuser(0).getLine().getDelay(), 211);
}

TEST(MultiReverb, SwitchedOffWithSpilloverTheTailRingsAndEndsOffAfterThirtySeconds)
{
    for (float algorithm : { 0.0f, 0.5f, 1.0f })
    {
        RigReverb rig;
        MultiReverb& unit = rig.unit;
        unit.setParameter(MultiReverb::algorithmParameter, algorithm);
        unit.setParameter(MultiReverb::tailSpilloverParameter, 1.0f);
        const std::vector<double> burst = SignalKit::randomSignal<double>(4410, 3);
        run(unit, burst, nullptr);
        unit.setParameter(MultiReverb::statusParameter, 0.0f);

        // The host stops sending blocks for a while, prepares again and goes on: the tail counts
        // the samples it plays, not the time between them.
        const std::vector<double> silence(44100, 0.0);
        const Stereo first = run(unit, silence, nullptr);
        EXPECT_EQ(unit.getStatus(), UnitStatus::TailSpillOver);
        EXPECT_GT(ReverbTestKit::peakOf(first.left), 1e-4) << algorithm;
        unit.setBlockSize(256);
        for (int second = 1; second < 29; ++second)
            run(unit, silence, nullptr);
        EXPECT_EQ(unit.getStatus(), UnitStatus::TailSpillOver) << algorithm;
        run(unit, silence, nullptr);
        run(unit, std::vector<double>(256, 0.0), nullptr);
        EXPECT_EQ(unit.getStatus(), UnitStatus::Bypassed) << algorithm;

        // Off leaves nothing behind: switched on again, silence stays silence.
        unit.setParameter(MultiReverb::statusParameter, 1.0f);
        unit.setParameter(MultiReverb::dryLevelParameter, 0.0f);
        const Stereo after = run(unit, std::vector<double>(4096, 0.0), nullptr);
        EXPECT_EQ(ReverbTestKit::peakOf(after.left), 0.0) << algorithm;
    }
}

TEST(MultiReverb, SwitchedOffWithoutSpilloverItIsOffAtOnceAndCleared)
{
    RigReverb rig;
    MultiReverb& unit = rig.unit;
    unit.setParameter(MultiReverb::algorithmParameter, 1.0f);
    run(unit, SignalKit::randomSignal<double>(4410, 3), nullptr);
    unit.setParameter(MultiReverb::statusParameter, 0.0f);
    const std::vector<double> probe = SignalKit::randomSignal<double>(512, 5);
    const Stereo off = run(unit, probe, nullptr);
    EXPECT_EQ(unit.getStatus(), UnitStatus::Bypassed);
    EXPECT_EQ(off.left, probe);
    unit.setParameter(MultiReverb::statusParameter, 1.0f);
    unit.setParameter(MultiReverb::dryLevelParameter, 0.0f);
    EXPECT_EQ(ReverbTestKit::peakOf(run(unit, std::vector<double>(2048, 0.0), nullptr).left), 0.0);
}

// A reset after the unit rang (an effect switched on again that starts from silence) zeroes at
// once only what the next block reads and leaves the rest to the blocks that follow; whichever,
// the unit plays from then on exactly what a unit that never played plays: when the idle long
// plate takes over from the heard one, when a fade runs at the reset, and when the next blocks
// change to an engine whose lines were left to them.
TEST(MultiReverb, AResetPlaysExactlyAsAUnitThatNeverPlayed)
{
    struct Case
    {
        const char* name;
        float algorithm, algorithmAfter;
        bool fadeAtReset;
    };
    const Case cases[] = {
        { "long plate, its zeroed twin taking over", 0.0f, 0.0f, false },
        { "long plate during a fade", 0.0f, 0.0f, true },
        { "plate", 0.5f, 0.5f, false },
        { "hall", 1.0f, 1.0f, false },
        { "long plate, then the hall", 0.0f, 1.0f, false },
        { "hall, then the long plate", 1.0f, 0.0f, true },
    };
    const std::vector<double> burst = SignalKit::randomSignal<double>(8820, 3);
    const std::vector<double> probe = SignalKit::randomSignal<double>(4096, 7);
    const std::vector<double> probeHead(probe.begin(), probe.begin() + 256), probeRest(probe.begin() + 256, probe.end());
    for (const Case& c : cases)
    {
        RigReverb used, fresh;
        for (RigReverb* rig : { &used, &fresh })
            rig->unit.setParameter(MultiReverb::algorithmParameter, c.algorithm);
        run(used.unit, burst, &burst);
        if (c.fadeAtReset)
        {
            // The size fades between the plates; a fade starts in the fresh unit's first block.
            for (RigReverb* rig : { &used, &fresh })
                rig->unit.setParameter(MultiReverb::timeParameter, 0.4f);
            run(used.unit, std::vector<double>(512, 0.0), nullptr);
        }
        used.unit.reset();
        Stereo heard[2];
        for (int k = 0; k < 2; ++k)
        {
            MultiReverb& unit = (k == 0 ? used : fresh).unit;
            heard[k] = run(unit, probeHead, &probeHead);
            unit.setParameter(MultiReverb::algorithmParameter, c.algorithmAfter);
            const Stereo rest = run(unit, probeRest, &probeRest, 64);
            heard[k].left.insert(heard[k].left.end(), rest.left.begin(), rest.left.end());
            heard[k].right.insert(heard[k].right.end(), rest.right.begin(), rest.right.end());
        }
        EXPECT_EQ(heard[0].left, heard[1].left) << c.name;
        EXPECT_EQ(heard[0].right, heard[1].right) << c.name;
    }
}

TEST(MultiReverb, ParameterSweepsWhileProcessingNeverAllocateOnTheAudioThread)
{
    RigReverb rig(48000.0f);
    MultiReverb& unit = rig.unit;
    const std::vector<double> left = SignalKit::randomSignal<double>(256, 1);
    const std::vector<double> right = SignalKit::randomSignal<double>(256, 2);
    std::vector<double> outL(256), outR(256);
    run(unit, left, &right);
    AllocationCounter::Scope scope;
    for (int step = 0; step <= 40; ++step)
    {
        const float v = static_cast<float>(step % 11) / 10.0f;
        for (int index = 0; index < MultiReverb::parameterCount; ++index)
            if (index != MultiReverb::statusParameter)
                unit.setParameter(index, index == MultiReverb::algorithmParameter ? static_cast<float>(step % 3) / 2.0f : v);
        unit.processStereo(left.data(), right.data(), outL.data(), outR.data(), 256);
        unit.processMono(left.data(), outL.data(), 256);
        unit.processMonoToStereo(left.data(), outL.data(), outR.data(), 256);
    }
    EXPECT_EQ(scope.count(), 0);
    for (double v : outL)
        ASSERT_TRUE(std::isfinite(v));
}

} // namespace
} // namespace Ostrum
