// The reverb kit: the tap-read convention, the tapped early-reflection line, the all-pass filter
// and the nested chain elements.

#include "Source/effects/FractionalTappedDelayLine.h"
#include "Source/effects/NestedAllPassFilterChain.h"
#include "dsp/SignalKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Ostrum
{
namespace
{

using Chain = NestedAllPassFilterChain<double>;

std::vector<double> run(Chain& chain, const std::vector<double>& in)
{
    std::vector<double> out;
    for (double x : in)
        out.push_back(chain.process(x));
    return out;
}

TEST(ReverbTapRead, DelaysByQBeforeTheWriteAndByQMinusOneAfterIt)
{
    DelayLine<double> line(64, 44100.0f);
    for (int n = 0; n < 40; ++n)
    {
        const double before = tapRead(line, 10.25);
        line.write(static_cast<double>(n));
        line.advance();
        const double after = tapRead(line, 10.25);
        if (n < 12)
            continue;
        EXPECT_DOUBLE_EQ(before, n - 10.25);
        EXPECT_DOUBLE_EQ(after, n - 9.25);
    }
}

TEST(FractionalTappedDelayLine, EachReflectionLandsOnTheTwoSamplesAroundItsOffset)
{
    const EarlyReflectionTable table = EarlyReflectionTable::standard();
    struct Side
    {
        const std::vector<double>& ms;
        const std::vector<double>& gains;
    };
    for (const Side side : { Side{ table.leftMs, table.leftGains }, Side{ table.rightMs, table.rightGains } })
    {
        FractionalTappedDelayLine<double> line(44100.0f);
        line.addTaps(side.ms, side.gains);
        std::vector<double> expected(4000, 0.0);
        for (std::size_t t = 0; t < side.ms.size(); ++t)
        {
            const double q = 44100.0 * side.ms[t] / 1000.0;
            const auto k = static_cast<std::size_t>(q);
            expected[k] += side.gains[t] * (1.0 - (q - std::trunc(q)));
            expected[k + 1] += side.gains[t] * (q - std::trunc(q));
        }
        for (std::size_t n = 0; n < expected.size(); ++n)
            EXPECT_NEAR(line.process(n == 0 ? 1.0 : 0.0), expected[n], 1e-12) << "sample " << n;
    }

    // 19.7 ms is 868.77 samples: 0.23 and 0.77 of the gain 0.51 on samples 868 and 869.
    FractionalTappedDelayLine<double> first(44100.0f);
    first.addTap(19.7, 0.51);
    std::vector<double> out;
    for (int n = 0; n < 871; ++n)
        out.push_back(first.process(n == 0 ? 1.0 : 0.0));
    EXPECT_NEAR(out[868], 0.23 * 0.51, 1e-9);
    EXPECT_NEAR(out[869], 0.77 * 0.51, 1e-9);
    EXPECT_EQ(out[867], 0.0);
    EXPECT_EQ(out[870], 0.0);
}

TEST(FractionalTappedDelayLine, ASeventeenthTapDoublesTheArraysAndKeepsTheFirstSixteen)
{
    FractionalTappedDelayLine<double> line(44100.0f);
    for (int t = 0; t < 16; ++t)
        line.addTap(1.0 + t, 0.01 * t);
    EXPECT_EQ(line.getTapCapacity(), 16);
    line.addTap(40.0, 0.5);
    EXPECT_EQ(line.getTapCapacity(), 32);
    ASSERT_EQ(line.getTapCount(), 17);
    for (int t = 0; t < 16; ++t)
    {
        EXPECT_DOUBLE_EQ(line.getTapOffset(t), 44.1 * (1.0 + t));
        EXPECT_DOUBLE_EQ(line.getTapGain(t), 0.01 * t);
    }
    EXPECT_DOUBLE_EQ(line.getTapOffset(16), 44.1 * 40.0);
}

TEST(FractionalTappedDelayLine, ARateChangeKeepsTheOffsetsInMilliseconds)
{
    FractionalTappedDelayLine<double> line(44100.0f);
    line.addTap(19.7, 0.51);
    line.addTap(67.1, 0.17);
    line.setSampleRate(192000.0f);
    EXPECT_NEAR(line.getTapOffset(0), 19.7 * 192.0, 1e-6);
    EXPECT_NEAR(line.getTapOffset(1), 67.1 * 192.0, 1e-6);
    // The line still holds the whole second: the last tap reads a real delay, not a wrap.
    std::vector<double> out;
    for (int n = 0; n < 12900; ++n)
        out.push_back(line.process(n == 0 ? 1.0 : 0.0));
    EXPECT_NEAR(out[12883] + out[12884], 0.17, 1e-9);
}

TEST(AllPassFilter, PassesEveryFrequencyWithUnitGainAndLosesHOnEachPass)
{
    AllPassFilter<double> lossless(37, -0.6, 1.0, 44100.0f);
    double energy = 0.0;
    for (int n = 0; n < 20000; ++n)
    {
        const double y = lossless.processSample(n == 0 ? 1.0 : 0.0);
        energy += y * y;
    }
    EXPECT_NEAR(energy, 1.0, 1e-9);

    // y = h d + A w: A at once, then h - A^2, then -A h + A^3: h weighs what leaves the line for
    // the output, not what re-enters it.
    AllPassFilter<double> lossy(10, 0.5, 0.8, 44100.0f);
    std::vector<double> y;
    for (int n = 0; n < 21; ++n)
        y.push_back(lossy.processSample(n == 0 ? 1.0 : 0.0));
    EXPECT_DOUBLE_EQ(y[0], 0.5);
    EXPECT_DOUBLE_EQ(y[10], 0.8 - 0.25);
    EXPECT_DOUBLE_EQ(y[20], -0.5 * 0.8 + 0.5 * 0.25);
}

TEST(NestedAllPassFilterChain, TheIdentityChainPassesItsInput)
{
    Chain chain;
    EXPECT_EQ(chain.size(), 1);
    const auto x = SignalKit::randomSignal<double>(256, 3);
    EXPECT_EQ(run(chain, x), x);
}

TEST(NestedAllPassFilterChain, AnAllPassOfZeroCoefficientIsAPureDelayAndNestedDelaysAdd)
{
    Chain single;
    single.wrap<Chain::AllPassElement>(25, 0.0, 1.0, 44100.0f);
    const auto x = SignalKit::randomSignal<double>(300, 5);
    const auto y = run(single, x);
    for (std::size_t n = 0; n < x.size(); ++n)
        EXPECT_EQ(y[n], n < 25 ? 0.0 : x[n - 25]) << n;

    Chain nested;
    nested.wrap<Chain::AllPassElement>(7, 0.0, 1.0, 44100.0f);
    nested.wrap<Chain::AllPassElement>(25, 0.0, 1.0, 44100.0f);
    ASSERT_EQ(nested.size(), 3);
    const auto z = run(nested, x);
    for (std::size_t n = 0; n < x.size(); ++n)
        EXPECT_EQ(z[n], n < 32 ? 0.0 : x[n - 32]) << n;
}

TEST(NestedAllPassFilterChain, TheFeedforwardCombMixesTheInputWithTheSampleBefore)
{
    Chain chain;
    chain.wrap<Chain::FeedforwardCombElement>(0.219, 0.781, 44100.0f);
    const auto x = SignalKit::randomSignal<double>(128, 9);
    const auto y = run(chain, x);
    for (std::size_t n = 0; n < x.size(); ++n)
        EXPECT_DOUBLE_EQ(y[n], 0.781 * x[n] + 0.219 * (n == 0 ? 0.0 : x[n - 1]));
}

TEST(NestedAllPassFilterChain, AModulatedElementWithoutExcursionIsAnAllPassOfItsBase)
{
    Chain modulated;
    modulated.wrap<Chain::FeedforwardCombElement>(0.3, 0.7, 44100.0f);
    modulated.wrap<Chain::ModulatedAllPassElement>(120, 0, -0.4, 0.9, 44100.0f);
    Chain plain;
    plain.wrap<Chain::FeedforwardCombElement>(0.3, 0.7, 44100.0f);
    plain.wrap<Chain::AllPassElement>(120, -0.4, 0.9, 44100.0f);
    const auto x = SignalKit::randomSignal<double>(2000, 11);
    const auto a = run(modulated, x);
    const auto b = run(plain, x);
    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR(a[n], b[n], 1e-12) << n;
}

TEST(NestedAllPassFilterChain, TheModulatedReadSweepsBetweenBaseMinusAndPlusExcursion)
{
    Chain chain;
    auto& element = chain.wrap<Chain::ModulatedAllPassElement>(300, 40, 0.0, 1.0, 1000.0f);
    // 0.1 Hz at 1000 Hz: a 10000-sample period; a quarter in, the read sits at base + excursion.
    EXPECT_EQ(element.lfo.period, 10000);
    std::vector<double> y;
    for (int n = 0; n < 3000; ++n)
        y.push_back(chain.process(n == 2500 - 340 ? 1.0 : 0.0));
    EXPECT_NEAR(y[2500], 1.0, 1e-3);

    element.setSampleRate(2000.0f);
    EXPECT_EQ(element.getBase(), 600);
    EXPECT_EQ(element.getExcursion(), 80);
    EXPECT_EQ(element.lfo.period, 20000);
}

} // namespace
} // namespace Ostrum
