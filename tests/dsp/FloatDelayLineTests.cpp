// The float delay line of the cabinet's delay stage.

#include "framework/dsp/FloatDelayLine.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using Line = Ostrum::DelayLine<float>;

namespace
{

std::vector<float> ramp(int n)
{
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    return x;
}

std::vector<float> run(Line& line, const std::vector<float>& x)
{
    std::vector<float> y(x.size());
    line.process(x.data(), y.data(), static_cast<int>(x.size()));
    return y;
}

} // namespace

TEST(FloatDelayLine, NewLineDelaysByItsLength)
{
    Line line(441, 44100.0f);
    EXPECT_EQ(line.getCapacity(), 882);
    EXPECT_EQ(line.getDelay(), 441);
    EXPECT_FLOAT_EQ(line.getDelayMs(), 10.0f);
    EXPECT_EQ(line.getMix(), 1.0f);
    const auto x = ramp(1000);
    const auto y = run(line, x);
    for (int i = 0; i < 441; ++i)
        ASSERT_EQ(y[static_cast<std::size_t>(i)], 0.0f);
    for (int i = 441; i < 1000; ++i)
        ASSERT_EQ(y[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i - 441)]);
}

TEST(FloatDelayLine, ALongerDelayGrowsAndClearsTheBuffer)
{
    Line line(441, 44100.0f);
    run(line, ramp(500)); // fill it with something
    line.setDelaySamples(1000);
    EXPECT_EQ(line.getCapacity(), 1764);
    EXPECT_EQ(line.getDelay(), 1000);
    const auto x = ramp(1500);
    const auto y = run(line, x);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(y[static_cast<std::size_t>(i)], 0.0f) << i;
    for (int i = 1000; i < 1500; ++i)
        ASSERT_EQ(y[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i - 1000)]) << i;
}

TEST(FloatDelayLine, ParameterTable)
{
    Line line(480, 48000.0f);
    line.setParameter(0, 10.0f);
    EXPECT_EQ(line.getParameter(1), 480.0f);
    EXPECT_FLOAT_EQ(line.getParameter(0), 10.0f);

    line.setParameter(1, 240.9f); // whole samples, truncated
    EXPECT_EQ(line.getDelay(), 240);
    EXPECT_FLOAT_EQ(line.getParameter(0), 5.0f);

    line.setParameter(2, 0.25f);
    EXPECT_EQ(line.getParameter(2), 0.25f);
    EXPECT_EQ(line.getParameter(7), 0.0f);
    line.setParameter(7, 3.0f); // nothing
    EXPECT_EQ(line.getDelay(), 240);

    // Delay 0 through id 0: a dry path identical to the input, reported as one sample's time.
    line.setParameter(0, 0.0f);
    line.setParameter(2, 1.0f);
    EXPECT_EQ(line.getDelay(), 0);
    EXPECT_FLOAT_EQ(line.getDelayMs(), 1000.0f / 48000.0f);
    const auto x = ramp(300);
    EXPECT_EQ(run(line, x), x);

    // Negative and non-finite times give no delay.
    line.setParameter(0, -3.0f);
    EXPECT_EQ(line.getDelay(), 0);
    line.setParameter(1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(line.getDelay(), 0);
}

TEST(FloatDelayLine, MixBlendsDryAndDelayed)
{
    Line line(2, 1000.0f);
    line.setParameter(2, 0.25f);
    const auto y = run(line, { 4.0f, 8.0f, 12.0f, 16.0f });
    EXPECT_FLOAT_EQ(y[0], 3.0f);
    EXPECT_FLOAT_EQ(y[1], 6.0f);
    EXPECT_FLOAT_EQ(y[2], 0.75f * 12.0f + 0.25f * 4.0f);
    EXPECT_FLOAT_EQ(y[3], 0.75f * 16.0f + 0.25f * 8.0f);
}

TEST(FloatDelayLine, RateChangeKeepsTheDuration)
{
    Line line(441, 44100.0f);
    line.setSampleRate(88200.0f);
    EXPECT_EQ(line.getDelay(), 882);
    EXPECT_EQ(line.getSampleRate(), 88200.0f);
    EXPECT_GT(line.getCapacity(), 882);
    line.setSampleRate(44100.0f);
    EXPECT_EQ(line.getDelay(), 441);
}

TEST(FloatDelayLine, InterpolatingReadDelaysByFractions)
{
    // The fractional read follows the delay in ms: 3 ms kept across a move from 1 kHz to 1.5 kHz
    // is 4.5 samples there (the integer read rounds up to 5).
    Line line(8, 1000.0f);
    line.setParameter(0, 3.0f);
    line.setSampleRate(1500.0f);
    EXPECT_FLOAT_EQ(line.getDelayMs(), 3.0f);
    EXPECT_EQ(line.getDelay(), 5);
    line.setInterpolatingRead(true);
    const auto y = run(line, ramp(20));
    for (int i = 6; i < 20; ++i)
        EXPECT_FLOAT_EQ(y[static_cast<std::size_t>(i)], static_cast<float>(i + 1) - 4.5f) << i;
    line.setInterpolatingRead(false);
    const auto z = run(line, ramp(20));
    for (int i = 6; i < 20; ++i)
        EXPECT_FLOAT_EQ(z[static_cast<std::size_t>(i)], static_cast<float>(i + 1) - 5.0f) << i;
}

TEST(FloatDelayLine, CopyStateAndReset)
{
    Line a(100, 48000.0f), b(100, 48000.0f);
    const auto x = ramp(150);
    run(a, x);
    b.copyState(a);
    EXPECT_EQ(b.getReadIndex(), a.getReadIndex());
    EXPECT_EQ(b.getWriteIndex(), a.getWriteIndex());
    const auto more = ramp(300);
    EXPECT_EQ(run(a, more), run(b, more));

    Line other(50, 48000.0f);
    other.copyState(a); // different capacity: left as it was
    EXPECT_EQ(other.getWriteIndex(), 50);

    a.reset();
    EXPECT_EQ(a.getWriteIndex(), 100);
    EXPECT_EQ(a.getReadIndex(), 0);
    for (float v : run(a, ramp(100)))
        ASSERT_EQ(v, 0.0f);
}
