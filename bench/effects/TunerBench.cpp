// The tuner on a sustained low E string at 48 and 192 kHz: ns per sample in blocks of 128
// samples (the detector's run once per hop spread over the blocks), and the cost of one hop
// processed as one block, which is the longest block the tuner ever takes (the one in which the
// detector runs).
//
// TunerWorstBlock192k: the longest 32-sample block at 192 kHz, with the detector on the audio
// thread (inline, the reference) and deferred to another thread as the processor runs it; the
// counter "worst_share" is that block's time over its duration (0.167 ms).

#include "Source/effects/GuitarTuner.h"

#include "bench/dsp/BenchKit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 128;

// One second of a low E (82.4 Hz) with a few harmonics.
std::vector<double> lowE(float rate)
{
    std::vector<double> x(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        x[i] = 0.3 * std::sin(2.0 * 3.141592653589793 * 82.4069 * t) + 0.1 * std::sin(2.0 * 3.141592653589793 * 164.8138 * t + 0.4);
    }
    return x;
}

void runTuner(benchmark::State& state, float rate, bool wholeHops)
{
    BenchKit::ScopedFlushToZero ftz;
    Ostrum::GuitarTuner tuner(Ostrum::String::fromUTF8("Tuner"), 44100.0f);
    tuner.setSampleRate(rate);
    const int block = wholeHops ? tuner.getTuner().getHop() : blockSize;
    tuner.setBlockSize(block);
    const std::vector<double> input = lowE(rate);
    std::vector<double> output(static_cast<std::size_t>(block));
    // Fill the window first, so that every hop runs the detector.
    for (std::size_t k = 0; k + static_cast<std::size_t>(block) <= input.size() / 2; k += static_cast<std::size_t>(block))
        tuner.processMono(input.data() + k, output.data(), block);

    std::size_t position = 0;
    for (auto _ : state)
    {
        if (position + static_cast<std::size_t>(block) > input.size())
            position = 0;
        tuner.processMono(input.data() + position, output.data(), block);
        benchmark::DoNotOptimize(output.data());
        position += static_cast<std::size_t>(block);
    }
    BenchKit::reportNanosecondsPerSample(state, block);
    state.counters["block_samples"] = block;
}

void TunerWorstBlock192k(benchmark::State& state, bool deferred)
{
    BenchKit::ScopedFlushToZero ftz;
    constexpr float rate = 192000.0f;
    constexpr int block = 32;
    Ostrum::GuitarTuner tuner(Ostrum::String::fromUTF8("Tuner"), 44100.0f);
    tuner.setSampleRate(rate);
    tuner.setBlockSize(block);
    tuner.setAnalysisDeferred(deferred);
    const std::vector<double> input = lowE(rate);
    std::vector<double> output(static_cast<std::size_t>(block));
    std::size_t position = 0;
    double worst = 0.0;
    for (auto _ : state)
    {
        // One hop of blocks, each timed; the analysing thread's turn comes between hops.
        for (int b = 0; b < tuner.getTuner().getHop() / block; ++b)
        {
            if (position + static_cast<std::size_t>(block) > input.size())
                position = 0;
            const auto start = std::chrono::steady_clock::now();
            tuner.processMono(input.data() + position, output.data(), block);
            worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            benchmark::DoNotOptimize(output.data());
            position += static_cast<std::size_t>(block);
        }
        state.PauseTiming();
        tuner.analysePending();
        state.ResumeTiming();
    }
    state.counters["worst_share"] = worst / (block / rate);
}

void Tuner48k(benchmark::State& state) { runTuner(state, 48000.0f, false); }
void Tuner192k(benchmark::State& state) { runTuner(state, 192000.0f, false); }
void TunerHopAsOneBlock48k(benchmark::State& state) { runTuner(state, 48000.0f, true); }
void TunerHopAsOneBlock192k(benchmark::State& state) { runTuner(state, 192000.0f, true); }

} // namespace

BENCHMARK(Tuner48k);
BENCHMARK(Tuner192k);
BENCHMARK(TunerHopAsOneBlock48k)->Unit(benchmark::kMicrosecond);
BENCHMARK(TunerHopAsOneBlock192k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TunerWorstBlock192k, inline, false)->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TunerWorstBlock192k, deferred, true)->Iterations(40)->Unit(benchmark::kMicrosecond);
