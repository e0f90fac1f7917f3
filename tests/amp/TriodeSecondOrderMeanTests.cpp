// The second-order mean of the triode stages: its antiderivatives exact against a fine quadrature
// of curve times grid-law weight, the mean under the kernel of the last three inputs in every
// branch, and what it buys on the generated stages that take it, against the first-order mean.

#include "Source/amp/TriodeSecondOrderMean.h"
#include "Source/amp/TriodeStage.h"
#include "Source/amp/generated/PreampStages.h"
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

// G(x) and H(x), the integrals from 0 to x of curve times weight and of G times weight, by the
// midpoint rule for G and the trapezoid rule over G's midpoints for H on a fine grid.
WeightedCurveSecondAntiderivative::Values quadrature(const CurveTable& t, const CurveWeight& w, double x)
{
    constexpr int n = 400000;
    const double h = x / n;
    double first = 0.0, second = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double s = (i + 0.5) * h;
        const double step = t(s) * weightAt(w, s) * h;
        // G over the cell rises linearly to first + step, so its mean there is first + step / 2.
        second += (first + 0.5 * step) * weightAt(w, s) * h;
        first += step;
    }
    return { t(x), first, second };
}

// A triode's plate current (amperes) and a plate-voltage curve (volts), both cut off below -4 V.
double plateCurrentShape(double x) { return 1e-3 * (1.0 + std::tanh(0.6 * x)) + 2e-4 * x; }
double plateVoltageShape(double x) { return 300.0 - 120.0 * (1.0 + std::tanh(0.8 * (x + 1.5))); }

TEST(WeightedCurveSecondAntiderivative, MatchesTheIntegralsOfCurveTimesWeight)
{
    // A line below and a constant above, over [-4.2, 8.3) and [-4.25, 8.25): the weights' joins at
    // 0 and 5 V fall on knots of the first and inside intervals of the second (which take the
    // general form instead of the interval's polynomial), and the arguments reach far outside on
    // both sides.
    const OwnedCurveTable onKnots(-4.2, 125, plateCurrentShape, true, 1e-5);
    const OwnedCurveTable betweenKnots(-4.25, 125, plateCurrentShape, true, 1e-5);
    const double gs = 1.0 / 220000.0;
    const struct
    {
        const char* name;
        CurveWeight weight;
    } cases[] = {
        { "plain curve", CurveWeight::one() },
        { "quadratic grid law", gridLawWeight(GridLaw::quadratic, gs) },
        { "polynomial grid law", gridLawWeight(GridLaw::polynomial, gs) },
    };
    for (const OwnedCurveTable* table : { &onKnots, &betweenKnots })
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", table from " << table->table.lo);
            const CurveTable& t = table->table;
            const WeightedCurveSecondAntiderivative F(t, c.weight);
            EXPECT_NEAR(F(0.0).first, 0.0, 1e-15);
            EXPECT_NEAR(F(0.0).second, 0.0, 1e-15);
            for (double x : { -300.0, t.lo, -3.05, -0.01, 0.01, 2.5, 4.99, 5.0, 5.02, 5.3, t.hi - 0.01, t.hi, 40.0, 300.0 })
            {
                const WeightedCurveSecondAntiderivative::Values expected = quadrature(t, c.weight, x), got = F(x);
                EXPECT_EQ(got.curve, t(x)) << "x = " << x;
                EXPECT_NEAR(got.first, expected.first, 1e-8 * std::abs(expected.first) + 1e-15) << "x = " << x;
                EXPECT_NEAR(got.second, expected.second, 1e-8 * std::abs(expected.second) + 1e-15) << "x = " << x;
            }
        }
}

// After three inputs the mean is the curve's (through the grid law) mean under the triangular
// kernel they span, in every branch: plain quotients, a step too short for its quotient, a kernel
// folded back on itself (the signal turning) and all three inputs together; on the load line's
// plate current and on a plate-voltage curve, whose second antiderivative reaches 1e6 and more.
TEST(TriodeSecondOrderMean, GivesTheCurvesMeanUnderTheKernelOfTheLastThreeInputs)
{
    const OwnedCurveTable current(-4.2, 125, plateCurrentShape, true, 1e-5);
    const OwnedCurveTable voltage(-4.2, 52, plateVoltageShape);
    const double gs = 1.0 / 220000.0;
    const QuadraticGridLaw law(gs);
    const struct
    {
        const char* name;
        double d2, d1, d0; // oldest first
    } cases[] = {
        { "rising into conduction", -6.0, -1.0, 3.0 },
        { "deep into grid current", -50.0, 20.0, 120.0 },
        { "falling to cut-off", 120.0, 60.0, -10.0 },
        { "far outside below", -250.0, -180.0, -120.0 },
        { "turning back", -0.5, 1.0, 0.0 },
        { "short step then a long one", 0.3, 0.3 + 3e-5, 1.1 },
        { "long step then a short one", -1.1, 0.3, 0.3 + 3e-5 },
        { "short steps at a hundred volts", 100.0, 100.0 + 4e-5, 100.0 + 9e-5 },
        { "folded kernel", 0.7, 0.2, 0.7 + 2e-3 },
        { "folded short kernel", 0.7, 0.7 - 4e-3, 0.7 + 2e-3 },
        { "still", 0.42, 0.42, 0.42 },
    };
    for (const OwnedCurveTable* table : { &current, &voltage })
    {
        const CurveTable& t = table->table;
        const WeightedCurveSecondAntiderivative F(t, gridLawWeight(GridLaw::quadratic, gs));
        const auto values = [&](double d) { return F(law.relative(d).h); };
        // A millivolt on the plate: the current through a 100 kOhm load line, or the voltage itself.
        const double tolerance = table == &current ? 1e-8 : 1e-3;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << (table == &current ? ", plate current" : ", plate voltage"));
            TriodeSecondOrderMean mean;
            mean.reset(c.d2, values(c.d2).second, values(c.d2).first);
            mean.next(c.d1, values(c.d1).second, values);
            const double value = mean.next(c.d0, values(c.d0).second, values);
            EXPECT_NEAR(value, AliasingKit::kernelMean([&](double d) { return t(law.relative(d).h); }, c.d2, c.d1, c.d0), tolerance);
        }
    }
}

