#include "framework/dsp/AudioFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ostrum
{

namespace AudioFileDetail
{

/** Where the readers take their bytes from: a file or a block of memory. Positions are absolute
    byte offsets from the start of the file. */
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    /** Reads exactly n bytes; false when fewer are there (or the read fails). */
    virtual bool read(void* destination, uint64_t n) = 0;

    /** Moves to an absolute offset; false when the offset is past the end or the seek fails. */
    virtual bool seek(uint64_t offset) = 0;

    virtual uint64_t tell() const = 0;

    /** Total number of bytes. */
    virtual uint64_t size() const = 0;

    /** Memory only: the n bytes at the position, which then moves past them; null for a file. */
    virtual const uint8_t* borrow(uint64_t) { return nullptr; }

    bool skip(uint64_t n)
    {
        const uint64_t here = tell();
        return n <= size() - std::min(here, size()) && seek(here + n);
    }

    uint64_t remaining() const
    {
        const uint64_t here = tell();
        return here < size() ? size() - here : 0;
    }
};

class MemorySource final : public ByteSource
{
public:
    MemorySource(const uint8_t* bytes, uint64_t n) : data(bytes), length(n) {}

    bool read(void* destination, uint64_t n) override
    {
        if (n > length - position)
        {
            position = length;
            return false;
        }
        std::memcpy(destination, data + position, static_cast<size_t>(n));
        position += n;
        return true;
    }

    bool seek(uint64_t offset) override
    {
        if (offset > length)
            return false;
        position = offset;
        return true;
    }

    uint64_t tell() const override { return position; }
    uint64_t size() const override { return length; }

    const uint8_t* borrow(uint64_t n) override
    {
        if (n > length - position)
            return nullptr;
        const uint8_t* at = data + position;
        position += n;
        return at;
    }

private:
    const uint8_t* data;
    uint64_t length;
    uint64_t position = 0;
};

class FileSource final : public ByteSource
{
public:
    /** The stream is not owned. Its size is asked once; a stream whose size cannot be known
        (not seekable) reads as empty, so every chunk search fails. */
    explicit FileSource(std::FILE* f) : stream(f)
    {
        struct stat info;
        if (::fstat(::fileno(stream), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0)
        {
            length = static_cast<uint64_t>(info.st_size);
        }
        else
        {
            const off_t here = ::ftello(stream);
            if (here >= 0 && ::fseeko(stream, 0, SEEK_END) == 0)
            {
                const off_t end = ::ftello(stream);
                length = end > 0 ? static_cast<uint64_t>(end) : 0;
                ::fseeko(stream, here, SEEK_SET);
            }
        }
        const off_t here = ::ftello(stream);
        position = here > 0 ? static_cast<uint64_t>(here) : 0;
    }

    bool read(void* destination, uint64_t n) override
    {
        const size_t got = std::fread(destination, 1, static_cast<size_t>(n), stream);
        position += got;
        return got == n;
    }

    bool seek(uint64_t offset) override
    {
        if (offset > length || offset > static_cast<uint64_t>(INT64_MAX))
            return false;
        if (::fseeko(stream, static_cast<off_t>(offset), SEEK_SET) != 0)
            return false;
        position = offset;
        return true;
    }

    uint64_t tell() const override { return position; }
    uint64_t size() const override { return length; }

private:
    std::FILE* stream;
    uint64_t length = 0;
    uint64_t position = 0;
};

} // namespace AudioFileDetail

using AudioFileDetail::ByteSource;

namespace
{

enum class Encoding
{
    unsigned8, // WAV 8-bit: (byte - 128) / 128
    signed8,   // AIFF 1 to 8 bits
    int16LE,
    int16BE,
    int24LE,
    int24BE,
    int32LE,
    int32BE,
    float32LE,
    float32BE,
};

int bytesPerSample(Encoding e)
{
    switch (e)
    {
        case Encoding::unsigned8:
        case Encoding::signed8: return 1;
        case Encoding::int16LE:
        case Encoding::int16BE: return 2;
        case Encoding::int24LE:
        case Encoding::int24BE: return 3;
        default: return 4;
    }
}

bool readU16(ByteSource& s, bool bigEndian, uint16_t& value)
{
    uint8_t b[2];
    if (!s.read(b, 2))
        return false;
    value = bigEndian ? static_cast<uint16_t>((b[0] << 8) | b[1]) : static_cast<uint16_t>((b[1] << 8) | b[0]);
    return true;
}

bool readU32(ByteSource& s, bool bigEndian, uint32_t& value)
{
    uint8_t b[4];
    if (!s.read(b, 4))
        return false;
    if (bigEndian)
        value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    else
        value = (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | uint32_t(b[0]);
    return true;
}

bool readTag(ByteSource& s, char tag[4]) { return s.read(tag, 4); }

bool tagIs(const char tag[4], const char* expected) { return std::memcmp(tag, expected, 4) == 0; }

/** From the current position, reads tags and skips the chunks they head (their size rounded up
    to an even number of bytes) until the tag is found; the position is then just after the tag.
    False at the end of the data or on a failed seek. */
bool findChunk(ByteSource& s, const char* tag, bool bigEndian)
{
    for (;;)
    {
        char found[4];
        if (!readTag(s, found))
            return false;
        if (tagIs(found, tag))
            return true;
        uint32_t size = 0;
        if (!readU32(s, bigEndian, size))
            return false;
        const uint64_t padded = uint64_t(size) + (size & 1u);
        if (!s.skip(padded))
            return false;
    }
}

/** The 80-bit IEEE 754 extended number of an AIFF COMM chunk, rounded to whole hertz. False for
    infinity, NaN and rates that do not round to 1 .. 4294967295. */
bool decodeExtendedRate(const uint8_t b[10], uint32_t& rate)
{
    const unsigned signAndExponent = (unsigned(b[0]) << 8) | b[1];
    const int exponent = int(signAndExponent & 0x7FFFu);
    if (exponent == 0x7FFF)
        return false;
    const uint32_t hi = (uint32_t(b[2]) << 24) | (uint32_t(b[3]) << 16) | (uint32_t(b[4]) << 8) | b[5];
    const uint32_t lo = (uint32_t(b[6]) << 24) | (uint32_t(b[7]) << 16) | (uint32_t(b[8]) << 8) | b[9];
    double value = std::ldexp(double(hi), exponent - 16383 - 31) + std::ldexp(double(lo), exponent - 16383 - 63);
    if ((signAndExponent & 0x8000u) != 0)
        value = -value;
    if (!std::isfinite(value))
        return false;
    const double rounded = std::trunc(value + 0.5);
    if (!(rounded >= 1.0 && rounded <= 4294967295.0))
        return false;
    rate = static_cast<uint32_t>(rounded);
    return true;
}

inline int32_t signExtend24(uint32_t v) { return static_cast<int32_t>(v << 8) >> 8; }

/** Converts `frames` interleaved frames of `channels` samples at src into the planar block:
    sample i of channel c goes to dst[c * stride + i]. */
template <Encoding E>
void convertFrames(const uint8_t* src, uint64_t frames, unsigned channels, float* dst, uint64_t stride)
{
    constexpr int B = E == Encoding::unsigned8 || E == Encoding::signed8 ? 1
                      : E == Encoding::int16LE || E == Encoding::int16BE ? 2
                      : E == Encoding::int24LE || E == Encoding::int24BE ? 3
                                                                         : 4;
    const uint64_t frameBytes = uint64_t(B) * channels;
    for (unsigned c = 0; c < channels; ++c)
    {
        const uint8_t* p = src + uint64_t(c) * B;
        float* out = dst + uint64_t(c) * stride;
        for (uint64_t i = 0; i < frames; ++i, p += frameBytes)
        {
            float x;
            if constexpr (E == Encoding::unsigned8)
                x = float(int(p[0]) - 128) * (1.0f / 128.0f);
            else if constexpr (E == Encoding::signed8)
                x = float(int8_t(p[0])) * (1.0f / 128.0f);
            else if constexpr (E == Encoding::int16LE)
                x = float(int16_t(uint16_t(p[0] | (p[1] << 8)))) * (1.0f / 32768.0f);
            else if constexpr (E == Encoding::int16BE)
                x = float(int16_t(uint16_t((p[0] << 8) | p[1]))) * (1.0f / 32768.0f);
            else if constexpr (E == Encoding::int24LE)
                x = float(signExtend24(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16))) * (1.0f / 8388608.0f);
            else if constexpr (E == Encoding::int24BE)
                x = float(signExtend24((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]))) * (1.0f / 8388608.0f);
            else
            {
                const uint32_t u = E == Encoding::int32LE || E == Encoding::float32LE
                                       ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)
                                       : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
                if constexpr (E == Encoding::int32LE || E == Encoding::int32BE)
                    x = float(int32_t(u)) * (1.0f / 2147483648.0f);
                else
                    std::memcpy(&x, &u, 4);
            }
            out[i] = x;
        }
    }
}

