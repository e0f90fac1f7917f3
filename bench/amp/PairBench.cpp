// A left and a right instance of the linear networks, of the power stage, of its push-pull stages
// and of the pre-equaliser at 4x 48 kHz (192 kHz) in blocks of 512 samples: run one after the
// other ("Twice") and in one loop ("Pair"). Both figures are ns per sample of one channel, so
// Pair / Twice is what pairing saves; the reference in the same run is ReferenceFilterAtRest
// (TonestackBench.cpp).
//
// The default high-gain preamplifier's stage chain (ten elements) of both channels at rest, as the
// pair of models runs it: element by element, each element's pair over the whole block
// ("ChainElementPairs"), and all elements in the one pipelined loop ("ChainPipeline").

#include "Source/amp/DefaultPoweramp.h"
#include "Source/amp/PreampChain.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/RigvaleEq.h"
#include "Source/amp/RigvalePreampModel.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"
#include "Source/amp/generated/PreampStages.h"
#include "Source/amp/speed/PreampChainPipeline.h"

#include "bench/dsp/BenchKit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <utility>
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

// The power stage with the sag at the argument in percent (0, its default, where the compressor
// only follows; 70, where it scales) on a signal peaking at +-40 V at the valves' grids.
struct PowerStages
{
    explicit PowerStages(benchmark::State& state) : left(rate), right(rate)
    {
        const float sag = (float)state.range(0) / 100.0f;
        left.setParameter(Ostrum::DefaultPoweramp::sagParameter, sag);
        right.setParameter(Ostrum::DefaultPoweramp::sagParameter, sag);
    }
    Ostrum::DefaultPoweramp left, right;
};

void PowerStageTwice(benchmark::State& state)
{
    PowerStages amps(state);
    runPairs(state, 40.0, [&](const double* inL, double* outL, const double* inR, double* outR) {
        amps.left.process(inL, outL, blockSize);
        amps.right.process(inR, outR, blockSize);
    });
}

void PowerStagePair(benchmark::State& state)
{
    PowerStages amps(state);
    runPairs(state, 40.0, [&](const double* inL, double* outL, const double* inR, double* outR) {
        amps.left.processPaired(amps.right, inL, outL, inR, outR, blockSize);
    });
}

// The push-pull stages alone (EL34 on both sides at the default bias), on signals of the first
// argument's peak in volts: 40, where the grids stay on the curves' splines (as the amplifier's
// channels keep them at their defaults), or 300, where the valves cut off in turn for much of each
// cycle. The second argument 0 runs the two-lane loops that every x86-64 processor runs, 1 (the
// default where the processor has AVX2) the curves four samples at a time.
struct PushPullStages
{
    explicit PushPullStages(benchmark::State& state) : left(rate), right(rate)
    {
        left.setQuads(state.range(1) != 0);
        right.setQuads(state.range(1) != 0);
    }
    Ostrum::DefaultPowerStage left, right;
};

void PushPullTwice(benchmark::State& state)
{
    PushPullStages stages(state);
    auto& left = stages.left;
    auto& right = stages.right;
    runPairs(state, (double)state.range(0), [&](const double* inL, double* outL, const double* inR, double* outR) {
        std::copy(inL, inL + blockSize, outL);
        std::copy(inR, inR + blockSize, outR);
        left.process(outL, blockSize);
        right.process(outR, blockSize);
    });
}

void PushPullPair(benchmark::State& state)
{
    PushPullStages stages(state);
    auto& left = stages.left;
    auto& right = stages.right;
    runPairs(state, (double)state.range(0), [&](const double* inL, double* outL, const double* inR, double* outR) {
        std::copy(inL, inL + blockSize, outL);
        std::copy(inR, inR + blockSize, outR);
        Ostrum::DefaultPowerStage::processPair(left, outL, right, outR, blockSize);
    });
}

