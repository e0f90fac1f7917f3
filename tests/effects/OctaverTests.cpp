// The octaver: the shift law, an octave down on a sine, the unshifted path delayed by the
// vocoder's latency, the dry mix, the quality names, and quality changes handed to the audio
// thread while Shift changes arrive from another thread.

#include "Source/effects/Octaver.h"

#include "UnitTestKit.h"
#include "dsp/AllocationCounter.h"
#include "framework/dsp/FFTProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Ostrum;

namespace
{

std::vector<double> sine(double frequency, double rate, int n)
{
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = 0.5 * std::sin(2.0 * UnitTestKit::pi * frequency * i / rate);
    return x;
}

// The bin of the strongest partial of x[from .. from + 8192), Hann-windowed.
int strongestBin(const std::vector<double>& x, std::size_t from)
{
    const int n = 8192;
    std::vector<double> frame(n), re(n / 2 + 1), im(n / 2 + 1);
    for (int i = 0; i < n; ++i)
        frame[static_cast<std::size_t>(i)] =
            x[from + static_cast<std::size_t>(i)] * (0.5 - 0.5 * std::cos(2.0 * UnitTestKit::pi * i / (n - 1)));
    OouraFFTProcessor fft;
    fft.setSize(n);
    fft.forwardSplit(frame.data(), re.data(), im.data());
    int best = 1;
    for (int k = 2; k < n / 2; ++k)
        if (std::hypot(re[static_cast<std::size_t>(k)], im[static_cast<std::size_t>(k)])
            > std::hypot(re[static_cast<std::size_t>(best)], im[static_cast<std::size_t>(best)]))
            best = k;
    return best;
}

void setAlgorithm(Dovuvazov& octaver, const char* name)
{
    ASSERT_TRUE(octaver.setMetadata(String::fromUTF8("Algorithm"), Variant::fromUTF8(name)).ok) << name;
}

} // namespace

