// The rig processor's block function as a host calls it: 48 kHz, stereo, blocks of 128 samples,
// for the default program, with every unit a host parameter can switch on, with a high-gain
// factory preset (the circuit amplifier at its hardest: "Chug Machine") and with a neural
// amplifier trace (the standard reference model). The counter "core_percent" is the share of one
// core the block takes (its time over the block's duration of 2.67 ms); the toolkit's own reverb
// on the same block is the reference of the run. "construction to first processed block" is the
// processor time (all threads) an instance takes from its construction through preparing to its
// first block: what a host waits for each insert; "prefault_ms" is what the thread that brings in
// the pages of the long buffers spends after it (not waited for).
//
// Recorded on the 8-core development machine under a load of 15 to 24 from other builds, each
// binary pinned to one core (taskset), five runs alternated with the previous tree's binary:
// 690 to 970 ms against 970 to 1170 ms, a ratio of 0.70 to 0.88 (median 0.80), prefault 8 to
// 80 ms. In profiles at 150 Hz (samples of the timed function, previous -> now): converting the
// built-in cabinet's responses 30 % -> 12 % (once a rate for the process instead of once per
// cabinet and channel), delay and reverb lines 38 % -> 29 % and page faults 33 % -> 15 % (long
// lines mapped zeroed instead of zero-filled, a played-never plate not zeroed again), the
// amplifier's warm-up of every preamplifier and valve type 13 % -> 20 % of a smaller whole (not
// changed), the reverbs' constructors and clears 19 % -> 26 % (the short lines still zero-filled).
// Then the amplifier's models warmed once, at the prepared rate, instead of also at the rate the
// chain builds its cores at: twelve runs alternated with the previous tree's binary under a load of
// 10 to 12, 340 to 656 ms (median 446) against 461 to 623 ms (median 536), a ratio of 0.69 to 1.09
// (median 0.82).
// Then delay lines built and re-rated at their final size, and their buffers mapped from 64 KiB
// (the reverbs' shorter lines zero-filled twice no more): on a 15-core machine under a load of 10
// to 20, pinned, ten runs alternated with the previous tree's binary, 104 to 114 ms (median 108)
// against 124 to 140 ms (median 134), a ratio of 0.76 to 0.84 (median 0.81); the first instance of
// a process about 160 ms against 200 ms; prefault 20 to 23 ms against 8 ms (the lines' pages, now
// brought in after the first block). An instance zero-fills 69 MB of heap blocks instead of
// 254 MB. In profiles at 4 kHz of the first instance (previous -> now):
// zero-filling 25 % -> 13 %, page faults 30 % -> 26 %, the reverbs' constructors and rate changes
// 18 % -> 3 %; what is left is mostly the amplifier's warm-up of every preamplifier and valve type
// (17 % of the first instance, 29 % of a later one), the cabinets' convolvers partitioned at the
// rate and block size an instance is built at and again at those it is prepared at (14 %), the
// built-in cabinet's responses converted for the rate (17 % of the first instance, once a process)
// and the planning of the tuner's and the vocoder's transforms (13 %, once a process).
#include "Source/neural_mimeon/training/TraceProgram.h"
#include "Source/processor/HostParameterTable.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/TraceSlotRecord.h"
#include "Source/processor/TraceSlots.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "framework/core/Base64.h"
#include "framework/core/PagePrefaulter.h"

#include "bench/dsp/BenchKit.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <time.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockLength = 128;

// The processor keeps its presets below the Documents folder: a temporary one for the run, which
// is also the data root, with the factory pack the default program comes from.
struct TemporaryDocuments
{
    TemporaryDocuments()
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "rigvale-processor-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
        {
            folder = pattern;
            setenv("RIGVALE_DOCUMENTS_DIR", folder.c_str(), 1);
            setenv("RIGVALE_DATA_DIR", folder.c_str(), 1);
            const fs::path traces = fs::path("Korvane") / "Rigvale Sola" / "Traces";
            std::error_code ignored;
            fs::create_directories(fs::path(folder) / traces, ignored);
            fs::copy(fs::path(RIGVALE_BUILD_DATA_ROOT) / traces, fs::path(folder) / traces,
                     fs::copy_options::overwrite_existing | fs::copy_options::recursive, ignored);
        }
    }
    ~TemporaryDocuments()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
};
const TemporaryDocuments documents;

