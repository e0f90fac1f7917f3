// The neural trace player per channel at 48 kHz with a model of the standard shape, against the
// bare model holder playing the same model in the same run: the share of the player's own stages
// (tonestack, power stage, built-in cabinet, compensation) is the difference of the two.
//   BM_BareModel        the model holder alone
//   BM_TracePlayer/0    an "AmpCab" trace: model, tonestack, power stage, cabinet, compensation
//   BM_TracePlayer/1    an "Amp" trace (no cabinet)
//   BM_TracePlayer/2    a "Stomp" trace (the three bands)

#include "Source/neural/NamModelSlot.h"
#include "Source/neural/NeuralTracePlayer.h"
#include "Source/neural/NeuralTracePlayerVocabulary.h"
#include "bench/dsp/BenchKit.h"
#include "bench/neural/NeuralBenchKit.h"
#include "framework/core/Base64.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

using namespace Ostrum;
using namespace Ostrum::TracePlayerVocabulary;

constexpr float rate = 48000.0f;
constexpr int block = 256;

std::string standardModelText() { return NeuralBenchKit::standardModelDocument().dump(); }

// A 2048-sample compensation response at 44.1 kHz that decays (what matching delivers).
String compensationText()
{
    std::vector<float> values(2049);
    values[0] = 44100.0f;
    float v = 1.0f;
    for (std::size_t i = 1; i < values.size(); ++i, v *= -0.995f)
        values[i] = v;
    return String::fromOwnedBuffer(
        encodeBase64(reinterpret_cast<const uint8_t*>(values.data()), static_cast<int64_t>(values.size() * sizeof(float)), base64Alphabet));
}

void BM_BareModel(benchmark::State& state)
{
    BenchKit::ScopedFlushToZero ftz;
    NamModelSlot slot;
    slot.setHostSampleRate(rate);
    slot.setMaximumBlockSize(block);
    slot.loadModelText(standardModelText());
    const std::vector<double> input = SignalKit::randomSignal<double>(block, 3);
    std::vector<double> output(block);
    for (auto _ : state)
    {
        slot.processMono(input.data(), output.data(), block);
        benchmark::DoNotOptimize(output.data());
    }
    BenchKit::reportNanosecondsPerSample(state, block);
}

void BM_TracePlayer(benchmark::State& state)
{
    BenchKit::ScopedFlushToZero ftz;
    static const char* types[] = { "AmpCab", "Amp", "Stomp" };
    NeuralTracePlayer player(String::fromUTF8("Player"), rate);
    player.setBlockSize(block);
    player.setMetadata(metadataKey(traceTypeKey), Variant::fromUTF8(types[state.range(0)]));
    player.setMetadata(metadataKey(tonestackModelKey), Variant::fromUTF8("TonestackModelMesaDualRectifier2ChRed"));
    player.setMetadata(metadataKey(compensationSpectrumKey), Variant::fromString(compensationText()));
    player.setMetadata(metadataKey(namModelDataKey), Variant::fromUTF8(standardModelText().c_str()));
    const std::vector<double> input = SignalKit::randomSignal<double>(block, 3);
    std::vector<double> output(block);
    for (auto _ : state)
    {
        player.processMono(input.data(), output.data(), block);
        benchmark::DoNotOptimize(output.data());
    }
    BenchKit::reportNanosecondsPerSample(state, block);
    state.SetLabel(types[state.range(0)]);
}

BENCHMARK(BM_BareModel);
BENCHMARK(BM_TracePlayer)->DenseRange(0, 2);

} // namespace
