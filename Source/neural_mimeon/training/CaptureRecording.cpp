#include "Source/neural_mimeon/training/CaptureRecording.h"

#include "framework/dsp/AudioFile.h"

#include <cstdio>

namespace Ostrum
{

namespace
{

bool exceedsLimits(uint64_t frames, uint32_t channels, uint32_t rate)
{
    return double(frames) > CaptureRecording::maximumSeconds * double(rate)
           || frames * uint64_t(channels) > CaptureRecording::maximumDecodedSamples;
}

CaptureRecording describe(const AudioFile& file)
{
    CaptureRecording recording;
    recording.channels = file.getChannels();
    recording.sampleRate = double(file.getSampleRate());
    recording.frames = file.getFrameCount();
    recording.tooLarge = exceedsLimits(recording.frames, file.getChannels(), file.getSampleRate());
    return recording;
}

// The fields of a loaded file, with its first channel (the block is planar: channel 0 first).
CaptureRecording firstChannelOf(AudioFile& file)
{
    CaptureRecording recording = describe(file);
    if (recording.tooLarge)
        return recording;
    if (const float* samples = file.getSamples())
        recording.samples.assign(samples, samples + file.getFrameCount());
    return recording;
}

} // namespace

CaptureRecording readCaptureRecording(const std::string& path)
{
    const String name = String::fromUTF8(path.c_str());
    AudioFile file;
    int code = file.loadFromFile(name, 0, true);
    if (code == AudioFile::loaded)
    {
        if (describe(file).tooLarge)
            return describe(file);
        code = file.loadFromFile(name);
    }
    if (code != AudioFile::loaded)
    {
        std::fprintf(stderr, "Cannot read the audio file \"%s\": %s\n", path.c_str(), AudioFile::getResultText(code));
        return {};
    }
    return firstChannelOf(file);
}

CaptureRecording readCaptureRecording(const void* data, std::size_t size)
{
    // The bytes are all there, so a header cannot promise more samples than they hold: the
    // limits are checked after the load.
    AudioFile file;
    if (file.loadFromMemory(data, size) != AudioFile::loaded)
        return {};
    return firstChannelOf(file);
}

} // namespace Ostrum