TEST(Octaver, ShiftLawInSemitoneStepsAndContinuous)
{
    const struct
    {
        float shift;
        float semitoneMode;
        double semitones;
    } cases[] = {
        { 0.0f, 1.0f, -12.0 }, { 0.5f, 1.0f, -6.0 },  { 1.0f, 1.0f, 0.0 },    { 0.999f, 1.0f, 0.0 }, { 0.92f, 1.0f, -1.0 },
        { 0.5f, 0.5f, -6.0 },  { 0.25f, 0.0f, -9.0 }, { 0.0f, 0.49f, -12.0 }, { 0.6f, 0.0f, -4.8 },  { 1.0f, 0.0f, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Dovuvazov::shiftRatio(c.shift, c.semitoneMode), std::pow(2.0, c.semitones / 12.0), 1e-6)
            << c.shift << " / " << c.semitoneMode;
}

TEST(Octaver, QualityNamesChooseTheVocoderSizes)
{
    const struct
    {
        const char* name;
        float rate;
        int frame, hop, bins;
    } cases[] = {
        { "PitchLock LQ / LL", 44100.0f, 1024, 128, 2049 },  { "PitchLock MQ / ML", 44100.0f, 2048, 256, 4097 },
        { "PitchLock HQ / HL", 44100.0f, 4096, 1024, 2049 }, { "PitchLock HQ / HL", 96000.0f, 8192, 2048, 8193 },
        { "no such quality", 48000.0f, 1024, 128, 2049 },
    };
    for (const auto& c : cases)
    {
        Dovuvazov octaver(String::fromUTF8("Octaver"));
        octaver.setSampleRate(c.rate);
        octaver.setBlockSize(256);
        setAlgorithm(octaver, c.name);
        std::vector<double> block(256, 0.0);
        octaver.processMono(block.data(), block.data(), 256);
        const auto& v = octaver.getActiveVocoder();
        EXPECT_EQ(v.getFrameSize(), c.frame) << c.name;
        EXPECT_EQ(v.getHop(), c.hop) << c.name;
        EXPECT_EQ(v.getBins(), c.bins) << c.name;
    }
    Dovuvazov octaver(String::fromUTF8("Octaver"));
    EXPECT_EQ(octaver.validateMetadata(String::fromUTF8("Algorithm"), Variant::fromUTF8("x")).message, String::fromUTF8("OK"));
    EXPECT_EQ(octaver.validateMetadata(String::fromUTF8("Algorithm"), Variant(3)).message, String::fromUTF8("KO"));
    EXPECT_EQ(octaver.validateMetadata(String::fromUTF8("Other"), Variant::fromUTF8("x")).message, String::fromUTF8("KO"));
    EXPECT_FALSE(octaver.setMetadata(String::fromUTF8("Algorithm"), Variant(3)).ok);
}

TEST(Octaver, ShiftMinusTwelveMovesA440HzSineTo220Hz)
{
    Dovuvazov octaver(String::fromUTF8("Octaver"));
    octaver.setBlockSize(512);
    octaver.setParameter(Dovuvazov::shiftParameter, 0.0f);
    const std::vector<double> out = UnitTestKit::processMono(octaver, sine(440.0, 44100.0, 44100));
    const double binWidth = 44100.0 / 8192.0;
    EXPECT_NEAR(strongestBin(out, 20000) * binWidth, 220.0, binWidth);
}

TEST(Octaver, DefaultsDelayTheInputByTheLatencyAndDryAddsTheUndelayedInput)
{
    const std::vector<double> in = sine(330.0, 44100.0, 16384);
    const int latency = 1024 - 128;
    for (float dry : { 0.0f, 1.0f })
    {
        Dovuvazov octaver(String::fromUTF8("Octaver"));
        octaver.setBlockSize(128);
        octaver.setParameter(Dovuvazov::dryParameter, dry);
        const std::vector<double> out = UnitTestKit::processMono(octaver, in);
        for (std::size_t i = 4096; i < in.size(); ++i)
            ASSERT_NEAR(out[i], in[i - latency] + dry * in[i], 1e-6) << "sample " << i << " dry " << dry;
    }
}

TEST(Octaver, AQualityChangeStartsFromSilenceAndAllocatesNothingOnTheAudioThread)
{
    Dovuvazov octaver(String::fromUTF8("Octaver"));
    octaver.setSampleRate(192000.0f);
    octaver.setBlockSize(256);
    std::vector<double> in = sine(440.0, 192000.0, 256), out(256);
    for (int k = 0; k < 40; ++k)
        octaver.processMono(in.data(), out.data(), 256);
    setAlgorithm(octaver, "PitchLock MQ / ML");
    octaver.setParameter(Dovuvazov::shiftParameter, 0.5f);
    long allocations = 0;
    {
        AllocationCounter::Scope scope;
        octaver.processMono(in.data(), out.data(), 256);
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(octaver.getActiveVocoder().getFrameSize(), 4 * 2048);
    for (double v : out)
        ASSERT_EQ(v, 0.0);
}

TEST(OctaverConcurrency, QualityChangesWhileShiftChangesAndBlocksRun)
{
    Dovuvazov octaver(String::fromUTF8("Octaver"));
    octaver.setBlockSize(128);
    std::atomic<bool> done{ false };
    std::thread shifter([&] {
        for (int i = 0; !done.load(); ++i)
            octaver.parameterChanged(Dovuvazov::shiftParameter, static_cast<float>(i % 13) / 12.0f);
    });
    std::thread quality([&] {
        const char* names[] = { "PitchLock MQ / ML", "PitchLock HQ / HL", "PitchLock LQ / LL" };
        for (int i = 0; i < 12; ++i)
            octaver.setMetadata(String::fromUTF8("Algorithm"), Variant::fromUTF8(names[i % 3]));
    });
    std::vector<double> in = sine(220.0, 44100.0, 128), out(128);
    bool finite = true;
    for (int k = 0; k < 300; ++k)
    {
        octaver.processMono(in.data(), out.data(), 128);
        for (double v : out)
            finite = finite && std::isfinite(v);
    }
    quality.join();
    done = true;
    shifter.join();
    EXPECT_TRUE(finite);
}
