#include "framework/dsp/Resampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Ostrum;

namespace
{

constexpr double twoPi = 6.283185307179586;

struct SineFit
{
    double amplitude;
    double phase; // of sin(w k + phase)
};

// Least-squares fit of a sinusoid of known frequency w (radians per sample) over y[from, to).
template <typename T>
SineFit fitSine(const std::vector<T>& y, size_t from, size_t to, double w)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t i = from; i < to; ++i)
    {
        const double s = std::sin(w * double(i)), c = std::cos(w * double(i));
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += double(y[i]) * s;
        yc += double(y[i]) * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det; // y ~ a sin + b cos
    return { std::hypot(a, b), std::atan2(b, a) };
}

template <typename T>
double residual(const std::vector<T>& y, size_t from, size_t to, double w, const SineFit& fit)
{
    double worst = 0;
    for (size_t i = from; i < to; ++i)
        worst = std::max(worst, std::abs(double(y[i]) - fit.amplitude * std::sin(w * double(i) + fit.phase)));
    return worst;
}

struct RateCase
{
    double from, to, frequency;
};

// A sine keeps its frequency, level and phase: output sample k is the input at time k / toRate,
// which is the zero latency the conversion reports.
TEST(ResampleBuffer, SineKeepsFrequencyLevelAndTimeAlignment)
{
    const RateCase cases[] = {
        { 44100, 48000, 1000 }, { 44100, 96000, 1000 }, { 44100, 48000, 15000 }, { 44100, 96000, 19000 },
        { 48000, 44100, 1000 }, { 96000, 44100, 440 },  { 44100, 44100, 3000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << c.frequency << " Hz");
        const int n = int(c.from); // one second
        const double amplitude = 0.5, phase = 0.3;
        std::vector<float> in(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            in[size_t(i)] = float(amplitude * std::sin(twoPi * c.frequency * i / c.from + phase));
        const auto outCount = int64_t(double(n) * c.to / c.from) + 1;
        std::vector<float> out(size_t(outCount), -1.0f);

        const ResampleResult r = resampleBuffer(in.data(), n, out.data(), outCount, c.from, c.to);
        ASSERT_TRUE(r.ok);

        // Away from both ends (the filter's edges), the output is the same sine at the new rate,
        // delayed by the reported latency.
        const double w = twoPi * c.frequency / c.to;
        const size_t from = size_t(0.1 * c.to), to = size_t(0.9 * c.to);
        const SineFit fit = fitSine(out, from, to, w);
        EXPECT_NEAR(20 * std::log10(fit.amplitude / amplitude), 0.0, 0.001);
        double delay = (phase - fit.phase) / w; // output samples
        EXPECT_NEAR(delay, r.latency, 0.001);
        // A wrong frequency would leave a large residual over 0.8 s.
        EXPECT_LT(residual(out, from, to, w, fit), 2e-5);
    }
}

// The float-in, double-out conversion the players use and the double conversion agree with the
// float one.
TEST(ResampleBuffer, PrecisionVariantsAgree)
{
    std::vector<float> in(4410);
    std::vector<double> inD(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        inD[i] = in[i] = float(std::sin(0.05 * double(i)) * 0.7);
    const int64_t outCount = 4801;
    std::vector<float> f(outCount);
    std::vector<double> d(outCount), dd(outCount);
    ASSERT_TRUE(resampleBuffer(in.data(), 4410, f.data(), outCount, 44100, 48000).ok);
    ASSERT_TRUE(resampleBuffer(in.data(), 4410, d.data(), outCount, 44100, 48000).ok);
    ASSERT_TRUE(resampleBuffer(inD.data(), 4410, dd.data(), outCount, 44100, 48000).ok);
    for (int64_t i = 0; i < outCount; ++i)
    {
        ASSERT_NEAR(f[size_t(i)], d[size_t(i)], 1e-6);
        ASSERT_NEAR(dd[size_t(i)], d[size_t(i)], 1e-6);
    }
}

// Exactly outCount samples are written, whatever the count: fewer cut the end, more give the
// decay of the filter and then zeros fed after the input.
TEST(ResampleBuffer, WritesExactlyTheAskedCount)
{
    std::vector<float> in(1000, 0.0f);
    in[500] = 1.0f;
    in[20] = -0.5f;
    std::vector<float> longest(5000);
    ASSERT_TRUE(resampleBuffer(in.data(), 1000, longest.data(), 5000, 44100, 48000).ok);
    for (int64_t outCount : { int64_t(1), int64_t(100), int64_t(1088), int64_t(1089), int64_t(5000) })
    {
        SCOPED_TRACE(outCount);
        std::vector<float> out(size_t(outCount) + 8, 12345.0f);
        ASSERT_TRUE(resampleBuffer(in.data(), 1000, out.data(), outCount, 44100, 48000).ok);
        for (size_t i = size_t(outCount); i < out.size(); ++i)
            ASSERT_EQ(out[i], 12345.0f); // nothing beyond the count
        // A shorter output is the start of a longer one.
        for (size_t i = 0; i < size_t(outCount); ++i)
            ASSERT_EQ(out[i], longest[i]) << i;
        if (outCount >= 1089)
        {
            // The impulse lands at 500 x 48000 / 44100 = 544.2 output samples.
            size_t peak = 0;
            for (size_t i = 0; i < size_t(outCount); ++i)
                if (std::abs(out[i]) > std::abs(out[peak]))
                    peak = i;
            EXPECT_EQ(peak, 544u);
            for (size_t i = 1500; i < size_t(outCount); ++i)
                ASSERT_LT(std::abs(out[i]), 1e-7f) << i;
        }
    }
}

// Downsampling removes what lies above the new Nyquist frequency.
TEST(ResampleBuffer, ContentAboveTheNewNyquistFrequencyIsRemoved)
{
    const int n = 48000;
    std::vector<float> in(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        in[size_t(i)] = float(std::sin(twoPi * 23000.0 * i / 48000.0));
    const int64_t outCount = 44101;
    std::vector<double> out(static_cast<size_t>(outCount));
    ASSERT_TRUE(resampleBuffer(in.data(), n, out.data(), outCount, 48000, 44100).ok);
    double peak = 0;
    for (size_t i = 4410; i < 39690; ++i)
        peak = std::max(peak, std::abs(out[i]));
    EXPECT_LT(20 * std::log10(peak + 1e-30), -120.0);
}

TEST(ResampleBuffer, RefusedArgumentsGiveZeros)
{
    std::vector<float> in(100, 0.5f), out(50, 7.0f);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double badRates[][2] = { { 0, 48000 }, { 44100, -1 }, { nan, 48000 }, { 44100, inf } };
    for (const auto& r : badRates)
    {
        std::fill(out.begin(), out.end(), 7.0f);
        EXPECT_FALSE(resampleBuffer(in.data(), 100, out.data(), 50, r[0], r[1]).ok);
        for (float x : out)
            ASSERT_EQ(x, 0.0f);
    }
    EXPECT_FALSE(resampleBuffer(nullptr, 100, out.data(), 50, 44100, 48000).ok);
    EXPECT_FALSE(resampleBuffer(in.data(), -1, out.data(), 50, 44100, 48000).ok);

    // No input gives silence; no output is nothing to do.
    std::fill(out.begin(), out.end(), 7.0f);
    EXPECT_TRUE(resampleBuffer(in.data(), 0, out.data(), 50, 44100, 48000).ok);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_TRUE(resampleBuffer(in.data(), 100, out.data(), 0, 44100, 48000).ok);
}

} // namespace

namespace
{

// Many buffers converted together give, bit for bit, what each gives alone: one buffer, a few,
// and more than a cabinet table converts in one group; the buffers differ (a sweep at another
// start each), so that a channel mixed up with another would show.
TEST(ResampleBuffers, EachBufferEqualsItsOwnConversion)
{
    const int length = 700, outLength = 763;
    for (const int count : { 1, 3, 20 })
    {
        std::vector<std::vector<float>> in(static_cast<size_t>(count), std::vector<float>(length));
        for (int c = 0; c < count; ++c)
            for (int k = 0; k < length; ++k)
                in[size_t(c)][size_t(k)] = static_cast<float>(std::sin(0.001 * double(k + 37 * c) * double(k)));
        std::vector<std::vector<float>> together(static_cast<size_t>(count), std::vector<float>(outLength, 9.0f));
        std::vector<const float*> inPointers;
        std::vector<float*> outPointers;
        for (int c = 0; c < count; ++c)
        {
            inPointers.push_back(in[size_t(c)].data());
            outPointers.push_back(together[size_t(c)].data());
        }
        ASSERT_TRUE(resampleBuffers(inPointers.data(), count, length, outPointers.data(), outLength, 44100, 48000).ok);
        for (int c = 0; c < count; ++c)
        {
            std::vector<float> alone(outLength);
            ASSERT_TRUE(resampleBuffer(in[size_t(c)].data(), length, alone.data(), outLength, 44100, 48000).ok);
            ASSERT_EQ(together[size_t(c)], alone) << "buffer " << c << " of " << count;
        }
    }

    // A missing input among them refuses the whole conversion with silence in every output.
    std::vector<float> a(100, 0.5f), outA(50, 7.0f), outB(50, 7.0f);
    const float* ins[] = { a.data(), nullptr };
    float* outs[] = { outA.data(), outB.data() };
    EXPECT_FALSE(resampleBuffers(ins, 2, 100, outs, 50, 44100, 48000).ok);
    EXPECT_EQ(outA, std::vector<float>(50, 0.0f));
    EXPECT_EQ(outB, std::vector<float>(50, 0.0f));
}

} // namespace
