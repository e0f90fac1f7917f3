#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Ostrum
{

/** The first channel of one capture recording (the reference test tone or the device's
    recording), as the level check reads it.

    A file that cannot be read is not an error of its own: it reads as one channel of no
    samples at 44100 Hz, and one line on the standard error says why, so that the level check
    reports it through its length comparison. A readable file whose size passes the limits below
    is decoded whole and its first channel kept. */
struct CaptureRecording
{
    /** Longest recording decoded, in seconds: a capture is as long as the test tone (at most
        ten minutes) give or take a tenth. */
    static constexpr double maximumSeconds = 900.0;
    /** Most samples (frames x channels) decoded from one file, 512 MiB of floats. */
    static constexpr uint64_t maximumDecodedSamples = uint64_t(1) << 27;

    uint32_t channels = 1;
    double sampleRate = 44100.0;
    /** Frames the file holds (samples.size() unless the file is too large). */
    uint64_t frames = 0;
    /** True when the file's header asks for more than the limits above: no sample is decoded
        then, and channels, sampleRate and frames are the header's. */
    bool tooLarge = false;
    std::vector<float> samples;
};

/** Reads the WAV or AIFF file at a UTF-8 path; the header is read first, so that a file that
    is too large is never decoded. */
CaptureRecording readCaptureRecording(const std::string& path);

/** Reads a WAV or AIFF image held in memory, with the same rules (and no error line). */
CaptureRecording readCaptureRecording(const void* data, std::size_t size);

} // namespace Ostrum
