// The partitioned convolver against juce::dsp::Convolution (zero latency, the same response, no
// trimming or normalising) on one mono signal at 48 kHz in blocks of 128 samples, for a 2048-tap
// and a 48000-tap response. Both report ns_per_sample; the ratio of the two runs of one length is
// the figure to compare.

#include "framework/dsp/FFTConvolver.h"

#include "BenchKit.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>
#include <xmmintrin.h>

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
    ScopedFlushToZero ftz;
    const int taps = static_cast<int>(state.range(0));
    const auto h = response(taps);

    juce::dsp::Convolution convolution; // zero latency
    convolution.prepare({ sampleRate, static_cast<juce::uint32>(blockSize), 1 });
    juce::AudioBuffer<float> ir(1, taps);
    ir.copyFrom(0, 0, h.data(), taps);
    convolution.loadImpulseResponse(std::move(ir), sampleRate, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                    juce::dsp::Convolution::Normalise::no);

    const auto& input = signal();
    std::vector<float> output(blockSize);
    std::size_t position = 0;
    auto runBlock = [&] {
        float* inChannels[] = { const_cast<float*>(input.data()) + position };
        float* outChannels[] = { output.data() };
        const juce::dsp::AudioBlock<const float> inBlock(inChannels, 1, static_cast<std::size_t>(blockSize));
        juce::dsp::AudioBlock<float> outBlock(outChannels, 1, static_cast<std::size_t>(blockSize));
        convolution.process(juce::dsp::ProcessContextNonReplacing<float>(inBlock, outBlock));
        position = (position + blockSize) % input.size();
    };

    // The response is built on JUCE's background thread and faded in over a few blocks: run until
    // it is installed, then a further second of audio so that no crossfade is left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (convolution.getCurrentIRSize() != taps && std::chrono::steady_clock::now() < deadline)
    {
        runBlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (convolution.getCurrentIRSize() != taps)
    {
        state.SkipWithError("the response was not installed");
        return;
    }
    for (int i = 0; i < static_cast<int>(sampleRate) / blockSize; ++i)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize(output.data());
    }
    reportSamples(state);
}

} // namespace

BENCHMARK(PartitionedConvolver)->Arg(2048)->Arg(48000);
BENCHMARK(JuceConvolution)->Arg(2048)->Arg(48000);
