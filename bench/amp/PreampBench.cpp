// The eleven preamplifier models at 4x 48 kHz (192 kHz) in blocks of 512 samples, stages and output
// stage, on a guitar-level signal (a plucked 110 Hz note with some noise, 0.5 V peak at the input):
// gain at rest at 0.5, and gain gliding every block. The reference in the same run is one of the
// models' own input networks alone (a second-order filter), so the figures read as "so many
// filters". Every benchmark reports ns_per_sample.
//
// One triode stage alone, and four of them interleaved sample by sample on independent inputs
// (ns per stage and sample): equal figures say the stage is bounded by the work of a sample, not by
// its cathode recurrence, so interleaving a chain's stages would not make it faster.
//
// The default model's stage chain (eight elements) at rest, element by element
// ("OneChannelChainElements") and through the pipeline of all elements with its like elements
// paired in two lanes ("OneChannelChainPipeline"): what the pipeline gains is mostly that pairing,
// as a one-channel loop over all elements is bound by their work as much as each stage is.

#include "Source/amp/PreampChain.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/RigvalePreampModels.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"
#include "Source/amp/generated/PreampStages.h"

#include "bench/dsp/BenchKit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr float rate = 192000.0f;

using BenchKit::ScopedFlushToZero;

const std::vector<double>& signal()
{
    static const std::vector<double> values = [] {
        const auto noise = SignalKit::randomSignal<double>(blockSize * 64, 7);
        std::vector<double> v(noise.size());
        for (size_t i = 0; i < v.size(); ++i)
        {
            const double t = (double)(i % (blockSize * 16)) / rate;
            v[i] = 0.5 * std::exp(-8.0 * t) * (0.9 * std::sin(2.0 * 3.141592653589793 * 110.0 * t) + 0.1 * noise[i]);
        }
        return v;
    }();
    return values;
}

// Feeds the signal block by block to process (in, out) and reports the time per sample.
template <typename Process>
void runBlocks(benchmark::State& state, Process&& process)
{
    ScopedFlushToZero ftz;
    const auto& x = signal();
    std::vector<double> y((size_t)blockSize);
    size_t offset = 0;
    for (auto _ : state)
    {
        process(x.data() + offset, y.data());
        benchmark::DoNotOptimize(y.data());
        offset = (offset + blockSize) % x.size();
    }
    BenchKit::reportNanosecondsPerSample(state, blockSize);
}

void InputNetworkAlone(benchmark::State& state)
{
    Ostrum::BassmanFilter1 network(rate);
    runBlocks(state, [&](const double* in, double* out) { network.process(in, out, blockSize); });
}

void PreampModel(benchmark::State& state)
{
    auto model = Ostrum::makeRigvalePreampModel((int)state.range(0), 44100.0f);
    model->setSampleRate(rate);
    model->setParameter(0, 0.5f);
    const bool glide = state.range(1) != 0;
    int block = 0;
    runBlocks(state, [&](const double* in, double* out) {
        // A new target every block keeps the gain network redesigning throughout.
        if (glide)
            model->setParameter(0, (block++ % 2 == 0) ? 0.2f : 0.8f);
        model->processStages(in, out, blockSize);
        model->processOutputStage(out, out, blockSize);
    });
}

// A stage driven 30 V into grid current, the way the later stages of a high-gain chain are.
constexpr double stageDrive = 60.0;

struct DefaultStageChain
{
    Ostrum::UberFilter1 input{ rate };
    Ostrum::TriodeStage t1{ Ostrum::PreampStages::uberT1, rate };
    Ostrum::PreampControl<Ostrum::UberFilter2> gain{ rate };
    Ostrum::TriodeStage t2{ Ostrum::PreampStages::uberT2, rate };
    Ostrum::UberFilter3 coupling3{ rate };
    Ostrum::TriodeStage t3{ Ostrum::PreampStages::uberT3, rate };
    Ostrum::UberFilter4 coupling4{ rate };
    Ostrum::TransferStage s1{ Ostrum::PreampStages::uberS1, rate };

    auto elements() { return std::tie(input, t1, gain, t2, coupling3, t3, coupling4, s1); }
};

void OneChannelChainElements(benchmark::State& state)
{
    DefaultStageChain chain;
    runBlocks(state, [&](const double* in, double* out) {
        std::apply([&](auto&... e) { Ostrum::runPreampChainElements(in, out, blockSize, e...); }, chain.elements());
    });
}

void OneChannelChainPipeline(benchmark::State& state)
{
    DefaultStageChain chain;
    runBlocks(state, [&](const double* in, double* out) { Ostrum::runPreampChainPipeline(in, out, blockSize, chain.elements()); });
}

void TriodeStageAlone(benchmark::State& state)
{
    Ostrum::TriodeStage stage(Ostrum::PreampStages::pv5150T2, rate);
    std::vector<double> scratch((size_t)blockSize);
    runBlocks(state, [&](const double* in, double* out) {
        for (int i = 0; i < blockSize; ++i)
            scratch[(size_t)i] = stageDrive * in[i];
        stage.process(scratch.data(), out, blockSize);
    });
}

void TriodeStagesInterleaved(benchmark::State& state)
{
    constexpr int stages = 4;
    std::vector<std::unique_ptr<Ostrum::TriodeStage>> chain;
    for (int k = 0; k < stages; ++k)
        chain.push_back(std::make_unique<Ostrum::TriodeStage>(Ostrum::PreampStages::pv5150T2, rate));
    std::vector<double> outputs((size_t)(stages * blockSize));
    ScopedFlushToZero ftz;
    const auto& x = signal();
    size_t offset = 0;
    for (auto _ : state)
    {
        Ostrum::TriodeStage::Kernel a(*chain[0]), b(*chain[1]), c(*chain[2]), d(*chain[3]);
        const double* in = x.data() + offset;
        double* out = outputs.data();
        for (int i = 0; i < blockSize; ++i)
        {
            const double u = stageDrive * in[i];
            out[4 * i] = a.processSample(u);
            out[4 * i + 1] = b.processSample(0.9 * u);
            out[4 * i + 2] = c.processSample(0.8 * u);
            out[4 * i + 3] = d.processSample(0.7 * u);
        }
        a.finish();
        b.finish();
        c.finish();
        d.finish();
        benchmark::DoNotOptimize(outputs.data());
        offset = (offset + blockSize) % x.size();
    }
    BenchKit::reportNanosecondsPerSample(state, stages * blockSize);
}

} // namespace

BENCHMARK(InputNetworkAlone);
BENCHMARK(TriodeStageAlone);
BENCHMARK(TriodeStagesInterleaved);
BENCHMARK(OneChannelChainElements);
BENCHMARK(OneChannelChainPipeline);
// Arguments: model index (0 Bassman, 1 and 2 Wizard channels, 3 Evh5153, 4 Ac30, 5 Uber, 6 Pv5150,
// 7 TCrown, 8 Vh4, 9 Svt, 10 Vantor), gain gliding.
BENCHMARK(PreampModel)->ArgsProduct({ benchmark::CreateDenseRange(0, 10, 1), { 0, 1 } });
