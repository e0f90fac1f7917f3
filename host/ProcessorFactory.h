#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Makes the plug-in processor that rigvale-host runs in its own process (without loading a
    bundle). It is defined by the processor library that rigvale-host links (host/CMakeLists.txt
    names it), so exchanging that library exchanges the processor. */
std::unique_ptr<juce::AudioProcessor> createRigvaleProcessor();
