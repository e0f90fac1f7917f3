#pragma once

// A small writer of WAV and AIFF images in memory for the reader's tests, the fuzz seeds and
// the benchmark. Every field is written by hand so that a test can also write the headers the
// reader must refuse (sizes that do not fit, odd chunk orders, unknown encodings).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace AudioFixtures
{

using Bytes = std::vector<uint8_t>;

struct Writer
{
    Bytes bytes;

    Writer& tag(const char* t)
    {
        bytes.insert(bytes.end(), t, t + 4);
        return *this;
    }
    Writer& u8(unsigned v)
    {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    Writer& u16le(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Writer& u32le(uint32_t v) { return u16le(v & 0xFFFF).u16le(v >> 16); }
    Writer& u16be(unsigned v) { return u8((v >> 8) & 0xFF).u8(v & 0xFF); }
    Writer& u32be(uint32_t v) { return u16be(v >> 16).u16be(v & 0xFFFF); }
    Writer& append(const Bytes& b)
    {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
};

/** One chunk: tag, declared size (the payload's size unless given), payload, and a pad byte
    after an odd payload. */
struct Chunk
{
    std::string tag;
    Bytes payload;
    int64_t declaredSize = -1;
};

inline Bytes container(const char* outer, const char* form, const std::vector<Chunk>& chunks, bool bigEndian)
{
    Writer body;
    body.tag(form);
    for (const auto& c : chunks)
    {
        body.tag(c.tag.c_str());
        const uint32_t size = c.declaredSize >= 0 ? uint32_t(c.declaredSize) : uint32_t(c.payload.size());
        bigEndian ? body.u32be(size) : body.u32le(size);
        body.append(c.payload);
        if (c.payload.size() & 1u)
            body.u8(0);
    }
    Writer w;
    w.tag(outer);
    bigEndian ? w.u32be(uint32_t(body.bytes.size())) : w.u32le(uint32_t(body.bytes.size()));
    w.append(body.bytes);
    return w.bytes;
}

inline Bytes riff(const std::vector<Chunk>& chunks) { return container("RIFF", "WAVE", chunks, false); }
inline Bytes form(const char* type, const std::vector<Chunk>& chunks) { return container("FORM", type, chunks, true); }

/** A "fmt " payload. For the extensible format (0xFFFE) the speaker mask and the sub-format code
    (the first two bytes of the sub-format identifier) follow. */
inline Bytes fmtPayload(unsigned format, unsigned channels, uint32_t rate, unsigned blockAlign, unsigned bits, uint32_t mask = 0,
                        unsigned subFormat = 1)
{
    Writer w;
    w.u16le(format).u16le(channels).u32le(rate).u32le(rate * blockAlign).u16le(blockAlign).u16le(bits);
    if (format == 0xFFFE)
    {
        static const uint8_t guidTail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
        w.u16le(22).u16le(bits).u32le(mask).u16le(subFormat);
        w.bytes.insert(w.bytes.end(), guidTail, guidTail + 14);
    }
    return w.bytes;
}

/** The 80-bit IEEE 754 extended form of a positive rate. */
inline Bytes extended(double value)
{
    Writer w;
    if (value == 0)
    {
        for (int i = 0; i < 10; ++i)
            w.u8(0);
        return w.bytes;
    }
    int e = 0;
    const double m = std::frexp(value, &e); // value = m * 2^e, 0.5 <= m < 1
    const auto mantissa = uint64_t(std::ldexp(m, 64));
    w.u16be(unsigned(e - 1 + 16383)).u32be(uint32_t(mantissa >> 32)).u32be(uint32_t(mantissa));
    return w.bytes;
}

inline Bytes commPayload(unsigned channels, uint32_t frames, unsigned bits, double rate, const char* compression = nullptr)
{
    Writer w;
    w.u16be(channels).u32be(frames).u16be(bits).append(extended(rate));
    if (compression != nullptr)
        w.tag(compression).u8(0).u8(0); // an empty Pascal-string name, padded
    return w.bytes;
}

inline Bytes ssndPayload(const Bytes& data, uint32_t offset = 0)
{
    Writer w;
    w.u32be(offset).u32be(0);
    for (uint32_t i = 0; i < offset; ++i)
        w.u8(0xEE);
    w.append(data);
    return w.bytes;
}

/** Integer sample values for `frames` x `channels` interleaved samples of `bits` bits: the two
    extremes first, then a spread of values (a different pattern on each channel). */
inline std::vector<int64_t> intValues(unsigned bits, uint32_t frames, unsigned channels)
{
    const int64_t top = (int64_t(1) << (bits - 1)) - 1, bottom = -(int64_t(1) << (bits - 1));
    std::vector<int64_t> v(size_t(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
        {
            int64_t x;
            if (i == 0)
                x = c % 2 == 0 ? top : bottom;
            else if (i == 1)
                x = c % 2 == 0 ? bottom : top;
            else
                x = int64_t((uint64_t(i) * 2654435761u + c * 40503u) % uint64_t(top - bottom + 1)) + bottom;
            v[size_t(i) * channels + c] = x;
        }
    return v;
}

/** Little- or big-endian two's complement bytes of each value in `width` bytes (an 8-bit WAV
    stores value + 128). */
inline Bytes encodeInts(const std::vector<int64_t>& values, unsigned width, bool bigEndian, bool unsigned8 = false)
{
    Bytes out;
    for (int64_t v : values)
    {
        const uint64_t u = unsigned8 ? uint64_t(v + 128) : uint64_t(v);
        for (unsigned k = 0; k < width; ++k)
        {
            const unsigned shift = bigEndian ? 8 * (width - 1 - k) : 8 * k;
            out.push_back(uint8_t(u >> shift));
        }
    }
    return out;
}

inline Bytes encodeFloats(const std::vector<float>& values, bool bigEndian)
{
    Bytes out;
    for (float f : values)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        for (unsigned k = 0; k < 4; ++k)
            out.push_back(uint8_t(u >> (bigEndian ? 8 * (3 - k) : 8 * k)));
    }
    return out;
}

/** Interleaved values in planar order, each divided by 2^(fullScaleBits - 1). */
inline std::vector<float> planarScaled(const std::vector<int64_t>& values, unsigned channels, unsigned fullScaleBits)
{
    const size_t frames = values.size() / channels;
    std::vector<float> out(values.size());
    const double scale = std::ldexp(1.0, -int(fullScaleBits - 1));
    for (size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            out[c * frames + i] = float(double(values[i * channels + c]) * scale);
    return out;
}

inline std::vector<float> planar(const std::vector<float>& interleaved, unsigned channels)
{
    const size_t frames = interleaved.size() / channels;
    std::vector<float> out(interleaved.size());
    for (size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            out[c * frames + i] = interleaved[i * channels + c];
    return out;
}

/** A folder under the temporary folder, removed with everything in it at the end. */
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/rigvale-audio-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (::mkdtemp(name.data()) != nullptr)
            path = name.data();
    }
    ~TemporaryFolder()
    {
        for (const auto& f : files)
            std::remove(f.c_str());
        if (!path.empty())
            ::rmdir(path.c_str());
    }

    /** Writes the bytes to a new file of that name in the folder and returns its path. */
    std::string write(const std::string& name, const Bytes& bytes)
    {
        const std::string file = path + "/" + name;
        if (std::FILE* f = std::fopen(file.c_str(), "wb"))
        {
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        files.push_back(file);
        return file;
    }

    /** Remembers a file made by other means so that it is removed too. */
    std::string adopt(const std::string& name)
    {
        files.push_back(path + "/" + name);
        return files.back();
    }

    const std::string& getPath() const { return path; }

private:
    std::string path;
    std::vector<std::string> files;
};

} // namespace AudioFixtures
