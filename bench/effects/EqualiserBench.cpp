// The rig's parametric equaliser on one mono channel at 48 kHz in blocks of 128 samples, at its
// defaults and while every band moves at every block, against a chain of six
// juce::dsp::IIR::Filter<float> sections. At rest the reference sections carry exactly the
// equaliser's coefficients (the same responses); while moving they are redesigned at every block
// with the toolkit's own designs, as a toolkit user would write it. Every benchmark reports
// ns_per_sample.

#include "Source/amp/RigvaleEq.h"

#include "bench/dsp/BenchKit.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
constexpr int blockSize = 128;
constexpr float rate = 48000.0f;
constexpr int bandParameters = Ostrum::RigvaleEq::parameterCount - 1; // all but "Status"

using Section = Ostrum::VicanekFilter<double>;
using JuceFilter = juce::dsp::IIR::Filter<float>;

const std::vector<float>& signal()
{
    static const std::vector<float> values = SignalKit::randomSignal<float>(blockSize * 64, 5);
    return values;
}

// The normalised value of band parameter `index` at block `block`: every band moves on each
// block, over its whole range within a few blocks.
float movingValue(int block, int index) { return static_cast<float>((block * 5 + index * 3) % 16) / 15.0f; }

// The equaliser over the signal; with moving, every band parameter changes before each block.
void runRigvaleEq(benchmark::State& state, bool moving)
{
    BenchKit::ScopedFlushToZero ftz;
    Ostrum::RigvaleEq eq(Ostrum::String::fromUTF8("Rigvale Eq"), 44100.0f);
    eq.setSampleRate(rate);
    eq.setBlockSize(blockSize);
    const auto& source = signal();
    std::vector<double> input(source.begin(), source.end());
    std::vector<double> output(blockSize);
    std::size_t position = 0;
    int block = 0;
    for (auto _ : state)
    {
        if (moving)
            for (int index = 1; index <= bandParameters; ++index)
                eq.setParameter(index, movingValue(block, index));
        eq.processMono(input.data() + position, output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
        position = (position + blockSize) % input.size();
        ++block;
    }
    BenchKit::reportNanosecondsPerSample(state, blockSize);
}

void RigvaleEqAtDefaults(benchmark::State& state) { runRigvaleEq(state, false); }
void RigvaleEqMovingEveryBand(benchmark::State& state) { runRigvaleEq(state, true); }

// Six toolkit sections run one after the other over the block, as the equaliser runs its own.
struct JuceChain
{
    std::array<JuceFilter, 6> filters;

    JuceChain()
    {
        for (JuceFilter& f : filters)
        {
            f.coefficients = new juce::dsp::IIR::Coefficients<float>(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
            f.prepare({ rate, static_cast<juce::uint32>(blockSize), 1 });
        }
    }

    void process(const float* in, float* out)
    {
        const float* inChannels[] = { in };
        float* outChannels[] = { out };
        const juce::dsp::AudioBlock<const float> inBlock(inChannels, 1, static_cast<std::size_t>(blockSize));
        juce::dsp::AudioBlock<float> outBlock(outChannels, 1, static_cast<std::size_t>(blockSize));
        filters[0].process(juce::dsp::ProcessContextNonReplacing<float>(inBlock, outBlock));
        for (std::size_t i = 1; i < filters.size(); ++i)
            filters[i].process(juce::dsp::ProcessContextReplacing<float>(outBlock));
    }
};

// The chain over the signal; redesign (block) runs before each block.
template <typename Redesign>
void runJuceChain(benchmark::State& state, JuceChain& chain, Redesign&& redesign)
{
    BenchKit::ScopedFlushToZero ftz;
    std::vector<float> input = signal();
    std::vector<float> output(blockSize);
    std::size_t position = 0;
    int block = 0;
    for (auto _ : state)
    {
        redesign(block);
        chain.process(input.data() + position, output.data());
        benchmark::DoNotOptimize(output.data());
        position = (position + blockSize) % input.size();
        ++block;
    }
    BenchKit::reportNanosecondsPerSample(state, blockSize);
}

void JuceChainAtDefaults(benchmark::State& state)
{
    // The equaliser's sections at its defaults.
    constexpr float q = 0.70710677f;
    const Section sections[] = {
        Section(Section::highPass, 10.0f, q, 0.0f, 0.0f, rate),     Section(Section::lowShelf, 40.0f, q, 0.0f, 0.0f, rate),
        Section(Section::peak, 2020.0f, 2.55f, 0.0f, 0.0f, rate),   Section(Section::peak, 11500.0f, 2.55f, 0.0f, 0.0f, rate),
        Section(Section::highShelf, 22000.0f, q, 0.0f, 0.0f, rate), Section(Section::lowPass, 22000.0f, q, 0.0f, 0.0f, rate),
    };
    JuceChain chain;
    for (std::size_t i = 0; i < chain.filters.size(); ++i)
    {
        const Section& s = sections[i];
        *chain.filters[i].coefficients =
            std::array<float, 6>{ static_cast<float>(s.b0), static_cast<float>(s.b1), static_cast<float>(s.b2), 1.0f,
                                  static_cast<float>(s.a1), static_cast<float>(s.a2) };
    }
    runJuceChain(state, chain, [](int) {});
}

void JuceChainMovingEveryBand(benchmark::State& state)
{
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    JuceChain chain;
    // The real value of a normalised value on a linear range.
    const auto real = [](float v, float start, float end) { return start + (end - start) * v; };
    const auto gain = [&](float v) { return juce::Decibels::decibelsToGain(real(v, -18.0f, 18.0f)); };
    runJuceChain(state, chain, [&](int block) {
        const auto p = [&](int index) { return movingValue(block, index); };
        *chain.filters[0].coefficients = Design::makeHighPass(rate, real(p(1), 10.0f, 400.0f));
        *chain.filters[1].coefficients = Design::makeLowShelf(rate, real(p(2), 40.0f, 1000.0f), 0.70710677f, gain(p(3)));
        *chain.filters[2].coefficients = Design::makePeakFilter(rate, real(p(4), 40.0f, 4000.0f), real(p(6), 0.1f, 5.0f), gain(p(5)));
        *chain.filters[3].coefficients = Design::makePeakFilter(rate, real(p(7), 1000.0f, 22000.0f), real(p(9), 0.1f, 5.0f), gain(p(8)));
        *chain.filters[4].coefficients = Design::makeHighShelf(rate, real(p(10), 800.0f, 22000.0f), 0.70710677f, gain(p(11)));
        *chain.filters[5].coefficients = Design::makeLowPass(rate, real(p(12), 2000.0f, 22000.0f));
    });
}

} // namespace

BENCHMARK(RigvaleEqAtDefaults);
BENCHMARK(JuceChainAtDefaults);
BENCHMARK(RigvaleEqMovingEveryBand);
BENCHMARK(JuceChainMovingEveryBand);
