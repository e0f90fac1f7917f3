#pragma once

// The files of rigvale-host: the audio input, the outputs (render and saved state) and the state
// files, each checked before any work starts and written only through a temporary file.

#include "framework/dsp/AudioFile.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

namespace rigvale_host
{

/** A run stops with this message and exit status 1. */
struct Failure
{
    std::string message;
};

/** The file a command-line path names, relative to the current folder. */
juce::File fileOf(const std::string& path);

/** An input the run reads: it must be an existing regular file (a link to one counts). what names
    it in messages ("the input file", "the state file"). */
juce::File checkedInput(const std::string& path, const std::string& what);

/** An output the run writes. It is refused when it is one of the inputs (the same file, through
    any spelling or link), a folder, anything else that is not a regular file (a device, a pipe),
    or a new name whose folder does not exist. Returns the file to replace: a link's target for a
    link to a regular file. */
juce::File checkedOutput(const std::string& path, const std::string& what, const std::vector<juce::File>& inputs);

/** Refuses two outputs that name the same file. */
void checkDistinctOutputs(const juce::File& a, const juce::File& b);

/** Writes data to a temporary file beside target, then renames it over target. */
void writeReplacing(const juce::File& target, const void* data, size_t size, const std::string& what);

/** The audio of the input file, read with the project's own WAV and AIFF reader (which checks
    every size against the bytes present: a file cut short or a header that promises more is
    refused, never padded). */
struct InputAudio
{
    double sampleRate = 0.0;
    int channels = 0;
    int64_t frames = 0;
    /** Planar: all frames of channel 0, then channel 1, ... */
    const float* samples = nullptr;
    std::unique_ptr<Ostrum::AudioFile> file;
};

/** Reads the header only (channels, rate, frames), to check the channels before the samples. */
InputAudio readInputHeader(const juce::File& file, const std::string& path);

/** Reads the samples of an input whose header was read. */
void readInputSamples(InputAudio& input, const juce::File& file, const std::string& path);

/** A saved state of the plug-in: the JSON text of one object, one NUL byte, nothing else; read with
    the framework's JSON reader (which limits nesting) and refused unless it is a program ("Name",
    "Parameters") of the plug-in whose own state is ownState: the same "Model" (a product without
    a model name writes null), and at least one parameter of the plug-in's own. An ownState that
    is no program checks nothing but the form. */
juce::MemoryBlock readStateFile(const juce::File& file, const std::string& path, const juce::MemoryBlock& ownState);

} // namespace rigvale_host
