// The phase-locked vocoder at the octaver's three qualities, at 48 and 96 kHz, one octave down on
// a guitar-like chord, in blocks of 256 samples: ns per input sample.
//
// Reference in the same run: the bare transforms a frame needs, a double-precision FFTW forward
// and inverse real transform of N * P points per hop (FFTW_ESTIMATE), also per input sample. The
// vocoder's figure divided by the reference's is its cost in units of its transforms.

#include "framework/dsp/PhaseLockedVocoder.h"

#include "BenchKit.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <vector>

namespace
{

constexpr int blockSize = 256;

struct Quality
{
    int frame, hop, padding;
};

// LQ, MQ, HQ.
constexpr Quality qualities[] = { { 1024, 128, 4 }, { 2048, 256, 4 }, { 4096, 1024, 1 } };

// Two seconds of an open A chord with a little noise: many partials, so every region is busy.
std::vector<double> chord(double rate)
{
    const double roots[] = { 110.0, 164.81, 220.0, 277.18, 329.63 };
    std::vector<double> x = SignalKit::randomSignal<double>(static_cast<std::size_t>(2.0 * rate), 3);
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        double v = 0.001 * x[i];
        for (double f : roots)
            for (int h = 1; h <= 8; ++h)
                v += 0.05 / h * std::sin(2.0 * 3.141592653589793 * f * h * t + h);
        x[i] = v;
    }
    return x;
}

void vocoder(benchmark::State& state)
{
    BenchKit::ScopedFlushToZero ftz;
    const Quality q = qualities[state.range(0)];
    const auto rate = static_cast<float>(state.range(1));
    Ostrum::PhaseLockedVocoder<double> v(q.frame, q.hop, q.padding, rate);
    v.reserveInputCopy(blockSize);
    v.pitchRatio = 0.5;
    const std::vector<double> input = chord(rate);
    std::vector<double> output(blockSize);
    std::size_t position = 0;
    for (auto _ : state)
    {
        if (position + blockSize > input.size())
            position = 0;
        v.processBlock(input.data() + position, output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
        position += blockSize;
    }
    BenchKit::reportNanosecondsPerSample(state, blockSize);
}

void transformsReference(benchmark::State& state)
{
    const Quality q = qualities[state.range(0)];
    const auto rate = static_cast<float>(state.range(1));
    const int k = std::max(1, static_cast<int>(rate / 44100.0f));
    const int n = k * q.frame * k * q.padding;
    const int hop = k * q.hop;
    double* real = fftw_alloc_real(static_cast<std::size_t>(n));
    fftw_complex* spectrum = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftw_plan forward = fftw_plan_dft_r2c_1d(n, real, spectrum, FFTW_ESTIMATE);
    fftw_plan inverse = fftw_plan_dft_c2r_1d(n, spectrum, real, FFTW_ESTIMATE);
    const std::vector<double> x = SignalKit::randomSignal<double>(static_cast<std::size_t>(n), 5);
    std::copy(x.begin(), x.end(), real);
    for (auto _ : state)
    {
        fftw_execute(forward);
        fftw_execute(inverse);
        benchmark::DoNotOptimize(real);
        benchmark::ClobberMemory();
    }
    BenchKit::reportNanosecondsPerSample(state, hop);
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
    fftw_free(spectrum);
    fftw_free(real);
}

void configurations(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "quality", "rate" });
    for (int q = 0; q < 3; ++q)
        for (int rate : { 48000, 96000 })
            b->Args({ q, rate });
}

} // namespace

BENCHMARK(vocoder)->Apply(configurations);
BENCHMARK(transformsReference)->Apply(configurations);
