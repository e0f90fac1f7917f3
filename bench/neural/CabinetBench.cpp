// The built-in cabinet (one channel's post processor: the crossfaded cabinet unit and the
// microphone-angle stage) at 48 kHz in blocks of 128 samples, against juce::dsp::Convolution on
// FFTW with the same response (the centre response at 48 kHz). All report ns_per_sample; the
// ratios to JuceConvolution are the figures to compare:
//   BuiltInCabinetIdle       no microphone move;
//   BuiltInCabinetFading     the microphone moves all the time: both voices run, and every fade
//                            start re-blends the idle voice's response on the audio thread;
//   BuiltInCabinetFadeStart  only the block that starts a fade (manual time), the worst block.

#include "Source/neural/RigvaleIRPostProcessor.h"

#include "bench/dsp/BenchKit.h"
#include "bench/dsp/JuceConvolutionReference.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

constexpr int blockSize = 128;
constexpr float sampleRate = 48000.0f;

using BenchKit::ScopedFlushToZero;
using Post = Ostrum::RigvaleIRPostProcessor<float>;

const std::vector<float>& signal()
{
    static const std::vector<float> values = SignalKit::randomSignal<float>(blockSize * 64, 9);
    return values;
}

std::unique_ptr<Post> makeCabinet()
{
    auto post = std::make_unique<Post>(sampleRate);
    post->setBlockSize(blockSize);
    return post;
}

void reportSamples(benchmark::State& state) { BenchKit::reportNanosecondsPerSample(state, blockSize); }

/** Block after block; with moving, the microphone is moved before every block. Moves during a
    fade wait for its end, so a new fade starts as soon as one ends. */
void runCabinet(benchmark::State& state, bool moving)
{
    ScopedFlushToZero ftz;
    auto post = makeCabinet();
    const auto& input = signal();
    std::vector<float> output(blockSize);
    std::size_t position = 0;
    bool right = false;
    for (auto _ : state)
    {
        if (moving)
        {
            right = !right;
            post->setMicPosition(right ? 0.7f : 0.3f, 0.5f);
        }
        post->processMono(input.data() + position, output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
        position = (position + blockSize) % input.size();
    }
    reportSamples(state);
}

void BuiltInCabinetIdle(benchmark::State& state) { runCabinet(state, false); }
void BuiltInCabinetFading(benchmark::State& state) { runCabinet(state, true); }

void BuiltInCabinetFadeStart(benchmark::State& state)
{
    ScopedFlushToZero ftz;
    auto post = makeCabinet();
    auto& fader = post->getCabinetUnit().getCrossfader();
    const auto& input = signal();
    std::vector<float> output(blockSize);
    bool right = false;
    for (auto _ : state)
    {
        right = !right;
        post->setMicPosition(right ? 0.7f : 0.3f, 0.5f);
        const auto start = std::chrono::steady_clock::now();
        post->processMono(input.data(), output.data(), blockSize);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(output.data());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        while (fader.isFading())
            post->processMono(input.data(), output.data(), blockSize);
    }
    reportSamples(state);
}

void JuceConvolution(benchmark::State& state)
{
    auto post = makeCabinet();
    auto& radial = post->getCabinetUnit().getActiveCore().getRadialProcessor();
    BenchKit::JuceConvolutionReference::run(state, radial.getHandedResponse(), radial.getHandedLength(), sampleRate, blockSize, signal());
}

} // namespace

BENCHMARK(BuiltInCabinetIdle);
BENCHMARK(BuiltInCabinetFading);
BENCHMARK(BuiltInCabinetFadeStart)->UseManualTime();
BENCHMARK(JuceConvolution);
