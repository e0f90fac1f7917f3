// The modulated delay line and the chorus and flanger built on it: the tap at depth 0 and with
// the square sweep, feedback taken at the fixed delay, the clear, the waveform switch, the chorus
// channels in opposite phase and the flanger's delay within a line that never reallocates.

#include "Source/effects/Chorus.h"
#include "Source/effects/Flanger.h"

#include "UnitTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrum;

namespace
{

std::vector<double> ramp(int n)
{
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<double>(i);
    return x;
}

} // namespace

TEST(ModulatedDelayLine, SquareSweepJumpsTheTapBetweenNoDelayAndDepthTimesTheLine)
{
    // 10 ms at 12.8 kHz: D = 128; a 100 Hz square (an exact phase step of 1/128): 64 samples at
    // m = 1, then 64 at m = 0.
    ModulatedDelayLine<double> line(LowFrequencyOscillator::square, 100.0, 0.5, 0.0, 1.0, 10.0, 12800.0f);
    ASSERT_EQ(line.getDelay(), 128);
    ASSERT_EQ(line.getCapacity(), 256);
    for (int n = 0; n < 512; ++n)
    {
        const double y = line.processSample(static_cast<double>(n));
        const bool firstHalf = (n % 128) < 64;
        const double expected = firstHalf ? std::max(0, n - 64) : n;
        ASSERT_EQ(y, expected) << "sample " << n;
    }
}

TEST(ModulatedDelayLine, ClearSilencesTheTapUntilItReachesNewSamples)
{
    ModulatedDelayLine<double> line(LowFrequencyOscillator::square, 1.0, 1.0, 0.0, 1.0, 10.0, 10000.0f);
    for (double v : SignalKit::randomSignal<double>(300, 2))
        line.processSample(v);
    line.clear();
    EXPECT_EQ(line.getWriteIndex(), 100);
    EXPECT_EQ(line.getReadIndex(), 0);
    // The square stays at m = 1 for the first 5000 samples: the tap lies D samples back.
    for (int n = 0; n < 200; ++n)
        ASSERT_EQ(line.processSample(1.0), n < 100 ? 0.0 : 1.0) << "sample " << n;
}

TEST(ModulatedDelayLine, WaveformSwitchHasFiveEqualSteps)
{
    const struct
    {
        float value;
        int waveform;
    } cases[] = { { 0.0f, 0 }, { 0.19f, 0 }, { 0.2f, 1 }, { 0.4f, 2 }, { 0.6f, 3 }, { 0.8f, 4 }, { 0.999f, 4 }, { 1.0f, 4 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ(waveformFromNormalised(c.value), c.waveform) << c.value;
        Flanger flanger(String::fromUTF8("Flanger"));
        flanger.setParameter(Flanger::waveformParameter, c.value);
        flanger.applySettingsNow();
        EXPECT_EQ(flanger.getLine().oscillator.waveform, c.waveform) << c.value;
    }
}

TEST(Chorus, DefaultsAndALineThatStaysAtThirtyMilliseconds)
{
    Chorus chorus(String::fromUTF8("Chorus"));
    for (int c = 0; c < 2; ++c)
    {
        const auto& channel = chorus.getChannel(c);
        EXPECT_EQ(channel.line.oscillator.waveform, LowFrequencyOscillator::triangle);
        EXPECT_NEAR(channel.line.oscillator.frequency, 0.59, 1e-6);
        EXPECT_EQ(channel.line.depth, 0.5);
        EXPECT_EQ(channel.line.feedback, 0.0);
        EXPECT_EQ(channel.line.mix, 1.0);
        EXPECT_EQ(channel.unitMix, 0.25);
        EXPECT_EQ(channel.line.getDelay(), 1323);
    }
    const struct
    {
        float rate;
        int delay;
    } rates[] = { { 48000.0f, 1440 }, { 96000.0f, 2880 }, { 192000.0f, 5760 } };
    for (const auto& r : rates)
    {
        chorus.setSampleRate(r.rate);
        chorus.setParameter(Chorus::depthParameter, 0.9f);
        chorus.setParameter(Chorus::rateParameter, 1.0f);
        chorus.applySettingsNow();
        EXPECT_EQ(chorus.getChannel(0).line.getDelay(), r.delay) << r.rate;
        EXPECT_EQ(chorus.getChannel(1).line.getDelay(), r.delay) << r.rate;
    }
}

TEST(Chorus, DepthZeroPassesTheInput)
{
    Chorus chorus(String::fromUTF8("Chorus"));
    chorus.setBlockSize(128);
    chorus.setParameter(Chorus::depthParameter, 0.0f);
    chorus.setParameter(Chorus::mixParameter, 1.0f);
    const std::vector<double> in = SignalKit::randomSignal<double>(3000, 4);
    const std::vector<double> out = UnitTestKit::processMono(chorus, in);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 1e-15) << i;
}