// The pre-equaliser at the core's rate with its defaults (the high-pass and the low-pass run) or
// with every band away from 0 dB (all six sections run).
struct PreEqs
{
    explicit PreEqs(bool everyBand) : left(Ostrum::String::fromUTF8("L"), rate), right(Ostrum::String::fromUTF8("R"), rate)
    {
        for (Ostrum::RigvaleEq* eq : { &left, &right })
        {
            eq->setBlockSize(blockSize);
            if (everyBand)
                for (int index : { Ostrum::RigvaleEq::lowShelfGainParameter, Ostrum::RigvaleEq::peak1GainParameter,
                                   Ostrum::RigvaleEq::peak2GainParameter, Ostrum::RigvaleEq::highShelfGainParameter })
                    eq->setParameter(index, 0.7f);
        }
    }
    Ostrum::RigvaleEq left, right;
};

void PreEqTwice(benchmark::State& state)
{
    PreEqs eqs(state.range(0) != 0);
    runPairs(state, 0.5, [&](const double* inL, double* outL, const double* inR, double* outR) {
        eqs.left.processMono(inL, outL, blockSize);
        eqs.right.processMono(inR, outR, blockSize);
    });
}

void PreEqPair(benchmark::State& state)
{
    PreEqs eqs(state.range(0) != 0);
    runPairs(state, 0.5, [&](const double* inL, double* outL, const double* inR, double* outR) {
        eqs.left.processMonoPair(eqs.right, inL, outL, inR, outR, blockSize);
    });
}

struct HighGainChain
{
    Ostrum::Evh5153Filter1 input{ rate };
    Ostrum::TriodeStage t1{ Ostrum::PreampStages::evh5153T1, rate };
    Ostrum::PreampControl<Ostrum::Evh5153Filter2> gain{ rate };
    Ostrum::TriodeStage t2{ Ostrum::PreampStages::evh5153T2, rate };
    Ostrum::Evh5153Filter3 coupling3{ rate };
    Ostrum::TransferStage s1{ Ostrum::PreampStages::evh5153S1, rate };
    Ostrum::Evh5153Filter4 coupling4{ rate };
    Ostrum::TriodeStage t3{ Ostrum::PreampStages::evh5153T3, rate };
    Ostrum::Evh5153Filter5 coupling5{ rate };
    Ostrum::TransferStage s2{ Ostrum::PreampStages::evh5153S2, rate };

    auto elements() { return std::tie(input, t1, gain, t2, coupling3, s1, coupling4, t3, coupling5, s2); }
};

void ChainElementPairs(benchmark::State& state)
{
    HighGainChain chains[2];
    runPairs(state, 0.5, [&](const double* inL, double* outL, const double* inR, double* outR) {
        [&]<std::size_t... k>(std::index_sequence<k...>)
        {
            auto left = chains[0].elements();
            auto right = chains[1].elements();
            (Ostrum::processChainElementPair(std::get<k>(left), std::get<k>(right), k == 0 ? inL : outL, outL, k == 0 ? inR : outR, outR,
                                             blockSize),
             ...);
        }
        (std::make_index_sequence<10>{});
    });
}

void ChainPipeline(benchmark::State& state)
{
    HighGainChain chains[2];
    runPairs(state, 0.5, [&](const double* inL, double* outL, const double* inR, double* outR) {
        Ostrum::runPreampChainPipeline(inL, outL, inR, outR, blockSize, chains[0].elements(), chains[1].elements());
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
BENCHMARK(PowerStageTwice)->ArgName("sag")->Arg(0)->Arg(70);
BENCHMARK(PowerStagePair)->ArgName("sag")->Arg(0)->Arg(70);
BENCHMARK(PushPullTwice)->ArgNames({ "peak", "quads" })->ArgsProduct({ { 40, 300 }, { 0, 1 } });
BENCHMARK(PushPullPair)->ArgNames({ "peak", "quads" })->ArgsProduct({ { 40, 300 }, { 0, 1 } });
// Argument: every band away from 0 dB (1) or the defaults (0).
BENCHMARK(PreEqTwice)->ArgName("everyBand")->Arg(0)->Arg(1);
BENCHMARK(PreEqPair)->ArgName("everyBand")->Arg(0)->Arg(1);
BENCHMARK(ChainElementPairs);
BENCHMARK(ChainPipeline);