void convert(Encoding e, const uint8_t* src, uint64_t frames, unsigned channels, float* dst, uint64_t stride)
{
    switch (e)
    {
        case Encoding::unsigned8: convertFrames<Encoding::unsigned8>(src, frames, channels, dst, stride); break;
        case Encoding::signed8: convertFrames<Encoding::signed8>(src, frames, channels, dst, stride); break;
        case Encoding::int16LE: convertFrames<Encoding::int16LE>(src, frames, channels, dst, stride); break;
        case Encoding::int16BE: convertFrames<Encoding::int16BE>(src, frames, channels, dst, stride); break;
        case Encoding::int24LE: convertFrames<Encoding::int24LE>(src, frames, channels, dst, stride); break;
        case Encoding::int24BE: convertFrames<Encoding::int24BE>(src, frames, channels, dst, stride); break;
        case Encoding::int32LE: convertFrames<Encoding::int32LE>(src, frames, channels, dst, stride); break;
        case Encoding::int32BE: convertFrames<Encoding::int32BE>(src, frames, channels, dst, stride); break;
        case Encoding::float32LE: convertFrames<Encoding::float32LE>(src, frames, channels, dst, stride); break;
        case Encoding::float32BE: convertFrames<Encoding::float32BE>(src, frames, channels, dst, stride); break;
    }
}

