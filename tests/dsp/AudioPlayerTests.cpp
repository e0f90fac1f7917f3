#include "framework/dsp/AudioPlayer.h"

#include "dsp/AllocationCounter.h"
#include "dsp/AudioFileFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace Ostrum;
using namespace AudioFixtures;

namespace
{

// A buffer whose sample i is i + 1, so that zeros stand out.
void fillCounting(SamplePlayer<double>& p, int32_t n)
{
    p.setLength(n);
    for (int32_t i = 0; i < n; ++i)
        p.getData()[i] = double(i + 1);
}

std::vector<double> readSamples(SamplePlayer<double>& p, int n)
{
    std::vector<double> out(static_cast<size_t>(n), -1.0);
    p.read(out.data(), n);
    return out;
}

struct ReadCase
{
    const char* name;
    bool looping;
    int32_t start, end, position;
    int n;
    std::vector<double> expected; // sample values (index + 1), 0 for silence
    int32_t positionAfter;
};

TEST(SamplePlayer, ReadsLoopsAndStops)
{
    const ReadCase cases[] = {
        { "loop wraps to start", true, 10, 19, 18, 5, { 19, 20, 11, 12, 13 }, 13 },
        { "one-shot stops at end + 1", false, 10, 19, 18, 5, { 19, 20, 0, 0, 0 }, 20 },
        { "stopped one-shot reads silence", false, 10, 19, 20, 3, { 0, 0, 0 }, 20 },
        { "inside the range", true, 10, 19, 12, 3, { 13, 14, 15 }, 15 },
        { "ending exactly at end", true, 10, 19, 17, 3, { 18, 19, 20 }, 10 },
        { "several turns of a short loop", true, 2, 4, 3, 10, { 4, 5, 3, 4, 5, 3, 4, 5, 3, 4 }, 4 },
        { "one-sample loop", true, 7, 7, 7, 3, { 8, 8, 8 }, 7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SamplePlayer<double> p(c.looping);
        fillCounting(p, 30);
        p.setStart(c.start);
        p.setEnd(c.end);
        p.setPosition(c.position);
        EXPECT_EQ(readSamples(p, c.n), c.expected);
        EXPECT_EQ(p.getPosition(), c.positionAfter);
    }

    SamplePlayer<double> empty;
    EXPECT_EQ(readSamples(empty, 4), std::vector<double>(4, 0.0));
}

TEST(SamplePlayer, AdvanceAndClampRange)
{
    SamplePlayer<double> loop(true);
    fillCounting(loop, 10);
    loop.setEnd(9);
    loop.advance(25); // range of 10 from 0
    EXPECT_EQ(loop.getPosition(), 5);
    loop.advance(0);
    EXPECT_EQ(loop.getPosition(), 5);

    SamplePlayer<double> once(false);
    fillCounting(once, 10);
    once.setEnd(9);
    once.advance(25);
    EXPECT_EQ(once.getPosition(), 10);

    struct ClampCase
    {
        int32_t length, start, end, position;
        int32_t start2, end2, position2;
    };
    const ClampCase cases[] = {
        { 10, 5, 3, 4, 5, 5, 5 },    // end < start: end = start; position < start: start
        { 10, 2, 15, 12, 2, 9, 10 }, // end beyond the data; position past end: end + 1
        { 10, 12, 15, 0, 0, 9, 0 },  // end cut to the data first, then the start beyond it -> 0
        { 10, -3, 4, 2, 0, 4, 2 },   // negative start
        { 0, 3, 5, 7, 0, 0, 1 },     // no data
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.start << " " << c.end << " " << c.position);
        SamplePlayer<double> p;
        p.setLength(c.length);
        p.setStart(c.start);
        p.setEnd(c.end);
        p.setPosition(c.position);
        p.clampRange();
        EXPECT_EQ(p.getStart(), c.start2);
        EXPECT_EQ(p.getEnd(), c.end2);
        EXPECT_EQ(p.getPosition(), c.position2);
    }
}

// Mono 16-bit WAV files whose sample i is values[i] / 32768.
std::string writeWav(TemporaryFolder& folder, const std::string& name, const std::vector<int64_t>& values, uint32_t rate)
{
    return folder.write(name, riff({ { "fmt ", fmtPayload(1, 1, rate, 2, 16) }, { "data", encodeInts(values, 2, false) } }));
}

std::vector<int64_t> ramp(int n, int step = 7)
{
    std::vector<int64_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = 100 + int64_t(i) * step;
    return v;
}

std::vector<double> readPlayer(AudioPlayerMono<double>& p, int n)
{
    std::vector<double> out(static_cast<size_t>(n), -1.0);
    p.read(out.data(), n);
    return out;
}

double value(int64_t v) { return double(v) / 32768.0; }

struct PlayerFixture
{
    TemporaryFolder folder;
    std::vector<int64_t> a = ramp(441);
    std::vector<int64_t> b = ramp(441, -5);
    String fileA = String::fromUTF8(writeWav(folder, "a.wav", a, 44100).c_str());
    String fileB = String::fromUTF8(writeWav(folder, "b.wav", b, 44100).c_str());
    String notAudio = String::fromUTF8(folder.write("text.wav", Bytes{ 'h', 'e', 'l', 'l', 'o' }).c_str());

