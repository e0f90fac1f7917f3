// The valve stage engine of the preamplifiers on stand-in curve tables: table evaluation and its
// outside rules, the grid laws at their branch joins, the order of the per-sample steps, the
// quiescent start and the lifecycle of the stage records.

#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"
#include "Source/amp/generated/PreampStages.h"
#include "tests/amp/AliasingKit.h"
#include "tests/amp/PreampTestKit.h"
#include "tests/dsp/SignalKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Ostrum;
using PreampTestKit::OwnedCurveTable;

namespace
{

// A plate current shaped like a triode's on its load line: zero below cut-off at -4 V, rising
// to a peak near +3 V and falling back to zero at +60 V.
double standInPlateCurrent(double x)
{
    if (x <= -4.0 || x >= 60.0)
        return 0.0;
    const double rise = std::pow((x + 4.0) / 7.0, 2.0);
    return 2.0e-3 * rise / (1.0 + rise) * (1.0 - x / 60.0);
}

// A plate-voltage curve for the table form of the plate law: falling from 300 V at cut-off.
double standInPlateVoltage(double x) { return 300.0 - 120.0 * (1.0 + std::tanh(0.8 * (x + 1.5))); }

// The cathode voltage that holds itself: Vk = m P(-Vk) / gk, by bisection.
double quiescentCathodeVoltage(const CurveTable& plateCurrent, double m, double gk)
{
    double low = 0.0, high = 4.0;
    for (int i = 0; i < 200; ++i)
    {
        const double mid = 0.5 * (low + high);
        (m * plateCurrent(-mid) - gk * mid > 0.0 ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

struct StandInStage
{
    OwnedCurveTable plateCurrent{ -4.2, 642, standInPlateCurrent };
    OwnedCurveTable plateVoltage{ -4.2, 52, standInPlateVoltage };
    TriodeStageConstants constants{};

    StandInStage(GridLaw law, bool plateTable, double inverseCapacitance = 21276.6)
    {
        constants.gridLaw = law;
        constants.sourceConductance = 1.0 / 68000.0;
        constants.plateCurrent = &plateCurrent.table;
        constants.plateVoltage = plateTable ? &plateVoltage.table : nullptr;
        constants.loadLineVoltage = 270.0;
        constants.loadLineResistance = 134000.0;
        constants.cathodeMultiplier = 1.0;
        constants.cathodeConductance = 1.0 / 1500.0;
        constants.inverseCathodeCapacitance = inverseCapacitance;
        constants.dcBlockerDivisor = 62.831853;
        constants.outputScale = 1.05;
        constants.quiescentCathodeVoltage = quiescentCathodeVoltage(plateCurrent.table, 1.0, constants.cathodeConductance);
        constants.quiescentPlateCurrent = plateCurrent.table(-constants.quiescentCathodeVoltage);
        constants.quiescentPlateVoltage = plateTable
                                              ? plateVoltage.table(-constants.quiescentCathodeVoltage)
                                              : 270.0 - 134000.0 * constants.quiescentPlateCurrent + constants.quiescentCathodeVoltage;
        constants.outputResistance = 46391.75;
    }
};

std::vector<double> run(TriodeStage& stage, const std::vector<double>& input)
{
    std::vector<double> output(input.size());
    stage.process(input.data(), output.data(), (int)input.size());
    return output;
}

TEST(PreampCurveTable, KnotsGiveTheirValuesAndOutsideRulesJoinTheEnds)
{
    const auto f = [](double x) { return std::sin(0.7 * x) + 0.05 * x * x; };
    const OwnedCurveTable table(-3.0, 80, f, false, 0.0, true, 0.25);
    const CurveTable& t = table.table;
    for (int i = 1; i < 80; ++i)
        EXPECT_NEAR(t(table.knots[(size_t)i]), f(table.knots[(size_t)i]), 1e-12) << i;
    // Between knots the spline stays close to the curve it was built from.
    EXPECT_NEAR(t(0.35), f(0.35), 1e-4);
    // Outside: a constant below, a line above, both starting from the end values.
    EXPECT_EQ(t(-3.0), f(-3.0));
    EXPECT_EQ(t(-50.0), f(-3.0));
    EXPECT_DOUBLE_EQ(t(t.hi), f(5.0));
    EXPECT_DOUBLE_EQ(t(t.hi + 4.0), f(5.0) + 1.0);
    // Just inside either end the spline meets the rule.
    EXPECT_NEAR(t(std::nextafter(-3.0, 0.0)), f(-3.0), 1e-9);
    EXPECT_NEAR(t(std::nextafter(t.hi, 0.0)), f(5.0), 1e-9);
    EXPECT_TRUE(std::isnan(t(std::numeric_limits<double>::quiet_NaN())));
}

TEST(PreampCurveTable, ArgumentsJustBelowTheTopNeverReachTheClosingRow)
{
    // A table whose top is not a zero: its closing zero row must never be read.
    const OwnedCurveTable table(-3.3, 42, [](double x) { return 1e-3 * (x + 4.0); });
    double x = table.table.hi;
    for (int i = 0; i < 4096; ++i)
    {
        x = std::nextafter(x, 0.0);
        ASSERT_NEAR(table.table(x), 1e-3 * (table.table.hi + 4.0), 1e-10) << x;
    }
}

struct GridLawCase
{
    const char* name;
    GridLaw law;
    double join; // d = u - Vk at the join
    bool smooth; // the polynomial law's linear term gives it a kink where conduction starts
};

TEST(PreampGridLaws, BranchJoinsAreContinuous)
{
    const double gs = 1.0 / 68000.0;
    const double k = 2.152147111422227e-4;
    const GridLawCase cases[] = {
        { "quadratic, conduction starts", GridLaw::quadratic, 0.0, true },
        { "quadratic, grid current's tangent line", GridLaw::quadratic, 5.0, true },
        { "quadratic, grid voltage's tangent line", GridLaw::quadratic, 5.0 + 25.0 * k / gs, true },
        { "polynomial, conduction starts", GridLaw::polynomial, 0.0, false },
    };
    const double Vk = 1.3;
    const auto solve = [&](GridLaw law, double d) {
        return law == GridLaw::quadratic ? solveQuadraticGridLaw(Vk + d, Vk, gs) : solvePolynomialGridLaw(Vk + d, Vk, gs);
    };
    for (const GridLawCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const double h = 1e-6 * std::max(1.0, c.join);
        const GridSolution below = solve(c.law, c.join - h), at = solve(c.law, c.join), above = solve(c.law, c.join + h);
        const GridSolution farBelow = solve(c.law, c.join - 2.0 * h), farAbove = solve(c.law, c.join + 2.0 * h);
        for (auto member : { &GridSolution::Ig, &GridSolution::Vg })
        {
            const double scale = std::abs(at.*member) + 1e-3;
            EXPECT_NEAR(below.*member, at.*member, 1e-5 * scale);
            EXPECT_NEAR(above.*member, at.*member, 1e-5 * scale);
            if (!c.smooth)
                continue;
            const double slopeBelow = (below.*member - farBelow.*member) / h;
            const double slopeAbove = (farAbove.*member - above.*member) / h;
            EXPECT_NEAR(slopeBelow, slopeAbove, 1e-3 * (std::abs(slopeAbove) + 1e-3));
        }
    }
    // Exactly at the joins: no current at d = 0, the tangent line's value at d = 5.
    EXPECT_EQ(solveQuadraticGridLaw(Vk, Vk, gs).Ig, 0.0);
    EXPECT_EQ(solveQuadraticGridLaw(Vk, Vk, gs).Vg, Vk);
    EXPECT_DOUBLE_EQ(solveQuadraticGridLaw(Vk + 5.0, Vk, gs).Ig, 25.0 * k);
    // The stage's loop takes the solution against the cathode; it is the same solution.
    for (double d : { -3.0, 0.0, 0.4, 4.9, 5.0, 5.0 + 25.0 * k / gs + 0.1, 40.0, 300.0 })
    {
        const QuadraticGridLaw quadratic(gs);
        const PolynomialGridLaw polynomial(gs);
        const GridSolution q = quadratic(Vk + d, Vk), p = polynomial(Vk + d, Vk);
        EXPECT_NEAR(quadratic.relative(d).h, q.Vg - Vk, 1e-12 * (1.0 + std::abs(d))) << d;
        EXPECT_DOUBLE_EQ(quadratic.relative(d).Ig, q.Ig) << d;
        EXPECT_NEAR(polynomial.relative(d).h, p.Vg - Vk, 1e-12 * (1.0 + std::abs(d))) << d;
        EXPECT_NEAR(polynomial.relative(d).Ig, p.Ig, 1e-12 * (1e-3 + std::abs(p.Ig))) << d;
    }
    // The solved grid voltage satisfies its own equation on both branches.
    for (double d : { 2.0, 40.0, 300.0, 1000.0 })
    {
        const GridSolution s = solveQuadraticGridLaw(Vk + d, Vk, gs);
        const double x = s.Vg - Vk;
        const double current = x < 5.0 ? k * x * x : 10.0 * k * (x - 5.0) + 25.0 * k;
        EXPECT_NEAR(s.Vg, Vk + d - current / gs, 1e-9 * d) << d;
    }
}

// The mean of a curve of d over the straight step from d0 to d1, by the midpoint rule.
template <typename F>
double meanOverStep(F f, double d0, double d1)
{
    constexpr int n = 200000;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += f(d0 + (d1 - d0) * (i + 0.5) / n);
    return sum / n;
}

// One sample by the steps in their order: the plate current and the grid current taken at
// d = u - Vk enter the cathode node, and the plate voltage is formed with the cathode voltage after
// its step, its curve (the load line's plate current, or the plate-voltage table) taken as its mean
// over the step of d from the operating point, the grid law's compression inside the mean. In the
// table form the cathode's move shifts the curve by the move times the curve's mean slope over the
// step of the effective grid voltage.
TEST(PreampTriodeStage, FollowsTheStepsOfOneSample)
{
    for (GridLaw law : { GridLaw::quadratic, GridLaw::polynomial })
        for (bool plateTable : { false, true })
        {
            SCOPED_TRACE(testing::Message() << "law " << (int)law << ", plate table " << plateTable);
            StandInStage s(law, plateTable);
            TriodeStage stage(s.constants, 44100.0f);
            const double u = 7.0;
            const double Vk0 = s.constants.quiescentCathodeVoltage;
            const double gs = s.constants.sourceConductance;
            const auto solve = [&](double d) {
                return law == GridLaw::quadratic ? solveQuadraticGridLaw(Vk0 + d, Vk0, gs) : solvePolynomialGridLaw(Vk0 + d, Vk0, gs);
            };
            const auto grid = [&](double d) { return solve(d).Vg - Vk0; };
            const double d = u - Vk0;
            const GridSolution g = solve(d);
            const double Ip = s.plateCurrent.table(g.Vg - Vk0);
            const double Vk =
                Vk0 + (1.0 / 44100.0) * (Ip + g.Ig - s.constants.cathodeConductance * Vk0) * s.constants.inverseCathodeCapacitance;
            const double h = g.Vg - Vk0;
            const double Vp = plateTable
                                  ? meanOverStep([&](double x) { return s.plateVoltage.table(grid(x)); }, -Vk0, d)
                                        - (Vk - Vk0) * (s.plateVoltage.table(h) - s.plateVoltage.table(-Vk0)) / (h + Vk0)
                                  : 270.0 - 134000.0 * meanOverStep([&](double x) { return s.plateCurrent.table(grid(x)); }, -Vk0, d) + Vk;
            const double r = 44100.0 / 62.831853;
            const double expected = r / (r + 1.0) * (Vp - s.constants.quiescentPlateVoltage) * 1.05;
            const double out = run(stage, { u })[0];
            EXPECT_NEAR(out, expected, 1e-6 * std::abs(expected));
            EXPECT_NEAR(stage.getRecord().Vk, Vk, 1e-12);
            EXPECT_DOUBLE_EQ(stage.getRecord().Ip, Ip);
            EXPECT_DOUBLE_EQ(stage.getRecord().Ig, g.Ig);
            EXPECT_DOUBLE_EQ(stage.getRecord().Vg, g.Vg);
        }
}

// The two table-form stages with the smallest cathode capacitors, driven from cut-off into grid
// current by a 1 kHz tone: the cathode moves within each sample while the effective grid voltage
// crosses the plate curve's steep working range, and that move must not gate the band-limited
// curve open and shut. Taken through the curve's slope at the sample, the move left about -64 and
// -55 dB (TCrown), -71 and -61 dB (Vh4).
TEST(PreampTriodeStage, TableFormCathodeMoveFoldsLittleBackIntoTheBand)
{
    struct Case
    {
        const char* name;
        const TriodeStageConstants* constants;
        double amplitude;
        double bound; // dB
    };
    const Case cases[] = {
        { "TCrown T3 at 30 V", &PreampStages::tCrownT3, 30.0, -73.0 },
        { "TCrown T3 at 80 V", &PreampStages::tCrownT3, 80.0, -64.0 },
        { "Vh4 T3 at 30 V", &PreampStages::vh4T3, 30.0, -74.0 },
        { "Vh4 T3 at 80 V", &PreampStages::vh4T3, 80.0, -63.5 },
    };
    const double rate = 176400.0;
    const int n = 32768;
    const double f0 = AliasingKit::binFrequency(1000.0, rate, n);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TriodeStage stage(*c.constants, (float)rate);
        std::vector<double> x = AliasingKit::sine(c.amplitude, f0, rate, 2 * (size_t)n);
        stage.process(x.data(), x.data(), (int)x.size());
        EXPECT_LT(AliasingKit::inharmonicDecibels(x, (size_t)n, n, f0, rate), c.bound);
    }
}

TEST(PreampTriodeStage, SilenceFromTheOperatingPointStaysSilent)
{
    for (GridLaw law : { GridLaw::quadratic, GridLaw::polynomial })
        for (bool plateTable : { false, true })
            for (float rate : { 44100.0f, 192000.0f })
                for (TriodeCurveMean mean : { TriodeCurveMean::firstOrder, TriodeCurveMean::secondOrder })
                {
                    StandInStage s(law, plateTable);
                    TriodeStage stage(s.constants, rate, mean);
                    const std::vector<double> output = run(stage, std::vector<double>(4096, 0.0));
                    for (double v : output)
                        ASSERT_NEAR(v, 0.0, 1e-10);
                    EXPECT_NEAR(stage.getRecord().Vk, s.constants.quiescentCathodeVoltage, 1e-12);
                    EXPECT_NEAR(stage.getRecord().Ip, s.constants.quiescentPlateCurrent, 1e-15);
                }
}

TEST(PreampTriodeStage, StaysFiniteUnderHundredVoltDrive)
{
    const std::vector<double> noise = SignalKit::randomSignal<double>(19200, 7);
    for (GridLaw law : { GridLaw::quadratic, GridLaw::polynomial })
        for (bool plateTable : { false, true })
            for (double inverseCapacitance : { 4000.0, 2127660.0 })
                for (TriodeCurveMean mean : { TriodeCurveMean::firstOrder, TriodeCurveMean::secondOrder })
                {
                    StandInStage s(law, plateTable, inverseCapacitance);
                    TriodeStage stage(s.constants, 192000.0f, mean);
                    std::vector<double> input(noise.size());
                    for (size_t i = 0; i < input.size(); ++i)
                        input[i] = i < input.size() / 2 ? 100.0 * noise[i]
                                                        : 100.0 * std::sin(2.0 * FilterTestKit::pi * 1000.0 * (double)i / 192000.0);
                    for (double v : run(stage, input))
                        ASSERT_TRUE(std::isfinite(v));
                }
}

TEST(PreampTriodeStage, RateChangesKeepTheStateAndResetRestoresTheOperatingPoint)
{
    StandInStage s(GridLaw::quadratic, false);
    TriodeStage stage(s.constants, 44100.0f);
    const TriodeStageRecord start = stage.getRecord();
    const std::vector<double> input = SignalKit::randomSignal<double>(512, 3);

    std::vector<double> scaled(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        scaled[i] = 10.0 * input[i];
    const std::vector<double> first = run(stage, scaled);
    const TriodeStageRecord driven = stage.getRecord();

    // n = 0 writes nothing and changes nothing.
    double untouched = 123.0;
    stage.process(&untouched, &untouched, 0);
    EXPECT_EQ(untouched, 123.0);
    EXPECT_EQ(std::memcmp(&driven, &stage.getRecord(), sizeof driven), 0);

    stage.setSampleRate(176400.0f);
    const TriodeStageRecord rerated = stage.getRecord();
    EXPECT_EQ(rerated.Vk, driven.Vk);
    EXPECT_EQ(rerated.Vprev, driven.Vprev);
    EXPECT_EQ(rerated.y, driven.y);
    EXPECT_EQ(rerated.Ip, driven.Ip);
    EXPECT_DOUBLE_EQ(rerated.dt, 1.0 / 176400.0);
    EXPECT_NE(rerated.c, driven.c);

    stage.reset();
    const TriodeStageRecord again = stage.getRecord();
    EXPECT_EQ(again.Vk, start.Vk);
    EXPECT_EQ(again.Vprev, start.Vprev);
    EXPECT_EQ(again.y, 0.0);
    EXPECT_EQ(again.Ip, start.Ip);
    EXPECT_EQ(again.Rout, 46391.75);

    stage.setSampleRate(44100.0f);
    EXPECT_EQ(run(stage, scaled), first);
}

TEST(PreampTransferStage, StartsSilentAndBlocksDirectCurrent)
{
    const OwnedCurveTable curve(-3.8, 54, [](double x) { return 180.8 - 38.0 * x - 3.0 * x * x; });
    const TransferStageConstants constants{ &curve.table, 62.831853, 1.04, curve.table(0.0), 1762.87 };
    TransferStage stage(constants, 176400.0f);
    std::vector<double> silence(2048, 0.0);
    stage.process(silence.data(), silence.data(), (int)silence.size());
    for (double v : silence)
        ASSERT_EQ(v, 0.0);

    // A step of the input settles back to zero with the 10 Hz blocker: e^-1 after 1 / (2 pi 10) s.
    // The first two samples take the curve's means under the kernels of the arguments 0, 0, 1 and
    // 0, 1, 1, the following ones its value.
    const int tau = (int)std::lround(176400.0 / 62.831853);
    std::vector<double> step((size_t)tau + 3, 1.0);
    stage.process(step.data(), step.data(), (int)step.size());
    const double r = 176400.0 / 62.831853, c = r / (r + 1.0);
    const auto transfer = [&](double x) { return curve.table(x); };
    const double first = AliasingKit::kernelMean(transfer, 0.0, 0.0, 1.0), second = AliasingKit::kernelMean(transfer, 0.0, 1.0, 1.0);
    EXPECT_NEAR(step[0], c * (first - curve.table(0.0)) * 1.04, 1e-8);
    EXPECT_NEAR(step[1], c * (step[0] / 1.04 + second - first) * 1.04, 1e-8);
    EXPECT_NEAR(step[(size_t)tau + 2] / step[2], std::exp(-1.0), 2e-3);

    stage.reset();
    EXPECT_EQ(stage.getRecord().Uprev, curve.table(0.0));
    EXPECT_EQ(stage.getRecord().y, 0.0);
}

} // namespace
