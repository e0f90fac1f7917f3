#include "Source/effects/SoftKneeCompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using Ostrum::SoftKneeCompressor;

namespace
{

constexpr float rate = 44100.0f;

// Times this short make both followers reach the detector level within one sample (1e-10), so a
// constant detector sets the state to its own level and the static law can be read off.
constexpr double instantMs = 0.001;

double dbToGain(double dB) { return std::pow(10.0, dB / 20.0); }

// The gain after a constant detector of `levelDb` has settled the state.
double settledGain(SoftKneeCompressor<double>& c, double levelDb)
{
    c.reset();
    const double key = dbToGain(levelDb);
    double gain = 0.0;
    for (int i = 0; i < 4; ++i)
        c.computeGain(key, 1.0, gain);
    return gain;
}

} // namespace

// The power stage's sag setting: threshold 0, knee 64 dB, slope 0.8.
TEST(SoftKneeCompressor, KneeOfSixtyFourDecibelsAroundZero)
{
    SoftKneeCompressor<double> c(0.0, instantMs, instantMs, rate);
    c.setSlope(0.8);
    c.setKneeWidth(64.0);
    EXPECT_DOUBLE_EQ(c.getKneeStart(), -32.0);
    EXPECT_DOUBLE_EQ(c.getKneeEnd(), 32.0);

    struct Case
    {
        double levelDb;
        double expectedDb;
    };
    const Case cases[] = {
        { -80.0, 0.0 }, // below the knee
        { -32.0, 0.0 }, // its start
        { -16.0, -0.2 / 128.0 * 16.0 * 16.0 },
        { 0.0, -1.6 },         // the threshold, half-way through the knee
        { 32.0, -0.2 * 32.0 }, // its end: both pieces agree
        { 40.0, -0.2 * 40.0 }, // above: (1 - slope) (T - e)
    };
    for (const auto& k : cases)
        EXPECT_NEAR(settledGain(c, k.levelDb), dbToGain(k.expectedDb), 1e-8) << k.levelDb << " dB";
}

TEST(SoftKneeCompressor, LawIsContinuousAndNeverAboveUnity)
{
    SoftKneeCompressor<double> c(-6.0, instantMs, instantMs, rate);
    for (double slope : { 0.0, 0.25, 0.8, 1.0 })
        for (double width : { 0.0, 6.0, 64.0 })
        {
            c.setSlope(slope);
            c.setKneeWidth(width);
            double previous = c.gainDecibelsForLevel(-100.0);
            for (double e = -100.0; e <= 100.0; e += 0.01)
            {
                const double g = c.gainDecibelsForLevel(e);
                EXPECT_LE(g, 0.0);
                EXPECT_NEAR(g, previous, 0.011) << "jump at " << e << " dB, slope " << slope << ", knee " << width;
                previous = g;
            }
        }
}

TEST(SoftKneeCompressor, SlopeOneNeverChangesTheGain)
{
    SoftKneeCompressor<double> c(0.0, 10.0, 100.0, rate);
    c.setSlope(1.0);
    c.setKneeWidth(64.0);
    double gain = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        const double x = 300.0 * std::sin(0.01 * i) * (i % 3000 < 1500 ? 1.0 : 1e-4);
        EXPECT_EQ(c.computeGain(x, x, gain), x);
        ASSERT_EQ(gain, 1.0);
    }
}

// Zero width is the hard knee on the smoothed level: nothing happens at or below the threshold.
TEST(SoftKneeCompressor, ZeroWidthIsAHardKneeOnTheLevel)
{
    SoftKneeCompressor<double> c(-10.0, instantMs, instantMs, rate);
    c.setSlope(0.5);
    c.setKneeWidth(0.0);
    EXPECT_EQ(settledGain(c, -40.0), 1.0);
    EXPECT_EQ(settledGain(c, -10.0), 1.0);
    EXPECT_NEAR(settledGain(c, 0.0), dbToGain(-5.0), 1e-8);
    c.setKneeWidth(-3.0);
    EXPECT_EQ(c.getKneeWidth(), 0.0);
}

// The setters keep the knee consistent in any order.
TEST(SoftKneeCompressor, SettersMoveTheKnee)
{
    SoftKneeCompressor<double> c(0.0, 44.0, 44.0, rate);
    c.setKneeWidth(20.0);
    c.setThresholdDecibels(-12.0);
    EXPECT_DOUBLE_EQ(c.getKneeStart(), -22.0);
    EXPECT_DOUBLE_EQ(c.getKneeEnd(), -2.0);
    EXPECT_DOUBLE_EQ(c.getThresholdLinear(), dbToGain(-12.0));
    c.setSlope(0.5);
    EXPECT_DOUBLE_EQ(c.gainDecibelsForLevel(-2.0), -0.5 * 10.0);
    c.setKneeWidth(10.0);
    EXPECT_DOUBLE_EQ(c.getKneeStart(), -17.0);
    EXPECT_DOUBLE_EQ(c.gainDecibelsForLevel(-7.0), -0.5 / 20.0 * 100.0);
}

