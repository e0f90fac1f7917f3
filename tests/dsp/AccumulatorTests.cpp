#include "framework/dsp/Accumulators.h"
#include "framework/dsp/Windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

// Records the first sample of every frame and checks each frame's contents against the stream.
class RecordingAccumulator : public Ostrum::BufferedAccumulator<double, double>
{
public:
    RecordingAccumulator(int L, int hop, const std::vector<double>& stream) : BufferedAccumulator(L, hop), stream(stream) {}
    void getResult(double* out) override { *out = static_cast<double>(starts.size()); }
    void processBlock(const double* frame, int n) override
    {
        ASSERT_EQ(n, getFrameLength());
        const auto expectedStart = static_cast<std::size_t>(frameCount) * static_cast<std::size_t>(hop);
        for (int i = 0; i < n; ++i)
            if (frame[i] != stream[expectedStart + static_cast<std::size_t>(i)])
            {
                ++wrongFrames;
                break;
            }
        starts.push_back(frame[0]);
    }
    const std::vector<double>& stream;
    std::vector<double> starts;
    int wrongFrames = 0;
};

} // namespace

TEST(Accumulators, FramesAreRightWhateverTheBlockSizes)
{
    const int L = 4096, hop = 1024;
    std::vector<double> stream(40000);
    for (std::size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<double>(i);

    std::mt19937 rng(2);
    const std::vector<std::vector<int>> blockPatterns = {
        { 1 }, { 7 }, { 1023 }, { 1024 }, { 1025 }, { 4095 }, { 4096 }, { 5000 }, { 40000 }, { 3, 2000, 1, 9000 },
    };
    for (std::size_t pattern = 0; pattern <= blockPatterns.size(); ++pattern)
    {
        std::vector<int> blocks;
        if (pattern < blockPatterns.size())
            blocks = blockPatterns[pattern];
        else
            for (int i = 0; i < 200; ++i)
                blocks.push_back(1 + static_cast<int>(rng() % 700));
        SCOPED_TRACE(::testing::Message() << "pattern " << pattern << " first block " << blocks[0]);

        RecordingAccumulator acc(L, hop, stream);
        std::size_t fed = 0, b = 0;
        while (fed < stream.size())
        {
            const std::size_t n = std::min(stream.size() - fed, static_cast<std::size_t>(blocks[b++ % blocks.size()]));
            acc.push(stream.data() + fed, static_cast<int>(n));
            fed += n;
            // Frames close after L samples, then every hop samples.
            const std::int64_t expectedFrames = fed < static_cast<std::size_t>(L) ? 0 : 1 + static_cast<std::int64_t>((fed - L) / hop);
            ASSERT_EQ(acc.getFrameCount(), expectedFrames) << "after " << fed;
            ASSERT_EQ(acc.getPosition(), expectedFrames == 0 ? 0 : hop * (expectedFrames - 1) + L);
        }
        EXPECT_EQ(acc.wrongFrames, 0);
        for (std::size_t f = 0; f < acc.starts.size(); ++f)
            ASSERT_EQ(acc.starts[f], static_cast<double>(f * hop));
    }
}

TEST(Accumulators, FrameCountsAndPositionAt4095_4096_5120)
{
    Ostrum::SpectrumAccumulator<double> acc(4096, 8);
    std::vector<double> x(5120, 0.25);
    acc.push(x.data(), 4095);
    EXPECT_EQ(acc.getFrameCount(), 0);
    EXPECT_EQ(acc.getPosition(), 0);
    acc.push(x.data(), 1);
    EXPECT_EQ(acc.getFrameCount(), 1);
    EXPECT_EQ(acc.getPosition(), 4096);
    acc.push(x.data(), 1024);
    EXPECT_EQ(acc.getFrameCount(), 2);
    EXPECT_EQ(acc.getPosition(), 5120);

    acc.reset();
    EXPECT_EQ(acc.getFrameCount(), 0);
    EXPECT_EQ(acc.getPosition(), 0);
}

TEST(SpectrumAccumulator, ReturnsZerosBeforeItsFirstFrame)
{
    Ostrum::SpectrumAccumulator<double> acc(2048, 10);
    std::vector<double> result(2050, 123.0);
    double* out = result.data();
    acc.getResult(&out);
    for (double v : result)
        ASSERT_EQ(v, 0.0);

    std::vector<double> x(2047, 1.0);
    acc.push(x.data(), 2047);
    acc.getResult(&out);
    for (double v : result)
        ASSERT_EQ(v, 0.0);
}

TEST(SpectrumAccumulator, AveragesTheWindowedMagnitudeSpectrumOverFrames)
{
    const int L = 2048;
    Ostrum::SpectrumAccumulator<double> acc(L, 10);
    // The window is the symmetric Hann window and the gain 1 / its mean.
    std::vector<double> hann(L);
    Ostrum::fillWindow(hann.data(), L, 10, 3.0);
    EXPECT_NEAR(acc.getWindowGain(), 1.0 / Ostrum::meanOfBuffer(hann.data(), L), 1e-15);

    // A full-scale sine on bin 64: after window and gain its bin holds about L/2, the neighbours
    // L/4 (Hann), the rest nearly nothing; every frame is alike, so the average is the same.
    const int bin = 64;
    std::vector<double> x(L + 4 * 1024);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2.0 * M_PI * bin * static_cast<double>(i) / L);
    acc.push(x.data(), static_cast<int>(x.size()));
    EXPECT_EQ(acc.getFrameCount(), 5);
    std::vector<double> result(L + 2);
    double* out = result.data();
    acc.getResult(&out);
    EXPECT_NEAR(result[2 * bin], L / 2.0, 0.01 * L / 2.0);
    EXPECT_NEAR(result[2 * (bin + 1)], L / 4.0, 0.01 * L / 4.0);
    EXPECT_NEAR(result[2 * (bin - 1)], L / 4.0, 0.01 * L / 4.0);
    EXPECT_LT(result[2 * (bin + 5)], 1e-2 * L);
    for (int k = 0; k <= L / 2; ++k)
        ASSERT_EQ(result[static_cast<std::size_t>(2 * k + 1)], 0.0);

    acc.reset();
    acc.getResult(&out);
    for (double v : result)
        ASSERT_EQ(v, 0.0);
}

