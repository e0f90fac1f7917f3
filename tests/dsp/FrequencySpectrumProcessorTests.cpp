#include "framework/dsp/FrequencySpectrumProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

class IdentityProcessor : public Ostrum::FrequencySpectrumProcessor<double>
{
public:
    using FrequencySpectrumProcessor::FrequencySpectrumProcessor;
    using FrequencySpectrumProcessor::operator=;
    int chunks = 0;

protected:
    void processSpectrum(Spectrum& in, Spectrum& out, int n) override
    {
        for (int k = 0; k < n; ++k)
        {
            out.real[k] = in.real[k];
            out.imaginary[k] = in.imaginary[k];
        }
    }
    void afterChunk(double*) override { ++chunks; }
};

std::vector<double> noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(0.1, 1.0); // never zero, so a gap is visible
    std::vector<double> x(n);
    for (auto& v : x)
        v = (rng() & 1) ? dist(rng) : -dist(rng);
    return x;
}

std::vector<double> run(IdentityProcessor& p, const std::vector<double>& x, const std::vector<int>& blocks, bool inPlace)
{
    std::vector<double> y(x.size());
    std::vector<double> buffer;
    std::size_t pos = 0, b = 0;
    while (pos < x.size())
    {
        const std::size_t n = std::min(x.size() - pos, static_cast<std::size_t>(blocks[b++ % blocks.size()]));
        if (inPlace)
        {
            buffer.assign(x.begin() + static_cast<std::ptrdiff_t>(pos), x.begin() + static_cast<std::ptrdiff_t>(pos + n));
            p.processBlock(buffer.data(), buffer.data(), static_cast<int>(n));
            std::copy(buffer.begin(), buffer.end(), y.begin() + static_cast<std::ptrdiff_t>(pos));
        }
        else
        {
            p.processBlock(x.data() + pos, y.data() + pos, static_cast<int>(n));
        }
        pos += n;
    }
    return y;
}

// The output is the input delayed by N - H, later by zero gaps only, never by more than H - 1 in
// total; returns the final delay.
int checkDelayedCopy(const std::vector<double>& x, const std::vector<double>& y, int N, int H)
{
    int d = N - H;
    for (std::size_t i = 0; i < y.size(); ++i)
    {
        for (;;)
        {
            const long src = static_cast<long>(i) - d;
            const double expected = src < 0 ? 0.0 : x[static_cast<std::size_t>(src)];
            if (std::abs(y[i] - expected) < 1e-9)
                break;
            EXPECT_LT(std::abs(y[i]), 1e-9) << "sample " << i << " is neither the delayed input nor a gap";
            ++d;
            if (d > N - 1)
            {
                ADD_FAILURE() << "delay grew beyond N - 1 at sample " << i;
                return d;
            }
            break;
        }
    }
    return d;
}

} // namespace

TEST(FrequencySpectrumProcessor, IdentityHookDelaysByFrameMinusHopWithGainOne)
{
    IdentityProcessor p(1024, 128, 4, 44100.0f);
    EXPECT_EQ(p.getFrameSize(), 1024);
    EXPECT_EQ(p.getHop(), 128);
    EXPECT_EQ(p.getZeroPaddingFactor(), 4);
    EXPECT_EQ(p.getBins(), 1024 * 4 / 2 + 1);
    EXPECT_EQ(p.getLatency(), 896);

    // An impulse at sample t comes out at t + N - H with amplitude 1.
    std::vector<double> x(8192, 0.0);
    x[300] = 1.0;
    const auto y = run(p, x, { 128 }, false);
    for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], i == 300 + 896 ? 1.0 : 0.0, 1e-12) << i;
}

