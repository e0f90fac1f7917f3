#include "framework/dsp/SincResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

using Ostrum::SincResampler;

namespace
{

// The kernel of the resampler evaluated exactly: sinc(h) sinc(h / 12), |h| < 12.
double lanczos(double h)
{
    if (std::abs(h) < 1e-7)
        return 1.0;
    return std::sin(M_PI * h) * std::sin(M_PI * h / 12.0) * 12.0 / (M_PI * M_PI * h * h);
}

// Streams `input` through a resampler in blocks, reading all it offers after each block.
std::vector<double> stream(SincResampler& r, const std::vector<double>& input, int block)
{
    std::vector<double> out, chunk(4096);
    for (std::size_t i = 0; i < input.size();)
    {
        const std::size_t end = std::min(input.size(), i + static_cast<std::size_t>(block));
        for (; i < end; ++i)
            r.pushSample(input[i]);
        int got;
        while ((got = r.readOutput(chunk.data(), static_cast<int>(chunk.size()))) > 0)
            out.insert(out.end(), chunk.begin(), chunk.begin() + got);
    }
    return out;
}

struct SineFit
{
    double amplitude;
    double phase; // y = amplitude * sin(2 pi f i + phase)
};

// Joint least-squares fit of sines of known frequencies (cycles per sample) to y[from .. to), so
// that a strong tone does not leak into the estimate of a weak one.
std::vector<SineFit> fitSines(const std::vector<double>& y, const std::vector<double>& f, std::size_t from, std::size_t to)
{
    const std::size_t m = 2 * f.size();
    std::vector<double> A(m * m, 0.0), rhs(m, 0.0), basis(m);
    for (std::size_t i = from; i < to; ++i)
    {
        for (std::size_t k = 0; k < f.size(); ++k)
        {
            basis[2 * k] = std::sin(2 * M_PI * f[k] * static_cast<double>(i));
            basis[2 * k + 1] = std::cos(2 * M_PI * f[k] * static_cast<double>(i));
        }
        for (std::size_t r = 0; r < m; ++r)
        {
            rhs[r] += basis[r] * y[i];
            for (std::size_t c = 0; c < m; ++c)
                A[r * m + c] += basis[r] * basis[c];
        }
    }
    for (std::size_t col = 0; col < m; ++col) // Gauss-Jordan (the normal matrix is well conditioned)
    {
        const double pivot = A[col * m + col];
        for (std::size_t c = 0; c < m; ++c)
            A[col * m + c] /= pivot;
        rhs[col] /= pivot;
        for (std::size_t r = 0; r < m; ++r)
            if (r != col)
            {
                const double factor = A[r * m + col];
                for (std::size_t c = 0; c < m; ++c)
                    A[r * m + c] -= factor * A[col * m + c];
                rhs[r] -= factor * rhs[col];
            }
    }
    std::vector<SineFit> fits;
    for (std::size_t k = 0; k < f.size(); ++k)
        fits.push_back({ std::hypot(rhs[2 * k], rhs[2 * k + 1]), std::atan2(rhs[2 * k + 1], rhs[2 * k]) });
    return fits;
}

std::vector<double> tone(double frequency, double rate, std::size_t length)
{
    std::vector<double> x(length);
    for (std::size_t i = 0; i < length; ++i)
        x[i] = std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate);
    return x;
}

double toDb(double x) { return 20.0 * std::log10(x); }

} // namespace

TEST(SincResampler, EqualRatesGiveSevenSamplesAfterTwenty)
{
    SincResampler r(48000.0f, 48000.0f);
    EXPECT_EQ(r.getInputStep(), 1);
    EXPECT_EQ(r.getOutputStep(), 1);
    EXPECT_EQ(r.getDivisor(), 1);
    for (int i = 0; i < 20; ++i)
        r.pushSample(1.0 + i);
    double out[32];
    ASSERT_EQ(r.readOutput(out, 32), 7);
    EXPECT_NEAR(out[0], 0.0, 1e-12);
    for (int i = 1; i < 7; ++i)
        EXPECT_NEAR(out[i], static_cast<double>(i), 1e-12) << i; // input samples 0 .. 5
    EXPECT_EQ(r.readOutput(out, 32), 0);
}