// ---- pitch detection ------------------------------------------------------------------------

namespace
{

// The pitch in Hz that a tuner's accumulator (hop 1024, method 2, reset before) finds in one
// window of the tone, taken 2048 samples into it.
double detectedHz(Ostrum::PitchAccumulator<double>& acc, double frequency, double rate, double phase)
{
    acc.reset();
    const int W = acc.getFrameLength();
    static std::vector<double> x;
    x.resize(static_cast<std::size_t>(W));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5 * std::sin(2.0 * M_PI * frequency * static_cast<double>(i + 2048) / rate + phase);
    acc.push(x.data(), W);
    EXPECT_EQ(acc.getFrameCount(), 1);
    double f = 0.0;
    acc.getResult(&f);
    return f * rate;
}

double cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

const double rates[] = { 44100.0, 48000.0, 96000.0, 176400.0, 192000.0 };

// E1 (41.2 Hz) to E6 (1318.5 Hz) in steps of 22 cents, which fall between the notes.
std::vector<double> sweep()
{
    std::vector<double> f;
    for (double x = 41.2034; x <= 1318.6; x *= std::pow(2.0, 22.0 / 1200.0))
        f.push_back(x);
    f.push_back(1318.51);
    return f;
}

} // namespace

// With the tuner's window of 4096 samples lags below 2048 are searched, so a pitch is found
// down to a little above fs / 2048: 21.5 Hz at 44.1 kHz, 46.9 Hz at 96 kHz, 86.1 Hz at
// 176.4 kHz and 93.8 Hz at 192 kHz. Every tone above that bound is within 1 cent.
TEST(PitchDetector, TunerWindowIsWithinOneCentWhereItsLagRangeReaches)
{
    for (double rate : rates)
    {
        Ostrum::PitchAccumulator<double> acc(4096, 1024, 2, static_cast<float>(rate));
        for (double f : sweep())
        {
            if (f <= rate / 2046.0)
                continue;
            for (double phase : { 0.3, 2.0 })
            {
                SCOPED_TRACE(::testing::Message() << f << " Hz at " << rate << " Hz, phase " << phase);
                ASSERT_LT(std::abs(cents(detectedHz(acc, f, rate, phase), f)), 1.0);
            }
        }
    }
}

