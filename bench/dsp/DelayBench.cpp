// The delay unit and the phase-locked vocoder per block of 128 samples at 48 kHz.
//
// Delay: the filtered ping-pong unit (one input, two outputs, 375 ms, feedback 0.5, both
// sections active) with modulation off and on, and with two inputs, against the same work done
// with JUCE's classes: two juce::dsp::DelayLine<double, Linear> channels with cross feedback,
// a low-pass and a high-pass juce::dsp::IIR::Filter<double> on each echo, and a sine LFO moving
// the read point in the modulated form.
//
// Vocoder: the three octave-effect qualities (1024/128/4, 2048/256/4, 4096/1024/1) at 48 kHz and
// the first at 96 kHz, against the frame processor with a hook that copies the spectrum (the same
// transforms without the pitch shift).
//
// items_per_second counts samples: ns per sample = 1e9 / items_per_second.

#include "framework/dsp/DelayEffect.h"
#include "framework/dsp/PhaseLockedVocoder.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>
#include <pmmintrin.h>
#include <vector>
#include <xmmintrin.h>

namespace
{
constexpr int blockSize = 128;
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;

// The host's block entry sets flush-to-zero and denormals-are-zero.
struct ScopedFlushToZero
{
    unsigned int saved = _mm_getcsr();
    ScopedFlushToZero() { _mm_setcsr(saved | 0x8040); }
    ~ScopedFlushToZero() { _mm_setcsr(saved); }
};

std::vector<double> guitarLikeInput(int n)
{
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] =
            0.3 * std::sin(twoPi * 196.0 * i / rate) + 0.2 * std::sin(twoPi * 587.0 * i / rate) + 0.1 * std::sin(twoPi * 1319.0 * i / rate);
    return x;
}

using Delay = Ostrum::FilteredPingPongDelayEffect<double>;

std::unique_ptr<Delay> makeDelay(bool modulated)
{
    auto d = std::make_unique<Delay>(Ostrum::String::fromUTF8("Filtered Ping Pong Delay"), 0.01f, 1000.0f, 44100.0f);
    d->setSampleRate(static_cast<float>(rate));
    d->setBlockSize(blockSize);
    d->setModulationRangeMs(0.2f);
    d->setParameterReal(Delay::delayTimeParameter, 375.0f);
    d->setParameter(Delay::feedbackParameter, 0.5f);
    d->setParameter(Delay::hpfFrequencyParameter, 0.2f);
    d->setParameter(Delay::lpfFrequencyParameter, 0.6f);
    d->setParameter(Delay::modulationDepthParameter, modulated ? 0.7f : 0.0f);
    d->setParameter(Delay::modulationRateParameter, 0.3f);
    return d;
}