std::vector<double> driven(const TriodeStageConstants& constants, TriodeCurveMean mean, double amplitude, double f0, double rate, int n)
{
    TriodeStage stage(constants, (float)rate, mean);
    std::vector<double> x = AliasingKit::sine(amplitude, f0, rate, 2 * (size_t)n);
    stage.process(x.data(), x.data(), (int)x.size());
    return x;
}

// The stages that take the second-order mean, driven from cut-off deep into grid current by a
// 5 kHz tone: the load line's plate current and both grid laws' table forms. The first-order mean
// leaves about -51, -48 and -50 dB; the second order about -75, -63 and -73 dB.
TEST(TriodeSecondOrderMean, HardDrivenStagesFoldFarLessBackThanWithTheFirstOrder)
{
    const struct
    {
        const char* name;
        const TriodeStageConstants* constants;
    } cases[] = {
        { "TCrown T2, load line", &PreampStages::tCrownT2 },
        { "Vh4 T3, table form", &PreampStages::vh4T3 },
        { "Vantor T4, table form, polynomial grid law", &PreampStages::vantorT4 },
    };
    const double rate = 176400.0;
    const int n = 32768;
    const double f0 = AliasingKit::binFrequency(5000.0, rate, n);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const double first =
            AliasingKit::inharmonicDecibels(driven(*c.constants, TriodeCurveMean::firstOrder, 80.0, f0, rate, n), (size_t)n, n, f0, rate);
        const double second =
            AliasingKit::inharmonicDecibels(driven(*c.constants, TriodeCurveMean::secondOrder, 80.0, f0, rate, n), (size_t)n, n, f0, rate);
        EXPECT_LT(second, first - 12.0);
        EXPECT_LT(second, -60.0);
    }
}

// What the second order costs in the band: the harmonics of a 1 kHz tone, mildly and hard driven,
// against the first-order stage's. The strong ones stay within 0.05 dB; the weak ones (-45 to
// -56 dB, where the table form's near-linear stage or a harmonic close to cancelling is sensitive
// to the half sample of extra delay against the cathode) within a quarter of a decibel.
TEST(TriodeSecondOrderMean, KeepsTheHarmonicsOfAKilohertzTone)
{
    const double rate = 176400.0;
    const int n = 32768;
    const double f0 = AliasingKit::binFrequency(1000.0, rate, n);
    for (const TriodeStageConstants* constants : { &PreampStages::tCrownT2, &PreampStages::vh4T3, &PreampStages::vantorT4 })
        for (double amplitude : { 1.0, 30.0 })
        {
            SCOPED_TRACE(testing::Message() << "stage " << (constants == &PreampStages::tCrownT2 ? "TCrown T2" : "table form")
                                            << ", amplitude " << amplitude);
            const std::vector<double> expected = AliasingKit::harmonicDecibels(
                driven(*constants, TriodeCurveMean::firstOrder, amplitude, f0, rate, n), (size_t)n, n, f0, rate, 10);
            const std::vector<double> levels = AliasingKit::harmonicDecibels(
                driven(*constants, TriodeCurveMean::secondOrder, amplitude, f0, rate, n), (size_t)n, n, f0, rate, 10);
            for (size_t k = 1; k < levels.size(); ++k)
                if (expected[k] > -60.0)
                    EXPECT_NEAR(levels[k], expected[k], expected[k] > -40.0 ? 0.05 : 0.25) << "harmonic " << k + 1;
        }
}

// The first sample after the operating point: the kernel spans the rest input twice and the new
// one, and the load line adds the cathode voltage of the sample the mean stands for (the one
// before), the table form the mean alone (the cathode has not moved before it).
TEST(TriodeSecondOrderMean, FirstSampleIsTheMeanFromTheOperatingPoint)
{
    for (const TriodeStageConstants* constants : { &PreampStages::tCrownT2, &PreampStages::vh4T3 })
    {
        const TriodeStageConstants& k = *constants;
        SCOPED_TRACE(k.plateVoltage == nullptr ? "load line" : "table form");
        TriodeStage stage(k, 176400.0f, TriodeCurveMean::secondOrder);
        const double u = 12.0, Vk0 = k.quiescentCathodeVoltage, d0 = -Vk0;
        const QuadraticGridLaw law(k.sourceConductance);
        const CurveTable& curve = k.plateVoltage != nullptr ? *k.plateVoltage : *k.plateCurrent;
        const double mean = AliasingKit::kernelMean([&](double d) { return curve(law.relative(d).h); }, d0, d0, u - Vk0);
        const double Vp = k.plateVoltage != nullptr ? mean : k.loadLineVoltage - k.loadLineResistance * mean + Vk0;
        const double r = 176400.0 / k.dcBlockerDivisor;
        const double expected = r / (r + 1.0) * (Vp - k.quiescentPlateVoltage) * k.outputScale;
        double out = u;
        stage.process(&out, &out, 1);
        EXPECT_NEAR(out, expected, 1e-6 * std::abs(expected));
    }
}

} // namespace
