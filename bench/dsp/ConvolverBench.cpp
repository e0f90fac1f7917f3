// The partitioned convolver against juce::dsp::Convolution on FFTW (zero latency, the same
// response, no trimming or normalising) on one mono signal at 48 kHz in blocks of 128 samples,
// for a 2048-tap and a 48000-tap response. Both report ns_per_sample; the ratio of the two runs of
// one length is the figure to compare.

#include "framework/dsp/FFTConvolver.h"

#include "BenchKit.h"
#include "JuceConvolutionReference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 128;
constexpr double sampleRate = 48000.0;

using BenchKit::ScopedFlushToZero;

const std::vector<float>& signal()
{
    static const std::vector<float> values = SignalKit::randomSignal<float>(blockSize * 64, 9);
    return values;
}

/** A decaying noise response like a cabinet's or a room's: no trailing samples to trim. */
std::vector<float> response(int taps)
{
    std::mt19937 generator(static_cast<unsigned>(taps));
    std::uniform_real_distribution<float> distribution(-1.0f, 1.0f);
    std::vector<float> h(static_cast<std::size_t>(taps));
    for (int i = 0; i < taps; ++i)
        h[static_cast<std::size_t>(i)] = distribution(generator) * std::exp(-3.0f * static_cast<float>(i) / static_cast<float>(taps));
    return h;
}

void reportSamples(benchmark::State& state) { BenchKit::reportNanosecondsPerSample(state, blockSize); }

void PartitionedConvolver(benchmark::State& state)
{
    ScopedFlushToZero ftz;
    const int taps = static_cast<int>(state.range(0));
    const auto h = response(taps);
    Ostrum::FFTConvolver<float, 1> convolver(h.data(), taps, blockSize, 0.0f);
    const auto& input = signal();
    std::vector<float> output(blockSize);
    std::size_t position = 0;
    for (auto _ : state)
    {
        convolver.process(input.data() + position, output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
        position = (position + blockSize) % input.size();
    }
    reportSamples(state);
}

void JuceConvolution(benchmark::State& state)
{
    const int taps = static_cast<int>(state.range(0));
    const auto h = response(taps);
    BenchKit::JuceConvolutionReference::run(state, h.data(), taps, sampleRate, blockSize, signal());
}

} // namespace

BENCHMARK(PartitionedConvolver)->Arg(2048)->Arg(48000);
BENCHMARK(JuceConvolution)->Arg(2048)->Arg(48000);
