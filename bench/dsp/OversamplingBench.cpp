// 4x up and down of a mono signal at block 128: the system's polyphase IIR stages against
// juce::dsp::Oversampling<float> (polyphase IIR, 2 stages). Each benchmark also measures its
// stop band with sine sweeps above the host Nyquist frequency (rate 1 = host rate):
//   stopDown_dB: worst level of a full-scale sine at the 4x rate, f in [0.56, 2), after the
//                downsampling (what aliases into the host band);
//   stopUp_dB:   worst level of the images above the host Nyquist frequency that the upsampling
//                leaves of a full-scale sine at f in (0, 0.44];
//   stopDown051_dB: as stopDown_dB from f = 0.51 (the system's own stop-band edge).

#include "framework/dsp/PolyphaseIIROversamplerWrapper.h"

#include "BenchKit.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <functional>
#include <pmmintrin.h>
#include <vector>
#include <xmmintrin.h>

namespace
{
constexpr int blockSize = 128;
constexpr double twoPi = 6.283185307179586;

using BenchKit::ScopedFlushToZero;

// Amplitude left in y after removing the best-fitting sinusoid at w (radians per sample).
double residualAmplitude(const std::vector<double>& y, size_t start, double w)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t i = start; i < y.size(); ++i)
    {
        const double s = std::sin(w * (double)i), c = std::cos(w * (double)i);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y[i] * s;
        yc += y[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double e = 0;
    for (size_t i = start; i < y.size(); ++i)
    {
        const double r = y[i] - a * std::sin(w * (double)i) - b * std::cos(w * (double)i);
        e += r * r;
    }
    return std::sqrt(2.0 * e / (double)(y.size() - start));
}

double toDecibels(double a) { return 20.0 * std::log10(a + 1e-30); }

// One block through an oversampler, in the sample type of the implementation:
// block (lowIn, lowOut, high) where high (float or double array at 4x) is handed to a callable
// that may read or overwrite it between the up- and the downsampling.
using HighRateHook = std::function<void(double* high, int m)>;
using BlockRunner = std::function<void(const double* in, double* out, int n, const HighRateHook& hook)>;

struct StopBand
{
    double down = 0, up = 0, down051 = 0;
};

StopBand measureStopBand(const std::function<void()>& reset, const BlockRunner& run)
{
    constexpr int factor = 4;
    constexpr int settleBlocks = 64, measureBlocks = 64, steps = 120;
    StopBand result{ -1e9, -1e9, -1e9 };
    std::vector<double> in(blockSize, 0.0), out(blockSize);

    // Downsampling: a sine injected at the high rate.
    for (int s = 0; s <= steps; ++s)
    {
        const double f = 0.51 + (2.0 - 0.51 - 1e-3) * s / steps;
        reset();
        std::vector<double> low;
        size_t phase = 0;
        for (int b = 0; b < settleBlocks + measureBlocks; ++b)
        {
            run(in.data(), out.data(), blockSize, [&](double* high, int m) {
                for (int i = 0; i < m; ++i)
                    high[i] = std::sin(twoPi * f / factor * (double)phase++);
            });
            low.insert(low.end(), out.begin(), out.end());
        }
        double e = 0;
        for (size_t i = (size_t)settleBlocks * blockSize; i < low.size(); ++i)
            e += low[i] * low[i];
        const double level = toDecibels(std::sqrt(2.0 * e / ((double)measureBlocks * blockSize)));
        result.down051 = std::max(result.down051, level);
        if (f >= 0.56)
            result.down = std::max(result.down, level);
    }

    // Upsampling: images of a sine in the host band.
    for (int s = 1; s <= steps; ++s)
    {
        const double f = 0.44 * s / steps;
        reset();
        std::vector<double> high;
        size_t phase = 0;
        for (int b = 0; b < settleBlocks + measureBlocks; ++b)
        {
            for (auto& x : in)
                x = std::sin(twoPi * f * (double)phase++);
            run(in.data(), out.data(), blockSize, [&](double* h, int m) { high.insert(high.end(), h, h + m); });
        }
        result.up = std::max(result.up, toDecibels(residualAmplitude(high, (size_t)settleBlocks * blockSize * factor, twoPi * f / factor)));
    }
    return result;
}

void reportStopBand(benchmark::State& state, const StopBand& s)
{
    state.counters["stopDown_dB"] = s.down;
    state.counters["stopUp_dB"] = s.up;
    state.counters["stopDown051_dB"] = s.down051;
}

void fillInput(std::vector<double>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5 * std::sin(0.05 * (double)i) + 0.25 * std::sin(0.31 * (double)i);
}

//==============================================================================
// The wrapped unit: a pass-through (JUCE's caller likewise leaves the oversampled block as it
// is). During the stop-band sweeps it hands its block to the sweep's hook.
class PassThroughUnit : public Ostrum::SpecializedAudioProcessor<double>
{
public:
    PassThroughUnit() : Ostrum::SpecializedAudioProcessor<double>(1, 1, 44100.0f) {}
    const HighRateHook* hook = nullptr;

protected:
    using Ostrum::SpecializedAudioProcessor<double>::runMono;
    void runMono(const double* in, double* out, int n) override
    {
        std::copy(in, in + n, out);
        if (hook != nullptr)
            (*hook)(out, n);
    }
};

void ostrumRun(benchmark::State& state, const Ostrum::Array<Ostrum::PolyphaseIIRPrototype<double>>& prototypes)
{
    ScopedFlushToZero ftz;
    Ostrum::PolyphaseIIROversamplerWrapper<double, 1> oversampler(prototypes, 48000.0f);
    auto* unit = new PassThroughUnit();
    oversampler.addProcessor(unit);
    oversampler.setOversamplingFactor(4);
    oversampler.setBlockSize(blockSize);

    reportStopBand(state, measureStopBand([&] { oversampler.reset(); },
                                          [&](const double* in, double* out, int n, const HighRateHook& hook) {
                                              unit->hook = &hook;
                                              oversampler.processMono(in, out, n);
                                              unit->hook = nullptr;
                                          }));
    oversampler.reset();

    std::vector<double> in(blockSize), out(blockSize);
    fillInput(in);
    for (auto _ : state)
    {
        oversampler.processMono(in.data(), out.data(), blockSize);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void BM_Ostrum4xDefaultStages(benchmark::State& state) { ostrumRun(state, Ostrum::makeDefaultPolyphasePrototypes()); }
BENCHMARK(BM_Ostrum4xDefaultStages);

// The same stages designed to the transition widths and attenuations of JUCE's maximum-quality
// upsampling stages (0.05 at -90 dB, then 0.10 at -80 dB; coefficient counts from the attenuation).
void BM_Ostrum4xJuceLikeStages(benchmark::State& state)
{
    Ostrum::Array<Ostrum::PolyphaseIIRPrototype<double>> prototypes;
    prototypes.add({ 0.05, 90.0, 0 });
    prototypes.add({ 0.10, 80.0, 0 });
    state.counters["coefficientsStage0"] = Ostrum::computeHalfBandCoefficientCount(prototypes[0]);
    state.counters["coefficientsStage1"] = Ostrum::computeHalfBandCoefficientCount(prototypes[1]);
    ostrumRun(state, prototypes);
}
BENCHMARK(BM_Ostrum4xJuceLikeStages);

// The oversampler at factors 2, 4 and 8 around pass-through units, mono and stereo (block 128).
void BM_OstrumPassThrough(benchmark::State& state)
{
    ScopedFlushToZero ftz;
    const int factor = (int)state.range(0);
    const bool stereo = state.range(1) == 2;
    Ostrum::PolyphaseIIROversamplerWrapper<double, 1> oversampler(Ostrum::makeDefaultPolyphasePrototypes(), 48000.0f);
    oversampler.addProcessor(new PassThroughUnit());
    oversampler.addProcessor(new PassThroughUnit());
    oversampler.setOversamplingFactor(factor);
    oversampler.setBlockSize(blockSize);
    std::vector<double> inL(blockSize), inR(blockSize), outL(blockSize), outR(blockSize);
    fillInput(inL);
    fillInput(inR);
    for (auto _ : state)
    {
        if (stereo)
            oversampler.processStereo(inL.data(), inR.data(), outL.data(), outR.data(), blockSize);
        else
            oversampler.processMono(inL.data(), outL.data(), blockSize);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_OstrumPassThrough)->ArgNames({ "factor", "channels" })->ArgsProduct({ { 2, 4, 8 }, { 1, 2 } });

//==============================================================================
void juceRun(benchmark::State& state, bool maximumQuality)
{
    ScopedFlushToZero ftz;
    juce::dsp::Oversampling<float> oversampling(1, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, maximumQuality, false);
    oversampling.initProcessing(blockSize);

    std::vector<float> inF(blockSize), outF(blockSize);
    std::vector<double> scratch;
    reportStopBand(state, measureStopBand([&] { oversampling.reset(); },
                                          [&](const double* in, double* out, int n, const HighRateHook& hook) {
                                              for (int i = 0; i < n; ++i)
                                                  inF[(size_t)i] = (float)in[i];
                                              float* inChannels[] = { inF.data() };
                                              juce::dsp::AudioBlock<float> inBlock(inChannels, 1, (size_t)n);
                                              auto high = oversampling.processSamplesUp(inBlock);
                                              const int m = (int)high.getNumSamples();
                                              scratch.resize((size_t)m);
                                              float* h = high.getChannelPointer(0);
                                              for (int i = 0; i < m; ++i)
                                                  scratch[(size_t)i] = h[i];
                                              hook(scratch.data(), m);
                                              for (int i = 0; i < m; ++i)
                                                  h[i] = (float)scratch[(size_t)i];
                                              float* outChannels[] = { outF.data() };
                                              juce::dsp::AudioBlock<float> outBlock(outChannels, 1, (size_t)n);
                                              oversampling.processSamplesDown(outBlock);
                                              for (int i = 0; i < n; ++i)
                                                  out[i] = outF[(size_t)i];
                                          }));
    oversampling.reset();

    std::vector<double> source(blockSize);
    fillInput(source);
    for (int i = 0; i < blockSize; ++i)
        inF[(size_t)i] = (float)source[(size_t)i];
    float* inChannels[] = { inF.data() };
    float* outChannels[] = { outF.data() };
    juce::dsp::AudioBlock<float> inBlock(inChannels, 1, (size_t)blockSize);
    juce::dsp::AudioBlock<float> outBlock(outChannels, 1, (size_t)blockSize);
    for (auto _ : state)
    {
        auto high = oversampling.processSamplesUp(inBlock);
        benchmark::DoNotOptimize(high.getChannelPointer(0));
        oversampling.processSamplesDown(outBlock);
        benchmark::DoNotOptimize(outF.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void BM_Juce4xPolyphaseIIRMaxQuality(benchmark::State& state) { juceRun(state, true); }
BENCHMARK(BM_Juce4xPolyphaseIIRMaxQuality);

void BM_Juce4xPolyphaseIIR(benchmark::State& state) { juceRun(state, false); }
BENCHMARK(BM_Juce4xPolyphaseIIR);

} // namespace