/** The processor time of every thread of the process so far. */
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1.0e-9 * static_cast<double>(t.tv_nsec);
}

void reportCoreShare(benchmark::State& state)
{
    const double blockSeconds = blockLength / rate;
    state.counters["core_percent"] =
        benchmark::Counter(blockSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** A plucked-string test signal on both channels at about -12 dBFS. */
void fillGuitar(juce::AudioBuffer<float>& buffer, int offset)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = (offset + i) / rate;
        const double pluck = std::exp(-3.0 * std::fmod(t, 1.0));
        const float x = static_cast<float>(0.25 * pluck * (std::sin(2.0 * M_PI * 110.0 * t) + 0.5 * std::sin(2.0 * M_PI * 220.0 * t)));
        buffer.setSample(0, i, x);
        buffer.setSample(1, i, x);
    }
}

enum class Rig
{
    defaultProgram,
    everyUnitOn,
    highGainPreset,
    neuralTrace
};

Ostrum::String text(const char* s) { return Ostrum::String::fromUTF8(s); }

void switchOn(RigvaleProfilerAudioProcessor& processor, std::initializer_list<int> indices)
{
    for (const int index : indices)
        processor.getParameters()[index]->setValueNotifyingHost(1.0f);
}

/** A flat compensation response at 44.1 kHz (the player plays an amplifier trace only with one):
    Base64 of its little-endian floats, the rate first. */
Ostrum::String flatCompensation()
{
    const float response[] = { 44100.0f, 1.0f, 0.0f, 0.0f, 0.0f };
    return Ostrum::String::fromOwnedBuffer(
        Ostrum::encodeBase64(reinterpret_cast<const uint8_t*>(response), sizeof(response), Ostrum::base64Alphabet));
}

/** The standard reference model as a stored amplifier trace without a cabinet (the neural
    cabinets then run too). */
Ostrum::String referenceTraceRecord()
{
    std::ifstream file(std::string(RIGVALE_NEURAL_FIXTURES) + "/wavenet_standard.nam", std::ios::binary);
    std::ostringstream model;
    model << file.rdbuf();
    Ostrum::Program trace = Ostrum::makeDefaultTraceProgram();
    trace.setMetadataValue(text("TraceType"), Ostrum::Variant::fromUTF8("Amp"));
    trace.setMetadataValue(text("TraceData"), Ostrum::Variant::fromString(Ostrum::encodeBase64String(text(model.str().c_str()))));
    trace.setMetadataValue(text("TonestackModel"), Ostrum::Variant::fromUTF8("TonestackModelJCM800"));
    trace.setMetadataValue(text("CompensationSpectrum"), Ostrum::Variant::fromString(flatCompensation()));
    return RigvaleTraceSlotRecord::encode(trace);
}

