#pragma once

// How rigvale-host (and the plug-in battery) load a plug-in from its bundle through JUCE's hosting
// classes: a VST3 bundle by the plug-in's name, an LV2 bundle by a URI its own manifest declares.

#include "host/HostFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

namespace rigvale_host
{

enum class ProcessorKind
{
    InProcess,
    Vst3,
    Lv2
};

struct LoadedProcessor
{
    std::unique_ptr<juce::AudioProcessor> processor;
    ProcessorKind kind = ProcessorKind::InProcess;
    juce::String lv2Uri;
};

/** The URIs of the plug-ins an LV2 bundle's manifest declares ("<uri> a lv2:Plugin"). */
std::vector<juce::String> lv2PluginUris(const juce::File& bundle);

/** The plug-in of a VST3 bundle: the one it holds, or the one named wanted. Fails with a message. */
LoadedProcessor loadVst3(const juce::File& bundle, const std::string& wanted, double sampleRate, int blockSize);

/** The plug-in of an LV2 bundle: the one its manifest declares, or the one of URI wanted. */
LoadedProcessor loadLv2(const juce::File& bundle, const std::string& wanted, double sampleRate, int blockSize);

} // namespace rigvale_host