    // The owners' calling order: buffer length, load, take, end, start.
    void load(AudioPlayerMono<double>& p, const String& file, float ms, float start = 0.0f, float end = 1.0f)
    {
        p.setBufferLength(ms);
        const Result r = p.loadFile(file);
        ASSERT_TRUE(r.ok);
        ASSERT_STREQ(r.message.toUTF8(), "OK");
        p.advance(0);
        p.setEndPosition(end);
        p.setStartPosition(start);
    }
};

TEST(AudioPlayerMono, PlaysTheFileInALoopOrOnce)
{
    PlayerFixture f;
    for (bool looping : { true, false })
    {
        SCOPED_TRACE(looping ? "looping" : "one-shot");
        AudioPlayerMono<double> p(44100.0f, looping);
        f.load(p, f.fileA, 10.0f); // 441 samples
        EXPECT_FLOAT_EQ(p.getLengthMs(), 10.0f);

        const auto out = readPlayer(p, 441 + 10);
        for (int i = 0; i < 441; ++i)
            ASSERT_EQ(out[size_t(i)], value(f.a[size_t(i)])) << i;
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(out[size_t(441 + i)], looping ? value(f.a[size_t(i)]) : 0.0) << i;
        if (!looping)
        {
            EXPECT_EQ(readPlayer(p, 5), std::vector<double>(5, 0.0));
        }

        // reset goes back to the start.
        p.reset();
        EXPECT_EQ(readPlayer(p, 1)[0], value(f.a[0]));
    }
}

TEST(AudioPlayerMono, StartAndEndPositionsAreFractionsOfTheLength)
{
    PlayerFixture f;
    AudioPlayerMono<double> p(44100.0f, true);
    f.load(p, f.fileA, 10.0f, 0.5f, 0.75f); // start ceil(220.5) = 221, end ceil(330.75) = 331
    p.reset();
    const auto out = readPlayer(p, 111 + 3);
    for (int i = 0; i < 111; ++i)
        ASSERT_EQ(out[size_t(i)], value(f.a[size_t(221 + i)])) << i;
    EXPECT_EQ(out[111], value(f.a[221]));
    EXPECT_EQ(out[113], value(f.a[223]));
}

TEST(AudioPlayerMono, BufferLengthCutsOrPadsTheAudio)
{
    PlayerFixture f;
    {
        AudioPlayerMono<double> p(44100.0f, true);
        f.load(p, f.fileA, 5.0f); // ceil(220.5) = 221 samples
        const auto out = readPlayer(p, 222);
        EXPECT_EQ(out[220], value(f.a[220]));
        EXPECT_EQ(out[221], value(f.a[0]));
    }
    {
        AudioPlayerMono<double> p(44100.0f, false);
        f.load(p, f.fileA, 20.0f); // 882 samples
        const auto out = readPlayer(p, 900);
        EXPECT_EQ(out[440], value(f.a[440]));
        for (int i = 441; i < 900; ++i)
            ASSERT_EQ(out[size_t(i)], 0.0) << i;
    }
}

// A file at another rate is converted: trunc(n x player rate / file rate) + 1 samples.
TEST(AudioPlayerMono, FileAtAnotherRateIsConverted)
{
    TemporaryFolder folder;
    const String file = String::fromUTF8(writeWav(folder, "48k.wav", std::vector<int64_t>(1000, 16384), 48000).c_str());
    AudioPlayerMono<double> p(44100.0f, false);
    p.setBufferLength(100.0f); // 4410 samples
    ASSERT_TRUE(p.loadFile(file).ok);
    p.advance(0);
    p.setEndPosition(1.0f);
    const auto out = readPlayer(p, 4410);
    // 1000 x 0.91875 = 918.75: 919 converted samples, then the buffer's silence.
    EXPECT_NEAR(out[400], 0.5, 1e-6);
    EXPECT_GT(std::abs(out[918]), 0.05);
    for (int i = 919; i < 4410; ++i)
        ASSERT_EQ(out[size_t(i)], 0.0) << i;
}

TEST(AudioPlayerMono, FailedLoadKeepsThePlayingBuffer)
{
    PlayerFixture f;
    AudioPlayerMono<double> p(44100.0f, true);
    f.load(p, f.fileA, 10.0f);
    readPlayer(p, 100);

    const Result r = p.loadFile(f.notAudio);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message.toUTF8(), "Error loading file");
    EXPECT_FALSE(p.loadFile(String::fromUTF8("/nonexistent/file.wav")).ok);
    EXPECT_EQ(readPlayer(p, 1)[0], value(f.a[100]));
    EXPECT_FLOAT_EQ(p.getLengthMs(), 10.0f);
}