void delayMonoToStereo(benchmark::State& state, bool modulated)
{
    ScopedFlushToZero ftz;
    auto d = makeDelay(modulated);
    const auto source = guitarLikeInput(48000);
    std::vector<double> left(blockSize), right(blockSize);
    std::size_t pos = 0;
    for (auto _ : state)
    {
        d->processMonoToStereo(source.data() + pos, left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        pos = (pos + blockSize) % (source.size() - blockSize);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void BM_DelayUnit_MonoToStereo(benchmark::State& state) { delayMonoToStereo(state, false); }
void BM_DelayUnit_MonoToStereoModulated(benchmark::State& state) { delayMonoToStereo(state, true); }

void BM_DelayUnit_StereoModulated(benchmark::State& state)
{
    ScopedFlushToZero ftz;
    auto d = makeDelay(true);
    const auto source = guitarLikeInput(48000);
    std::vector<double> left(blockSize), right(blockSize);
    std::size_t pos = 0;
    for (auto _ : state)
    {
        d->processStereo(source.data() + pos, source.data() + pos + 7, left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        pos = (pos + blockSize) % (source.size() - blockSize - 7);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

// The same work with JUCE's delay line and filters.
void juceDelay(benchmark::State& state, bool modulated)
{
    ScopedFlushToZero ftz;
    using Line = juce::dsp::DelayLine<double, juce::dsp::DelayLineInterpolationTypes::Linear>;
    Line line(48000);
    juce::dsp::ProcessSpec spec{ rate, static_cast<juce::uint32>(blockSize), 2 };
    line.prepare(spec);
    const double delay = 0.375 * rate;
    const double range = std::ceil(0.2 * rate / 1000.0);
    auto lowPass = juce::dsp::IIR::Coefficients<double>::makeLowPass(rate, 3500.0);
    auto highPass = juce::dsp::IIR::Coefficients<double>::makeHighPass(rate, 290.0);
    juce::dsp::IIR::Filter<double> lp[2] = { juce::dsp::IIR::Filter<double>(lowPass), juce::dsp::IIR::Filter<double>(lowPass) };
    juce::dsp::IIR::Filter<double> hp[2] = { juce::dsp::IIR::Filter<double>(highPass), juce::dsp::IIR::Filter<double>(highPass) };
    for (auto& f : lp)
        f.prepare(spec);
    for (auto& f : hp)
        f.prepare(spec);
    double phase = 0.0;
    const double increment = 2.0 / rate;
    const auto source = guitarLikeInput(48000);
    std::vector<double> left(blockSize), right(blockSize);
    std::size_t pos = 0;
    double last[2] = { 0.0, 0.0 };
    for (auto _ : state)
    {
        const double* in = source.data() + pos;
        for (int i = 0; i < blockSize; ++i)
        {
            const double x = in[i];
            double m = 0.0;
            if (modulated)
            {
                m = 0.5 + 0.5 * std::sin(twoPi * phase);
                phase += increment;
                if (phase >= 1.0)
                    phase -= 1.0;
            }
            const double d = delay - range * 0.7 * m;
            const double echoLeft = line.popSample(0, d);
            const double echoRight = line.popSample(1, d);
            line.pushSample(0, 0.5 * last[1] + x);
            line.pushSample(1, 0.5 * last[0]);
            last[0] = echoLeft;
            last[1] = echoRight;
            left[static_cast<std::size_t>(i)] = hp[0].processSample(lp[0].processSample(echoLeft)) * 0.5 + x * 0.5;
            right[static_cast<std::size_t>(i)] = hp[1].processSample(lp[1].processSample(echoRight)) * 0.5 + x * 0.5;
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        pos = (pos + blockSize) % (source.size() - blockSize);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void BM_JuceDelayChain_MonoToStereo(benchmark::State& state) { juceDelay(state, false); }
void BM_JuceDelayChain_MonoToStereoModulated(benchmark::State& state) { juceDelay(state, true); }

// ---- vocoder -----------------------------------------------------------------------------------

const int qualities[3][3] = { { 1024, 128, 4 }, { 2048, 256, 4 }, { 4096, 1024, 1 } };

class CopyingSpectrumProcessor : public Ostrum::FrequencySpectrumProcessor<double>
{
public:
    using FrequencySpectrumProcessor::FrequencySpectrumProcessor;

protected:
    void processSpectrum(Spectrum& in, Spectrum& out, int n) override
    {
        std::copy(in.real.getData(), in.real.getData() + n, out.real.getData());
        std::copy(in.imaginary.getData(), in.imaginary.getData() + n, out.imaginary.getData());
    }
};

template <typename Processor>
void spectral(benchmark::State& state, Processor& p)
{
    ScopedFlushToZero ftz;
    const auto source = guitarLikeInput(96000);
    std::vector<double> out(blockSize);
    std::size_t pos = 0;
    for (auto _ : state)
    {
        p.processBlock(source.data() + pos, out.data(), blockSize);
        benchmark::DoNotOptimize(out.data());
        pos = (pos + blockSize) % (source.size() - blockSize);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void BM_Vocoder(benchmark::State& state)
{
    const auto& q = qualities[state.range(0)];
    Ostrum::PhaseLockedVocoder<double> v(q[0], q[1], q[2], static_cast<float>(state.range(1)));
    v.pitchRatio = 0.5;
    spectral(state, v);
}

void BM_CopyingSpectrumProcessor(benchmark::State& state)
{
    const auto& q = qualities[state.range(0)];
    CopyingSpectrumProcessor p(q[0], q[1], q[2], static_cast<float>(state.range(1)));
    spectral(state, p);
}

} // namespace

BENCHMARK(BM_DelayUnit_MonoToStereo);
BENCHMARK(BM_JuceDelayChain_MonoToStereo);
BENCHMARK(BM_DelayUnit_MonoToStereoModulated);
BENCHMARK(BM_JuceDelayChain_MonoToStereoModulated);
BENCHMARK(BM_DelayUnit_StereoModulated);
BENCHMARK(BM_Vocoder)->Args({ 0, 48000 })->Args({ 1, 48000 })->Args({ 2, 48000 })->Args({ 0, 96000 });
BENCHMARK(BM_CopyingSpectrumProcessor)->Args({ 0, 48000 })->Args({ 1, 48000 })->Args({ 2, 48000 })->Args({ 0, 96000 });
