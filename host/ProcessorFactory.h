#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

/** Makes the plug-in processor that rigvale-host runs in its own process (without loading a
    bundle). It is defined by the processor library that rigvale-host links (host/CMakeLists.txt
    names it), so exchanging that library exchanges the processor. */
std::unique_ptr<juce::AudioProcessor> createRigvaleProcessor();

/** Loads the preset of an installed pack, both named, into a processor that createRigvaleProcessor
    made. Returns the reason when it cannot (an empty text on success). */
std::string loadRigvalePackPreset(juce::AudioProcessor& processor, const std::string& pack, const std::string& preset);

/** Loads a saved trace of the user, named by its folder and its name, into the neural amplifier
    of a processor that createRigvaleProcessor made. Returns the reason when it cannot (an empty
    text on success). */
std::string loadRigvaleUserTrace(juce::AudioProcessor& processor, const std::string& folder, const std::string& trace);

/** Why the program a processor that createRigvaleProcessor made would play is not the sound it
    names (its pack preset could not be applied), or an empty text when it is. */
std::string rigvaleProgramProblem(juce::AudioProcessor& processor);
