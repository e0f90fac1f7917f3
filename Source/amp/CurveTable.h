#pragma once

// A tube characteristic as a function of one voltage: a natural cubic spline through knots spaced
// a tenth of a volt apart, with a rule for each side outside its range.
//
// The tables are constant data generated offline (tools/preamp/curve_tables.py), knot abscissae
// and coefficient rows alike, so a model's construction computes no curve. On interval i the
// curve is c0 + c1 t + c2 t^2 + c3 t^3 with t = (x - x_i) / spacing in [0, 1); c0 is the knot value
// and c1..c3 follow from the knot values as a natural spline at unit spacing. A closing row of
// zeros follows the last interval.
//
// Outside [lo, hi) the curve holds a constant or follows a straight line, each starting from the
// table's own value at that end, so the curve has no jump there.

#include <cstdint>

namespace Ostrum
{

struct CurveTableRule
{
    enum Kind : int32_t
    {
        constant = 0, // offset
        line = 1      // offset + slope x
    };

    Kind kind;
    double offset;
    double slope;

    double operator()(double x) const noexcept { return kind == line ? offset + slope * x : offset; }
};

struct CurveTable
{
    double lo;
    double hi;
    double indexScale; // 1 / knot spacing
    int32_t intervals;
    const double* knots; // intervals + 1 abscissae
    const double* rows;  // 4 (intervals + 1) coefficients c0, c1, c2, c3 per interval
    CurveTableRule below;
    CurveTableRule above;

    // An argument strictly between lo and hi: its interval and where in it the argument lies.
    struct Interval
    {
        int index;
        double t; // in [0, 1]
    };

    Interval locate(double x) const noexcept
    {
        const int i = intervalOf((int)((x - lo) * indexScale));
        return { i, (x - knots[i]) * indexScale };
    }

    // The interval of an argument inside the table from its truncated (x - lo) indexScale. Just
    // below hi the product can round up to the number of intervals, whose row is the closing zero
    // row; the last interval holds the curve there.
    int intervalOf(int truncatedPosition) const noexcept { return truncatedPosition >= intervals ? intervals - 1 : truncatedPosition; }

    double valueOn(Interval at) const noexcept { return cubic(at.t, rows + 4 * at.index); }

    // An interval's cubic at t, for one argument (doubles) or several at once (DoubleLanes.h):
    // c[0] .. c[3] its coefficients. In two halves, (c0 + c1 t) + t^2 (c2 + c3 t): a shorter chain
    // of dependent operations than Horner's, which the valve stages' cathode loop waits on.
    template <typename T, typename Coefficients>
    static T cubic(T t, const Coefficients& c) noexcept
    {
        return (c[0] + c[1] * t) + (t * t) * (c[2] + c[3] * t);
    }

    // Arguments at or below lo take the lower rule, at or above hi the upper one; a non-finite
    // argument that is neither comes back unchanged, so a broken signal stays visible to the
    // owner instead of turning into a plausible constant.
    double operator()(double x) const noexcept
    {
        if (x > lo && x < hi)
            return valueOn(locate(x));
        if (x >= hi)
            return above(x);
        if (x <= lo)
            return below(x);
        return x;
    }
};

// The table of a lane: for one table its only one, so that a formula written once over the lane
// type (DoubleLanes.h) reaches a lane's own table as it does with CurveTableLanes (CurveLanes.h).
inline const CurveTable& laneOf(const CurveTable& table, int) noexcept { return table; }

} // namespace Ostrum
