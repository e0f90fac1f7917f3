#pragma once

// The plate-voltage curves of the power stage's output valves: for each of five valve types two
// curves (the two valves of a push-pull pair differ slightly), each mapping a grid voltage to the
// valve's plate voltage on its load line from a 405 V supply.
//
// A curve is a natural cubic spline on knots every 0.1 V between a lower and an upper bound,
// continued by straight lines outside: a plateau at the supply below (the valve cut off) and a
// slowly falling line above (the valve saturated, its grid conducting). The knot values are
// generated (generated/ValveCurveKnots.cpp); the spline rows are computed from them once per
// process, on first use, so that the power stage only looks values up.

#include "Source/amp/generated/ValveCurveKnots.h"

#include <cstddef>
#include <vector>

namespace Ostrum
{

enum ValveType
{
    valveEL34 = 0,
    valve6L6 = 1,
    valveKT88 = 2,
    valveKT77 = 3,
    valveEL84 = 4,
    valveTypeCount = 5
};

class ValveCurve
{
public:
    // The cubic of one interval in t = (x - knot) * indexScale, t from 0 to 1; a0 is the plate
    // voltage at the knot.
    struct Row
    {
        double a0, a1, a2, a3;
    };

    // Builds the knot voltages (by repeated addition of 0.1 from the lower bound, the same
    // rounding the bounds were found with) and the natural spline through the knot values, plus
    // a closing row past the last interval that continues it linearly.
    explicit ValveCurve(const generated::ValveCurveData& data);

    // Finite for every finite grid voltage; never reads outside the table.
    double operator()(double gridVolts) const noexcept
    {
        if (!(gridVolts > lower))
            return cLow - gridVolts * lowerSlope;
        if (gridVolts >= upper)
            return cHigh - gridVolts * sHigh;
        int i = (int)((gridVolts - lower) * indexScale);
        if (i > intervals)
            i = intervals;
        const double t = (gridVolts - knots[(size_t)i]) * indexScale;
        return cubic(t, rows[(size_t)i]);
    }

    // A straight continuation outside the spline: offset - slope x.
    struct Line
    {
        double offset, slope;
    };

    // The continuations below and above the spline.
    Line getLowerLine() const noexcept { return { cLow, lowerSlope }; }
    Line getUpperLine() const noexcept { return { cHigh, sHigh }; }

    // An interval's cubic at t by Horner's rule, for one argument (doubles, a Row) or several at
    // once (DoubleLanes.h, with a row of lanes): one formula, so that every lane gives the bits of
    // the scalar curve.
    template <typename T, typename Coefficients>
    static T cubic(T t, const Coefficients& r) noexcept
    {
        return ((r.a3 * t + r.a2) * t + r.a1) * t + r.a0;
    }

    int getIntervalCount() const noexcept { return intervals; }
    double getLowerBound() const noexcept { return lower; }
    double getUpperBound() const noexcept { return upper; }
    double getIndexScale() const noexcept { return indexScale; }
    double getKnotVoltage(int i) const noexcept { return knots[(size_t)i]; }
    const double* getKnotVoltages() const noexcept { return knots.data(); }
    const Row* getRows() const noexcept { return rows.data(); }
    const Row& getRow(int i) const noexcept { return rows[(size_t)i]; }

private:
    int intervals;
    double lower, upper, cLow, lowerSlope, cHigh, sHigh, indexScale;
    std::vector<double> knots;
    std::vector<Row> rows;
};

// Curve 0 (first valve, A) or 1 (second valve, B) of a valve type. The ten curves are built on
// the first call (thread-safe; it allocates, so the first call belongs to construction, not to
// the audio thread) and live until the process ends.
const ValveCurve& getValveCurve(int type, int valve);

// Curve A minus curve B at the type's quiescent grid voltage (-45 V plus the type's offset; -45 V
// for the EL84): the coupling state a stage starts from.
double getValveQuiescentDifference(int type) noexcept;

} // namespace Ostrum