// Which position a new buffer starts at: a new file or a new length taken while playing keeps
// the position; a new length given to a file that has not started yet starts it at its start.
TEST(AudioPlayerMono, HandOverKeepsOrResetsThePosition)
{
    PlayerFixture f;
    {
        AudioPlayerMono<double> p(44100.0f, true);
        f.load(p, f.fileA, 10.0f);
        readPlayer(p, 100);
        ASSERT_TRUE(p.loadFile(f.fileB).ok);
        EXPECT_EQ(readPlayer(p, 1)[0], value(f.b[100]));
        p.setBufferLength(20.0f);
        EXPECT_EQ(readPlayer(p, 1)[0], value(f.b[101]));
    }
    {
        AudioPlayerMono<double> p(44100.0f, true);
        f.load(p, f.fileA, 10.0f);
        readPlayer(p, 100);
        ASSERT_TRUE(p.loadFile(f.fileB).ok);
        p.setBufferLength(10.0f);
        EXPECT_EQ(readPlayer(p, 1)[0], value(f.b[0]));
    }
}

TEST(AudioPlayerMono, RateChangeRescalesAndConvertsAgain)
{
    PlayerFixture f;
    AudioPlayerMono<double> p(44100.0f, true);
    f.load(p, f.fileA, 10.0f, 0.0f, 1.0f);
    p.setSampleRate(88200.0f);
    EXPECT_EQ(p.getSampleRate(), 88200.0f);
    p.reset();
    // 882 samples of the file at twice the rate (883 converted, cut to the buffer), looping.
    const auto out = readPlayer(p, 883);
    // Away from the ends of the file (where the converter rings on the jumps from and to
    // silence), every second sample is the file's.
    for (int i = 200; i < 680; i += 2)
        ASSERT_NEAR(out[size_t(i)], value(f.a[size_t(i / 2)]), 1e-3) << i;
    EXPECT_EQ(out[882], out[0]);
}

// The audio side allocates and frees nothing, also when it takes a new buffer.
TEST(AudioPlayerMono, ReadAndAdvanceAllocateNothing)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "no allocation counter in this build";
    PlayerFixture f;
    AudioPlayerMono<double> p(44100.0f, true);
    p.setBufferLength(10.0f);
    ASSERT_TRUE(p.loadFile(f.fileA).ok);
    std::vector<double> block(512);
    {
        AllocationCounter::Scope scope;
        p.advance(0);
        p.read(block.data(), 512);
        p.advance(700);
        EXPECT_EQ(scope.count(), 0);
    }
    ASSERT_TRUE(p.loadFile(f.fileB).ok);
    p.setBufferLength(20.0f);
    p.setEndPosition(0.5f);
    p.reset();
    {
        AllocationCounter::Scope scope;
        p.read(block.data(), 512);
        EXPECT_EQ(scope.count(), 0);
    }
    ASSERT_TRUE(p.loadFile(f.fileA).ok);
}

// The setting thread loads files and changes lengths and ranges while the audio thread reads:
// every block comes whole from one buffer (one file's constant value, or the buffer's silence).
TEST(AudioPlayerConcurrency, LoadsAndLengthChangesAgainstReads)
{
    TemporaryFolder folder;
    const String quarter = String::fromUTF8(writeWav(folder, "q.wav", std::vector<int64_t>(2000, 8192), 44100).c_str());
    const String half = String::fromUTF8(writeWav(folder, "h.wav", std::vector<int64_t>(3000, 16384), 44100).c_str());

    AudioPlayerMono<double> p(44100.0f, true);
    p.setBufferLength(50.0f);
    ASSERT_TRUE(p.loadFile(quarter).ok);

    std::atomic<bool> done{ false };
    std::atomic<int> badBlocks{ 0 };
    std::thread audio([&] {
        std::vector<double> block(64);
        while (!done.load())
        {
            p.read(block.data(), 64);
            double seen = 0;
            for (double x : block)
            {
                if (x != 0.0 && x != 0.25 && x != 0.5)
                    badBlocks.fetch_add(1);
                if (x != 0.0 && seen != 0.0 && x != seen)
                    badBlocks.fetch_add(1);
                if (x != 0.0)
                    seen = x;
            }
            p.advance(3);
        }
    });

    for (int i = 0; i < 1000; ++i)
    {
        p.setBufferLength(float(10 + (i * 7) % 90));
        EXPECT_TRUE(p.loadFile(i % 2 == 0 ? half : quarter).ok);
        p.setEndPosition(float((i * 13) % 100) / 100.0f);
        p.setStartPosition(float((i * 29) % 100) / 100.0f);
        if (i % 10 == 0)
            p.reset();
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(badBlocks.load(), 0);
}

} // namespace
