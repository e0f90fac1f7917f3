#include "framework/dsp/SincResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

using Ostrum::SincResampler;

namespace
{

// The kernel of a resampler evaluated exactly: a Kaiser-windowed sinc, converting up at the
// input's Nyquist frequency over 32 taps (window beta 8), converting down at 92 % of the output's
// Nyquist frequency over 2 * ceil(11 * ratio) * 2 taps (beta 6.5); h in input samples from the
// kernel's centre.
struct Kernel
{
    double halfWidth, cutoff, beta;

    static Kernel of(double from, double to)
    {
        if (to >= from)
            return { 16.0, 1.0, 8.0 };
        const double ratio = from / to;
        return { std::min(64.0, std::ceil(std::ceil(22.0 * ratio) / 2.0) * 2.0), 0.92 / ratio, 6.5 };
    }

    double operator()(double h) const
    {
        // The window does not fall to zero at its edges (it keeps a pedestal of 1 / I0(beta)), so
        // the kernel steps there; an argument within rounding of the edge counts as outside, as
        // the tables' edge entries do.
        const double r = h / halfWidth;
        if (std::abs(r) >= 1.0 - 1e-12)
            return 0.0;
        const double x = M_PI * cutoff * h;
        const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(x) / x;
        return cutoff * sinc * std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - r * r)) / std::cyl_bessel_i(0.0, beta);
    }
};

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
    // More than 13 samples must lie ahead of the read position; the 32-tap kernel is centred 4
    // samples behind the 1-sample delay, so the input comes out 5 samples late and unchanged (the
    // kernel is a sinc at the input's Nyquist frequency: 1 at 0, 0 at every other whole sample).
    SincResampler r(48000.0f, 48000.0f);
    EXPECT_EQ(r.getInputStep(), 1);
    EXPECT_EQ(r.getOutputStep(), 1);
    EXPECT_EQ(r.getDivisor(), 1);
    EXPECT_EQ(r.getTaps(), 32);
    EXPECT_EQ(r.extraDelay(), 4);
    for (int i = 0; i < 20; ++i)
        r.pushSample(1.0 + i);
    double out[32];
    ASSERT_EQ(r.readOutput(out, 32), 7);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(out[i], 0.0, 1e-12) << i;
    EXPECT_NEAR(out[5], 1.0, 1e-12);
    EXPECT_NEAR(out[6], 2.0, 1e-12);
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

// Every output is the input interpolated at m * ratio - 1 - extraDelay with the resampler's
// kernel, also when the read position crosses the end of the ring (the stream is longer than the
// ring).
TEST(SincResampler, OutputIsTheKernelInterpolationAcrossTheRingEdge)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> input(static_cast<std::size_t>(SincResampler(44100.0f, 48000.0f).getRingLength()) + 20000);
    for (auto& v : input)
        v = dist(rng);
    // 44100 and 47999 Hz share no factor: L = 47999 positions, too many for a kernel per position,
    // so that pair runs on the interpolated phase table.
    for (auto [from, to] : { std::pair{ 44100.0f, 48000.0f }, std::pair{ 48000.0f, 44100.0f }, std::pair{ 44100.0f, 47999.0f } })
    {
        SCOPED_TRACE(::testing::Message() << from << " -> " << to);
        const std::size_t every = to == 47999.0f ? 13 : 1; // a sample of the outputs for the long period
        SincResampler r(from, to);
        const Kernel kernel = Kernel::of(from, to);
        EXPECT_EQ(r.getTaps(), static_cast<int>(2 * kernel.halfWidth));
        const auto out = stream(r, input, 333);
        const double ratio = static_cast<double>(from) / static_cast<double>(to);
        ASSERT_GT(out.size(), static_cast<std::size_t>(input.size() / ratio) - 20);
        const long half = static_cast<long>(kernel.halfWidth);
        // The position m * from / to - 1 - extraDelay in exact integer arithmetic; its fraction
        // repeats with the remainder of m * from over to, so the weights are computed once per
        // remainder.
        const auto source = static_cast<std::int64_t>(from), target = static_cast<std::int64_t>(to);
        std::map<std::int64_t, std::vector<double>> weights;
        double worst = 0.0;
        for (std::size_t m = 0; m < out.size(); m += every)
        {
            const std::int64_t numerator = static_cast<std::int64_t>(m) * source;
            const long ip = static_cast<long>(numerator / target) - 1 - r.extraDelay();
            const std::int64_t remainder = numerator % target;
            const double frac = static_cast<double>(remainder) / static_cast<double>(target);
            std::vector<double>& w = weights[remainder];
            if (w.empty())
                for (long j = 1 - half; j <= half; ++j)
                    w.push_back(kernel(static_cast<double>(j) - frac));
            double y = 0.0;
            for (long j = 1 - half; j <= half; ++j)
            {
                const long idx = ip + j;
                if (idx >= 0 && idx < static_cast<long>(input.size()))
                    y += w[static_cast<std::size_t>(j - 1 + half)] * input[static_cast<std::size_t>(idx)];
            }
            worst = std::max(worst, std::abs(out[m] - y));
        }
        // The phase table's linear interpolation is the only difference.
        EXPECT_LT(worst, 1e-7);
    }
}

