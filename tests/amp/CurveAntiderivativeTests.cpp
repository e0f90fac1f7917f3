// The antiderivatives behind the valve stages' anti-aliasing: exact against a fine quadrature of
// curve times weight, across knots, weight joins and both outside rules; and what they buy, a
// hard-driven stage that folds far less back into the band than its curve sampled plainly.

#include "Source/amp/CurveAntiderivative.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"
#include "tests/amp/AliasingKit.h"
#include "tests/amp/PreampTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrum;
using PreampTestKit::OwnedCurveTable;
using PreampTestKit::weightAt;

namespace
{

// The integral from 0 to x of curve times weight, by the midpoint rule on a fine grid.
double quadrature(const CurveTable& t, const CurveWeight& w, double x)
{
    constexpr int n = 400000;
    const double h = x / n;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double s = (i + 0.5) * h;
        sum += t(s) * weightAt(w, s);
    }
    return sum * h;
}

struct AntiderivativeCase
{
    const char* name;
    CurveWeight weight;
};

TEST(CurveAntiderivative, MatchesTheIntegralOfCurveTimesWeight)
{
    // A curve with a line below and a constant above, over [-4.2, 8.3): the weights' joins at 0 and
    // 5 V fall inside it, and the arguments reach far outside on both sides.
    const OwnedCurveTable table(
        -4.2, 125, [](double x) { return 1e-3 * (1.0 + std::tanh(0.6 * x)) + 2e-4 * x; }, true, 1e-5);
    const double gs = 1.0 / 220000.0;
    const AntiderivativeCase cases[] = {
        { "plain curve", CurveWeight::one() },
        { "quadratic grid law", gridLawWeight(GridLaw::quadratic, gs) },
        { "polynomial grid law", gridLawWeight(GridLaw::polynomial, gs) },
    };
    for (const AntiderivativeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CurveAntiderivative F(table.table, c.weight);
        EXPECT_NEAR(F(0.0), 0.0, 1e-15);
        for (double x : { -300.0, -4.2, -3.05, -0.01, 0.01, 2.5, 4.99, 5.0, 5.3, 8.29, 8.3, 40.0, 300.0 })
        {
            const double expected = quadrature(table.table, c.weight, x);
            EXPECT_NEAR(F(x), expected, 1e-8 * std::abs(expected) + 1e-15) << "x = " << x;
        }
    }
}

TEST(CurveAntiderivative, SmallStepsTakeTheMidpointAndLargeOnesTheMean)
{
    const OwnedCurveTable table(-4.0, 80, [](double x) { return 100.0 - 30.0 * std::tanh(x); });
    const CurveAntiderivative F(table.table, CurveWeight::one());
    const auto mean = [&](double a, double b) {
        return antialiasedValue(b - a, F(b), F(a), [&](int) { return table.table(0.5 * (a + b)); });
    };
    // A step of 2 V: the curve's mean over it.
    EXPECT_NEAR(mean(-1.0, 1.0),
                quadrature(table.table, CurveWeight::one(), 1.0) / 2.0 + quadrature(table.table, CurveWeight::one(), -1.0) / -2.0, 1e-9);
    // A step too short for the quotient: the midpoint, with no rounding noise from the large area.
    EXPECT_EQ(mean(30.0, 30.0 + 1e-9), table.table(30.0 + 0.5e-9));
    EXPECT_NEAR(mean(30.0, 30.0 + 1e-5), table.table(30.0), 1e-6);
}

// The integral from 0 to x of (x - s) f(s), which is F2(x) for F2'' = f, F2(0) = F2'(0) = 0.
double secondQuadrature(const CurveTable& t, double x)
{
    constexpr int n = 400000;
    const double h = x / n;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double s = (i + 0.5) * h;
        sum += t(s) * (x - s);
    }
    return sum * h;
}

// Two curves shaped like the transfer stages' (hundreds of volts, a working range of a few), one
// with a line below and a constant above, the other the other way round, both ending at knots far
// from 0 on one side.
struct TwoCurves
{
    OwnedCurveTable lineBelow{ -4.2, 125, [](double x) { return 180.0 - 90.0 * std::tanh(0.8 * x) + 2.0 * x; }, true, 2.0 };
    OwnedCurveTable lineAbove{ -8.0, 300, [](double x) { return 250.0 - 100.0 * std::tanh(x - 1.0); }, false, 0.0, true, 0.3 };
};

TEST(CurveSecondAntiderivative, MatchesTheIntegralsOfTheCurve)
{
    const TwoCurves curves;
    for (const OwnedCurveTable* curve : { &curves.lineBelow, &curves.lineAbove })
    {
        const CurveTable& t = curve->table;
        SCOPED_TRACE(t.lo);
        const CurveSecondAntiderivative F(t);
        EXPECT_EQ(F.first(0.0), 0.0);
        EXPECT_NEAR(F.second(0.0), 0.0, 1e-12);
        // Both ends, knots and the points between, and far outside on both sides.
        for (double x : { -300.0, -9.0, t.lo, t.lo + 0.05, -1.0, -0.01, 0.01, 0.3, 2.75, t.hi - 1e-9, t.hi, t.hi + 0.5, 300.0 })
        {
            const double first = quadrature(t, CurveWeight::one(), x), second = secondQuadrature(t, x);
            EXPECT_NEAR(F.first(x), first, 1e-9 * std::abs(first) + 1e-12) << "x = " << x;
            EXPECT_NEAR(F.second(x), second, 1e-9 * std::abs(second) + 1e-12) << "x = " << x;
        }
    }
}

