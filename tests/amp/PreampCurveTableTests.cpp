// Every generated curve table of the preamplifier stages against the facts it was built from: the
// quiescent points, the joins with the outside rules, the peaks of the plate-current curves, the
// end currents of the table-form stages and the telling rows of the Uber model's first and fourth
// stages; and the stored rows against the natural spline of the stored knots.

#include "Source/amp/CurveAntiderivative.h"
#include "Source/amp/TriodeStage.h"
#include "Source/amp/generated/PreampStages.h"
#include "tests/amp/PreampTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Ostrum;
using PreampTestKit::weightAt;

namespace
{

struct PlateCurrentCase
{
    const char* name;
    const TriodeStageConstants* stage;
    double quiescentGridVolts; // -Vk0
    double quiescentAmps;
    double peakGridVolts; // 0: no listed peak
    double peakMilliamps;
    double endMilliamps; // 0: no listed end current
    bool zeroAbove;      // the curve falls back to zero at its end
};

const std::vector<PlateCurrentCase> plateCurrentCases = {
    { "BassmanT1 plate current", &PreampStages::bassmanT1, -1.17718541, 0.0014361662, 3.7, 3.349, 0.0, true },
    { "Evh5153T1 plate current", &PreampStages::evh5153T1, -1.26497601, 0.000703326661, 2.2, 1.59, 0.0, true },
    { "Evh5153T2 plate current", &PreampStages::evh5153T2, -1.71796057, 0.000955186076, 3.0, 2.997, 0.0, true },
    { "Evh5153T3 plate current", &PreampStages::evh5153T3, -1.43825266, 0.000799668481, 2.3, 1.661, 0.0, true },
    { "WizardT1 plate current", &PreampStages::wizardT1, -2.30675836, 0.000853500593, 2.9, 3.319, 0.0, true },
    { "Ac30T1 plate current", &PreampStages::ac30T1, -1.21611611, 0.000811149445, 2.4, 1.721, 0.0, true },
    { "Ac30T2 plate current", &PreampStages::ac30T2, -1.45627207, 0.000971333471, 0.0, 0.0, 2.358, false },
    { "UberT1 plate current", &PreampStages::uberT1, -1.4382142, 0.000799647094, 2.5, 1.984, 0.0, true },
    { "UberT2 plate current", &PreampStages::uberT2, -2.04013543, 0.000850736476, 3.1, 3.663, 0.0, true },
    { "UberT3 plate current", &PreampStages::uberT3, -2.23680137, 0.000745786809, 2.9, 3.352, 0.0, true },
    { "Pv5150T1 plate current", &PreampStages::pv5150T1, -1.9061721, 0.00104648848, 3.2, 3.392, 0.0, true },
    { "Pv5150T2 plate current", &PreampStages::pv5150T2, -1.9633965, 0.00107790468, 3.2, 3.414, 0.0, true },
    { "Pv5150T3 plate current", &PreampStages::pv5150T3, -1.60530222, 0.000881310921, 2.4, 1.853, 0.0, true },
    { "TCrownT1 plate current", &PreampStages::tCrownT1, -1.72347118, 0.000958249977, 2.5, 2.032, 0.0, false },
    { "TCrownT2 plate current", &PreampStages::tCrownT2, -2.2455525, 0.00124852719, 3.4, 3.96, 0.0, true },
    { "TCrownT3 plate current", &PreampStages::tCrownT3, -1.81091062, 0.0010068663, 0.0, 0.0, 1.873, false },
    { "Vh4T1 plate current", &PreampStages::vh4T1, -2.1882598, 0.000995658211, 3.1, 3.393, 0.0, true },
    { "Vh4T2 plate current", &PreampStages::vh4T2, -1.06675466, 0.0015691961, 3.9, 3.348, 0.0, true },
    { "Vh4T3 plate current", &PreampStages::vh4T3, -1.06674625, 0.00156918374, 0.0, 0.0, 2.080, false },
    { "VantorT1 plate current", &PreampStages::vantorT1, -1.2451788, 0.0012451788, 8.2, 3.909, 0.0, false },
    { "VantorT2 plate current", &PreampStages::vantorT2, -1.59287674, 0.00106191783, 6.7, 3.749, 0.0, false },
    { "VantorT3 plate current", &PreampStages::vantorT3, -1.53338613, 0.000464662463, 3.1, 1.385, 0.0, false },
    { "VantorT4 plate current", &PreampStages::vantorT4, -1.59956396, 0.00106637598, 0.0, 0.0, 2.020, false },
    { "VantorT5 plate current", &PreampStages::vantorT5, -1.1486587, 0.000765772466, 4.8, 1.620, 0.0, false },
};

struct VoltageCase
{
    const char* name;
    const CurveTable* table;
    double quiescentVolts; // the argument at rest
    double quiescentValue;
};

const std::vector<VoltageCase> voltageCases = {
    { "Ac30T2 plate voltage", PreampStages::ac30T2.plateVoltage, -1.45627207, 177.9441395 },
    { "TCrownT3 plate voltage", PreampStages::tCrownT3.plateVoltage, -1.81091062, 214.6883292 },
    { "Vh4T3 plate voltage", PreampStages::vh4T3.plateVoltage, -1.06674625, 179.9110153 },
    { "VantorT4 plate voltage", PreampStages::vantorT4.plateVoltage, -1.59956396, 200.7015405 },
    { "BassmanS1 transfer", PreampStages::bassmanS1.transfer, 0.0, 181.944384 },
    { "Evh5153S1 transfer", PreampStages::evh5153S1.transfer, 0.0, 278.7475547 },
    { "Evh5153S2 transfer", PreampStages::evh5153S2.transfer, 0.0, 178.1874425 },
    { "WizardS1 transfer", PreampStages::wizardS1.transfer, 0.0, 299.9872806 },
    { "WizardS2 transfer", PreampStages::wizardS2.transfer, 0.0, 195.7668848 },
    { "UberS1 transfer", PreampStages::uberS1.transfer, 0.0, 180.7978037 },
    { "UberS2 transfer", PreampStages::uberS2.transfer, 0.0, 4.409332176 },
    { "Pv5150S1 transfer", PreampStages::pv5150S1.transfer, 0.0, 329.8140854 },
    { "Pv5150S2 transfer", PreampStages::pv5150S2.transfer, 0.0, 199.8089645 },
    { "Pv5150S3 transfer", PreampStages::pv5150S3.transfer, 0.0, 271.5814736 },
    { "TCrownS1 transfer", PreampStages::tCrownS1.transfer, 0.0, 382.375804 },
    { "Vh4S1 transfer", PreampStages::vh4S1.transfer, 0.0, 177.0000122 },
    { "SvtS1 transfer", PreampStages::svtS1.transfer, 0.0, 212.1226315 },
    { "SvtS2 transfer", PreampStages::svtS2.transfer, 0.0, 294.2416961 },
    { "SvtS3 transfer", PreampStages::svtS3.transfer, 0.0, 3.633589973 },
    { "VantorS1 transfer", PreampStages::vantorS1.transfer, 0.0, 1.265038066 },
};

double rangeOf(const CurveTable& t)
{
    double low = t.rows[0], high = t.rows[0];
    for (int i = 0; i < t.intervals; ++i)
    {
        low = std::min(low, t.rows[4 * i]);
        high = std::max(high, t.rows[4 * i]);
    }
    return high - low;
}

// What every table shares: the knots lie on their spacing, the rows are the natural spline of
// the knot values, and the outside rules take over at both ends without a jump.
void expectWellFormed(const CurveTable& t, const std::string& name)
{
    SCOPED_TRACE(name);
    const double spacing = 1.0 / t.indexScale;
    for (int i = 0; i <= t.intervals; i += std::max(1, t.intervals / 50))
        EXPECT_NEAR(t.knots[i], t.lo + spacing * i, 1e-9) << i;
    // c0 of each interval is its knot's value; the last knot's value is the end of the last
    // interval (the closing row is zeros).
    std::vector<double> values;
    for (int i = 0; i < t.intervals; ++i)
        values.push_back(t.rows[4 * i]);
    const double* last = t.rows + 4 * (t.intervals - 1);
    values.push_back(last[0] + last[1] + last[2] + last[3]);
    const std::vector<double> rows = PreampTestKit::naturalSplineRows(values);
    const double scale = rangeOf(t) + 1e-30;
    for (size_t k = 0; k < rows.size(); ++k)
        ASSERT_NEAR(t.rows[k], rows[k], 1e-9 * scale) << "row " << k / 4;
    const double inside = 1e-9 * (std::abs(t.lo) + std::abs(t.hi) + 1.0);
    EXPECT_NEAR(t(t.lo), t(t.lo + inside), 1e-6 * scale + 1e-18);
    EXPECT_NEAR(t(t.hi), t(t.hi - inside), 1e-6 * scale + 1e-18);
}

TEST(PreampCurveTables, PlateCurrentsMatchTheirStages)
{
    for (const PlateCurrentCase& c : plateCurrentCases)
    {
        SCOPED_TRACE(c.name);
        const CurveTable& t = *c.stage->plateCurrent;
        expectWellFormed(t, c.name);
        EXPECT_NEAR(t(c.quiescentGridVolts), c.quiescentAmps, 1e-6 * c.quiescentAmps);
        // Cut off at the start; the high-mu stages fold back to no current at the end.
        EXPECT_LE(std::abs(t(t.lo - 1.0)), 1e-18);
        if (c.zeroAbove)
        {
            EXPECT_LE(std::abs(t(t.hi + 1.0)), 1e-18);
        }
        if (c.peakGridVolts != 0.0)
        {
            double bestX = 0.0, best = -1.0;
            for (double x = c.peakGridVolts - 1.0; x <= c.peakGridVolts + 1.0; x += 0.005)
                if (t(x) > best)
                {
                    best = t(x);
                    bestX = x;
                }
            EXPECT_NEAR(bestX, c.peakGridVolts, 0.1);
            EXPECT_NEAR(best * 1e3, c.peakMilliamps, 0.02 * c.peakMilliamps);
        }
        if (c.endMilliamps != 0.0)
        {
            EXPECT_NEAR(t(t.hi) * 1e3, c.endMilliamps, 0.02 * c.endMilliamps);
        }
    }
}

TEST(PreampCurveTables, VoltageCurvesMatchTheirStages)
{
    for (const VoltageCase& c : voltageCases)
    {
        expectWellFormed(*c.table, c.name);
        EXPECT_NEAR((*c.table)(c.quiescentVolts), c.quiescentValue, 1e-6 * std::abs(c.quiescentValue)) << c.name;
    }
}

// The facts of the Uber model's first stage (plate current, mA) and fourth stage (output, V).
TEST(PreampCurveTables, UberStagesHoldTheirTellingRows)
{
    struct Row
    {
        double x, value;
    };
    const Row plateCurrent[] = { { -3.7, 0.0 },    { -3.0, 0.1688 }, { -2.0, 0.5573 }, { -1.438, 0.7997 }, { -1.0, 0.9963 },
                                 { 0.0, 1.4594 },  { 1.0, 1.8739 },  { 2.2, 1.9828 },  { 5.0, 1.9425 },    { 20.0, 1.5138 },
                                 { 40.0, 0.9365 }, { 60.0, 0.359 },  { 72.5, 0.0 } };
    for (const Row& r : plateCurrent)
        EXPECT_NEAR((*PreampStages::uberT1.plateCurrent)(r.x) * 1e3, r.value, std::max(0.02 * r.value, 0.02 * 1.984 * 0.1)) << r.x;
    const Row transfer[] = { { -3.8, 268.924 }, { -3.0, 261.244 }, { -2.0, 241.736 }, { -1.0, 216.175 },
                             { 0.0, 180.798 },  { 0.5, 161.669 },  { 1.0, 142.405 },  { 1.5, 124.688 } };
    for (const Row& r : transfer)
        EXPECT_NEAR((*PreampStages::uberS1.transfer)(r.x), r.value, 0.02 * r.value) << r.x;
}

// The stages start where their tables hold them: the listed operating point, to its precision.
TEST(PreampCurveTables, StagesStartAtTheirListedOperatingPoints)
{
    for (const PlateCurrentCase& c : plateCurrentCases)
    {
        EXPECT_NEAR(c.stage->quiescentCathodeVoltage, -c.quiescentGridVolts, 1e-6 * -c.quiescentGridVolts) << c.name;
        EXPECT_NEAR(c.stage->quiescentPlateCurrent, c.quiescentAmps, 1e-6 * c.quiescentAmps) << c.name;
    }
}

// The triode stages take a plate curve and its antiderivative at the same argument from one lookup
// of its interval; that must give the very bits the table and the antiderivative give apart, or the
// stage's output would drift from the curves it is checked against. Arguments: the table's ends,
// just inside them, knots, just below a knot, the interval where the index rounds up, the grid
// law's joins, far outside, and not a number.
TEST(PreampCurveTables, OneLookupGivesTheCurveAndItsAntiderivativeAsApart)
{
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const PlateCurrentCase& c : plateCurrentCases)
    {
        SCOPED_TRACE(c.name);
        const TriodeStageConstants& stage = *c.stage;
        const CurveWeight weight = gridLawWeight(stage.gridLaw, stage.sourceConductance);
        for (const CurveTable* table : { stage.plateCurrent, stage.plateVoltage })
        {
            if (table == nullptr)
                continue;
            const CurveAntiderivative integral(*table, weight);
            const double spacing = 1.0 / table->indexScale;
            std::vector<double> arguments = { table->lo,
                                              table->hi,
                                              std::nextafter(table->lo, table->hi),
                                              std::nextafter(table->hi, table->lo),
                                              table->lo - 50.0,
                                              table->hi + 50.0,
                                              0.0,
                                              gridKneeVolts,
                                              std::nextafter(gridKneeVolts, 0.0),
                                              c.quiescentGridVolts,
                                              std::numeric_limits<double>::quiet_NaN() };
            for (int i = 0; i <= table->intervals; i += std::max(1, table->intervals / 40))
            {
                arguments.push_back(table->knots[i]);
                arguments.push_back(std::nextafter(table->knots[i], table->lo));
                arguments.push_back(table->knots[i] + 0.37 * spacing);
            }
            for (const double x : arguments)
            {
                const CurveAntiderivative::WithCurve both = integral.withCurve(x);
                EXPECT_TRUE(same(both.curve, (*table)(x))) << x;
                EXPECT_TRUE(same(both.antiderivative, integral(x))) << x;
            }
        }
    }
}

