// The processor that rigvale-host runs in its own process and that every plug-in format makes.
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "host/ProcessorFactory.h"

std::unique_ptr<juce::AudioProcessor> createRigvaleProcessor() { return std::make_unique<RigvaleProfilerAudioProcessor>(); }
