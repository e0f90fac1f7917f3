// A left and a right instance of the linear networks and of the power stage at 4x 48 kHz
// (192 kHz) in blocks of 512 samples: run one after the other ("Twice") and in one loop ("Pair").
// Both figures are ns per sample of one channel, so Pair / Twice is what pairing saves; the
// reference in the same run is ReferenceFilterAtRest (TonestackBench.cpp).

#include "Source/amp/DefaultPoweramp.h"
#include "Source/amp/PreampNetworks.h"

#include "bench/dsp/BenchKit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr float rate = 192000.0f;

// One of two different signals, a plucked note and noise around one, at the given peak level.
std::vector<double> signal(int side, double peak)
{
    const auto noise = SignalKit::randomSignal<double>(blockSize * 64, 21 + (unsigned)side);
    std::vector<double> v(noise.size());
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = peak * (0.8 * std::sin(2.0 * 3.141592653589793 * (110.0 + 55.0 * side) * (double)i / rate) + 0.2 * noise[i]);
    return v;
}

// Feeds both sides block by block to process (inL, outL, inR, outR) and reports ns per sample
// of one channel.
template <typename Process>
void runPairs(benchmark::State& state, double peak, Process&& process)
{
    BenchKit::ScopedFlushToZero ftz;
    const auto left = signal(0, peak);
    const auto right = signal(1, peak);
    std::vector<double> outL((size_t)blockSize), outR((size_t)blockSize);
    size_t offset = 0;
    for (auto _ : state)
    {
        process(left.data() + offset, outL.data(), right.data() + offset, outR.data());
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        offset = (offset + blockSize) % left.size();
    }
    BenchKit::reportNanosecondsPerSample(state, 2 * blockSize);
}

template <typename Network>
void NetworkTwice(benchmark::State& state)
{
    Network left(rate), right(rate);
    runPairs(state, 0.5, [&](const double* inL, double* outL, const double* inR, double* outR) {
        left.process(inL, outL, blockSize);
        right.process(inR, outR, blockSize);
    });
}

template <typename Network>
void NetworkPair(benchmark::State& state)
{
    Network left(rate), right(rate);
    runPairs(state, 0.5, [&](const double* inL, double* outL, const double* inR, double* outR) {
        Network::processPair(left, right, inL, outL, inR, outR, blockSize);
    });
}

// The power stage with the sag at 0.7 on a signal peaking at +-40 V at the valves' grids.
struct PowerStages
{
    PowerStages() : left(rate), right(rate)
    {
        left.setParameter(Ostrum::DefaultPoweramp::sagParameter, 0.7f);
        right.setParameter(Ostrum::DefaultPoweramp::sagParameter, 0.7f);
    }
    Ostrum::DefaultPoweramp left, right;
};

void PowerStageTwice(benchmark::State& state)
{
    PowerStages amps;
    runPairs(state, 40.0, [&](const double* inL, double* outL, const double* inR, double* outR) {
        amps.left.process(inL, outL, blockSize);
        amps.right.process(inR, outR, blockSize);
    });
}

void PowerStagePair(benchmark::State& state)
{
    PowerStages amps;
    runPairs(state, 40.0, [&](const double* inL, double* outL, const double* inR, double* outR) {
        amps.left.processPaired(amps.right, inL, outL, inR, outR, blockSize);
    });
}

} // namespace

// Networks of order 2, 3, 4 and 5.
BENCHMARK_TEMPLATE(NetworkTwice, Ostrum::Ac30Filter1);
BENCHMARK_TEMPLATE(NetworkPair, Ostrum::Ac30Filter1);
BENCHMARK_TEMPLATE(NetworkTwice, Ostrum::WizardFilter3);
BENCHMARK_TEMPLATE(NetworkPair, Ostrum::WizardFilter3);
BENCHMARK_TEMPLATE(NetworkTwice, Ostrum::Evh5153Filter1);
BENCHMARK_TEMPLATE(NetworkPair, Ostrum::Evh5153Filter1);
BENCHMARK_TEMPLATE(NetworkTwice, Ostrum::VantorFilter3);
BENCHMARK_TEMPLATE(NetworkPair, Ostrum::VantorFilter3);
BENCHMARK(PowerStageTwice);
BENCHMARK(PowerStagePair);
