#pragma once

#include "framework/core/String.h"
#include "framework/core/Uncopyable.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace Ostrum
{

namespace AudioFileDetail
{
class ByteSource;
}

/** Reader of uncompressed WAV (RIFF/WAVE: PCM of 8 to 32 bits, IEEE float, the extensible
    format) and AIFF/AIFC (integer, "NONE", "sowt" (little-endian integers), "FL32", "fl32")
    audio, from a file or from a block of
    memory, into one block of float samples planar by channel: all frames of channel 0, then all
    of channel 1, and so on, normalised to about -1 .. +1.

    Every load returns one of the result codes below; nothing is printed and nothing is thrown.

    Files are outside input. Every size and count of a header is checked against the bytes that
    are really there before anything is allocated: a data chunk that reaches past the end of the
    file, an AIFF frame count larger than its sound data, an encoding the reader does not read,
    a sample rate that is not a finite number from 1 to 4294967295 are refused with their code.
    Nothing is read as something else: a WAV whose PCM samples are narrower than 8 bits is
    refused rather than read as 8-bit samples.
    A load that fails, whatever its code, leaves the samples and fields of the previous load as
    they were: the new sample block is complete before the old one is given up.

    Threads: a load runs on one thread at a time (the loading thread). The sample block changes
    hands under the ready and reader-busy flags: the loader clears ready, waits while a reader is
    busy, frees the old block and sets ready again once the new one is complete. The audio thread
    never reads the block itself; the players copy what they need into buffers of their own. */
class AudioFile : private Uncopyable
{
public:
    // Result codes of every load operation.
    static constexpr int loaded = 0;
    /** No path, the file cannot be opened or is not a regular file, or the memory block is
        missing or starts with a zero byte. */
    static constexpr int cannotOpen = -1;
    /** A chunk is missing or cannot be skipped, a header size does not fit the file (fewer sample
        bytes than the header promises), 0 channels or 0 bits. */
    static constexpr int damagedFile = -2;
    /** The header's sample rate is 0, not a number, infinite, negative or above 4294967295 Hz. */
    static constexpr int unusableSampleRate = -3;
    /** Not a RIFF/WAVE or FORM/AIFF/AIFC file. */
    static constexpr int notAudioFile = -6;
    /** An encoding the reader does not read (PCM narrower than 8 bits in a WAV included). */
    static constexpr int unsupportedEncoding = -7;
    /** The transfer buffer for the raw sample bytes cannot be allocated. */
    static constexpr int cannotAllocateTransfer = -10;
    /** The new sample block cannot be allocated. */
    static constexpr int cannotAllocateSamples = -11;

    /** A clear text for a result code, for the callers' own messages ("OK" for 0). */
    static const char* getResultText(int code) noexcept;

    AudioFile() noexcept = default;
    ~AudioFile();

    /** Reads the file at the UTF-8 path. maxFrames 0 reads all frames, otherwise at most that
        many. headerOnly reads no sample: the old block is released and the header fields are
        filled in (ready stays false). The first four bytes select the reader: "RIFF" the WAV
        reader, "FORM" the AIFF reader, anything else gives notAudioFile. Only regular files are
        opened (a named pipe or a device would block the loader). */
    int loadFromFile(const String& path, uint32_t maxFrames = 0, bool headerOnly = false);

    /** Reads a whole WAV or AIFF image held in memory, all frames. A missing block, an empty one
        or one whose first byte is 0 gives cannotOpen. The bytes are read where they are. */
    int loadFromMemory(const void* data, uint64_t length);

    /** The two readers, for callers that open the file themselves: the stream is positioned just
        after the four-byte "RIFF" or "FORM" tag at the start of the file. The stream stays open. */
    int readWav(std::FILE* stream, uint32_t maxFrames, bool headerOnly);
    int readAiff(std::FILE* stream, uint32_t maxFrames, bool headerOnly);

    /** The sample block when there are channels, the block is ready and exists; otherwise null.
        Clears the reader-busy flag. */
    const float* getSamples() noexcept;

    /** Frames loaded (after the frame limit). */
    uint32_t getFrameCount() const noexcept { return frameCount; }
    uint32_t getSampleRate() const noexcept { return sampleRate; }
    /** The speaker mask of an extensible WAV; 0 otherwise. */
    uint32_t getChannelMask() const noexcept { return channelMask; }
    uint16_t getBitsPerSample() const noexcept { return bitsPerSample; }
    uint16_t getChannels() const noexcept { return channels; }
    bool isReady() const noexcept { return ready.load(std::memory_order_acquire); }

private:
    struct Header;

    int readWav(AudioFileDetail::ByteSource& source, uint32_t maxFrames, bool headerOnly);
    int readAiff(AudioFileDetail::ByteSource& source, uint32_t maxFrames, bool headerOnly);
    int readTagged(AudioFileDetail::ByteSource& source, uint32_t maxFrames, bool headerOnly);
    int finishLoad(AudioFileDetail::ByteSource& source, const Header& header, bool headerOnly);
    void handOver(float* newSamples) noexcept;

    float* samples = nullptr;
    std::atomic<bool> ready{ false };
    std::atomic<bool> readerBusy{ false };
    uint32_t frameCount = 0;
    uint32_t sampleRate = 0;
    uint32_t channelMask = 0;
    uint16_t bitsPerSample = 0;
    uint16_t channels = 0;
};

} // namespace Ostrum