// The state follows the level floored at the knee start with the attack time while it rises and
// the release time while it falls; reset returns it to 0 dB and the last gain to 1.
TEST(SoftKneeCompressor, StateFollowsTheFlooredLevel)
{
    SoftKneeCompressor<double> c(0.0, 44.0, 66.0, rate);
    c.setSlope(0.8);
    c.setKneeWidth(64.0);
    double gain = 0.0;

    // Silence: the state falls from 0 dB towards -32 dB with the release coefficient.
    const double release = 1.0 - std::exp(-1000.0 / (66.0 * rate));
    c.computeGain(0.0, 0.0, gain);
    EXPECT_NEAR(c.getGainState(), -32.0 * release, 1e-12);
    for (int i = 0; i < 100000; ++i)
        c.computeGain(0.0, 0.0, gain);
    EXPECT_NEAR(c.getGainState(), -32.0, 1e-9);
    EXPECT_NEAR(gain, 1.0, 1e-12);

    // A loud detector: one attack step from the knee start.
    const double attack = 1.0 - std::exp(-1000.0 / (44.0 * rate));
    const double s = c.getGainState();
    const double y = c.computeGain(100.0, 2.0, gain);
    EXPECT_NEAR(c.getGainState(), s + (40.0 - s) * attack, 1e-12);
    EXPECT_DOUBLE_EQ(y, 2.0 * gain);
    EXPECT_DOUBLE_EQ(c.getLastGain(), 1.0); // computeGain alone does not store the gain
    c.processSample(100.0);
    EXPECT_LT(c.getLastGain(), 1.0);

    c.reset();
    EXPECT_EQ(c.getGainState(), 0.0);
    EXPECT_EQ(c.getLastGain(), 1.0);
}

// Silence, NaN and infinities in the detector never make the output or the state non-finite.
TEST(SoftKneeCompressor, DegenerateDetectorsStayFinite)
{
    SoftKneeCompressor<double> c(0.0, 44.0, 44.0, rate);
    c.setSlope(0.8);
    c.setKneeWidth(64.0);
    double gain = 0.0;
    for (double key : { 0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), 1e-320 })
    {
        EXPECT_TRUE(std::isfinite(c.computeGain(key, 1.0, gain)));
        EXPECT_TRUE(std::isfinite(c.getGainState()));
    }
}

// A block is the sample law applied to each sample, the input its own key: the same samples,
// state and last gain, in place or not, in pieces of any length, at a slope of 1 (nothing
// scaled) and below, through silence, soft passages and past the knee.
TEST(SoftKneeCompressor, BlockInPlaceMatchesSamples)
{
    const struct
    {
        double slope;
        bool inPlace;
        int piece;
    } cases[] = { { 0.8, true, 512 }, { 0.8, false, 333 }, { 0.3, true, 1 }, { 1.0, false, 100 }, { 1.0, true, 64 } };
    for (const auto& k : cases)
    {
        SoftKneeCompressor<double> a(0.0, 44.0, 66.0, rate), b(0.0, 44.0, 66.0, rate);
        for (auto* c : { &a, &b })
        {
            c->setSlope(k.slope);
            c->setKneeWidth(64.0);
        }
        std::vector<double> x(3000);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = (i % 1000 > 900) ? 0.0 : 200.0 * std::sin(0.05 * (double)i) * (i % 1000 < 500 ? 1.0 : 0.002);
        std::vector<double> expected(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            expected[i] = b.processSample(x[i]);
        std::vector<double> y = k.inPlace ? x : std::vector<double>(x.size());
        for (std::size_t done = 0; done < x.size(); done += (std::size_t)k.piece)
        {
            const int n = (int)std::min<std::size_t>((std::size_t)k.piece, x.size() - done);
            a.process((k.inPlace ? y.data() : x.data()) + done, y.data() + done, n);
        }
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(y[i], expected[i]) << i << ", slope " << k.slope << ", piece " << k.piece;
        EXPECT_EQ(a.getLastGain(), b.getLastGain());
        EXPECT_EQ(a.getGainState(), b.getGainState());
    }
}