void runProcessor(benchmark::State& state, Rig rig)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    RigvaleProfilerAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, rate, blockLength);
    processor.prepareToPlay(rate, blockLength);
    const auto& keys = RigvaleProcessorKeys::get();
    if (rig == Rig::everyUnitOn)
    {
        // Every unit a host parameter can switch on, in stereo: the rig's stomps, the gates, the
        // delay, the reverb and the tremolo.
        processor.setProgramMetadata(keys.routing, Ostrum::Variant::fromString(text("Stereo")));
        namespace hp = RigvaleHostParameters;
        switchOn(processor, { hp::delayStatus, hp::reverbStatus, hp::tremoloStatus, hp::stompsStatus, hp::effectsStatus, hp::compStatus,
                              hp::od2Status, hp::od3Status });
        processor.getParameters()[hp::noiseGateThreshold]->setValueNotifyingHost(0.3f); // the gates
        processor.getParameters()[hp::tremoloDepth]->setValueNotifyingHost(0.5f);
    }
    else if (rig == Rig::highGainPreset)
    {
        if (!processor.getPackPresets().findPresetInPack(text("Rigvale Sola Core"), text("Chug Machine"), false, true).ok)
            state.SkipWithError("the factory preset did not load");
    }
    else if (rig == Rig::neuralTrace)
    {
        processor.setProgramMetadata(keys.ampType, Ostrum::Variant::fromString(keys.neuralAmp));
        if (!processor.setProgramMetadata(keys.ampTrace, Ostrum::Variant::fromString(referenceTraceRecord())).ok)
            state.SkipWithError("the reference trace was refused");
    }
    juce::AudioBuffer<float> buffer(2, blockLength);
    juce::MidiBuffer midi;
    int offset = 0;
    // Past the settling of a new amplifier or trace, so that every block is heard.
    for (; offset < static_cast<int>(rate / 2); offset += blockLength)
    {
        fillGuitar(buffer, offset);
        processor.processBlock(buffer, midi);
    }
    for (auto _ : state)
    {
        fillGuitar(buffer, offset);
        offset += blockLength;
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    reportCoreShare(state);
}

void BM_ProcessorDefaultProgram(benchmark::State& state) { runProcessor(state, Rig::defaultProgram); }
void BM_ProcessorEveryUnitOn(benchmark::State& state) { runProcessor(state, Rig::everyUnitOn); }
void BM_ProcessorHighGainPreset(benchmark::State& state) { runProcessor(state, Rig::highGainPreset); }
void BM_ProcessorNeuralTrace(benchmark::State& state) { runProcessor(state, Rig::neuralTrace); }

// Construction, preparation and the first block of one instance, as a host makes an insert.
void BM_ProcessorConstructionToFirstProcessedBlock(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    juce::AudioBuffer<float> buffer(2, blockLength);
    juce::MidiBuffer midi;
    double prefaultSeconds = 0.0;
    for (auto _ : state)
    {
        auto processor = std::make_unique<RigvaleProfilerAudioProcessor>();
        processor->setPlayConfigDetails(2, 2, rate, blockLength);
        processor->prepareToPlay(rate, blockLength);
        fillGuitar(buffer, 0);
        processor->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        // The instance's destruction is not what a host waits for, nor the pages of its long
        // buffers brought in on a thread of their own after it plays (counted apart).
        state.PauseTiming();
        const double before = processSeconds();
        Ostrum::PagePrefaulter::waitUntilIdle();
        prefaultSeconds += processSeconds() - before;
        processor.reset();
        state.ResumeTiming();
    }
    state.counters["prefault_ms"] = benchmark::Counter(1000.0 * prefaultSeconds / static_cast<double>(state.iterations()));
}

// The reference: the toolkit's reverb on the same stereo block.
void BM_ReferenceToolkitReverb(benchmark::State& state)
{
    BenchKit::ScopedFlushToZero ftz;
    juce::dsp::Reverb reverb;
    reverb.prepare({ rate, static_cast<juce::uint32>(blockLength), 2 });
    juce::AudioBuffer<float> buffer(2, blockLength);
    int offset = 0;
    for (auto _ : state)
    {
        fillGuitar(buffer, offset);
        offset += blockLength;
        juce::dsp::AudioBlock<float> block(buffer);
        reverb.process(juce::dsp::ProcessContextReplacing<float>(block));
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    reportCoreShare(state);
}
} // namespace

BENCHMARK(BM_ReferenceToolkitReverb);
BENCHMARK(BM_ProcessorDefaultProgram);
BENCHMARK(BM_ProcessorEveryUnitOn);
BENCHMARK(BM_ProcessorHighGainPreset);
BENCHMARK(BM_ProcessorNeuralTrace);
BENCHMARK(BM_ProcessorConstructionToFirstProcessedBlock)
    ->Name("construction to first processed block")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
