// Parameter changes and response curves.
//
// setParameter: one host parameter change through a programmable component of 100 parameters
// whose unit stores the value for its audio side (the lock test, validation, the two hooks, the
// program store and one listener), against a juce::AudioParameterFloat taking the same change
// through its setValue (the reference a JUCE plug-in would pay), and against a bare atomic store.
//
// Curves: 1024 values through the slow-start curve and the S-curve, in float and double, against
// the plain std::pow form of an audio taper (x^k, as a skewed juce::NormalisableRange maps it),
// and a parameter range's mapThroughResponseCurve against juce::NormalisableRange<float> with a
// skew.

#include "framework/application/units/ProgrammableComponent.h"
#include "framework/application/units/ResponseCurves.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace Ostrum;

constexpr int parameterCount = 100;

/** A unit of 100 parameters that publishes each value to its audio side. */
class HundredParameterUnit : public ProgrammableComponent
{
public:
    HundredParameterUnit() : ProgrammableComponent(String::fromUTF8("Bench"), parameterCount)
    {
        for (int i = 0; i < parameterCount; ++i)
            declareParameter(i, String::fromUTF8("Parameter ").concatenateInt(i).concatenateUTF8(" Level"), 0.5f,
                             ParameterRange(-60.0f, 12.0f, i % 3));
    }

    void parameterChanged(int index, float value) override
    {
        audioValues[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
    }

    std::array<std::atomic<float>, parameterCount> audioValues{};
};

class CountingListener : public ProgrammableComponent::ParameterChangeListener
{
public:
    void parameterChanged(ProgrammableComponent&, int, float) override { ++changes; }
    void metadataChanged(ProgrammableComponent&, const String&, const Variant&) override {}
    int64_t changes = 0;
};

// Index and value sequences shared by every parameter benchmark: each call changes a value.
struct ChangeSequence
{
    ChangeSequence()
    {
        for (int i = 0; i < 1024; ++i)
        {
            indices[static_cast<size_t>(i)] = (i * 37) % parameterCount;
            values[static_cast<size_t>(i)] = static_cast<float>((i * 7919) % 1000) / 999.0f;
        }
    }
    std::array<int, 1024> indices{};
    std::array<float, 1024> values{};
};

const ChangeSequence& changes()
{
    static const ChangeSequence sequence;
    return sequence;
}

void BM_SetParameter_ProgrammableComponent(benchmark::State& state)
{
    HundredParameterUnit unit;
    CountingListener listener;
    unit.addListener(&listener);
    const auto& c = changes();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(unit.setParameter(c.indices[i], c.values[i]));
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetParameter_ProgrammableComponent);

void BM_SetParameter_JuceAudioParameterFloat(benchmark::State& state)
{
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> parameters;
    for (int i = 0; i < parameterCount; ++i)
        parameters.push_back(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID("p" + juce::String(i), 1),
                                                                         "Parameter " + juce::String(i),
                                                                         juce::NormalisableRange<float>(-60.0f, 12.0f), 0.0f));
    const auto& c = changes();
    size_t i = 0;
    for (auto _ : state)
    {
        juce::AudioProcessorParameter* p = parameters[static_cast<size_t>(c.indices[i])].get();
        p->setValue(c.values[i]);
        benchmark::DoNotOptimize(p);
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetParameter_JuceAudioParameterFloat);

void BM_SetParameter_BareAtomicStore(benchmark::State& state)
{
    std::array<std::atomic<float>, parameterCount> values{};
    const auto& c = changes();
    size_t i = 0;
    for (auto _ : state)
    {
        values[static_cast<size_t>(c.indices[i])].store(c.values[i], std::memory_order_relaxed);
        i = (i + 1) & 1023;
    }
    benchmark::DoNotOptimize(values);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetParameter_BareAtomicStore);

//==================================================================================================
// Curves over a block of values

template <typename T>
std::vector<T> ramp()
{
    std::vector<T> x(1024);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<T>(i) / static_cast<T>(x.size() - 1);
    return x;
}

template <typename T, typename Map>
void runCurve(benchmark::State& state, Map map)
{
    const std::vector<T> x = ramp<T>();
    std::vector<T> y(x.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = map(x[i]);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size()));
}

void BM_Curve_SlowStart_Float(benchmark::State& state)
{
    // The kind is read from the state so that the switch is taken at run time, as a parameter's
    // curve is.
    const int kind = static_cast<int>(state.range(0));
    runCurve<float>(state, [kind](float x) { return applyResponseCurve<float>(x, kind, 9.0f, 0.0f); });
}
BENCHMARK(BM_Curve_SlowStart_Float)->Arg(1);

void BM_Curve_SCurve_Float(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    runCurve<float>(state, [kind](float x) { return applyResponseCurve<float>(x, kind, 9.0f, 0.0f); });
}
BENCHMARK(BM_Curve_SCurve_Float)->Arg(3);

void BM_Curve_PowTaper_Float(benchmark::State& state)
{
    runCurve<float>(state, [](float x) { return std::pow(x, 3.0f); });
}
BENCHMARK(BM_Curve_PowTaper_Float);

void BM_Curve_SlowStart_Double(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    runCurve<double>(state, [kind](double x) { return applyResponseCurve<double>(x, kind, 5.5, 0.0); });
}
BENCHMARK(BM_Curve_SlowStart_Double)->Arg(1);

void BM_Curve_PowTaper_Double(benchmark::State& state)
{
    runCurve<double>(state, [](double x) { return std::pow(x, 3.0); });
}
BENCHMARK(BM_Curve_PowTaper_Double);

void BM_Range_MapThroughResponseCurve(benchmark::State& state)
{
    const ParameterRange range(20.0f, 20000.0f, 1);
    runCurve<float>(state, [&range](float x) { return range.mapThroughResponseCurve(x); });
}
BENCHMARK(BM_Range_MapThroughResponseCurve);

void BM_Range_JuceNormalisableRangeSkewed(benchmark::State& state)
{
    const juce::NormalisableRange<float> range(20.0f, 20000.0f, 0.0f, 0.3f);
    runCurve<float>(state, [&range](float x) { return range.convertFrom0to1(x); });
}
BENCHMARK(BM_Range_JuceNormalisableRangeSkewed);

} // namespace