// Bytes of raw sample data read from a file per step of the conversion.
constexpr uint64_t transferBytes = 1u << 18;

} // namespace

/** What a reader found in a header, already checked against the data that follows it. */
struct AudioFile::Header
{
    Encoding encoding = Encoding::int16LE;
    uint32_t frames = 0;
    uint32_t rate = 0;
    uint32_t mask = 0;
    uint16_t bits = 0;
    uint16_t channels = 0;
};

const char* AudioFile::getResultText(int code) noexcept
{
    switch (code)
    {
        case loaded: return "OK";
        case cannotOpen: return "The audio file cannot be opened";
        case damagedFile: return "The audio file is damaged: a chunk is missing or its size does not fit the file";
        case unusableSampleRate: return "The audio file's sample rate is not usable (0, not a number, or beyond 4294967295 Hz)";
        case notAudioFile: return "Not a WAV or AIFF file";
        case unsupportedEncoding: return "The sample format of the audio file is not supported";
        case cannotAllocateTransfer:
        case cannotAllocateSamples: return "Not enough memory to load the audio file";
        default: return "Unknown audio file error";
    }
}

AudioFile::~AudioFile() { std::free(samples); }

int AudioFile::loadFromFile(const String& path, uint32_t maxFrames, bool headerOnly)
{
    const char* utf8 = path.toUTF8();
    if (utf8 == nullptr || *utf8 == 0)
        return cannotOpen;

    // Non-blocking open, then only a regular file is read: a path from a preset may name a pipe
    // or a device, which would otherwise hang the loading thread.
    const int fd = ::open(utf8, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return cannotOpen;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return cannotOpen;
    }
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr)
    {
        ::close(fd);
        return cannotOpen;
    }

    AudioFileDetail::FileSource source(stream);
    const int result = readTagged(source, maxFrames, headerOnly);
    std::fclose(stream);
    return result;
}

int AudioFile::loadFromMemory(const void* data, uint64_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || length == 0 || bytes[0] == 0)
        return cannotOpen;
    AudioFileDetail::MemorySource source(bytes, length);
    return readTagged(source, 0, false);
}

int AudioFile::readWav(std::FILE* stream, uint32_t maxFrames, bool headerOnly)
{
    if (stream == nullptr)
        return cannotOpen;
    AudioFileDetail::FileSource source(stream);
    return readWav(source, maxFrames, headerOnly);
}

int AudioFile::readAiff(std::FILE* stream, uint32_t maxFrames, bool headerOnly)
{
    if (stream == nullptr)
        return cannotOpen;
    AudioFileDetail::FileSource source(stream);
    return readAiff(source, maxFrames, headerOnly);
}

