// The modulation units at their defaults on a guitar-like signal, in blocks of 256 samples, at 48
// and 96 kHz: ns per sample of the layout the rig runs them in (the chorus and the doubler one
// channel in, two out; the others mono). Reference in the same run: the volume pedal, the
// smallest unit, through the same entry.
//
// 0.2 % of one core at 48 kHz is about 42 ns per sample.

#include "Source/effects/Chorus.h"
#include "Source/effects/Doubler.h"
#include "Source/effects/Flanger.h"
#include "Source/effects/Octaver.h"
#include "Source/effects/Phaser.h"
#include "Source/effects/Tremolo.h"
#include "Source/effects/VolumePedal.h"

#include "bench/dsp/BenchKit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 256;

std::vector<double> guitar(float rate)
{
    std::vector<double> x(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        x[i] = 0.3 * std::sin(2.0 * 3.141592653589793 * 110.0 * t) + 0.1 * std::sin(2.0 * 3.141592653589793 * 330.0 * t + 0.4);
    }
    return x;
}

template <typename U>
void run(benchmark::State& state, bool twoOutputs)
{
    BenchKit::ScopedFlushToZero ftz;
    const auto rate = static_cast<float>(state.range(0));
    U unit(Ostrum::String::fromUTF8("Unit"));
    unit.setSampleRate(rate);
    unit.setBlockSize(blockSize);
    const std::vector<double> input = guitar(rate);
    std::vector<double> left(blockSize), right(blockSize);
    std::size_t position = 0;
    for (auto _ : state)
    {
        if (position + blockSize > input.size())
            position = 0;
        if (twoOutputs)
            unit.processMonoToStereo(input.data() + position, left.data(), right.data(), blockSize);
        else
            unit.processMono(input.data() + position, left.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        position += blockSize;
    }
    BenchKit::reportNanosecondsPerSample(state, blockSize);
}

void VolumePedalReference(benchmark::State& s) { run<Ostrum::OstrumVolumePedal>(s, false); }
void Chorus(benchmark::State& s) { run<Ostrum::Chorus>(s, true); }
void Flanger(benchmark::State& s) { run<Ostrum::Flanger>(s, false); }
void Phaser(benchmark::State& s) { run<Ostrum::Phaser>(s, false); }
void Tremolo(benchmark::State& s) { run<Ostrum::Tremolo>(s, false); }
void Doubler(benchmark::State& s) { run<Ostrum::GuitarDoubler>(s, true); }
void Octaver(benchmark::State& s) { run<Ostrum::Dovuvazov>(s, false); }

void rates(benchmark::internal::Benchmark* b) { b->ArgName("rate")->Arg(48000)->Arg(96000); }
} // namespace

BENCHMARK(VolumePedalReference)->Apply(rates);
BENCHMARK(Chorus)->Apply(rates);
BENCHMARK(Flanger)->Apply(rates);
BENCHMARK(Phaser)->Apply(rates);
BENCHMARK(Tremolo)->Apply(rates);
BENCHMARK(Doubler)->Apply(rates);
BENCHMARK(Octaver)->Apply(rates);
