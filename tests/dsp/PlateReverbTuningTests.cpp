// The plate tuning laws: diffusers that follow the size, the published output taps and the
// modulation excursion at a size and rate, the bandwidth and decay laws.

#include "framework/dsp/PlateReverbTuning.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Ostrum
{
namespace
{

TEST(ScaledDelayLine, TheDelayIsTheBaseTimesTheScaleRoundedUpAndNeverBeyondScaleOne)
{
    ScaledDelayLine<double> line(4.77134, -0.75, 44100.0f);
    EXPECT_EQ(line.getDelay(), 211); // 210.42 rounded up
    const int capacity = line.getCapacity();
    struct Case
    {
        double scale;
        int delay;
    };
    // The base delay is 4.77134 * 44.1 = 210.42 samples, so scale 0.1 gives 21.04, rounded up to
    // 22. At scale 2 the expected delay is tied to the capacity, which no scale may change, and a
    // negative scale gives 0.
    for (const Case c : { Case{ 0.1, 22 }, Case{ 0.5, 106 }, Case{ 1.0, 211 }, Case{ 2.0, capacity - 2 }, Case{ -1.0, 0 } })
    {
        line.setScale(c.scale);
        EXPECT_EQ(line.getDelay(), c.delay) << "scale " << c.scale;
        EXPECT_EQ(line.getCapacity(), capacity) << "scale " << c.scale;
    }
    line.setScale(0.5);
    // The scale of 0.5 survives the change of rate.
    line.rerate(96000.0f);
    EXPECT_EQ(line.getDelay(), 230); // 0.5 * 4.77134 * 96 = 229.02
    line.setScale(1.0);
    EXPECT_EQ(line.getDelay(), 459);
}

TEST(PlateOutputTaps, SizeOneAtThePublishedRateGivesThePublishedSamples)
{
    const int published[14] = { 266, 2974, 1913, 1996, 1990, 187, 1066, 353, 3627, 1228, 2673, 2111, 335, 121 };
    PlateOutputTaps taps;
    taps.update(1.0, 29761.0f);
    // The offsets are fractional, so they match the whole published samples only within a
    // tolerance.
    for (int i = 0; i < 14; ++i)
        EXPECT_NEAR(taps.offsets[i], published[i], 0.01) << "tap " << i;
    EXPECT_EQ(taps.excursion, 16);

    taps.update(0.5, 48000.0f);
    // This is 8.93787 ms * 0.5 * 48 samples per ms; at 29761 Hz and size 1 the same time gives
    // 265.99995, published as 266.
    EXPECT_NEAR(taps.offsets[0], 214.50888, 1e-9);
    taps.update(-1.0, 48000.0f);
    EXPECT_EQ(taps.offsets[0], 0.0);
}

TEST(PlateTuningLaws, SecondDecayDiffusionFollowsDecayAndBandwidthSetsTheSmoothing)
{
    struct Case
    {
        double decay, diffusion;
    };
    // The cases fit decay + 0.15 held between 0.25 and 0.5: 0.2 gives 0.35, 0.35 just reaches the
    // upper limit, and 0.9 stays there.
    for (const Case c : { Case{ 0.0, 0.25 }, Case{ 0.2, 0.35 }, Case{ 0.35, 0.5 }, Case{ 0.9, 0.5 }, Case{ -1.0, 0.25 } })
        EXPECT_NEAR(plateSecondDecayDiffusion(c.decay), c.diffusion, 1e-12) << "decay " << c.decay;
    EXPECT_DOUBLE_EQ(plateSmoothingCoefficient(1.0), 1.0);
    EXPECT_DOUBLE_EQ(plateSmoothingCoefficient(0.5), 0.9);
    EXPECT_DOUBLE_EQ(plateSmoothingCoefficient(0.0), 0.0);
}

} // namespace
} // namespace Ostrum
