#include "Source/effects/SimpleCompressor.h"

#include "UnitTestKit.h"
#include "dsp/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrum;

namespace
{

SimpleCompressor makePedal() { return SimpleCompressor(String::fromUTF8("Simple Compressor")); }

std::vector<double> sine(int n, double amplitude, double hz = 220.0, double rate = 44100.0)
{
    std::vector<double> x((size_t)n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = amplitude * std::sin(2.0 * UnitTestKit::pi * hz * i / rate);
    return x;
}

} // namespace

TEST(SimpleCompressor, DefaultsLeaveAFullScaleSineUntouched)
{
    auto pedal = makePedal();
    auto& c = pedal.getCompressor();
    EXPECT_FLOAT_EQ((float)c.getThresholdDecibels(), 6.0f);
    EXPECT_FLOAT_EQ((float)c.getSlope(), 1.0f / 2.5f);
    EXPECT_FLOAT_EQ((float)c.getAttackFollower().getTime(), 20.0f);
    EXPECT_FLOAT_EQ((float)c.getReleaseFollower().getTime(), 500.0f);
    EXPECT_EQ(pedal.getMakeupGain(), 1.0);

    const auto in = sine(44100, 1.0);
    EXPECT_EQ(UnitTestKit::processMono(pedal, in), in);
}

// The mappings of every control, read back from the compressor after a block.
TEST(SimpleCompressor, ParameterMappings)
{
    struct Case
    {
        int index;
        float value;
        double threshold, slope, attack, release, makeup;
    };
    const Case cases[] = {
        { SimpleCompressor::thresholdParameter, 0.0f, -24.0, 0.4, 20.0, 500.0, 1.0 },
        { SimpleCompressor::ratioParameter, 0.0f, 6.0, 1.0, 20.0, 500.0, 1.0 },
        { SimpleCompressor::ratioParameter, 1.0f, 6.0, 0.25, 20.0, 500.0, 1.0 },
        { SimpleCompressor::attackParameter, 0.0f, 6.0, 0.4, 1.0, 500.0, 1.0 },
        { SimpleCompressor::releaseParameter, 0.0f, 6.0, 0.4, 20.0, 50.0, 1.0 },
        { SimpleCompressor::makeupGainParameter, 0.0f, 6.0, 0.4, 20.0, 500.0, std::pow(10.0, -0.9) },
        { SimpleCompressor::makeupGainParameter, 1.0f, 6.0, 0.4, 20.0, 500.0, std::pow(10.0, 0.9) },
    };
    for (const auto& k : cases)
    {
        auto pedal = makePedal();
        pedal.setParameter(k.index, k.value);
        UnitTestKit::processMono(pedal, std::vector<double>(16, 0.0));
        auto& c = pedal.getCompressor();
        EXPECT_NEAR(c.getThresholdDecibels(), k.threshold, 1e-5) << k.index << " " << k.value;
        EXPECT_NEAR(c.getSlope(), k.slope, 1e-7);
        EXPECT_NEAR(c.getAttackFollower().getTime(), k.attack, 1e-5);
        EXPECT_NEAR(c.getReleaseFollower().getTime(), k.release, 1e-4);
        EXPECT_NEAR(pedal.getMakeupGain(), k.makeup, 1e-6 * k.makeup);
    }
}

// Above the threshold the output level rises by 1/ratio dB per dB: a constant input 24 dB over
// the threshold settles to 18 dB of gain reduction at 4:1, and a ratio of 1 never changes it.
TEST(SimpleCompressor, GainReductionFollowsTheRatio)
{
    auto pedal = makePedal();
    pedal.setParameter(SimpleCompressor::thresholdParameter, 0.0f);
    pedal.setParameter(SimpleCompressor::ratioParameter, 1.0f);
    pedal.setParameter(SimpleCompressor::attackParameter, 0.0f);
    const auto y = UnitTestKit::processMono(pedal, std::vector<double>(22050, 1.0));
    EXPECT_NEAR(y.back(), std::pow(10.0, -18.0 / 20.0), 1e-6);

    auto flat = makePedal();
    flat.setParameter(SimpleCompressor::thresholdParameter, 0.0f);
    flat.setParameter(SimpleCompressor::ratioParameter, 0.0f);
    const auto in = sine(22050, 4.0);
    EXPECT_EQ(UnitTestKit::processMono(flat, in), in);
}

TEST(SimpleCompressor, MakeupGainScalesTheOutput)
{
    auto pedal = makePedal();
    pedal.setParameter(SimpleCompressor::makeupGainParameter, 1.0f);
    const auto in = sine(1000, 0.25);
    const auto y = UnitTestKit::processMono(pedal, in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_DOUBLE_EQ(y[i], in[i] * pedal.getMakeupGain());
    EXPECT_NEAR(pedal.getMakeupGain(), std::pow(10.0, 0.9), 1e-5);
}

// The effect-unit pattern: on from 0.5; bypassed copies the input and keeps the compressor's
// state; reset clears it; processing allocates nothing; silence stays finite.
TEST(SimpleCompressor, StatusResetAndAllocations)
{
    auto pedal = makePedal();
    pedal.setParameter(SimpleCompressor::thresholdParameter, 0.0f);
    pedal.setBlockSize(256);
    const auto loud = sine(4096, 1.0);
    std::vector<double> out(loud.size());
    {
        AllocationCounter::Scope scope;
        for (size_t k = 0; k < loud.size(); k += 256)
            pedal.processMono(loud.data() + k, out.data() + k, 256);
        EXPECT_EQ(scope.count(), 0);
    }
    const double state = pedal.getCompressor().getGainState();
    EXPECT_GT(state, 0.0);

    pedal.setParameter(SimpleCompressor::statusParameter, 0.4999f);
    EXPECT_EQ(UnitTestKit::processMono(pedal, loud), loud);
    EXPECT_EQ(pedal.getCompressor().getGainState(), state);
    pedal.setParameter(SimpleCompressor::statusParameter, 0.5f);
    pedal.processMono(out.data(), out.data(), 0); // status changes apply at the next block
    EXPECT_EQ(pedal.getStatus(), UnitStatus::On);

    pedal.reset();
    EXPECT_EQ(pedal.getCompressor().getGainState(), 0.0);
    for (double v : UnitTestKit::processMono(pedal, std::vector<double>(512, 0.0)))
        ASSERT_EQ(v, 0.0);
}
