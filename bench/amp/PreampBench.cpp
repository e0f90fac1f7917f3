// The eleven preamplifier models at 4x 48 kHz (192 kHz) in blocks of 512 samples, stages and output
// stage, on a guitar-level signal (a plucked 110 Hz note with some noise, 0.5 V peak at the input):
// gain at rest at 0.5, and gain gliding every block. The reference in the same run is one of the
// models' own input networks alone (a second-order filter), so the figures read as "so many
// filters". Every benchmark reports ns_per_sample.

#include "Source/amp/PreampNetworks.h"
#include "Source/amp/RigvalePreampModels.h"

#include "bench/dsp/BenchKit.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

} // namespace

BENCHMARK(InputNetworkAlone);
// Arguments: model index (0 Bassman, 1 and 2 Wizard channels, 3 Evh5153, 4 Ac30, 5 Uber, 6 Pv5150,
// 7 TCrown, 8 Vh4, 9 Svt, 10 Vantor), gain gliding.
BENCHMARK(PreampModel)->ArgsProduct({ benchmark::CreateDenseRange(0, 10, 1), { 0, 1 } });
