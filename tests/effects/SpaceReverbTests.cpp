// The shimmer reverb: its pitch shifter's taps and weights, the unit's defaults and mappings, the
// tank without shimmer against the hall with a 40 Hz high-pass in each half, the dry path after
// the pre-stage, the loop's gain with the shimmer at its worst, and tails and parameter sweeps
// at the extremes.

#include "Source/effects/SpaceReverb.h"
#include "dsp/AllocationCounter.h"
#include "dsp/SignalKit.h"
#include "effects/ReverbTestKit.h"
#include "effects/UnitTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace Ostrum
{
namespace
{

using Engine = OstrumSpaceReverbV1<double>;

TEST(ShimmerPitchShifter, AtRatioTwoTheFirstTapFallsBySampleAndJumpsBackBySpan)
{
    ShimmerPitchShifter shifter;
    EXPECT_EQ(shifter.getWindow(), 5024);
    EXPECT_EQ(shifter.getSpan(), 5000);
    EXPECT_EQ(shifter.getHalf(), 2500);
    EXPECT_EQ(shifter.getD1(), 12.0);
    EXPECT_EQ(shifter.getD2(), 2512.0);

    shifter.setRatio(2.0);
    shifter.configure();
    double previous = shifter.getD1();
    int jumps = 0;
    for (int n = 0; n < 12000; ++n)
    {
        shifter.process(0.0);
        const double d1 = shifter.getD1();
        ASSERT_GE(d1, 12.0);
        ASSERT_LE(d1, 5012.0);
        ASSERT_GE(shifter.getD2(), 12.0);
        ASSERT_LE(shifter.getD2(), 5012.0);
        if (d1 > previous)
        {
            EXPECT_EQ(d1 - previous, 4999.0) << n; // one down and a span up, at 0, 5000 and 10000
            ++jumps;
        }
        else
            ASSERT_EQ(previous - d1, 1.0) << n;
        previous = d1;
    }
    EXPECT_EQ(jumps, 3);
}

TEST(ShimmerPitchShifter, TheSecondWeightIsZeroMidRangeAndJustAboveOneAtTheTop)
{
    struct Case
    {
        double d1, weightB;
    };
    // The first tap steps by one from where configure puts it; ratio 0 steps it up by one.
    for (const Case c : { Case{ 2488.0, 0.0 }, Case{ 5012.0, 2524.0 / 2512.0 }, Case{ 13.0, 2475.0 / 2512.0 } })
    {
        ShimmerPitchShifter shifter;
        shifter.setRatio(0.0);
        shifter.configure();
        while (shifter.getD1() != c.d1)
            shifter.process(0.0);
        EXPECT_DOUBLE_EQ(shifter.getWeightB(), c.weightB) << c.d1;
    }
}

TEST(ShimmerPitchShifter, RatioTwoPlaysASineAnOctaveUp)
{
    // A span of 20 periods and a half of 10: the taps jump by whole periods and play in phase, so
    // the octave comes out clean.
    const double rate = 44100.0, f = 441.0;
    ShimmerPitchShifter shifter;
    shifter.setRatio(2.0);
    shifter.setWindow(2024, 12);
    std::vector<double> out(48510);
    for (std::size_t n = 0; n < out.size(); ++n)
        out[n] = shifter.process(std::sin(2.0 * UnitTestKit::pi * f * static_cast<double>(n) / rate));
    const std::vector<double> settled(out.begin() + 4410, out.end());
    const double full = static_cast<double>(settled.size()) / 2.0;
    EXPECT_GT(std::abs(UnitTestKit::responseOf(settled, 2.0 * f, rate)), 0.99 * full);
    EXPECT_LT(std::abs(UnitTestKit::responseOf(settled, f, rate)), 0.01 * full);
}

TEST(SpaceReverb, DefaultsMapThroughTheUnitsRanges)
{
    SpaceReverbV1 unit(String::fromUTF8("Space Reverb V1"), 44100.0f);
    EXPECT_EQ(unit.getStatus(), UnitStatus::On);
    EXPECT_FLOAT_EQ(unit.getParameterRealValue(SpaceReverbV1::wetLevelParameter), 1.0f);
    EXPECT_FLOAT_EQ(unit.getParameterRealValue(SpaceReverbV1::preDelayParameter), 20.0f);
    EXPECT_FLOAT_EQ(unit.getParameterRealValue(SpaceReverbV1::engineParameter(hallRegeneration)), 1.1696f);
    EXPECT_FLOAT_EQ(unit.getParameterRealValue(SpaceReverbV1::engineParameter(Engine::shimmerWindowParameter)), 500.0f);

    Engine& engine = unit.getEngine();
    EXPECT_EQ(engine.getPreDelay(0).getDelay(), 882);
    EXPECT_NEAR(engine.values().regeneration, 1.1696, 1e-6);
    EXPECT_EQ(engine.getShifter(0).getWindow(), 22050);
    EXPECT_EQ(engine.getShifter(1).getWindow(), 19845);
    EXPECT_EQ(engine.getShimmerFactor(), 0.25);
    EXPECT_EQ(engine.values().dry, 0.0);
    EXPECT_EQ(engine.values().wet, 1.0);
    EXPECT_NEAR(engine.getHighPass(0).a, 1.0 / (2.0 * UnitTestKit::pi * 40.0 / 44100.0 + 1.0), 1e-12);
    ASSERT_EQ(engine.getChain(2).size(), 5);
    EXPECT_EQ(engine.getChain(2).get<Engine::Chain::ModulatedAllPassElement>(2).getBase(), 3133); // 2424 at 34125 Hz
    EXPECT_EQ(engine.getChain(3).get<Engine::Chain::ModulatedAllPassElement>(2).getExcursion(), 13);
}

TEST(SpaceReverb, ShimmerModeChangesOnlyTheLeftRatioAndOutputNodesSwitchAtHalf)
{
    struct Case
    {
        float mode;
        double leftStep;
        float nodes;
        int nodeSet;
    };
    SpaceReverbV1 unit(String::fromUTF8("Space Reverb V1"), 44100.0f);
    unit.setBlockSize(64);
    const std::vector<double> silence(64, 0.0);
    std::vector<double> out(64);
    for (const Case c :
         { Case{ 0.49f, -1.0, 0.49f, 0 }, Case{ 0.5f, -2.0, 0.5f, 1 }, Case{ 1.0f, -2.0, 1.0f, 1 }, Case{ 0.0f, -1.0, 0.0f, 0 } })
    {
        unit.setParameter(SpaceReverbV1::engineParameter(Engine::shimmerModeParameter), c.mode);
        unit.setParameter(SpaceReverbV1::outputNodesParameter, c.nodes);
        unit.processMono(silence.data(), out.data(), 64);
        EXPECT_EQ(unit.getEngine().getShifter(0).getStep(), c.leftStep) << c.mode;
        EXPECT_EQ(unit.getEngine().getShifter(1).getStep(), -1.0) << c.mode;
        EXPECT_EQ(unit.getEngine().values().outputNodes, c.nodeSet) << c.nodes;
    }
}

/** The hall with the space tank's lengths and, at the entry of each half, a 40 Hz one-pole
    high-pass y = c (y' + x - x') with c = 1 / (2 pi 40 / fs + 1), written out here. */
class HallWithHighPasses : public GriesingerHallReverb<double>
{
public:
    explicit HallWithHighPasses(float rate)
        : GriesingerHallReverb<double>(NestedReverbSettings::space(), rate), c(1.0 / (2.0 * UnitTestKit::pi * 40.0 / rate + 1.0))
    {
    }

    void tick(double a, double b) noexcept
    {
        tickWith(a, b, [this](int side, double* d, int n) noexcept {
            for (int i = 0; i < n; ++i)
            {
                y[side] = c * (y[side] + d[i] - x[side]);
                x[side] = d[i];
                d[i] = y[side];
            }
        });
    }

private:
    double c;
    double x[2] = {}, y[2] = {};
};

TEST(SpaceReverb, WithoutShimmerTheTankIsTheHallWithAFortyHertzHighPassInEachHalf)
{
    const float rate = 48000.0f;
    const std::pair<int, double> tuning[] = {
        { hallRegeneration, 1.1696 }, { hallDecay1, 0.938 }, { hallDecay2, 0.84 }, { hallDamping, 0.3 }, { hallBandwidth, 0.214 }
    };
    Engine space(NestedReverbSettings::space(), rate);
    HallWithHighPasses hall(rate);
    for (const auto& [id, x] : tuning)
    {
        space.setParameter(id, x);
        hall.setParameter(id, x);
    }
    space.setParameter(Engine::shimmerFactorParameter, 0.0);
    const auto [spaceL, spaceR] = ReverbTestKit::engineImpulse(space, 24000, 1.0, 0.5);
    const auto [hallL, hallR] = ReverbTestKit::engineImpulse(hall, 24000, 1.0, 0.5);
    for (std::size_t n = 0; n < spaceL.size(); ++n)
    {
        ASSERT_NEAR(spaceL[n], hallL[n], 1e-12) << n;
        ASSERT_NEAR(spaceR[n], hallR[n], 1e-12) << n;
    }
    EXPECT_GT(ReverbTestKit::peakOf(spaceL), 1e-3);

    // With shimmer the tails part.
    Engine shimmering(NestedReverbSettings::space(), rate);
    for (const auto& [id, x] : tuning)
        shimmering.setParameter(id, x);
    shimmering.setParameter(Engine::shimmerFactorParameter, 0.5);
    shimmering.setParameter(Engine::shimmerWindowParameter, 100.0);
    const auto [shimL, shimR] = ReverbTestKit::engineImpulse(shimmering, 24000, 1.0, 0.5);
    double difference = 0.0;
    for (std::size_t n = 0; n < shimL.size(); ++n)
        difference = std::max(difference, std::abs(shimL[n] - hallL[n]));
    EXPECT_GT(difference, 1e-3);
}

TEST(SpaceReverb, TheDryPathIsThePreStageOutput)
{
    SpaceReverbV1 unit(String::fromUTF8("Space Reverb V1"), 44100.0f);
    unit.setBlockSize(256);
    unit.setParameter(SpaceReverbV1::wetLevelParameter, 0.0f);
    const std::vector<double> out = UnitTestKit::impulseResponse(unit, 1024);

    FilteredPingPongDelayEffect<double> preStage(String::fromUTF8("Filtered Ping Pong Delay"), 0.01f, 1000.0f, 44100.0f);
    makeReverbPreStage(preStage);
    preStage.setBlockSize(256);
    const std::vector<double> expected = UnitTestKit::impulseResponse(preStage, 1024);
    for (std::size_t n = 0; n < out.size(); ++n)
        ASSERT_NEAR(out[n], expected[n], 1e-12) << n;
    EXPECT_LT(std::abs(out[0]), 1e-9); // delayed by about a millisecond
    EXPECT_GT(ReverbTestKit::peakOf(out), 0.1);
}

TEST(SpaceReverb, TailsStayFiniteAndDieAwayAtTheExtremes)
{
    struct Case
    {
        float rate, regeneration, decay, shimmer; // decay below 0: the defaults
    };
    for (const Case c : { Case{ 44100.0f, 1.0f, -1.0f, 1.0f }, Case{ 44100.0f, 1.0f, 0.0f, 0.0f }, Case{ 44100.0f, 0.0f, 1.0f, 1.0f },
                          Case{ 44100.0f, 1.0f, 1.0f, 0.25f }, Case{ 192000.0f, 1.0f, -1.0f, 1.0f } })
    {
        SpaceReverbV1 unit(String::fromUTF8("Space Reverb V1"), c.rate);
        unit.setBlockSize(1024);
        unit.setParameter(SpaceReverbV1::engineParameter(hallRegeneration), c.regeneration);
        for (const int id : { hallDecay1, hallDecay2, hallDecay3 })
            if (c.decay >= 0.0f)
                unit.setParameter(SpaceReverbV1::engineParameter(id), c.decay);
        unit.setParameter(SpaceReverbV1::engineParameter(Engine::shimmerFactorParameter), c.shimmer);
        unit.setParameter(SpaceReverbV1::dryLevelParameter, 0.0f);
        const std::vector<double> out = UnitTestKit::impulseResponse(unit, static_cast<int>(30.0f * c.rate));
        EXPECT_TRUE(ReverbTestKit::finiteAndDying(out, static_cast<std::size_t>(c.rate), 1e-3))
            << c.rate << " Hz, regeneration " << c.regeneration << ", decay " << c.decay << ", shimmer " << c.shimmer;
    }
}

TEST(SpaceReverb, TheRegenerationIsHeldWhereTheTankStillLosesAndComesBackWithTheLosses)
{
    Engine engine(NestedReverbSettings::space(), 44100.0f);
    engine.setParameter(Engine::shimmerFactorParameter, 0.0);
    engine.setParameter(hallRegeneration, 1.1696);
    EXPECT_EQ(engine.values().regeneration, 1.1696); // the defaults leave room
    engine.setParameter(hallRegeneration, 3.4);
    const double atDefaults = engine.values().regeneration;
    for (const int id : { hallDecay1, hallDecay2, hallDecay3 })
        engine.setParameter(id, 1.0);
    // Lossless all-passes: the halves pass everything, so only 0.98 / 0.5 is left; the shimmer
    // path adds its factor to what enters each half, and takes its share of that.
    EXPECT_NEAR(engine.values().regeneration, 1.96, 1e-9);
    engine.setParameter(Engine::shimmerFactorParameter, 1.0);
    EXPECT_NEAR(engine.values().regeneration, 0.98, 1e-9);
    engine.setParameter(Engine::shimmerFactorParameter, 0.0);
    EXPECT_NEAR(engine.values().regeneration, 1.96, 1e-9);
    engine.setParameter(hallDecay1, 0.938);
    engine.setParameter(hallDecay2, 0.844);
    engine.setParameter(hallDecay3, 0.906);
    EXPECT_EQ(engine.values().regeneration, atDefaults);
    EXPECT_GT(atDefaults, 3.0);
    EXPECT_EQ(engine.getAskedRegeneration(), 3.4);
    // An all-pass coefficient near -1 under a lossy delayed path gains several times around its
    // resonances, which leaves less regeneration than the defaults.
    engine.setParameter(hallDiffusion1, 1.0);
    EXPECT_GT(engine.values().regeneration, 0.0);
    EXPECT_LT(engine.values().regeneration, 1.0);
}

// The worst corner of the shimmer: the window at its floor of 128 samples (a "Shim. Pre Delay"
// of 0), the regeneration at the end of its travel and the shimmer factor at 0.5 and 1, under a
// minute of noise. With a window that short the shifters pass low frequencies unshifted, so the
// shimmer path adds to the loop's gain; the output must settle, not grow (it grew by 2 to 15 dB
// per second at 44.1 and 48 kHz, by up to 31 dB at 192 kHz). The level of the last five seconds
// against the five after the first.
TEST(SpaceReverb, TheShimmerAtItsShortestWindowAndFullRegenerationStaysBounded)
{
    struct Case
    {
        float rate, factor;
        int seconds;
    };
    for (const Case c : { Case{ 44100.0f, 1.0f, 60 }, Case{ 48000.0f, 0.5f, 20 }, Case{ 96000.0f, 0.5f, 20 }, Case{ 192000.0f, 1.0f, 60 },
                          Case{ 192000.0f, 0.25f, 20 } })
    {
        SpaceReverbV1 unit(String::fromUTF8("Space Reverb V1"));
        unit.setSampleRate(c.rate);
        unit.setBlockSize(512);
        unit.setParameter(SpaceReverbV1::engineParameter(hallRegeneration), 1.0f);
        unit.setParameter(SpaceReverbV1::engineParameter(Engine::shimmerFactorParameter), c.factor);
        unit.setParameter(SpaceReverbV1::engineParameter(Engine::shimmerWindowParameter), 0.0f);
        const std::vector<double> noise = SignalKit::randomSignal<double>(static_cast<std::size_t>(c.rate), 3);
        std::vector<double> left(512), right(512), energy;
        for (int second = 0; second < c.seconds; ++second)
        {
            double sum = 0.0;
            for (std::size_t k = 0; k + 512 <= noise.size(); k += 512)
            {
                unit.processMonoToStereo(noise.data() + k, left.data(), right.data(), 512);
                for (int i = 0; i < 512; ++i)
                    sum += left[i] * left[i] + right[i] * right[i];
            }
            energy.push_back(sum);
        }
        const auto level = [&energy](int from) {
            double sum = 0.0;
            for (int s = from; s < from + 5; ++s)
                sum += energy[(std::size_t)s];
            return 10.0 * std::log10(sum);
        };
        const double early = level(5), late = level(c.seconds - 5);
        EXPECT_TRUE(std::isfinite(late)) << c.rate << " Hz, factor " << c.factor;
        EXPECT_LT(late - early, 0.5) << c.rate << " Hz, factor " << c.factor;
    }
}

TEST(SpaceReverb, AllPassLoopsDieAwayAtTheEndsOfTheirCoefficientRanges)
{
    // Without regeneration a half passes its input once, so only an all-pass loop of its own can
    // ring: a coefficient of 1, or a definition that lets the nested all-passes gain. The slowest
    // held loop still loses a quarter of its level within a few seconds.
    struct Case
    {
        int id;
        double x, decay1;
    };
    const auto peakOfSecond = [](const std::vector<double>& out, int second) {
        double peak = 0.0;
        for (std::size_t n = static_cast<std::size_t>(second) * 44100; n < static_cast<std::size_t>(second + 1) * 44100; ++n)
            peak = std::isfinite(out[n]) ? std::max(peak, std::abs(out[n])) : HUGE_VAL;
        return peak;
    };
    for (const Case c : { Case{ hallDefinition, 0.99, 0.938 }, Case{ hallDefinition, 0.9, 0.5 }, Case{ hallDiffusion1, 1.0, 0.938 },
                          Case{ hallDiffusion2, 1.0, 0.938 }, Case{ hallDecayDiffusion, 1.0, 1.0 } })
    {
        Engine engine(NestedReverbSettings::space(), 44100.0f);
        engine.setParameter(hallRegeneration, 0.0);
        engine.setParameter(hallDecay1, c.decay1);
        engine.setParameter(c.id, c.x);
        const auto [left, right] = ReverbTestKit::engineImpulse(engine, 6 * 44100, 1.0, 0.5);
        for (const std::vector<double>* out : { &left, &right })
            EXPECT_LT(peakOfSecond(*out, 5), 0.25 * peakOfSecond(*out, 1)) << "id " << c.id << " at " << c.x << ", decay1 " << c.decay1;
    }
}

TEST(SpaceReverb, CoefficientsAreHeldOnlyWhereTheirLoopsWouldStopLosing)
{
    Engine engine(NestedReverbSettings::space(), 44100.0f);
    const auto definitionOf = [&engine] {
        const double x = -engine.chainAllPass(2, 1).getA();
        EXPECT_EQ(-engine.chainAllPass(2, 2).getA(), x);
        EXPECT_EQ(-engine.chainAllPass(0, 1).getA(), x);
        return x;
    };
    engine.setParameter(hallDecay1, 0.938);
    engine.setParameter(hallDefinition, 0.96);
    EXPECT_EQ(definitionOf(), 0.96);
    engine.setParameter(hallDefinition, 0.99);
    const double held = definitionOf();
    EXPECT_GT(held, 0.96);
    EXPECT_LT(held, 0.975);
    // Lossless inner all-passes never gain: the asked value returns, and only the end of the
    // range is held.
    engine.setParameter(hallDecay1, 1.0);
    engine.setParameter(hallDefinition, 0.97);
    EXPECT_EQ(definitionOf(), 0.97);
    engine.setParameter(hallDefinition, 1.0);
    EXPECT_NEAR(definitionOf(), Engine::mostLoopGain, 1e-12);

    for (const int id : { hallDiffusion1, hallDiffusion2, hallDecayDiffusion })
    {
        const auto coefficient = [&engine, id] {
            return -(id == hallDiffusion1   ? engine.tankAllPass(1)
                     : id == hallDiffusion2 ? engine.tankAllPass(0)
                                            : engine.chainAllPass(3, 0))
                        .getA();
        };
        engine.setParameter(id, 0.95);
        EXPECT_EQ(coefficient(), 0.95) << id;
        engine.setParameter(id, 1.0);
        EXPECT_EQ(coefficient(), Engine::mostLoopGain) << id;
    }
}

TEST(SpaceReverb, SwitchedOffItsTankIsZeroedAShareAtATimeWhileOff)
{
    // Switching on again then finds the lines zeroed instead of zeroing them all in its first block.
    SpaceReverbV1 unit(String::fromUTF8("Space Reverb V1"), 48000.0f);
    unit.setBlockSize(64);
    const std::vector<double> noise = SignalKit::randomSignal<double>(64, 4);
    std::vector<double> outL(64), outR(64);
    for (int b = 0; b < 200; ++b)
        unit.processStereo(noise.data(), noise.data(), outL.data(), outR.data(), 64);
    unit.setParameter(SpaceReverbV1::statusParameter, 0.0f);
    int blocksOff = 0;
    do
    {
        unit.processStereo(noise.data(), noise.data(), outL.data(), outR.data(), 64);
        ++blocksOff;
    } while (unit.getEngine().isClearing() && blocksOff < 1000);
    EXPECT_EQ(unit.getStatus(), UnitStatus::Bypassed);
    EXPECT_EQ(outL, noise);
    EXPECT_GT(blocksOff, 1);
    EXPECT_FALSE(unit.getEngine().isClearing()) << "after " << blocksOff << " blocks off";
}

TEST(SpaceReverb, ParameterSweepsWhileProcessingNeverAllocateOnTheAudioThread)
{
    SpaceReverbV1 unit(String::fromUTF8("Space Reverb V1"), 192000.0f);
    unit.setBlockSize(256);
    const std::vector<double> left = SignalKit::randomSignal<double>(256, 1);
    const std::vector<double> right = SignalKit::randomSignal<double>(256, 2);
    std::vector<double> outL(256), outR(256);
    unit.processStereo(left.data(), right.data(), outL.data(), outR.data(), 256);
    AllocationCounter::Scope scope;
    for (int step = 0; step <= 20; ++step)
    {
        const float v = static_cast<float>(step % 11) / 10.0f;
        for (int index = 1; index < SpaceReverbV1::parameterCount; ++index)
            unit.setParameter(index, v);
        unit.processStereo(left.data(), right.data(), outL.data(), outR.data(), 256);
        unit.processMono(left.data(), outL.data(), 256);
        unit.processMonoToStereo(left.data(), outL.data(), outR.data(), 256);
    }
    unit.setParameter(SpaceReverbV1::engineParameter(Engine::shimmerWindowParameter), 1.0f);
    unit.processStereo(left.data(), right.data(), outL.data(), outR.data(), 256);
    EXPECT_EQ(scope.count(), 0);
    EXPECT_EQ(unit.getEngine().getShifter(0).getWindow(), 384000); // 2000 ms at 192 kHz
    for (double v : outL)
        ASSERT_TRUE(std::isfinite(v));
}

} // namespace
} // namespace Ostrum
