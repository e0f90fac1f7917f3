#pragma once

// What the preamplifier tests share: analog responses and stability of the networks, and curve
// tables built from knot values the way the generator builds them.

#include "Source/amp/CurveAntiderivative.h"
#include "Source/amp/CurveTable.h"
#include "tests/dsp/FilterTestKit.h"

#include <cmath>
#include <vector>

namespace PreampTestKit
{

// Ascending powers of s (rad/s), order + 1 values each.
struct AnalogCoefficients
{
    std::vector<double> denominator;
    std::vector<double> numerator;
};

template <typename Network>
AnalogCoefficients analogCoefficients(const Network& network)
{
    const int n = Network::order + 1;
    return { std::vector<double>(network.analogDenominator, network.analogDenominator + n),
             std::vector<double>(network.analogNumerator, network.analogNumerator + n) };
}

inline double gainDb(const AnalogCoefficients& c, double hz)
{
    const auto h = FilterTestKit::analogResponse(c.denominator.data(), c.numerator.data(), (int)c.denominator.size() - 1,
                                                 2.0 * FilterTestKit::pi * hz);
    return FilterTestKit::decibels(std::abs(h));
}

// The polynomial in the normalised variable s / (2 pi 1 kHz), its zero top coefficients dropped.
inline std::vector<double> normalised(const std::vector<double>& p)
{
    std::vector<double> q;
    double w = 1.0;
    for (double c : p)
    {
        q.push_back(c * w);
        w *= 2.0 * FilterTestKit::pi * 1000.0;
    }
    while (!q.empty() && q.back() == 0.0)
        q.pop_back();
    return q;
}

// True when every root of the polynomial (ascending powers) lies in the open left half-plane:
// the Routh array's first column keeps one sign.
inline bool isHurwitz(const std::vector<double>& polynomial)
{
    const std::vector<double> p = normalised(polynomial);
    const int degree = (int)p.size() - 1;
    if (degree < 1)
        return degree == 0;
    // Rows of the Routh array, highest power first.
    std::vector<double> upper, lower;
    for (int k = degree; k >= 0; k -= 2)
        upper.push_back(p[(size_t)k]);
    for (int k = degree - 1; k >= 0; k -= 2)
        lower.push_back(p[(size_t)k]);
    const double sign = p[(size_t)degree] > 0.0 ? 1.0 : -1.0;
    for (int row = 0; row < degree; ++row)
    {
        if (!(sign * upper[0] > 0.0) || !(sign * lower[0] > 0.0))
            return false;
        std::vector<double> next;
        for (size_t j = 0; j + 1 < upper.size(); ++j)
        {
            const double below = j + 1 < lower.size() ? lower[j + 1] : 0.0;
            next.push_back((lower[0] * upper[j + 1] - upper[0] * below) / lower[0]);
        }
        if (next.empty())
            break;
        upper = lower;
        lower = next;
    }
    return true;
}

// The coefficient rows of a natural cubic spline through the knot values at unit spacing: per
// interval c0 (the knot value), c1, c2, c3, then a closing row of zeros.
inline std::vector<double> naturalSplineRows(const std::vector<double>& values)
{
    const int n = (int)values.size() - 1;
    std::vector<double> second((size_t)n + 1, 0.0);
    if (n >= 2)
    {
        // Second derivatives: M[i-1] + 4 M[i] + M[i+1] = 6 (f[i+1] - 2 f[i] + f[i-1]), M[0] = M[n] = 0.
        std::vector<double> diagonal((size_t)n, 4.0), rhs((size_t)n, 0.0);
        for (int i = 1; i < n; ++i)
            rhs[(size_t)i] = 6.0 * (values[(size_t)i + 1] - 2.0 * values[(size_t)i] + values[(size_t)i - 1]);
        for (int i = 2; i < n; ++i)
        {
            const double w = 1.0 / diagonal[(size_t)i - 1];
            diagonal[(size_t)i] -= w;
            rhs[(size_t)i] -= w * rhs[(size_t)i - 1];
        }
        for (int i = n - 1; i >= 1; --i)
            second[(size_t)i] = (rhs[(size_t)i] - (i + 1 < n ? second[(size_t)i + 1] : 0.0)) / diagonal[(size_t)i];
    }
    std::vector<double> rows;
    for (int i = 0; i < n; ++i)
    {
        const double f0 = values[(size_t)i], f1 = values[(size_t)i + 1];
        const double m0 = second[(size_t)i], m1 = second[(size_t)i + 1];
        rows.insert(rows.end(), { f0, f1 - f0 - (2.0 * m0 + m1) / 6.0, m0 / 2.0, (m1 - m0) / 6.0 });
    }
    rows.insert(rows.end(), { 0.0, 0.0, 0.0, 0.0 });
    return rows;
}

// A curve table over knots lo + 0.1 i that owns its arrays. The outside rules start from the
// table's end values: a constant, or a line with the given slope.
struct OwnedCurveTable
{
    std::vector<double> knots;
    std::vector<double> rows;
    Ostrum::CurveTable table{};

    template <typename Function>
    OwnedCurveTable(double lo, int intervals, Function f, bool lineBelow = false, double slopeBelow = 0.0, bool lineAbove = false,
                    double slopeAbove = 0.0)
    {
        std::vector<double> values;
        for (int i = 0; i <= intervals; ++i)
        {
            knots.push_back(lo + 0.1 * i);
            values.push_back(f(knots.back()));
        }
        rows = naturalSplineRows(values);
        const double hi = lo + 0.1 * intervals;
        const auto rule = [](bool line, double slope, double x, double value) {
            return line ? Ostrum::CurveTableRule{ Ostrum::CurveTableRule::line, value - slope * x, slope }
                        : Ostrum::CurveTableRule{ Ostrum::CurveTableRule::constant, value, 0.0 };
        };
        table = { lo,
                  hi,
                  10.0,
                  intervals,
                  knots.data(),
                  rows.data(),
                  rule(lineBelow, slopeBelow, lo, values.front()),
                  rule(lineAbove, slopeAbove, hi, values.back()) };
    }

    OwnedCurveTable(const OwnedCurveTable&) = delete;
    OwnedCurveTable& operator=(const OwnedCurveTable&) = delete;
};

// The weight of a curve antiderivative at x: its pieces' line from the piece x lies on.
inline double weightAt(const Ostrum::CurveWeight& w, double x)
{
    int piece = 0;
    while (piece + 1 < w.count && x >= w.pieces[(size_t)piece + 1].start)
        ++piece;
    return w.pieces[(size_t)piece].a + w.pieces[(size_t)piece].b * x;
}

} // namespace PreampTestKit
