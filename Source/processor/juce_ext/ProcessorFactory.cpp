// The processor that rigvale-host runs in its own process and that every plug-in format makes.
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"

#include "host/ProcessorFactory.h"

std::unique_ptr<juce::AudioProcessor> createRigvaleProcessor() { return std::make_unique<RigvaleProfilerAudioProcessor>(); }

std::string loadRigvalePackPreset(juce::AudioProcessor& processor, const std::string& pack, const std::string& preset)
{
    auto* rig = dynamic_cast<RigvaleProfilerAudioProcessor*>(&processor);
    if (rig == nullptr)
        return "the processor is not the rig";
    // As the preset browser loads it: the amplifier and the trace slots included.
    const Ostrum::Result loaded = rig->getPackPresets().findPresetInPack(Ostrum::String::fromUTF8(pack.c_str()),
                                                                         Ostrum::String::fromUTF8(preset.c_str()), false, true);
    return loaded.ok ? std::string() : loaded.message.toStdString();
}

std::string rigvaleProgramProblem(juce::AudioProcessor& processor)
{
    auto* rig = dynamic_cast<RigvaleProfilerAudioProcessor*>(&processor);
    return rig == nullptr ? std::string() : rig->getProgramProblem().toStdString();
}

std::string loadRigvaleUserTrace(juce::AudioProcessor& processor, const std::string& folder, const std::string& trace)
{
    auto* rig = dynamic_cast<RigvaleProfilerAudioProcessor*>(&processor);
    if (rig == nullptr)
        return "the processor is not the rig";
    // As the trace browser loads it, after the user's traces have been registered.
    NeuralTraceManager& traces = rig->getTraceManager();
    traces.registerUserTraces();
    const Ostrum::String folderName = Ostrum::String::fromUTF8(folder.c_str());
    const Ostrum::String traceName = Ostrum::String::fromUTF8(trace.c_str());
    const int bank = traces.getTraceBanks().indexOfBank(folderName);
    if (bank < 0)
        return "there is no folder '" + folder + "' among the user traces";
    if (traces.getTraceBanks().banks[bank].indexOfProgram(traceName) < 0)
        return "the folder '" + folder + "' holds no trace '" + trace + "'";
    rig->getTraceSlots().loadTraceIntoSlot(folderName, traceName, RigvaleTraceSlots::ampSlot);
    return {};
}
