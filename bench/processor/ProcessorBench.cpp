// The rig processor's block function as a host calls it: 48 kHz, stereo, blocks of 128 samples.
// The counter "core_percent" is the share of one core the block takes (its time over the block's
// duration of 2.67 ms); the toolkit's own reverb on the same block is the reference of the run.
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "bench/dsp/BenchKit.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockLength = 128;

// The processor keeps its presets below the Documents folder: a temporary one for the run.
struct TemporaryDocuments
{
    TemporaryDocuments()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "rigvale-processor-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
        {
            folder = pattern;
            setenv("RIGVALE_DOCUMENTS_DIR", folder.c_str(), 1);
            setenv("RIGVALE_DATA_DIR", folder.c_str(), 1);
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

void runProcessor(benchmark::State& state, bool everyUnitOn)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    RigvaleProfilerAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, rate, blockLength);
    processor.prepareToPlay(rate, blockLength);
    if (everyUnitOn)
    {
        // Every unit a host parameter can switch on, in stereo.
        processor.setProgramMetadata(RigvaleProcessorKeys::get().routing, Ostrum::Variant::fromString(Ostrum::String::fromUTF8("Stereo")));
        for (const char* id : { "Delay Status", "Reverb Status", "Tremolo Status", "Stomps Status", "Effects Status" })
            for (auto* parameter : processor.getParameters())
                if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter);
                    withId != nullptr && withId->paramID == id)
                    parameter->setValueNotifyingHost(1.0f);
        processor.getParameters()[2]->setValueNotifyingHost(0.3f);   // the gates
        processor.getParameters()[112]->setValueNotifyingHost(0.5f); // tremolo depth
    }
    juce::AudioBuffer<float> buffer(2, blockLength);
    juce::MidiBuffer midi;
    int offset = 0;
    for (auto _ : state)
    {
        fillGuitar(buffer, offset);
        offset += blockLength;
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    reportCoreShare(state);
}

void BM_ProcessorDefaultProgram(benchmark::State& state) { runProcessor(state, false); }
void BM_ProcessorEveryUnitOn(benchmark::State& state) { runProcessor(state, true); }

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