// Frequency response of a continuous kernel at nu cycles per input sample (midpoint rule).
double kernelResponseDb(const Kernel& kernel, double nu)
{
    const int steps = static_cast<int>(kernel.halfWidth) * 800;
    double sum = 0.0;
    for (int i = 0; i < steps; ++i)
    {
        const double h = -kernel.halfWidth + (i + 0.5) * 2.0 * kernel.halfWidth / steps;
        sum += kernel(h) * std::cos(2 * M_PI * nu * h);
    }
    return toDb(std::abs(sum * 2.0 * kernel.halfWidth / steps));
}

// Pass band and stop band measured with sines, against the response of the kernel. Converting up
// the images of the band sit far in the kernel's stop band; converting down the kernel's cut-off
// follows the output's Nyquist frequency, so a tone above it, which would fold back into the
// band, comes out more than 60 dB down.
TEST(SincResampler, PassBandFlatnessAndStopBandRejectionMeasuredWithSines)
{
    struct Case
    {
        float from, to;
        double frequency;
        double flatness; // allowed deviation from 0 dB
    };
    const Case passBand[] = {
        { 44100, 48000, 20, 0.001 },  { 44100, 48000, 1000, 0.001 }, { 44100, 48000, 10000, 0.01 }, { 44100, 48000, 18000, 0.01 },
        { 48000, 44100, 20, 0.001 },  { 48000, 44100, 1000, 0.001 }, { 48000, 44100, 10000, 0.01 }, { 48000, 44100, 16000, 0.05 },
        { 48000, 44100, 18000, 0.1 }, { 48000, 96000, 20000, 0.01 }, { 96000, 44100, 10000, 0.01 }, { 96000, 48000, 18000, 0.1 },
    };
    std::printf("pass band\n%-16s %9s %12s %12s\n", "conversion", "tone Hz", "level dB", "kernel dB");
    for (const auto& c : passBand)
    {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to << " at " << c.frequency << " Hz");
        SincResampler r(c.from, c.to);
        const auto out = stream(r, tone(c.frequency, c.from, 1 << 16), 512);
        const double db = toDb(fitSines(out, { c.frequency / c.to }, 2000, out.size() - 100)[0].amplitude);
        const double expected = kernelResponseDb(Kernel::of(c.from, c.to), c.frequency / c.from);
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
        { 44100, 48000, 1000, true, 95 },  { 44100, 48000, 10000, true, 85 },  { 44100, 48000, 15000, true, 80 },
        { 44100, 48000, 18000, true, 80 }, { 48000, 44100, 1000, true, 90 },   { 48000, 44100, 10000, true, 70 },
        { 48000, 44100, 18000, true, 60 }, { 48000, 44100, 23000, false, 60 }, { 48000, 96000, 10000, true, 90 },
        { 48000, 96000, 20000, true, 80 }, { 96000, 44100, 30000, false, 60 }, { 96000, 48000, 25000, false, 60 },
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
        const double expected = kernelResponseDb(Kernel::of(l.from, l.to), at / l.from);
        std::printf("%6.0f -> %6.0f %9.0f %12.0f %12.2f %12.2f\n", l.from, l.to, l.frequency, folded, db, expected);
        // Far down the residue meets the phase table's own rounding.
        EXPECT_NEAR(db, expected, expected > -100.0 ? 2.0 : 15.0);
        EXPECT_LT(db, -l.rejection);
    }
}

// Latency: output m is the input at m * ratio - 1 - extraDelay, so a tone comes out that many
// input samples late.
TEST(SincResampler, DelayIsOneInputSampleAndTheKernelsCentringDelay)
{
    for (const auto& [from, to] : { std::pair{ 44100.0f, 48000.0f }, std::pair{ 48000.0f, 44100.0f } })
        for (double f : { 100.0, 440.0, 1500.0 }) // below half a cycle of the delay
        {
            SincResampler r(from, to);
            const auto out = stream(r, tone(f, from, 1 << 15), 256);
            const double phase = fitSines(out, { f / to }, 1000, out.size() - 100)[0].phase;
            const double delay = -phase * from / (2 * M_PI * f);
            std::printf("delay %5.0f -> %5.0f at %5.0f Hz: %.6f input samples\n", from, to, f, delay);
            EXPECT_NEAR(delay, 1.0 + r.extraDelay(), 1e-4) << f;
        }
}

// The positions wrap modulo 2^32; a stream whose positions cross the wrap gives exactly the
// output of one that starts at zero.
TEST(SincResampler, RunAcrossThePositionWrapEqualsOneWithout)
{
    const std::vector<double> input = tone(997.0, 44100.0, 20000);
    for (const auto& [from, to] : { std::pair{ 44100.0f, 48000.0f }, std::pair{ 48000.0f, 44100.0f } })
    {
        SincResampler plain(from, to), wrapping(from, to);
        // 10000 input samples before the wrap, in the middle of the stream.
        const std::uint32_t start = 0u - static_cast<std::uint32_t>(10000 * plain.getInputStep());
        wrapping.setPhasesForTesting(start, start);
        EXPECT_EQ(stream(plain, input, 300), stream(wrapping, input, 300)) << from << " -> " << to;
    }
}

// The phase tables are shared: resamplers prepared on several threads at once build them once and
// all read complete tables.
TEST(SincResamplerConcurrency, ResamplersPreparedOnSeveralThreadsShareCompleteTables)
{
    std::vector<std::thread> threads;
    std::vector<double> firstOutputs(6, 0.0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t, &firstOutputs] {
            SincResampler r(44100.0f, 47999.0f); // a pair on the shared phase table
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