TEST(SincResampler, StepsFollowTheReducedRatio)
{
    SincResampler up(44100.0f, 48000.0f);
    EXPECT_EQ(up.getInputStep(), 160);
    EXPECT_EQ(up.getDivisor(), 160);
    EXPECT_EQ(up.getOutputStep(), 147);

    // A rate that is not a whole number is truncated, with a warning.
    std::ostringstream captured;
    auto* old = std::cerr.rdbuf(captured.rdbuf());
    SincResampler odd(44100.5f, 48000.0f);
    std::cerr.rdbuf(old);
    EXPECT_EQ(captured.str(), "Expected long-like sample rate; got 44100.5 instead! Truncating...\n");
    EXPECT_EQ(odd.getInputStep(), 160);
    EXPECT_EQ(odd.getOutputStep(), 147);
}

// Every output is the input interpolated at m * ratio - 1 with the 24-tap kernel, also when the
// read position crosses the end of the ring (the stream is longer than the ring).
TEST(SincResampler, OutputIsTheKernelInterpolationAcrossTheRingEdge)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> input(SincResampler::ringSize + 20000);
    for (auto& v : input)
        v = dist(rng);
    for (auto [from, to] : { std::pair{ 44100.0f, 48000.0f }, std::pair{ 48000.0f, 44100.0f } })
    {
        SCOPED_TRACE(::testing::Message() << from << " -> " << to);
        SincResampler r(from, to);
        const auto out = stream(r, input, 333);
        const double ratio = static_cast<double>(from) / static_cast<double>(to);
        ASSERT_GT(out.size(), static_cast<std::size_t>(input.size() / ratio) - 20);
        double worst = 0.0;
        for (std::size_t m = 0; m < out.size(); ++m)
        {
            const double t = static_cast<double>(m) * ratio - 1.0;
            const long ip = static_cast<long>(std::floor(t));
            const double frac = t - static_cast<double>(ip);
            double y = 0.0;
            for (long j = -11; j <= 12; ++j)
            {
                const long idx = ip + j;
                if (idx >= 0 && idx < static_cast<long>(input.size()))
                    y += lanczos(static_cast<double>(j) - frac) * input[static_cast<std::size_t>(idx)];
            }
            worst = std::max(worst, std::abs(out[m] - y));
        }
        // The phase table's linear interpolation is the only difference.
        EXPECT_LT(worst, 1e-7);
    }
}

// Frequency response of the continuous kernel at nu cycles per input sample (midpoint rule).
double kernelResponseDb(double nu)
{
    const int steps = 24 * 400;
    double sum = 0.0;
    for (int i = 0; i < steps; ++i)
    {
        const double h = -12.0 + (i + 0.5) * 24.0 / steps;
        sum += lanczos(h) * std::cos(2 * M_PI * nu * h);
    }
    return toDb(std::abs(sum * 24.0 / steps));
}