// A window grown with the rate, 4096 * max(1, trunc(fs / 44100)) samples, keeps the range from
// 41 Hz up at every rate.
TEST(PitchDetector, RateScaledWindowIsWithinOneCentFrom41To1319HzAtEveryRate)
{
    for (double rate : rates)
    {
        const int k = std::max(1, static_cast<int>(rate / 44100.0));
        Ostrum::PitchAccumulator<double> acc(4096 * k, 1024, 2, static_cast<float>(rate));
        for (double f : sweep())
            for (double phase : { 0.0, 2.5 })
            {
                SCOPED_TRACE(::testing::Message() << f << " Hz at " << rate << " Hz, phase " << phase);
                ASSERT_LT(std::abs(cents(detectedHz(acc, f, rate, phase), f)), 1.0);
            }
    }
}

// The first peak past a normalised correlation of 0.5 can be the period of a strong partial; a
// clearly better fit a few periods further replaces it.
TEST(PitchDetector, StrongSecondHarmonicStillGivesTheFundamental)
{
    const double rate = 48000.0, f0 = 110.0;
    const int W = 4096;
    std::vector<double> x(W);
    for (int i = 0; i < W; ++i)
    {
        const double t = 2.0 * M_PI * f0 * i / rate;
        x[static_cast<std::size_t>(i)] = 0.3 * std::sin(t) + std::sin(2.0 * t + 0.4) + 0.2 * std::sin(3.0 * t + 1.0);
    }
    Ostrum::PitchDetector<double> detector(W, static_cast<float>(rate));
    const auto r = detector.detect(x.data(), 2);
    EXPECT_LT(std::abs(cents(r.frequency * rate, f0)), 1.0);
}

TEST(PitchDetector, EveryMethodFindsThePeriodOfASine)
{
    const int W = 4096;
    std::vector<double> x(W);
    for (int i = 0; i < W; ++i)
        x[static_cast<std::size_t>(i)] = std::sin(2.0 * M_PI * i / 100.0);
    Ostrum::PitchDetector<double> detector(W, 44100.0f);
    for (int method = 0; method <= 3; ++method)
    {
        SCOPED_TRACE(::testing::Message() << "method " << method);
        const auto r = detector.detect(x.data(), method);
        EXPECT_GT(r.clarity, 0.99);
        EXPECT_LE(r.clarity, 1.0);
        if (method >= 2)
        {
            EXPECT_NEAR(r.frequency, 0.01, 0.01 * 1e-4);
        }
        else
        {
            // Methods 0 and 1 rank every period of a pure tone alike: they report a multiple of it.
            const double periods = 1.0 / (r.frequency * 100.0);
            EXPECT_NEAR(periods, std::round(periods), 1e-3);
        }
    }
}

TEST(PitchDetector, SilenceAndDCHaveNoPitch)
{
    const int W = 4096;
    Ostrum::PitchDetector<double> detector(W, 48000.0f);
    std::vector<double> silence(W, 0.0), dc(W, 0.7);
    for (int method = 0; method <= 3; ++method)
    {
        SCOPED_TRACE(::testing::Message() << "method " << method);
        const auto s = detector.detect(silence.data(), method);
        EXPECT_EQ(s.frequency, 0.0);
        EXPECT_EQ(s.clarity, 0.0);
        if (method != 3)
        {
            const auto d = detector.detect(dc.data(), method);
            EXPECT_EQ(d.frequency, 0.0);
            EXPECT_EQ(d.clarity, 0.0);
        }
    }

    // Through the accumulator: the latest result stays 0.
    Ostrum::PitchAccumulator<double> acc(W, 1024, 2, 48000.0f);
    std::vector<double> block(3 * W, 0.0);
    acc.push(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(acc.getFrameCount(), 9);
    EXPECT_EQ(acc.getLastFrequency(), 0.0);
}

TEST(PitchAccumulator, ResultIsZeroUntilTheFirstFrameAndAfterReset)
{
    Ostrum::PitchAccumulator<double> acc(4096, 1024, 2, 44100.0f);
    std::vector<double> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2.0 * M_PI * static_cast<double>(i) / 100.0);
    acc.push(x.data(), 4095);
    EXPECT_EQ(acc.getLastFrequency(), 0.0);
    acc.push(x.data() + 4095, 1);
    EXPECT_NEAR(acc.getLastFrequency(), 0.01, 1e-6);
    acc.reset();
    EXPECT_EQ(acc.getLastFrequency(), 0.0);
    EXPECT_EQ(acc.getPosition(), 0);
}
