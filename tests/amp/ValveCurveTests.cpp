#include "Source/amp/ValveCurves.h"
#include "tests/amp/generated/ValveCurvePoints.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ostrum;

namespace
{

const char* curveName(int curve)
{
    static const char* names[] = { "EL34 A", "EL34 B", "6L6 A", "6L6 B", "KT88 A", "KT88 B", "KT77 A", "KT77 B", "EL84 A", "EL84 B" };
    return names[curve];
}

const ValveCurve& curveAt(int curve) { return getValveCurve(curve / 2, curve % 2); }

} // namespace

// Every published point, to three decimals; a few of them spelled out as a check on the table the
// tests read.
TEST(ValveCurves, PassThroughThePublishedPoints)
{
    for (int c = 0; c < 10; ++c)
        for (int i = 0; i < ValveCurvePoints::gridCount; ++i)
        {
            const double v = curveAt(c)(ValveCurvePoints::grid[i]);
            EXPECT_NEAR(v, ValveCurvePoints::plateVolts[i][c], 0.0005) << curveName(c) << " at " << ValveCurvePoints::grid[i] << " V";
        }

    struct Spot
    {
        int type, valve;
        double grid, volts;
    };
    const Spot spots[] = { { valveEL34, 0, -45.0, 389.121 },
                           { valveKT88, 1, 248.0, 2.581 },
                           { valveEL84, 0, -5.0, 55.044 },
                           { valve6L6, 1, -25.0, 144.597 },
                           { valveKT77, 0, 0.0, 13.428 } };
    for (const auto& s : spots)
        EXPECT_NEAR(getValveCurve(s.type, s.valve)(s.grid), s.volts, 0.0005);
}

// Curve A minus curve B at each type's quiescent grid voltage is the pair's starting state.
TEST(ValveCurves, QuiescentDifferences)
{
    const struct
    {
        int type;
        double grid, q;
    } cases[] = { { valveEL34, -45.0, 9.89697807500579 },
                  { valve6L6, -45.0, 13.273595305252456 },
                  { valveKT88, -57.0, 18.130224153023335 },
                  { valveKT77, -37.0, 11.200962328844923 },
                  { valveEL84, -45.0, 0.01419058948147267 } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(getValveCurve(c.type, 0)(c.grid) - getValveCurve(c.type, 1)(c.grid), c.q, 1e-9) << c.type;
        EXPECT_EQ(getValveQuiescentDifference(c.type), c.q);
    }
}

// Falling everywhere, natural at both ends, and joined to the outer lines without a jump.
TEST(ValveCurves, MonotoneNaturalAndJoined)
{
    for (int c = 0; c < 10; ++c)
    {
        const ValveCurve& curve = curveAt(c);
        const int n = curve.getIntervalCount();
        for (int i = 0; i < n; ++i)
        {
            const auto& r = curve.getRow(i);
            // The derivative in t, a1 + 2 a2 t + 3 a3 t^2, at both ends and its extremum.
            double worst = std::max(r.a1, r.a1 + 2.0 * r.a2 + 3.0 * r.a3);
            const double tc = r.a3 != 0.0 ? -r.a2 / (3.0 * r.a3) : -1.0;
            if (tc > 0.0 && tc < 1.0)
                worst = std::max(worst, r.a1 + 2.0 * r.a2 * tc + 3.0 * r.a3 * tc * tc);
            ASSERT_LE(worst, 1e-9) << curveName(c) << " rises in interval " << i;
        }
        EXPECT_EQ(curve.getRow(0).a2, 0.0) << curveName(c);
        const auto& last = curve.getRow(n - 1);
        EXPECT_NEAR(2.0 * last.a2 + 6.0 * last.a3, 0.0, 1e-9) << curveName(c);

        const double lower = curve.getLowerBound(), upper = curve.getUpperBound();
        EXPECT_NEAR(curve(lower + 1e-9), curve(lower), 1e-7) << curveName(c);
        EXPECT_NEAR(curve(upper - 1e-9), curve(upper), 1e-7) << curveName(c);
        EXPECT_NEAR(curve(lower - 50.0), 405.0, 1e-9) << curveName(c);

        // The knots are reached by repeated addition, landing exactly on the upper bound.
        EXPECT_EQ(curve.getKnotVoltage(n), upper) << curveName(c);
    }
}

TEST(ValveCurves, OuterLinesAndSafeIndexing)
{
    const ValveCurve& el34a = getValveCurve(valveEL34, 0);
    EXPECT_DOUBLE_EQ(el34a(300.0), 5.874011826184976 - 300.0 * 0.00906882650014092);
    EXPECT_NEAR(el34a(-1000.0), 405.0, 1e-9);

    // Just below the upper bound the index can land on the closing row, which continues the curve.
    for (int c = 0; c < 10; ++c)
    {
        const ValveCurve& curve = curveAt(c);
        const double u = curve.getUpperBound();
        const double below = std::nextafter(u, 0.0);
        EXPECT_NEAR(curve(below), curve(u), 1e-9) << curveName(c);
        EXPECT_TRUE(std::isfinite(curve(1e300)));
        EXPECT_TRUE(std::isfinite(curve(-1e300)));
    }
}
