#include "framework/dsp/AudioFile.h"

#include "dsp/AudioFileFixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace Ostrum;
using namespace AudioFixtures;

namespace
{

struct Fixture
{
    std::string name;
    std::string extension;
    Bytes bytes;
    int code;
    // Expected on success:
    uint32_t frames = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint32_t mask = 0;
    std::vector<float> samples; // planar
    // libsndfile stops at the first "data" chunk, so it cannot read a "fmt " chunk after it.
    bool libsndfileReads = true;
};

Fixture failing(std::string name, std::string extension, Bytes bytes, int code)
{
    Fixture f;
    f.name = std::move(name);
    f.extension = std::move(extension);
    f.bytes = std::move(bytes);
    f.code = code;
    return f;
}

Fixture reading(std::string name, std::string extension, Bytes bytes, uint16_t channels, uint32_t rate, uint16_t bits,
                std::vector<float> samples, uint32_t mask = 0)
{
    Fixture f = failing(std::move(name), std::move(extension), std::move(bytes), AudioFile::loaded);
    f.channels = channels;
    f.frames = uint32_t(samples.size() / channels);
    f.rate = rate;
    f.bits = bits;
    f.mask = mask;
    f.samples = std::move(samples);
    return f;
}

// An integer PCM WAV of the spread of values intValues gives.
Fixture wavInt(const char* name, unsigned bits, unsigned channels, uint32_t frames)
{
    const unsigned width = (bits - 1) / 8 + 1;
    const auto values = intValues(bits, frames, channels);
    const Bytes file = riff(
        { { "fmt ", fmtPayload(1, channels, 48000, width * channels, bits) }, { "data", encodeInts(values, width, false, bits == 8) } });
    return reading(name, ".wav", file, uint16_t(channels), 48000, uint16_t(bits), planarScaled(values, channels, bits));
}

std::vector<float> floatValues(uint32_t frames, unsigned channels)
{
    std::vector<float> v(size_t(frames) * channels);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(std::sin(0.37 * double(i)) * (i % 3 == 0 ? 1.5 : 0.8));
    return v;
}

Fixture aiffInt(const char* name, unsigned bits, unsigned channels, uint32_t frames, double rate = 44100.0)
{
    const unsigned width = (bits - 1) / 8 + 1;
    const auto values = intValues(bits, frames, channels);
    const Bytes file =
        form("AIFF", { { "COMM", commPayload(channels, frames, bits, rate) }, { "SSND", ssndPayload(encodeInts(values, width, true)) } });
    return reading(name, ".aif", file, uint16_t(channels), uint32_t(rate + 0.5), uint16_t(bits), planarScaled(values, channels, bits));
}

std::vector<Fixture> fixtures()
{
    std::vector<Fixture> all;

    // Interleaved L0 R0 L1 R1 L2 R2 loads as L0 L1 L2 R0 R1 R2, each divided by 32768.
    {
        const std::vector<int64_t> v = { 1000, -1000, 2000, -2000, 32767, -32768 };
        all.push_back(reading("16-bit stereo, 3 frames", ".wav",
                              riff({ { "fmt ", fmtPayload(1, 2, 44100, 4, 16) }, { "data", encodeInts(v, 2, false) } }), 2, 44100, 16,
                              { 1000 / 32768.f, 2000 / 32768.f, 32767 / 32768.f, -1000 / 32768.f, -2000 / 32768.f, -1.0f }));
    }
    // 8-bit WAV is unsigned: 0x80 is 0, 0x00 is -1, 0xFF is 0.9921875.
    all.push_back(reading("8-bit mono", ".wav", riff({ { "fmt ", fmtPayload(1, 1, 22050, 1, 8) }, { "data", Bytes{ 0x80, 0x00, 0xFF } } }),
                          1, 22050, 8, { 0.0f, -1.0f, 0.9921875f }));
    all.push_back(wavInt("8-bit stereo", 8, 2, 33));
    all.push_back(wavInt("16-bit mono", 16, 1, 100));
    all.push_back(wavInt("16-bit stereo", 16, 2, 100));
    all.push_back(wavInt("24-bit mono", 24, 1, 100));
    all.push_back(wavInt("24-bit stereo", 24, 2, 101));
    all.push_back(wavInt("32-bit integer mono", 32, 1, 100));
    all.push_back(wavInt("32-bit integer stereo", 32, 2, 100));
    for (unsigned channels : { 1u, 2u })
    {
        const auto v = floatValues(64, channels);
        all.push_back(reading(channels == 1 ? "32-bit float mono" : "32-bit float stereo", ".wav",
                              riff({ { "fmt ", fmtPayload(3, channels, 96000, 4 * channels, 32) }, { "data", encodeFloats(v, false) } }),
                              uint16_t(channels), 96000, 32, planar(v, channels)));
    }
    // Extensible: float sub-format keeps its speaker mask; a 6-channel 24-bit PCM one.
    {
        const auto v = floatValues(40, 2);
        all.push_back(reading("extensible 32-bit float stereo", ".wav",
                              riff({ { "fmt ", fmtPayload(0xFFFE, 2, 48000, 8, 32, 0x3, 3) }, { "data", encodeFloats(v, false) } }), 2,
                              48000, 32, planar(v, 2), 0x3));
        const auto p = intValues(24, 20, 6);
        all.push_back(reading("extensible 24-bit PCM 5.1", ".wav",
                              riff({ { "fmt ", fmtPayload(0xFFFE, 6, 48000, 18, 24, 0x3F, 1) }, { "data", encodeInts(p, 3, false) } }), 6,
                              48000, 24, planarScaled(p, 6, 24), 0x3F));
    }
    // Chunk orders: an odd-sized chunk before "fmt " (padded to even), "data" before "fmt ",
    // an odd LIST chunk between them and a chunk after "data".
    {
        const auto v = intValues(16, 30, 2);
        const Bytes data = encodeInts(v, 2, false);
        const auto expected = planarScaled(v, 2, 16);
        all.push_back(reading("odd-sized chunk before fmt", ".wav",
                              riff({ { "junk", Bytes{ 1, 2, 3 } }, { "fmt ", fmtPayload(1, 2, 44100, 4, 16) }, { "data", data } }), 2,
                              44100, 16, expected));
        all.push_back(reading("data chunk before fmt", ".wav", riff({ { "data", data }, { "fmt ", fmtPayload(1, 2, 44100, 4, 16) } }), 2,
                              44100, 16, expected));
        all.back().libsndfileReads = false;
        all.push_back(reading("LIST between fmt and data, chunk after data", ".wav",
                              riff({ { "fmt ", fmtPayload(1, 2, 44100, 4, 16) },
                                     { "LIST", Bytes{ 'I', 'N', 'F', 'O', 'x' } },
                                     { "data", data },
                                     { "cue ", Bytes(12, 0) } }),
                              2, 44100, 16, expected));
    }
    // A data chunk of 0 bytes loads with no frames.
    all.push_back(
        reading("empty data chunk", ".wav", riff({ { "fmt ", fmtPayload(1, 1, 44100, 2, 16) }, { "data", {} } }), 1, 44100, 16, {}));

    // Encodings the reader does not read, all found before any sample is touched.
    all.push_back(failing("block align 6 for 16-bit stereo", ".wav",
                          riff({ { "fmt ", fmtPayload(1, 2, 44100, 6, 16) }, { "data", Bytes(24, 0) } }), AudioFile::unsupportedEncoding));
    all.push_back(failing("64-bit float", ".wav", riff({ { "fmt ", fmtPayload(3, 2, 44100, 16, 64) }, { "data", Bytes(64, 0) } }),
                          AudioFile::unsupportedEncoding));
    all.push_back(failing("16-bit float", ".wav", riff({ { "fmt ", fmtPayload(3, 1, 44100, 2, 16) }, { "data", Bytes(64, 0) } }),
                          AudioFile::unsupportedEncoding));
    all.push_back(failing("ADPCM", ".wav", riff({ { "fmt ", fmtPayload(2, 1, 44100, 2, 16) }, { "data", Bytes(64, 0) } }),
                          AudioFile::unsupportedEncoding));
    all.push_back(failing("extensible with ADPCM sub-format", ".wav",
                          riff({ { "fmt ", fmtPayload(0xFFFE, 1, 44100, 2, 16, 4, 2) }, { "data", Bytes(64, 0) } }),
                          AudioFile::unsupportedEncoding));

    // Headers that do not fit the file.
    all.push_back(failing("truncated data chunk", ".wav",
                          riff({ { "fmt ", fmtPayload(1, 2, 44100, 4, 16) }, { "data", Bytes(100, 7), 400 } }), AudioFile::damagedFile));
    all.push_back(failing("data size 0xFFFFFFFF", ".wav",
                          riff({ { "fmt ", fmtPayload(1, 2, 44100, 4, 16) }, { "data", Bytes(100, 7), 0xFFFFFFFF } }),
                          AudioFile::damagedFile));
    all.push_back(failing("no data chunk", ".wav", riff({ { "fmt ", fmtPayload(1, 1, 44100, 2, 16) } }), AudioFile::damagedFile));
    all.push_back(failing("no fmt chunk", ".wav", riff({ { "data", Bytes(8, 0) } }), AudioFile::damagedFile));
    {
        Bytes shortFmt = fmtPayload(1, 1, 44100, 2, 16);
        shortFmt.resize(14);
        all.push_back(
            failing("fmt chunk of 14 bytes", ".wav", riff({ { "fmt ", shortFmt }, { "data", Bytes(8, 0) } }), AudioFile::damagedFile));
    }
    all.push_back(failing("0 channels", ".wav", riff({ { "fmt ", fmtPayload(1, 0, 44100, 0, 16) }, { "data", Bytes(8, 0) } }),
                          AudioFile::damagedFile));
    all.push_back(failing("sample rate 0", ".wav", riff({ { "fmt ", fmtPayload(1, 1, 0, 2, 16) }, { "data", Bytes(8, 0) } }),
                          AudioFile::unusableSampleRate));
    // PCM narrower than 8 bits is no format the reader takes, even where its width would fit a
    // byte.
    all.push_back(failing("7-bit PCM", ".wav", riff({ { "fmt ", fmtPayload(1, 1, 44100, 1, 7) }, { "data", Bytes(8, 0x80) } }),
                          AudioFile::unsupportedEncoding));
    all.push_back(
        failing("RIFF that is not WAVE", ".wav", container("RIFF", "AVI ", { { "LIST", Bytes(4, 0) } }, false), AudioFile::notAudioFile));
    {
        const char* text = "This is a text file, not a recording.\n";
        all.push_back(failing("text file named .wav", ".wav", Bytes(text, text + std::strlen(text)), AudioFile::notAudioFile));
    }

    // AIFF and AIFC.
    all.push_back(aiffInt("AIFF 16-bit stereo", 16, 2, 100));
    all.push_back(aiffInt("AIFF 8-bit mono", 8, 1, 50));
    all.push_back(aiffInt("AIFF 24-bit mono", 24, 1, 100));
    all.push_back(aiffInt("AIFF 32-bit stereo", 32, 2, 100));
    // 80-bit rate 22050.5 rounds to 22051.
    all.push_back(aiffInt("AIFF at 22050.5 Hz", 16, 1, 20, 22050.5));
    {
        const auto v = intValues(16, 40, 1);
        all.push_back(reading("AIFC NONE", ".aifc",
                              form("AIFC", { { "FVER", Bytes{ 0xA2, 0x80, 0x51, 0x40 } },
                                             { "COMM", commPayload(1, 40, 16, 48000, "NONE") },
                                             { "SSND", ssndPayload(encodeInts(v, 2, true)) } }),
                              1, 48000, 16, planarScaled(v, 1, 16)));
        all.push_back(
            reading("AIFF with sound data offset, SSND before COMM", ".aif",
                    form("AIFF", { { "SSND", ssndPayload(encodeInts(v, 2, true), 4) }, { "COMM", commPayload(1, 40, 16, 48000) } }), 1,
                    48000, 16, planarScaled(v, 1, 16)));
    }
    for (const char* compression : { "fl32", "FL32" })
    {
        const auto v = floatValues(30, 2);
        all.push_back(reading(
            std::string("AIFC ") + compression, ".aifc",
            form("AIFC", { { "COMM", commPayload(2, 30, 32, 44100, compression) }, { "SSND", ssndPayload(encodeFloats(v, true)) } }), 2,
            44100, 32, planar(v, 2)));
    }
    all.push_back(
        reading("AIFF with no frames and no SSND", ".aif", form("AIFF", { { "COMM", commPayload(1, 0, 16, 44100) } }), 1, 44100, 16, {}));
    // Uncompressed AIFC with little-endian integers ("sowt"), of every width.
    for (const unsigned bits : { 8u, 16u, 24u, 32u })
    {
        const unsigned width = bits / 8;
        const auto v = intValues(bits, 30, 2);
        all.push_back(reading(
            "AIFC sowt " + std::to_string(bits) + "-bit", ".aifc",
            form("AIFC", { { "COMM", commPayload(2, 30, bits, 44100, "sowt") }, { "SSND", ssndPayload(encodeInts(v, width, false)) } }), 2,
            44100, uint16_t(bits), planarScaled(v, 2, bits)));
    }
    all.push_back(failing("AIFC with another compression", ".aifc",
                          form("AIFC", { { "COMM", commPayload(1, 4, 16, 44100, "ima4") }, { "SSND", ssndPayload(Bytes(8, 0)) } }),
                          AudioFile::unsupportedEncoding));
    all.push_back(failing("AIFF 40-bit", ".aif",
                          form("AIFF", { { "COMM", commPayload(1, 4, 40, 44100) }, { "SSND", ssndPayload(Bytes(20, 0)) } }),
                          AudioFile::unsupportedEncoding));
    all.push_back(failing("AIFF with a huge frame count", ".aif",
                          form("AIFF", { { "COMM", commPayload(2, 0xFFFFFFF0u, 16, 44100) }, { "SSND", ssndPayload(Bytes(400, 1)) } }),
                          AudioFile::damagedFile));
    all.push_back(failing(
        "AIFF frames beyond its SSND chunk", ".aif",
        form("AIFF", { { "COMM", commPayload(1, 100, 16, 44100) }, { "SSND", ssndPayload(Bytes(100, 1)) }, { "ANNO", Bytes(200, 'a') } }),
        AudioFile::damagedFile));
    all.push_back(
        failing("AIFF without SSND", ".aif", form("AIFF", { { "COMM", commPayload(1, 10, 16, 44100) } }), AudioFile::damagedFile));
    {
        Bytes comm = commPayload(1, 4, 16, 44100);
        comm[8] = 0x7F; // exponent 32767: infinity or, with this mantissa, not a number
        comm[9] = 0xFF;
        all.push_back(failing("AIFF with a rate that is not a number", ".aif",
                              form("AIFF", { { "COMM", comm }, { "SSND", ssndPayload(Bytes(8, 0)) } }), AudioFile::unusableSampleRate));
        comm[8] = 0x40; // exponent 16383 + 64: about 1.8e19 Hz
        comm[9] = 0x3F;
        all.push_back(failing("AIFF with a rate above 32 bits", ".aif",
                              form("AIFF", { { "COMM", comm }, { "SSND", ssndPayload(Bytes(8, 0)) } }), AudioFile::unusableSampleRate));
        all.push_back(failing("AIFF at 0 Hz", ".aif",
                              form("AIFF", { { "COMM", commPayload(1, 4, 16, 0.0) }, { "SSND", ssndPayload(Bytes(8, 0)) } }),
                              AudioFile::unusableSampleRate));
    }
    all.push_back(failing("FORM that is not AIFF", ".aif", form("8SVX", { { "VHDR", Bytes(20, 0) } }), AudioFile::notAudioFile));
    return all;
}

// The reference load that every failing case must leave in place.
const Fixture& reference()
{
    static const Fixture f = wavInt("reference", 24, 2, 64);
    return f;
}

void expectLoaded(AudioFile& file, const Fixture& f)
{
    EXPECT_EQ(file.getFrameCount(), f.frames);
    EXPECT_EQ(file.getChannels(), f.channels);
    EXPECT_EQ(file.getSampleRate(), f.rate);
    EXPECT_EQ(file.getBitsPerSample(), f.bits);
    EXPECT_EQ(file.getChannelMask(), f.mask);
    EXPECT_EQ(file.isReady(), f.frames > 0);
    const float* samples = file.getSamples();
    if (f.frames == 0)
    {
        EXPECT_EQ(samples, nullptr);
        return;
    }
    ASSERT_NE(samples, nullptr);
    for (size_t i = 0; i < f.samples.size(); ++i)
        ASSERT_EQ(samples[i], f.samples[i]) << "sample " << i;
}

TEST(AudioFile, FixturesReadToTheirSamplesOrFailWithTheirCode)
{
    TemporaryFolder folder;
    int index = 0;
    for (const auto& f : fixtures())
    {
        SCOPED_TRACE(f.name);
        const std::string path = folder.write("fixture" + std::to_string(index++) + f.extension, f.bytes);

        AudioFile fromMemory;
        ASSERT_EQ(fromMemory.loadFromMemory(f.bytes.data(), f.bytes.size()), f.code);
        AudioFile fromFile;
        ASSERT_EQ(fromFile.loadFromFile(String::fromUTF8(path.c_str())), f.code);
        if (f.code == AudioFile::loaded)
        {
            expectLoaded(fromMemory, f);
            expectLoaded(fromFile, f);
        }
        else
        {
            EXPECT_FALSE(fromFile.isReady());
            EXPECT_EQ(fromFile.getSamples(), nullptr);
            EXPECT_STRNE(AudioFile::getResultText(f.code), "OK");
        }
    }
}

// A refused file, from memory or from a file, leaves the samples and fields of the last load.
TEST(AudioFile, RefusedFileKeepsThePreviousLoad)
{
    TemporaryFolder folder;
    const Fixture& before = reference();
    int index = 0;
    for (const auto& f : fixtures())
    {
        if (f.code == AudioFile::loaded)
            continue;
        SCOPED_TRACE(f.name);
        const std::string path = folder.write("refused" + std::to_string(index++) + f.extension, f.bytes);

        AudioFile file;
        ASSERT_EQ(file.loadFromMemory(before.bytes.data(), before.bytes.size()), AudioFile::loaded);
        const float* samples = file.getSamples();
        EXPECT_EQ(file.loadFromMemory(f.bytes.data(), f.bytes.size()), f.code);
        EXPECT_EQ(file.getSamples(), samples);
        expectLoaded(file, before);
        EXPECT_EQ(file.loadFromFile(String::fromUTF8(path.c_str())), f.code);
        expectLoaded(file, before);
        EXPECT_EQ(file.loadFromFile(String::fromUTF8(path.c_str()), 0, true), f.code);
        expectLoaded(file, before);
    }
}

TEST(AudioFile, MissingSourcesGiveCannotOpenAndKeepThePreviousLoad)
{
    TemporaryFolder folder;
    AudioFile file;
    ASSERT_EQ(file.loadFromMemory(reference().bytes.data(), reference().bytes.size()), AudioFile::loaded);

    const uint8_t zeroFirst[] = { 0, 'I', 'F', 'F' };
    EXPECT_EQ(file.loadFromMemory(nullptr, 100), AudioFile::cannotOpen);
    EXPECT_EQ(file.loadFromMemory(zeroFirst, 0), AudioFile::cannotOpen);
    EXPECT_EQ(file.loadFromMemory(zeroFirst, sizeof zeroFirst), AudioFile::cannotOpen);
    EXPECT_EQ(file.loadFromFile(String()), AudioFile::cannotOpen);
    EXPECT_EQ(file.loadFromFile(String::fromUTF8("")), AudioFile::cannotOpen);
    EXPECT_EQ(file.loadFromFile(String::fromUTF8((folder.getPath() + "/missing.wav").c_str())), AudioFile::cannotOpen);
    EXPECT_EQ(file.loadFromFile(String::fromUTF8(folder.getPath().c_str())), AudioFile::cannotOpen);

    // A named pipe is refused at once instead of blocking the loader until a writer appears.
    const std::string fifo = folder.adopt("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(file.loadFromFile(String::fromUTF8(fifo.c_str())), AudioFile::cannotOpen);

    // Too short for a tag: not an audio file.
    const uint8_t shortBlock[] = { 'R', 'I' };
    EXPECT_EQ(file.loadFromMemory(shortBlock, sizeof shortBlock), AudioFile::notAudioFile);
    const std::string empty = folder.write("empty.wav", {});
    EXPECT_EQ(file.loadFromFile(String::fromUTF8(empty.c_str())), AudioFile::notAudioFile);

    expectLoaded(file, reference());
}

TEST(AudioFile, FrameLimitAndHeaderOnly)
{
    TemporaryFolder folder;
    const Fixture long48k = wavInt("48000 frames", 16, 1, 48000);
    const std::string path = folder.write("long.wav", long48k.bytes);
    const String name = String::fromUTF8(path.c_str());

    AudioFile file;
    ASSERT_EQ(file.loadFromFile(name, 20000), AudioFile::loaded);
    ASSERT_EQ(file.getFrameCount(), 20000u);
    const float* samples = file.getSamples();
    ASSERT_NE(samples, nullptr);
    for (size_t i = 0; i < 20000; ++i)
        ASSERT_EQ(samples[i], long48k.samples[i]);

    // Header only: the fields of the file, no samples, the old block released.
    EXPECT_EQ(file.loadFromFile(name, 0, true), AudioFile::loaded);
    EXPECT_EQ(file.getFrameCount(), 48000u);
    EXPECT_EQ(file.getChannels(), 1);
    EXPECT_EQ(file.getSampleRate(), 48000u);
    EXPECT_FALSE(file.isReady());
    EXPECT_EQ(file.getSamples(), nullptr);
    EXPECT_EQ(file.loadFromFile(name, 20000, true), AudioFile::loaded);
    EXPECT_EQ(file.getFrameCount(), 20000u);

    // A frame limit larger than the file reads the whole file.
    EXPECT_EQ(file.loadFromFile(name, 100000), AudioFile::loaded);
    EXPECT_EQ(file.getFrameCount(), 48000u);

    // Of a truncated file, the frames that are there can be asked for; the rest cannot.
    Bytes cut = long48k.bytes;
    cut.resize(44 + 2 * 30000);
    const String cutName = String::fromUTF8(folder.write("cut.wav", cut).c_str());
    EXPECT_EQ(file.loadFromFile(cutName, 20000), AudioFile::loaded);
    EXPECT_EQ(file.getFrameCount(), 20000u);
    EXPECT_EQ(file.loadFromFile(cutName, 40000), AudioFile::damagedFile);
    EXPECT_EQ(file.loadFromFile(cutName, 0, true), AudioFile::damagedFile);
    EXPECT_EQ(file.getFrameCount(), 20000u);
}

// Callers that open the file themselves read the tag and hand the stream over.
TEST(AudioFile, ReadersOnAnOpenStream)
{
    TemporaryFolder folder;
    const auto all = fixtures();
    for (const auto& f : all)
    {
        if (f.code != AudioFile::loaded || f.frames == 0)
            continue;
        SCOPED_TRACE(f.name);
        std::FILE* stream = std::fopen(folder.write("stream" + f.extension, f.bytes).c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        char tag[4];
        ASSERT_EQ(std::fread(tag, 1, 4, stream), 4u);
        AudioFile file;
        const int code = std::memcmp(tag, "RIFF", 4) == 0 ? file.readWav(stream, 0, false) : file.readAiff(stream, 0, false);
        std::fclose(stream);
        ASSERT_EQ(code, AudioFile::loaded);
        expectLoaded(file, f);
    }
}

TEST(AudioFile, ResultTexts)
{
    EXPECT_STREQ(AudioFile::getResultText(AudioFile::loaded), "OK");
    const int codes[] = { AudioFile::cannotOpen,           AudioFile::damagedFile,         AudioFile::unusableSampleRate,
                          AudioFile::notAudioFile,         AudioFile::unsupportedEncoding, AudioFile::cannotAllocateTransfer,
                          AudioFile::cannotAllocateSamples };
    for (int code : codes)
        EXPECT_GT(std::strlen(AudioFile::getResultText(code)), 10u) << code;
    EXPECT_STRNE(AudioFile::getResultText(AudioFile::damagedFile), AudioFile::getResultText(AudioFile::notAudioFile));
    EXPECT_STRNE(AudioFile::getResultText(AudioFile::damagedFile), AudioFile::getResultText(AudioFile::unusableSampleRate));
}

// The same files read through libsndfile give the same samples, bit for bit.
TEST(AudioFileSndfile, SamplesAgreeWithLibsndfile)
{
    TemporaryFolder folder;
    int index = 0;
    int compared = 0;
    for (const auto& f : fixtures())
    {
        if (f.code != AudioFile::loaded || f.frames == 0 || !f.libsndfileReads)
            continue;
        SCOPED_TRACE(f.name);
        const std::string path = folder.write("sndfile" + std::to_string(index++) + f.extension, f.bytes);

        AudioFile file;
        ASSERT_EQ(file.loadFromFile(String::fromUTF8(path.c_str())), AudioFile::loaded);
        const float* ours = file.getSamples();

        SF_INFO info{};
        SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
        ASSERT_EQ(info.channels, int(file.getChannels()));
        ASSERT_EQ(info.frames, sf_count_t(file.getFrameCount()));
        std::vector<float> theirs(size_t(info.frames) * size_t(info.channels));
        ASSERT_EQ(sf_readf_float(sf, theirs.data(), info.frames), info.frames);
        sf_close(sf);

        const size_t frames = file.getFrameCount();
        for (size_t i = 0; i < frames; ++i)
            for (int c = 0; c < info.channels; ++c)
                ASSERT_EQ(ours[size_t(c) * frames + i], theirs[i * size_t(info.channels) + size_t(c)]) << "frame " << i << " channel " << c;
        ++compared;
    }
    EXPECT_GE(compared, 20);
}

} // namespace