TEST(FrequencySpectrumProcessor, BlocksOfAnySizeGiveADelayedCopyWithoutLoss)
{
    const auto x = noise(30720, 1); // a multiple of every block pattern that is a multiple of H
    std::mt19937 rng(5);
    std::vector<int> randomBlocks;
    for (int i = 0; i < 300; ++i)
        randomBlocks.push_back(1 + static_cast<int>(rng() % 700));
    const std::vector<std::vector<int>> patterns = { { 128 }, { 256 }, { 1536 }, { 64 }, { 100 }, { 1 }, { 513 }, randomBlocks };
    for (const auto& blocks : patterns)
        for (bool inPlace : { false, true })
        {
            SCOPED_TRACE(::testing::Message() << "first block " << blocks[0] << (inPlace ? " in place" : ""));
            IdentityProcessor p(1024, 128, 4, 48000.0f);
            const auto y = run(p, x, blocks, inPlace);
            const int d = checkDelayedCopy(x, y, 1024, 128);
            if (blocks.size() == 1 && blocks[0] % 128 == 0)
            {
                EXPECT_EQ(d, 896);
            }
            EXPECT_LE(d, 896 + 127);
        }
}

TEST(FrequencySpectrumProcessor, BlockShorterThanAHopGivesZerosUntilTheFirstHop)
{
    IdentityProcessor p(512, 128, 2, 44100.0f);
    std::vector<double> in(100, 1.0), out(100, 5.0);
    p.processBlock(in.data(), out.data(), 100);
    EXPECT_EQ(p.chunks, 0);
    for (double v : out)
        EXPECT_EQ(v, 0.0);
    p.processBlock(in.data(), out.data(), 100);
    EXPECT_EQ(p.chunks, 1);
}

TEST(FrequencySpectrumProcessor, RateMultiplierScalesFrameHopAndPadding)
{
    struct Case
    {
        float rate;
        int k;
    };
    for (Case c :
         { Case{ 44100.0f, 1 }, Case{ 48000.0f, 1 }, Case{ 88200.0f, 2 }, Case{ 96000.0f, 2 }, Case{ 176400.0f, 4 }, Case{ 192000.0f, 4 } })
    {
        IdentityProcessor p(1024, 128, 4, c.rate);
        EXPECT_EQ(p.getRateMultiplier(), c.k) << c.rate;
        EXPECT_EQ(p.getFrameSize(), 1024 * c.k);
        EXPECT_EQ(p.getHop(), 128 * c.k);
        EXPECT_EQ(p.getZeroPaddingFactor(), 4 * c.k);
        EXPECT_EQ(p.getBins(), 1024 * 4 * c.k * c.k / 2 + 1);
    }

    // At 96 kHz the delay doubles with the sizes.
    IdentityProcessor p(512, 128, 1, 96000.0f);
    const auto x = noise(12288, 2);
    const auto y = run(p, x, { 256 }, false);
    EXPECT_EQ(checkDelayedCopy(x, y, 1024, 256), 768);
}

TEST(FrequencySpectrumProcessor, CopyAssignmentTakesOverTheConfiguration)
{
    IdentityProcessor a(1024, 128, 4, 44100.0f), b(2048, 256, 2, 44100.0f);
    b.reserveInputCopy(2048);
    a = b;
    EXPECT_EQ(a.getFrameSize(), 2048);
    EXPECT_EQ(a.getHop(), 256);
    EXPECT_EQ(a.getBins(), 2049);
    EXPECT_EQ(a.getInputCopyCapacity(), 2048);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(a.getSynthesisWindow()[i], b.getSynthesisWindow()[i]);
    a.resetStreamingState();
    const auto x = noise(16384, 3);
    const auto y = run(a, x, { 2048 }, false);
    EXPECT_EQ(checkDelayedCopy(x, y, 2048, 256), 1792);
}

TEST(FrequencySpectrumProcessor, SinglePrecisionSynthesisFollowsTheDoubleOneWithinItsRounding)
{
    using Precision = Ostrum::FrequencySpectrumProcessor<double>::SynthesisPrecision;
    const auto x = noise(16384, 3);
    for (float rate : { 44100.0f, 96000.0f })
    {
        IdentityProcessor exact(1024, 128, 4, rate), single(1024, 128, 4, rate, Precision::singlePrecision);
        const auto a = run(exact, x, { 128 }, false), b = run(single, x, { 128 }, true);
        const int latency = exact.getLatency();
        double worst = 0.0;
        for (std::size_t i = static_cast<std::size_t>(latency) + 128; i < x.size(); ++i)
            worst = std::max(worst, std::abs(a[i] - b[i]));
        EXPECT_LT(worst, 1e-6) << rate; // the input peaks at 1: about -120 dB
        EXPECT_GT(worst, 0.0) << "the single path ran in double precision";
    }
}