struct KernelCase
{
    const char* name;
    double x2, x1, x0; // the arguments, oldest first
};

// The anti-aliased value after three arguments is the curve's mean under the triangular kernel
// they span, in every branch: plain quotients, a step too short for its quotient, a kernel folded
// back on itself (the signal turning), and all three arguments together.
TEST(SecondOrderAntialiaser, GivesTheCurvesMeanUnderTheKernelOfItsLastThreeArguments)
{
    const TwoCurves curves;
    const CurveTable& t = curves.lineBelow.table;
    const CurveSecondAntiderivative F(t);
    const KernelCase cases[] = {
        { "rising through the working range", -1.0, 0.2, 1.5 },
        { "rising across both ends", -20.0, 0.0, 30.0 },
        { "falling from outside above", 40.0, 12.2, 8.25 },
        { "large steps far outside", -250.0, -180.0, -120.0 },
        { "turning back", -0.5, 1.0, 0.0 },
        { "short step then a long one", 0.3, 0.3 + 3e-6, 1.1 },
        { "long step then a short one", -1.1, 0.3, 0.3 + 3e-6 },
        { "short steps at thirty volts", 30.0, 30.0 + 4e-6, 30.0 + 9e-6 },
        { "folded kernel", 0.7, 0.2, 0.7 + 2e-4 },
        { "folded kernel at the lower end", -4.2, -3.0, -4.2 - 5e-4 },
        { "folded short kernel", 0.7, 0.7 - 4e-4, 0.7 + 2e-4 },
        { "still", 0.42, 0.42, 0.42 },
    };
    for (const KernelCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SecondOrderAntialiaser mean;
        mean.reset(F, c.x2);
        mean.next(F, c.x1);
        const double value = mean.next(F, c.x0);
        const double expected = AliasingKit::kernelMean([&](double x) { return t(x); }, c.x2, c.x1, c.x0);
        // The curve swings by 180 V; a microvolt is far below any aliasing that matters.
        EXPECT_NEAR(value, expected, 1e-6);
    }
}

// Sampled plainly, a sine driven 100 V deep into a curve with a 3 V working range comes out as a
// near square wave, and its harmonics above half the rate fold back into the band.
TEST(PreampTransferStage, HardDriveFoldsLittleBackIntoTheBand)
{
    const double rate = 176400.0;
    const int n = 32768;
    const OwnedCurveTable curve(-5.0, 100, [](double x) { return 180.0 - 90.0 * std::tanh(x + 0.5); });
    const TransferStageConstants constants{ &curve.table, 62.831853, 1.0, curve.table(0.0), 1000.0 };
    for (double hz : { 3000.0, 5000.0, 10000.0 })
    {
        SCOPED_TRACE(hz);
        const double f0 = AliasingKit::binFrequency(hz, rate, n);
        std::vector<double> x = AliasingKit::sine(100.0, f0, rate, 2 * (size_t)n);
        std::vector<double> plain(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            plain[i] = curve.table(x[i]);
        TransferStage stage(constants, (float)rate);
        stage.process(x.data(), x.data(), (int)x.size());
        const double plainLevel = AliasingKit::inharmonicDecibels(plain, (size_t)n, n, f0, rate);
        const double stageLevel = AliasingKit::inharmonicDecibels(x, (size_t)n, n, f0, rate);
        // Sampled plainly about -37, -34 and -30 dB; the second-order means leave about -73, -73 and
        // -71 dB (first-order means took only 16 to 17 dB off).
        EXPECT_LT(stageLevel, plainLevel - 30.0);
        EXPECT_LT(stageLevel, -65.0);
    }
}

// What the means cost in the band: the harmonics of a 1 kHz tone, mildly and hard driven, at the
// levels of the curve sampled plainly (which folds back little of a tone that low).
TEST(PreampTransferStage, KeepsTheHarmonicsOfAKilohertzTone)
{
    const double rate = 176400.0;
    const int n = 32768;
    const OwnedCurveTable curve(-5.0, 100, [](double x) { return 180.0 - 90.0 * std::tanh(x + 0.5); });
    const TransferStageConstants constants{ &curve.table, 62.831853, 1.0, curve.table(0.0), 1000.0 };
    const double f0 = AliasingKit::binFrequency(1000.0, rate, n);
    for (double amplitude : { 1.0, 100.0 })
    {
        SCOPED_TRACE(amplitude);
        std::vector<double> x = AliasingKit::sine(amplitude, f0, rate, 2 * (size_t)n);
        std::vector<double> plain(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            plain[i] = curve.table(x[i]);
        TransferStage stage(constants, (float)rate);
        stage.process(x.data(), x.data(), (int)x.size());
        const std::vector<double> expected = AliasingKit::harmonicDecibels(plain, (size_t)n, n, f0, rate, 10);
        const std::vector<double> levels = AliasingKit::harmonicDecibels(x, (size_t)n, n, f0, rate, 10);
        // Within a tenth of a decibel up to 10 kHz, wherever a harmonic stands clear of the
        // window's leakage and the stage's own folding.
        for (size_t k = 1; k < levels.size(); ++k)
            if (expected[k] > -60.0)
                EXPECT_NEAR(levels[k], expected[k], 0.1) << "harmonic " << k + 1;
    }
}

} // namespace