int AudioFile::readTagged(ByteSource& source, uint32_t maxFrames, bool headerOnly)
{
    char tag[4];
    if (!readTag(source, tag))
        return notAudioFile;
    if (tagIs(tag, "RIFF"))
        return readWav(source, maxFrames, headerOnly);
    if (tagIs(tag, "FORM"))
        return readAiff(source, maxFrames, headerOnly);
    return notAudioFile;
}

int AudioFile::readWav(ByteSource& source, uint32_t maxFrames, bool headerOnly)
{
    char tag[4];
    if (!source.skip(4) || !readTag(source, tag) || !tagIs(tag, "WAVE"))
        return notAudioFile;

    if (!findChunk(source, "fmt ", false))
        return damagedFile;

    uint32_t chunkSize = 0, rate = 0, byteRate = 0, mask = 0;
    uint16_t format = 0, channelCount = 0, blockAlign = 0, bits = 0;
    if (!readU32(source, false, chunkSize) || chunkSize < 16 || !readU16(source, false, format) || !readU16(source, false, channelCount)
        || !readU32(source, false, rate) || !readU32(source, false, byteRate) || !readU16(source, false, blockAlign)
        || !readU16(source, false, bits))
        return damagedFile;

    if (format == 0xFFFE)
    {
        // Extension size and valid bits, the speaker mask, then the sub-format identifier whose
        // first two bytes are the format code.
        if (chunkSize < 26 || !source.skip(4) || !readU32(source, false, mask) || !readU16(source, false, format))
            return damagedFile;
    }
    else
    {
        mask = 0;
    }

    if (format != 1 && format != 3)
        return unsupportedEncoding;
    if (channelCount == 0 || bits == 0)
        return damagedFile;
    const unsigned B = (unsigned(bits) - 1u) / 8u + 1u;
    if (B * channelCount != blockAlign || bits < 8)
        return unsupportedEncoding;

    // The widths the conversion reads; IEEE float only as 32 bits. Checked here, before any
    // sample is touched.
    Header header;
    if (format == 3)
    {
        if (B != 4)
            return unsupportedEncoding;
        header.encoding = Encoding::float32LE;
    }
    else
    {
        switch (B)
        {
            case 1: header.encoding = Encoding::unsigned8; break;
            case 2: header.encoding = Encoding::int16LE; break;
            case 3: header.encoding = Encoding::int24LE; break;
            case 4: header.encoding = Encoding::int32LE; break;
            default: return unsupportedEncoding;
        }
    }
    if (rate == 0)
        return unusableSampleRate;

    uint32_t dataSize = 0;
    if (!source.seek(12) || !findChunk(source, "data", false) || !readU32(source, false, dataSize))
        return damagedFile;

    uint64_t frames = uint64_t(dataSize) / B / channelCount;
    if (maxFrames != 0)
        frames = std::min<uint64_t>(frames, maxFrames);
    if (frames * channelCount * B > source.remaining())
        return damagedFile;

    header.frames = static_cast<uint32_t>(frames);
    header.rate = rate;
    header.mask = mask;
    header.bits = bits;
    header.channels = channelCount;
    return finishLoad(source, header, headerOnly);
}

