// The model holder at a 44.1 kHz host rate playing the standard model (made at 48 kHz) against the
// bare model at 48 kHz, in the same run: both process the same duration of audio per iteration
// (one host block of 512 frames, about 11.6 ms), so the ratio of their times is the cost of the
// two rate conversions and the output ring on top of the model's own work.

#include "Source/neural/NamModelSlot.h"
#include "Source/neural/NeuralModelFile.h"
#include "bench/dsp/BenchKit.h"
#include "bench/neural/NeuralBenchKit.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

void BM_HolderAt44100AgainstTheBareModelAt48000(benchmark::State& state)
{
    BenchKit::ScopedFlushToZero ftz;
    constexpr int hostBlock = 512;
    const nlohmann::json document = NeuralBenchKit::standardModelDocument();

    Ostrum::NamModelSlot slot;
    slot.setMaximumBlockSize(hostBlock);
    slot.setHostSampleRate(44100.0);
    slot.setModel(document);

    // The same audio duration at the model's rate, in the blocks the holder hands its model.
    Ostrum::NamModelHandle bare = Ostrum::loadNeuralModel(document);
    const int modelFrames = hostBlock * 48000 / 44100 + 1;
    bare->prepareForFrames(static_cast<std::uint64_t>(modelFrames));

    std::vector<double> host = SignalKit::randomSignal<double>(hostBlock, 3), model = SignalKit::randomSignal<double>(modelFrames, 4);
    std::vector<double> hostOut(host.size()), modelOut(model.size());
    double holderSeconds = 0.0, bareSeconds = 0.0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        slot.processMono(host.data(), hostOut.data(), hostBlock);
        const auto t1 = Clock::now();
        bare->process(model.data(), modelOut.data(), static_cast<std::uint64_t>(modelFrames), Ostrum::FastTanh, true, 1.0f, 1.0f, -92.0f);
        const auto t2 = Clock::now();
        holderSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(hostOut.data());
        benchmark::DoNotOptimize(modelOut.data());
    }
    // Per second of audio: the holder covers hostBlock / 44100 s, the bare model modelFrames /
    // 48000 s per iteration.
    const double holderPerAudioSecond = holderSeconds / (hostBlock / 44100.0);
    const double barePerAudioSecond = bareSeconds / (modelFrames / 48000.0);
    state.counters["conversion_overhead_percent"] = 100.0 * (holderPerAudioSecond / barePerAudioSecond - 1.0);
    state.counters["holder_realtime_factor"] = 1.0 / (holderPerAudioSecond / static_cast<double>(state.iterations()));
    state.counters["bare_realtime_factor"] = 1.0 / (barePerAudioSecond / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_HolderAt44100AgainstTheBareModelAt48000)->Unit(benchmark::kMicrosecond);

} // namespace