// Pass band and stop band measured with sines, against the response of the 24-tap kernel. The
// kernel is a sinc at the input's Nyquist frequency (its cut-off does not move when converting
// down), so a tone above the output's Nyquist frequency aliases with little loss.
TEST(SincResampler, PassBandFlatnessAndStopBandRejectionMeasuredWithSines)
{
    struct Case
    {
        float from, to;
        double frequency;
        double flatness; // allowed deviation from 0 dB
    };
    const Case passBand[] = {
        { 44100, 48000, 100, 0.001 },  { 44100, 48000, 1000, 0.001 }, { 44100, 48000, 10000, 0.01 },  { 44100, 48000, 16000, 0.02 },
        { 44100, 48000, 18000, 0.05 }, { 44100, 48000, 20000, 0.25 }, { 48000, 44100, 1000, 0.001 },  { 48000, 44100, 10000, 0.01 },
        { 48000, 44100, 20000, 0.05 }, { 48000, 96000, 20000, 0.05 }, { 96000, 44100, 10000, 0.002 },
    };
    std::printf("pass band\n%-16s %9s %12s %12s\n", "conversion", "tone Hz", "level dB", "kernel dB");
    for (const auto& c : passBand)
    {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to << " at " << c.frequency << " Hz");
        SincResampler r(c.from, c.to);
        const auto out = stream(r, tone(c.frequency, c.from, 1 << 16), 512);
        const double db = toDb(fitSines(out, { c.frequency / c.to }, 2000, out.size() - 100)[0].amplitude);
        const double expected = kernelResponseDb(c.frequency / c.from);
        std::printf("%6.0f -> %6.0f %9.0f %12.5f %12.5f\n", c.from, c.to, c.frequency, db, expected);
        EXPECT_NEAR(db, expected, 0.002);
        EXPECT_LT(std::abs(db), c.flatness);
    }

    // Stop band: the first image of a tone f sits at from - f and shows up in the output folded
    // into 0 .. to/2; converting down, a tone above the output's Nyquist frequency folds itself.
    struct Leak
    {
        float from, to;
        double frequency;
        bool image;       // the image (true) or the tone's own alias (false)
        double rejection; // at least this many dB below the tone
    };
    const Leak leaks[] = {
        { 44100, 48000, 1000, true, 70 },  { 44100, 48000, 10000, true, 60 }, { 44100, 48000, 15000, true, 55 },
        { 44100, 48000, 18000, true, 45 }, { 44100, 48000, 20000, true, 30 }, { 44100, 48000, 21000, true, 10 },
        { 48000, 44100, 1000, true, 70 },  { 48000, 44100, 10000, true, 60 }, { 48000, 44100, 18000, true, 55 },
        { 48000, 44100, 20000, true, 45 }, { 48000, 44100, 23000, false, 0 }, { 48000, 96000, 10000, true, 70 },
        { 48000, 96000, 20000, true, 45 },
    };
    auto fold = [](double x, double rate) {
        x = std::fmod(x, rate);
        return x > rate / 2 ? rate - x : x;
    };
    std::printf("stop band\n%-16s %9s %12s %12s %12s\n", "conversion", "tone Hz", "residue Hz", "residue dB", "kernel dB");
    for (const auto& l : leaks)
    {
        const double at = l.image ? l.from - l.frequency : l.frequency; // input-rate frequency of the residue
        const double folded = fold(at, l.to);
        SCOPED_TRACE(::testing::Message() << l.from << " -> " << l.to << " tone " << l.frequency << " residue at " << folded);
        SincResampler r(l.from, l.to);
        const auto out = stream(r, tone(l.frequency, l.from, 1 << 16), 512);
        std::vector<double> frequencies{ folded / l.to };
        if (l.image)
            frequencies.push_back(l.frequency / l.to);
        const double db = toDb(fitSines(out, frequencies, 2000, out.size() - 100)[0].amplitude);
        const double expected = kernelResponseDb(at / l.from);
        std::printf("%6.0f -> %6.0f %9.0f %12.0f %12.2f %12.2f\n", l.from, l.to, l.frequency, folded, db, expected);
        EXPECT_NEAR(db, expected, 1.0);
        EXPECT_LT(db, -l.rejection);
    }
}

// Latency: output m is the input at m * ratio - 1, so a tone comes out one input sample late.
TEST(SincResampler, DelayIsOneInputSample)
{
    for (double f : { 100.0, 440.0, 5000.0 })
    {
        SincResampler r(44100, 48000);
        const auto out = stream(r, tone(f, 44100.0, 1 << 15), 256);
        const double phase = fitSines(out, { f / 48000.0 }, 1000, out.size() - 100)[0].phase;
        const double delay = -phase * 44100.0 / (2 * M_PI * f);
        std::printf("delay at %5.0f Hz: %.6f input samples\n", f, delay);
        EXPECT_NEAR(delay, 1.0, 1e-4) << f;
    }
}

// The kernel tables are shared: resamplers prepared on several threads at once build them once
// and all read complete tables.
TEST(SincResamplerConcurrency, ResamplersPreparedOnSeveralThreadsShareCompleteTables)
{
    std::vector<std::thread> threads;
    std::vector<double> firstOutputs(6, 0.0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t, &firstOutputs] {
            SincResampler r(44100.0f, 48000.0f);
            for (int i = 0; i < 64; ++i)
                r.pushSample(std::sin(0.05 * i));
            double out[64];
            const int n = r.readOutput(out, 64);
            firstOutputs[static_cast<std::size_t>(t)] = n > 20 ? out[20] : -100.0;
        });
    for (auto& th : threads)
        th.join();
    for (double v : firstOutputs)
        EXPECT_EQ(v, firstOutputs[0]);
    EXPECT_NE(firstOutputs[0], -100.0);
}