int AudioFile::readAiff(ByteSource& source, uint32_t maxFrames, bool headerOnly)
{
    char formType[4];
    if (!source.skip(4) || !readTag(source, formType))
        return notAudioFile;
    const bool compressed = tagIs(formType, "AIFC");
    if (!compressed && !tagIs(formType, "AIFF"))
        return notAudioFile;

    if (!findChunk(source, "COMM", true))
        return damagedFile;

    uint32_t chunkSize = 0, frames32 = 0;
    uint16_t channelCount = 0, bits = 0;
    uint8_t rateBytes[10];
    if (!readU32(source, true, chunkSize) || chunkSize < (compressed ? 22u : 18u) || !readU16(source, true, channelCount)
        || !readU32(source, true, frames32) || !readU16(source, true, bits) || !source.read(rateBytes, 10))
        return damagedFile;

    bool isFloat = false;
    bool littleEndian = false;
    if (compressed)
    {
        char compression[4];
        if (!readTag(source, compression))
            return damagedFile;
        if (tagIs(compression, "FL32") || tagIs(compression, "fl32"))
            isFloat = true;
        else if (tagIs(compression, "sowt"))
            littleEndian = true;
        else if (!tagIs(compression, "NONE"))
            return unsupportedEncoding;
    }

    if (channelCount == 0 || bits == 0)
        return damagedFile;

    Header header;
    if (isFloat)
        header.encoding = Encoding::float32BE;
    else if (bits <= 8)
        header.encoding = Encoding::signed8;
    else if (bits <= 16)
        header.encoding = littleEndian ? Encoding::int16LE : Encoding::int16BE;
    else if (bits <= 24)
        header.encoding = littleEndian ? Encoding::int24LE : Encoding::int24BE;
    else if (bits <= 32)
        header.encoding = littleEndian ? Encoding::int32LE : Encoding::int32BE;
    else
        return unsupportedEncoding;

    uint32_t rate = 0;
    if (!decodeExtendedRate(rateBytes, rate))
        return unusableSampleRate;

    uint64_t frames = frames32;
    if (frames > 0)
    {
        uint32_t soundSize = 0, offset = 0, blockSize = 0;
        if (!source.seek(12) || !findChunk(source, "SSND", true) || !readU32(source, true, soundSize) || !readU32(source, true, offset)
            || !readU32(source, true, blockSize) || !source.skip(offset))
            return damagedFile;
        // The frames of the COMM chunk must be in the sound data chunk and in the file.
        if (uint64_t(soundSize) < 8u + uint64_t(offset))
            return damagedFile;
        const uint64_t available = std::min<uint64_t>(uint64_t(soundSize) - 8u - offset, source.remaining());
        if (maxFrames != 0)
            frames = std::min<uint64_t>(frames, maxFrames);
        if (frames * channelCount * uint64_t(bytesPerSample(header.encoding)) > available)
            return damagedFile;
    }

    header.frames = static_cast<uint32_t>(frames);
    header.rate = rate;
    header.mask = 0;
    header.bits = bits;
    header.channels = channelCount;
    return finishLoad(source, header, headerOnly);
}

int AudioFile::finishLoad(ByteSource& source, const Header& header, bool headerOnly)
{
    const uint64_t frames = header.frames;
    const uint64_t count = frames * header.channels;
    float* block = nullptr;

    if (count > 0 && !headerOnly)
    {
        // Sizes were checked against the data present, so count * 4 stays below four times the
        // file size.
        block = static_cast<float*>(std::malloc(static_cast<size_t>(count * sizeof(float))));
        if (block == nullptr)
            return cannotAllocateSamples;

        const uint64_t frameBytes = uint64_t(bytesPerSample(header.encoding)) * header.channels;
        if (const uint8_t* bytes = source.borrow(frames * frameBytes))
        {
            convert(header.encoding, bytes, frames, header.channels, block, frames);
        }
        else
        {
            const uint64_t framesPerStep = std::max<uint64_t>(1, transferBytes / frameBytes);
            const uint64_t stepBytes = std::min(frames, framesPerStep) * frameBytes;
            auto* transfer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(stepBytes)));
            if (transfer == nullptr)
            {
                std::free(block);
                return cannotAllocateTransfer;
            }
            for (uint64_t done = 0; done < frames;)
            {
                const uint64_t n = std::min(framesPerStep, frames - done);
                if (!source.read(transfer, n * frameBytes))
                {
                    std::free(transfer);
                    std::free(block);
                    return damagedFile;
                }
                convert(header.encoding, transfer, n, header.channels, block + done, frames);
                done += n;
            }
            std::free(transfer);
        }
    }

    handOver(block);
    frameCount = header.frames;
    bitsPerSample = header.bits;
    channels = header.channels;
    sampleRate = header.rate;
    channelMask = header.mask;
    ready.store(frameCount > 0 && samples != nullptr, std::memory_order_release);
    return loaded;
}

void AudioFile::handOver(float* newSamples) noexcept
{
    ready.store(false, std::memory_order_seq_cst);
    while (readerBusy.load(std::memory_order_seq_cst))
        std::this_thread::yield();
    std::free(samples);
    samples = newSamples;
}

const float* AudioFile::getSamples() noexcept
{
    readerBusy.store(false, std::memory_order_release);
    if (channels > 0 && ready.load(std::memory_order_acquire) && samples != nullptr)
        return samples;
    return nullptr;
}

} // namespace Ostrum
