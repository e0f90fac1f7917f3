// The processor that rigvale-host runs in its own process and that every plug-in format makes.
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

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
