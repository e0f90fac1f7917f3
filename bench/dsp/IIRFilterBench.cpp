// Second-order filtering of one mono signal in blocks of 128 samples: the system's bilinear
// filter in both realisations, a matched section, a knob-driven filter behind its coefficient
// smoother (idle and while it glides), and juce::dsp::IIR::Filter<float> with the same
// coefficients as the reference. Every benchmark reports ns_per_sample.

#include "framework/dsp/ParametricIIRFilter.h"
#include "framework/dsp/VicanekFilter.h"

#include "BenchKit.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace
{
constexpr int blockSize = 128;
constexpr double pi = 3.141592653589793;

using BenchKit::ScopedFlushToZero;

const std::vector<float>& signal()
{
    static const std::vector<float> values = SignalKit::randomSignal<float>(blockSize * 64, 5);
    return values;
}

std::vector<double> signalAsDouble()
{
    const auto& s = signal();
    return std::vector<double>(s.begin(), s.end());
}

void reportSamples(benchmark::State& state) { BenchKit::reportNanosecondsPerSample(state, blockSize); }

// A resonant low-pass at 44.1 kHz: 1.2 kHz, Q 2.
template <int N, template <typename> class S>
struct FixedLowPass : Ostrum::IIRFilter<double, N, S, 0>
{
    explicit FixedLowPass(float rate) : Ostrum::IIRFilter<double, N, S, 0>(rate)
    {
        const double w = 2.0 * pi * 1200.0;
        this->analogDenominator[0] = 1.0;
        this->analogDenominator[1] = 1.0 / (2.0 * w);
        this->analogDenominator[2] = 1.0 / (w * w);
        this->analogNumerator[0] = 1.0;
        this->updateDigitalCoefficients();
    }
};

// The same low-pass with its cut-off (200 Hz to 8 kHz) on a knob; like a circuit model it
// computes its analog coefficients with a few products and sums.
struct KnobLowPass : Ostrum::ParametricIIRFilter<double, 2, 1>
{
    explicit KnobLowPass(float rate) : Ostrum::ParametricIIRFilter<double, 2, 1>(rate) { applyStoredParameters(); }
    void updateCoefficients() override
    {
        const double p = (double)parameters[0];
        const double w = 2.0 * pi * (200.0 + 7800.0 * p * p);
        analogDenominator[0] = 1.0;
        analogDenominator[1] = 1.0 / (2.0 * w);
        analogDenominator[2] = 1.0 / (w * w);
        analogNumerator[0] = 1.0;
        updateDigitalCoefficients();
    }
};

template <typename Filter>
void runDoubleFilter(benchmark::State& state, Filter& filter)
{
    ScopedFlushToZero ftz;
    const auto input = signalAsDouble();
    std::vector<double> output(blockSize);
    size_t position = 0;
    for (auto _ : state)
    {
        filter.process(input.data() + position, output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
        position = (position + blockSize) % input.size();
    }
    reportSamples(state);
}

void JuceIIRFilterFloat(benchmark::State& state)
{
    ScopedFlushToZero ftz;
    FixedLowPass<2, Ostrum::TDFII> design(44100.0f);
    const auto* a = design.digitalDenominator;
    const auto* b = design.digitalNumerator;
    juce::dsp::IIR::Filter<float> filter(
        new juce::dsp::IIR::Coefficients<float>((float)b[0], (float)b[1], (float)b[2], (float)a[0], (float)a[1], (float)a[2]));
    filter.prepare({ 44100.0, (juce::uint32)blockSize, 1 });

    std::vector<float> input = signal();
    std::vector<float> output(blockSize);
    size_t position = 0;
    for (auto _ : state)
    {
        float* inChannels[] = { input.data() + position };
        float* outChannels[] = { output.data() };
        const juce::dsp::AudioBlock<const float> inBlock(inChannels, 1, (size_t)blockSize);
        juce::dsp::AudioBlock<float> outBlock(outChannels, 1, (size_t)blockSize);
        filter.process(juce::dsp::ProcessContextNonReplacing<float>(inBlock, outBlock));
        benchmark::DoNotOptimize(output.data());
        position = (position + blockSize) % input.size();
    }
    reportSamples(state);
}

void BilinearSecondOrderTDFII(benchmark::State& state)
{
    FixedLowPass<2, Ostrum::TDFII> filter(44100.0f);
    runDoubleFilter(state, filter);
}

void BilinearSecondOrderDFI(benchmark::State& state)
{
    FixedLowPass<2, Ostrum::DFI> filter(44100.0f);
    runDoubleFilter(state, filter);
}

void MatchedSection(benchmark::State& state)
{
    Ostrum::VicanekFilter<double> filter(Ostrum::VicanekFilter<double>::lowPass, 1200.0f, 2.0f, 0.0f, 0.0f, 44100.0f);
    runDoubleFilter(state, filter);
}

void SmoothedParametricIdle(benchmark::State& state)
{
    Ostrum::FilterParameterChangeSmoother<double, KnobLowPass> smoother(std::make_unique<KnobLowPass>(44100.0f), 0.001f, 0.01f);
    runDoubleFilter(state, smoother);
}

// The target flips every block between two far-apart positions, so the glide never ends and a
// redesign falls on every interval (every sample at 44.1 kHz, every 4th at 176.4 kHz).
void SmoothedParametricGliding(benchmark::State& state)
{
    ScopedFlushToZero ftz;
    const float rate = (float)state.range(0);
    Ostrum::FilterParameterChangeSmoother<double, KnobLowPass> smoother(std::make_unique<KnobLowPass>(rate), 0.001f, 0.01f);
    const auto input = signalAsDouble();
    std::vector<double> output(blockSize);
    size_t position = 0;
    bool up = true;
    int glidingBlocks = 0, blocks = 0;
    for (auto _ : state)
    {
        smoother.setParameter(0, up ? 0.9f : 0.1f);
        up = !up;
        smoother.process(input.data() + position, output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
        glidingBlocks += smoother.isActive() ? 1 : 0;
        ++blocks;
        position = (position + blockSize) % input.size();
    }
    reportSamples(state);
    state.counters["gliding_share"] = (double)glidingBlocks / (double)std::max(1, blocks);
}

} // namespace

BENCHMARK(JuceIIRFilterFloat);
BENCHMARK(BilinearSecondOrderTDFII);
BENCHMARK(BilinearSecondOrderDFI);
BENCHMARK(MatchedSection);
BENCHMARK(SmoothedParametricIdle);
BENCHMARK(SmoothedParametricGliding)->Arg(44100)->Arg(176400);
