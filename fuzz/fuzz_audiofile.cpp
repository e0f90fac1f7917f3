// Feeds arbitrary bytes to the WAV and AIFF reader, from memory and through a C stream (with a
// frame limit and header-only reads), after a first good load. Any read past the bytes given
// or past the sample block shows up under the sanitizers; broken invariants trap:
//   - a load either succeeds or leaves the previous load exactly as it was;
//   - a loaded block never holds more samples than the bytes given could encode.
#include "framework/dsp/AudioFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Ostrum;

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A 16-bit stereo WAV of four frames, loaded before every fuzzed load.
const std::vector<uint8_t>& previousFile()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b;
        auto u16 = [&](unsigned v) {
            b.push_back(uint8_t(v));
            b.push_back(uint8_t(v >> 8));
        };
        auto u32 = [&](uint32_t v) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        };
        auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
        tag("RIFF");
        u32(4 + 24 + 8 + 16);
        tag("WAVE");
        tag("fmt ");
        u32(16);
        u16(1);
        u16(2);
        u32(44100);
        u32(44100 * 4);
        u16(4);
        u16(16);
        tag("data");
        u32(16);
        for (int i = 0; i < 8; ++i)
            u16(uint16_t(1000 * (i + 1)));
        return b;
    }();
    return bytes;
}

struct Snapshot
{
    uint32_t frames, rate, mask;
    uint16_t bits, channels;
    bool ready;
    std::vector<float> samples;
};

Snapshot snapshot(AudioFile& f)
{
    Snapshot s{ f.getFrameCount(), f.getSampleRate(), f.getChannelMask(), f.getBitsPerSample(), f.getChannels(), f.isReady(), {} };
    if (const float* p = f.getSamples())
        s.samples.assign(p, p + uint64_t(f.getFrameCount()) * f.getChannels());
    return s;
}

bool same(const Snapshot& a, const Snapshot& b)
{
    return a.frames == b.frames && a.rate == b.rate && a.mask == b.mask && a.bits == b.bits && a.channels == b.channels
           && a.ready == b.ready && a.samples.size() == b.samples.size()
           && std::memcmp(a.samples.data(), b.samples.data(), a.samples.size() * sizeof(float)) == 0;
}

void checkResult(AudioFile& f, int code, const Snapshot& before, size_t inputSize, bool headerOnly)
{
    const Snapshot after = snapshot(f);
    if (code != AudioFile::loaded)
    {
        check(same(before, after));
        return;
    }
    check(after.rate > 0);
    check(after.channels > 0 && after.bits > 0);
    if (headerOnly)
    {
        check(!after.ready && after.samples.empty());
        return;
    }
    // Every sample came from at least one byte of the input.
    check(uint64_t(after.frames) * after.channels <= inputSize);
    check(after.ready == (after.frames > 0));
    check(after.samples.size() == uint64_t(after.frames) * after.channels);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto& previous = previousFile();

    {
        AudioFile f;
        check(f.loadFromMemory(previous.data(), previous.size()) == AudioFile::loaded);
        const Snapshot before = snapshot(f);
        const int code = f.loadFromMemory(data, size);
        checkResult(f, code, before, size, false);
    }

    if (size >= 4)
    {
        // The stream readers with a frame limit and header-only reads taken from the input.
        const uint32_t maxFrames = data[size - 1] & 0x0F;
        const bool headerOnly = (data[size - 1] & 0x10) != 0;
        std::vector<uint8_t> copy(data, data + size);
        std::FILE* stream = ::fmemopen(copy.data(), copy.size(), "rb");
        if (stream == nullptr)
            return 0;
        char tag[4];
        if (std::fread(tag, 1, 4, stream) == 4)
        {
            AudioFile f;
            check(f.loadFromMemory(previous.data(), previous.size()) == AudioFile::loaded);
            const Snapshot before = snapshot(f);
            int code = AudioFile::notAudioFile;
            if (std::memcmp(tag, "RIFF", 4) == 0)
                code = f.readWav(stream, maxFrames, headerOnly);
            else if (std::memcmp(tag, "FORM", 4) == 0)
                code = f.readAiff(stream, maxFrames, headerOnly);
            checkResult(f, code, before, size, headerOnly);
            if (code == AudioFile::loaded && maxFrames != 0)
                check(f.getFrameCount() <= maxFrames);
        }
        std::fclose(stream);
    }
    return 0;
}