TEST(Chorus, RightChannelSweepsHalfAPeriodBehindTheLeft)
{
    // At 40960 Hz a 5 Hz phase step is 1/8192, exact, so both sweeps switch at the same sample.
    Chorus chorus(String::fromUTF8("Chorus"));
    chorus.setSampleRate(40960.0f);
    chorus.setBlockSize(256);
    chorus.setParameter(Chorus::waveformParameter, 0.2f); // square
    chorus.setParameter(Chorus::depthParameter, 1.0f);
    chorus.setParameter(Chorus::rateParameter, 1.0f); // 5 Hz
    chorus.setParameter(Chorus::mixParameter, 1.0f);  // unit mix 0.5
    const int D = chorus.getChannel(0).line.getDelay();
    const int n = 40960 / 5 * 2;
    const std::vector<double> in = ramp(n);
    std::vector<double> left(in.size()), right(in.size());
    for (int k = 0; k < n; k += 256)
    {
        const int m = std::min(256, n - k);
        chorus.processMonoToStereo(in.data() + k, left.data() + k, right.data() + k, m);
    }
    // out = 0.5 (x - delay) + 0.5 x: the delay of each side is 2 (x - out). The square puts the
    // whole sweep on one side at a time.
    int leftDelayed = 0;
    for (int i = D + 1; i < n; ++i)
    {
        const double dl = 2.0 * (in[static_cast<std::size_t>(i)] - left[static_cast<std::size_t>(i)]);
        const double dr = 2.0 * (in[static_cast<std::size_t>(i)] - right[static_cast<std::size_t>(i)]);
        ASSERT_EQ(dl + dr, static_cast<double>(D)) << "sample " << i;
        leftDelayed += dl > 0.0;
    }
    EXPECT_NEAR(leftDelayed, (n - D - 1) / 2, D);
}

TEST(Flanger, DelayParameterSetsTheLineInWholeSamples)
{
    const struct
    {
        float value;
        float rate;
        int delay;
    } cases[] = {
        { 0.5f, 44100.0f, 223 }, { 0.0f, 44100.0f, 5 }, { 1.0f, 44100.0f, 441 }, { 1.0f, 192000.0f, 1920 }, { 0.0f, 192000.0f, 20 }
    };
    for (const auto& c : cases)
    {
        Flanger flanger(String::fromUTF8("Flanger"));
        flanger.setSampleRate(c.rate);
        flanger.setParameter(Flanger::delayParameter, c.value);
        flanger.applySettingsNow();
        EXPECT_EQ(flanger.getLine().getDelay(), c.delay) << c.value << " at " << c.rate;
    }
}

TEST(Flanger, DepthZeroIsAFeedbackCombAtTheDelay)
{
    const struct
    {
        float feedback;
        int echoes;
    } cases[] = { { 0.5f, 6 }, { 1.0f, 200 } }; // at feedback 1 the loop does not decay
    for (const auto& c : cases)
    {
        Flanger flanger(String::fromUTF8("Flanger"));
        flanger.setBlockSize(512);
        flanger.setParameter(Flanger::depthParameter, 0.0f);
        flanger.setParameter(Flanger::feedbackParameter, c.feedback);
        flanger.setParameter(Flanger::delayParameter, 1.0f);
        const int D = 441;
        const std::vector<double> out = UnitTestKit::impulseResponse(flanger, D * c.echoes + 1);
        // Echo k: the line's mix (0.25) of feedback^k; the dry quarter of the impulse at 0.
        for (int i = 0; i < static_cast<int>(out.size()); ++i)
        {
            const double expected = i % D != 0 ? 0.0 : i == 0 ? 1.0 : 0.25 * std::pow(c.feedback, i / D);
            ASSERT_NEAR(out[static_cast<std::size_t>(i)], expected, 1e-12) << "sample " << i << " feedback " << c.feedback;
        }
    }
}

TEST(Flanger, DelaySweepsAt192kHzNeverReallocateTheLine)
{
    Flanger flanger(String::fromUTF8("Flanger"));
    flanger.setSampleRate(192000.0f);
    flanger.setBlockSize(64);
    const double* buffer = flanger.getLine().getBuffer();
    const int capacity = flanger.getLine().getCapacity();
    EXPECT_GT(capacity, 1920);
    std::vector<double> block(64, 0.25), out(64);
    for (int step = 0; step <= 100; ++step)
    {
        flanger.setParameter(Flanger::delayParameter, static_cast<float>(step % 2 == 0 ? step : 100 - step) / 100.0f);
        flanger.processMono(block.data(), out.data(), 64);
        ASSERT_EQ(flanger.getLine().getBuffer(), buffer);
        ASSERT_EQ(flanger.getLine().getCapacity(), capacity);
    }
}
