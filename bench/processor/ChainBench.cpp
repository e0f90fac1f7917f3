// The amplifier chain at 48 kHz, stereo, in blocks of 128 samples: the whole chain at its
// defaults, with every unit on, and playing the standard captured amplifier (a neural trace with
// its cabinet), and each unit pair alone in the state the whole-chain run gives it (the
// breakdown). The reference is the host's clock: "core_share" is the time a block
// takes over the time it lasts (0.03 is 3 % of one core), and every benchmark also reports
// ns_per_sample.

#include "Source/processor/chain/RigvaleMimeon.h"

#include "framework/core/Base64.h"

#include "bench/dsp/BenchKit.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace Ostrum;

constexpr int blockSize = 128;
constexpr float rate = 48000.0f;

void reportCoreShare(benchmark::State& state)
{
    BenchKit::reportNanosecondsPerSample(state, blockSize);
    state.counters["core_share"] = benchmark::Counter(static_cast<double>(blockSize) / static_cast<double>(rate),
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

enum class Setup
{
    defaults,
    everyUnitOn,
    neuralTrace
};

std::string standardModelText()
{
    std::ifstream file(std::string(RIGVALE_NEURAL_FIXTURES) + "/wavenet_standard.nam", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void setText(RigvaleMimeon& chain, const char* key, const std::string& value)
{
    chain.setMetadata(String::fromUTF8(key), Variant::fromUTF8(value.c_str()));
}

std::unique_ptr<RigvaleMimeon> makeChain(Setup setup)
{
    auto chain = std::make_unique<RigvaleMimeon>(String::fromUTF8("Rigvale Mimeon"), 44100.0f);
    chain->setSampleRate(rate);
    chain->setBlockSize(blockSize);
    if (setup == Setup::everyUnitOn)
    {
        // Every stomp of the chain and of the cores switched on, then every inner unit put into
        // its processing state whatever the amplifier-type routing would choose.
        for (int index : { 10, 15, 17, 20, 26, 32, 38, 44, 48, 52, 57, 59, 64, 69 })
            chain->setParameter(index, 1.0f);
        chain->setParameter(ChainParameters::wahLevel, 0.3f); // the wah's rocker away from its auto-bypass end
        for (int i = 0; i < 3; ++i)
            chain->getStompPlayer(i).setStatus(UnitStatus::On);
        chain->getAmpPlayer().setStatus(UnitStatus::On);
        for (int c = 0; c < 2; ++c)
            chain->getNeuralCabinet(c).setStatus(UnitStatus::On);
    }
    else if (setup == Setup::neuralTrace)
    {
        // The neural amplifier type with a trace captured with its cabinet, its tonestack and a
        // flat compensation response of 1024 taps.
        setText(*chain, "PlayerAmpType", "PlayerAmpTypeNeuralMimeon");
        setText(*chain, "NeuralMimeonAmpTraceType", "AmpCab");
        setText(*chain, "NeuralMimeonAmpTonestackModel", "NeuralMimeonTonestackModelJCM800");
        std::vector<float> flat(1025, 0.0f);
        flat[0] = 44100.0f;
        flat[1] = 1.0f;
        const auto* bytes = reinterpret_cast<const uint8_t*>(flat.data());
        setText(
            *chain, "NeuralMimeonAmpCompensationSpectrum",
            String::fromOwnedBuffer(encodeBase64(bytes, static_cast<int64_t>(flat.size() * sizeof(float)), base64Alphabet)).toStdString());
        setText(*chain, "NeuralMimeonAmpNamModelData", standardModelText());
    }
    return chain;
}

struct Signal
{
    std::vector<double> left = SignalKit::randomSignal<double>(blockSize * 64, 11);
    std::vector<double> right = SignalKit::randomSignal<double>(blockSize * 64, 12);
    std::vector<double> outL = std::vector<double>(blockSize), outR = std::vector<double>(blockSize);
};

// One stereo block of a stage per iteration, over a moving window of noise scaled to a guitar's
// level.
void run(benchmark::State& state, const std::function<void(const Signal&, std::size_t, Signal&)>& block)
{
    BenchKit::ScopedFlushToZero ftz;
    Signal signal;
    for (std::size_t i = 0; i < signal.left.size(); ++i)
    {
        signal.left[i] *= 0.3;
        signal.right[i] *= 0.3;
    }
    std::size_t position = 0;
    for (auto _ : state)
    {
        block(signal, position, signal);
        benchmark::DoNotOptimize(signal.outL.data());
        benchmark::DoNotOptimize(signal.outR.data());
        position = (position + blockSize) % signal.left.size();
    }
    reportCoreShare(state);
}

void wholeChain(benchmark::State& state, Setup setup)
{
    auto chain = makeChain(setup);
    run(state, [&](const Signal& s, std::size_t at, Signal& out) {
        chain->processStereo(s.left.data() + at, s.right.data() + at, out.outL.data(), out.outR.data(), blockSize);
    });
}

void ChainAtDefaults(benchmark::State& state) { wholeChain(state, Setup::defaults); }
void ChainEveryUnitOn(benchmark::State& state) { wholeChain(state, Setup::everyUnitOn); }
void ChainNeuralTrace(benchmark::State& state) { wholeChain(state, Setup::neuralTrace); }

// One unit pair (or a stereo unit) of a chain built as above.
void unitOf(benchmark::State& state, Setup setup, AudioProcessor& (*left)(RigvaleMimeon&), AudioProcessor& (*right)(RigvaleMimeon&))
{
    auto chain = makeChain(setup);
    AudioProcessor& l = left(*chain);
    AudioProcessor* r = right != nullptr ? &right(*chain) : nullptr;
    run(state, [&](const Signal& s, std::size_t at, Signal& out) {
        if (r == nullptr)
            l.processStereo(s.left.data() + at, s.right.data() + at, out.outL.data(), out.outR.data(), blockSize);
        else
        {
            l.processMono(s.left.data() + at, out.outL.data(), blockSize);
            r->processMono(s.right.data() + at, out.outR.data(), blockSize);
        }
    });
}

#define CHAIN_UNIT_BENCH(Name, Left, Right)                                                                                                \
    void Name##AtDefaults(benchmark::State& state) { unitOf(state, Setup::defaults, Left, Right); }                                        \
    void Name##On(benchmark::State& state) { unitOf(state, Setup::everyUnitOn, Left, Right); }                                             \
    void Name##NeuralTrace(benchmark::State& state) { unitOf(state, Setup::neuralTrace, Left, Right); }                                    \
    BENCHMARK(Name##AtDefaults);                                                                                                           \
    BENCHMARK(Name##On);                                                                                                                   \
    BENCHMARK(Name##NeuralTrace)

using Get = AudioProcessor& (*)(RigvaleMimeon&);
const Get octaverL = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getOctaver(0); };
const Get octaverR = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getOctaver(1); };
const Get volumeL = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getVolumePedal(0); };
const Get volumeR = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getVolumePedal(1); };
const Get wahL = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getWah(0); };
const Get wahR = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getWah(1); };
const Get compressorL = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getCompressor(0); };
const Get compressorR = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getCompressor(1); };
const Get stompPlayer = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getStompPlayer(0); };
const Get cores = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getOversampler(); };
const Get ampPlayer = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getAmpPlayer(); };
const Get neuralCabinetL = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getNeuralCabinet(0); };
const Get neuralCabinetR = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getNeuralCabinet(1); };
const Get postEqL = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getPostEq(0); };
const Get postEqR = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getPostEq(1); };
const Get compensationL = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getCompensation(0); };
const Get compensationR = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getCompensation(1); };
const Get cabinetL = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getCabinet(0); };
const Get cabinetR = [](RigvaleMimeon& c) -> AudioProcessor& { return c.getCabinet(1); };

} // namespace

BENCHMARK(ChainAtDefaults);
BENCHMARK(ChainEveryUnitOn);
BENCHMARK(ChainNeuralTrace);
CHAIN_UNIT_BENCH(Octavers, octaverL, octaverR);
CHAIN_UNIT_BENCH(VolumePedals, volumeL, volumeR);
CHAIN_UNIT_BENCH(Wahs, wahL, wahR);
CHAIN_UNIT_BENCH(Compressors, compressorL, compressorR);
CHAIN_UNIT_BENCH(OneStompPlayer, stompPlayer, nullptr);
CHAIN_UNIT_BENCH(OversampledCores, cores, nullptr);
CHAIN_UNIT_BENCH(AmpPlayer, ampPlayer, nullptr);
CHAIN_UNIT_BENCH(NeuralCabinets, neuralCabinetL, neuralCabinetR);
CHAIN_UNIT_BENCH(PostEqualisers, postEqL, postEqR);
CHAIN_UNIT_BENCH(CompensationConvolvers, compensationL, compensationR);
CHAIN_UNIT_BENCH(BuiltInCabinets, cabinetL, cabinetR);