// A stage's mean over a short step is the difference of two antiderivative values divided by the
// step, so every rounding of the antiderivative comes back divided by the step. At the shortest step
// that takes the quotient (just over a microvolt) the mean may carry no more than a few units in the
// last place of the antiderivative's scale: on both sides of every knot, where one interval's
// polynomial hands over to the next, and inside the intervals, on every generated plate table with
// its stage's weight. A hand-over that missed by a part in 10^14 would fail it.
TEST(PreampCurveTables, ShortStepMeansStayWithinTheAntiderivativesRounding)
{
    const double halfStep = 0.6 * antialiasingMinimumStep;
    for (const PlateCurrentCase& c : plateCurrentCases)
    {
        SCOPED_TRACE(c.name);
        const TriodeStageConstants& stage = *c.stage;
        const CurveWeight weight = gridLawWeight(stage.gridLaw, stage.sourceConductance);
        const auto g = [&](const CurveTable& table, double v) { return table(v) * weightAt(weight, v); };
        for (const CurveTable* table : { stage.plateCurrent, stage.plateVoltage })
        {
            if (table == nullptr)
                continue;
            const CurveAntiderivative integral(*table, weight);
            double scale = 0.0;
            for (int i = 0; i <= table->intervals; ++i)
                scale = std::max(scale, std::abs(integral(table->knots[i])));
            const double rounding = std::numeric_limits<double>::epsilon() * scale / (2.0 * halfStep);
            const double spacing = 1.0 / table->indexScale;
            for (int i = 1; i < table->intervals; ++i)
                for (const double x : { table->knots[i], table->knots[i] + 0.5 * spacing })
                {
                    const double after = integral(x + halfStep), before = integral(x - halfStep);
                    const double mean = antialiasedValue(2.0 * halfStep, after, before, [](int) { return 0.0; });
                    // Simpson's rule between the step's ends, x and any join of the weight (where it
                    // may bend or jump) is exact to far below the rounding for a cubic times a line.
                    std::vector<double> ends = { x - halfStep, x, x + halfStep };
                    for (int k = 1; k < weight.count; ++k)
                        if (std::abs(weight.pieces[(size_t)k].start - x) < halfStep)
                            ends.push_back(weight.pieces[(size_t)k].start);
                    std::sort(ends.begin(), ends.end());
                    double area = 0.0;
                    for (size_t k = 0; k + 1 < ends.size(); ++k)
                    {
                        const double from = std::nextafter(ends[k], ends[k + 1]), to = std::nextafter(ends[k + 1], ends[k]);
                        if (to > from)
                            area += (ends[k + 1] - ends[k]) * (g(*table, from) + 4.0 * g(*table, 0.5 * (from + to)) + g(*table, to)) / 6.0;
                    }
                    EXPECT_NEAR(mean, area / (2.0 * halfStep), 32.0 * rounding) << "x = " << x;
                }
        }
    }
}

} // namespace
