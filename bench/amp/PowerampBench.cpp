// The power stage of the amplifier core at 4x 48 kHz (192 kHz) in blocks of 512 samples, on a
// guitar-level signal driving the valves into their curves: knobs at rest and while the
// resonance and presence knobs glide. The reference in the same run is its own resonance and
// presence network alone (a fourth-order filter), so the figures read as "so many filters".
// Every benchmark reports ns_per_sample.

#include "Source/amp/DefaultPowerFilter.h"
#include "Source/amp/DefaultPoweramp.h"

#include "bench/dsp/BenchKit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr float rate = 192000.0f;

using BenchKit::ScopedFlushToZero;

// Noise around a plucked 110 Hz note, peaking at +-40 V at the valves' grids.
const std::vector<double>& signal()
{
    static const std::vector<double> values = [] {
        const auto noise = SignalKit::randomSignal<double>(blockSize * 64, 11);
        std::vector<double> v(noise.size());
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = 40.0 * (0.8 * std::sin(2.0 * 3.141592653589793 * 110.0 * (double)i / rate) + 0.2 * noise[i]);
        return v;
    }();
    return values;
}

void PowerFilterAlone(benchmark::State& state)
{
    ScopedFlushToZero ftz;
    Ostrum::DefaultPowerFilter filter(rate);
    const auto& x = signal();
    std::vector<double> y((size_t)blockSize);
    size_t offset = 0;
    for (auto _ : state)
    {
        filter.process(x.data() + offset, y.data(), blockSize);
        benchmark::DoNotOptimize(y.data());
        offset = (offset + blockSize) % x.size();
    }
    BenchKit::reportNanosecondsPerSample(state, blockSize);
}

void PowerStage(benchmark::State& state)
{
    ScopedFlushToZero ftz;
    Ostrum::DefaultPoweramp amp(44100.0f);
    amp.setSampleRate(rate);
    amp.setTube((int)state.range(0));
    amp.setParameter(Ostrum::DefaultPoweramp::sagParameter, 0.7f);
    const bool glide = state.range(1) != 0;
    const auto& x = signal();
    std::vector<double> y((size_t)blockSize);
    size_t offset = 0;
    int block = 0;
    for (auto _ : state)
    {
        // A new target every block keeps the smoother redesigning throughout.
        if (glide)
        {
            const float v = (block++ % 2 == 0) ? 0.1f : 0.9f;
            amp.setParameter(Ostrum::DefaultPoweramp::resonanceParameter, v);
            amp.setParameter(Ostrum::DefaultPoweramp::presenceParameter, 1.0f - v);
        }
        amp.process(x.data() + offset, y.data(), blockSize);
        benchmark::DoNotOptimize(y.data());
        offset = (offset + blockSize) % x.size();
    }
    BenchKit::reportNanosecondsPerSample(state, blockSize);
}

} // namespace

BENCHMARK(PowerFilterAlone);
// Arguments: valve type (0 EL34, 2 KT88, 4 EL84), knobs gliding (0 or 1).
BENCHMARK(PowerStage)->ArgNames({ "tube", "glide" })->Args({ 0, 0 })->Args({ 2, 0 })->Args({ 4, 0 })->Args({ 0, 1 });
