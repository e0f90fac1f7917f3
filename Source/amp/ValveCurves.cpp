#include "Source/amp/ValveCurves.h"

#include <array>
#include <memory>

namespace Ostrum
{

ValveCurve::ValveCurve(const generated::ValveCurveData& data)
    : intervals(data.intervals)
    , lower(data.lower)
    , upper(data.upper)
    , cLow(data.cLow)
    , lowerSlope(data.lowerSlope)
    , cHigh(data.cHigh)
    , sHigh(data.sHigh)
    , indexScale(data.indexScale)
    , knots((size_t)data.intervals + 1)
    , rows((size_t)data.intervals + 1)
{
    const int n = intervals;
    const double* y = data.knots;

    double x = lower;
    knots[0] = x;
    for (int i = 1; i <= n; ++i)
    {
        x += 0.1;
        knots[(size_t)i] = x;
    }

    // Second derivatives m of the natural spline at unit spacing: m[0] = m[n] = 0 and
    // m[i-1] + 4 m[i] + m[i+1] = 6 (y[i+1] - 2 y[i] + y[i-1]), solved by elimination.
    std::vector<double> m((size_t)n + 1, 0.0), c((size_t)n + 1, 0.0), d((size_t)n + 1, 0.0);
    for (int i = 1; i < n; ++i)
    {
        const double rhs = 6.0 * (y[i + 1] - 2.0 * y[i] + y[i - 1]);
        const double denominator = 4.0 - c[(size_t)i - 1];
        c[(size_t)i] = 1.0 / denominator;
        d[(size_t)i] = (rhs - d[(size_t)i - 1]) / denominator;
    }
    for (int i = n - 1; i > 0; --i)
        m[(size_t)i] = d[(size_t)i] - c[(size_t)i] * m[(size_t)i + 1];

    for (int i = 0; i < n; ++i)
    {
        const double mi = m[(size_t)i], mj = m[(size_t)i + 1];
        rows[(size_t)i] = { y[i], (y[i + 1] - y[i]) - (2.0 * mi + mj) / 6.0, mi / 2.0, (mj - mi) / 6.0 };
    }
    // Grid voltages a hair below the upper bound can index one past the last interval.
    const Row& last = rows[(size_t)n - 1];
    rows[(size_t)n] = { y[n], last.a1 + 2.0 * last.a2 + 3.0 * last.a3, 0.0, 0.0 };
}

namespace
{
using CurveSet = std::array<std::unique_ptr<ValveCurve>, generated::valveCurveCount>;

const CurveSet& curves()
{
    static const CurveSet set = [] {
        CurveSet built;
        for (int i = 0; i < generated::valveCurveCount; ++i)
            built[(size_t)i] = std::make_unique<ValveCurve>(generated::valveCurves[i]);
        return built;
    }();
    return set;
}
} // namespace

const ValveCurve& getValveCurve(int type, int valve) { return *curves()[(size_t)(type * 2 + valve)]; }

double getValveQuiescentDifference(int type) noexcept { return generated::valveQuiescentDifferences[type]; }

} // namespace Ostrum
