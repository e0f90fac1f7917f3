// Curve tables and their antiderivatives over two lanes give, in each lane, the bits that lane's
// own table gives its argument alone, whatever the other lane's argument: both inside, one below
// or above its table (where the rules are lines, so a lane looked up as if inside would show),
// at the ends, not a number, or on an interval where a piece of the weight starts. The two-lane
// mean over a step takes the quotient or, in a lane whose step is too short, that lane's own
// midpoint. Valve curves over two lanes likewise give each lane its own curve's bits, whichever two
// curves and voltages the lanes hold, and one valve curve over four lanes (AVX2) each lane its
// voltage's bits, whichever regions of the curve the other three lie in.

#include "Source/amp/PushPullStages.h"
#include "Source/amp/TriodeStage.h"
#include "Source/amp/speed/CurveLanes.h"
#include "Source/amp/speed/ValveCurveLanes.h"
#include "Source/amp/speed/ValveCurveQuads.h"
#include "tests/amp/PreampTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Ostrum;
using PreampTestKit::OwnedCurveTable;

namespace
{

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Two different tables with lines on both sides, and arguments across both: far outside, at and
// next to the ends, on the intervals around 0 and 5 V where the grid laws' weights change, inside.
struct TwoTables
{
    OwnedCurveTable a{ -4.2, 125, [](double x) { return 1e-3 * (1.0 + std::tanh(0.6 * x)) + 2e-4 * x; }, true, 1e-5, true, 3e-4 };
    OwnedCurveTable b{ -2.0, 80, [](double x) { return 50.0 - 20.0 * std::tanh(0.8 * x - 1.0); }, true, -0.5, true, -2.0 };
    static constexpr double arguments[] = { -300.0, -4.2, -4.19, -2.0, -1.95, -0.05, 0.0,  0.03, 2.5,
                                            4.97,   5.0,  5.99,  6.0,  8.29,  8.3,   40.0, nan };
};

TEST(CurveLanes, EachLaneTakesItsOwnTablesCurve)
{
    const TwoTables t;
    const CurveTableLanes lanes(t.a.table, t.b.table);
    for (double x0 : TwoTables::arguments)
        for (double x1 : TwoTables::arguments)
        {
            SCOPED_TRACE(testing::Message() << "arguments " << x0 << ", " << x1);
            const DoubleLanes y = lanes(DoubleLanes::of(x0, x1));
            EXPECT_TRUE(sameBits(y.lane0(), t.a.table(x0)));
            EXPECT_TRUE(sameBits(y.lane1(), t.b.table(x1)));
        }
}

TEST(CurveLanes, EachLaneTakesItsOwnAntiderivativeAndCurve)
{
    const TwoTables t;
    // The grid laws' weights of two source conductances: pieces start at 0 and 5 V, inside
    // intervals of the first table, so those intervals take the two-integral form.
    const CurveAntiderivative Fa(t.a.table, gridLawWeight(GridLaw::quadratic, 1.0 / 220000.0));
    const CurveAntiderivative Fb(t.b.table, gridLawWeight(GridLaw::polynomial, 1.0 / 68000.0));
    const CurveAntiderivativeLanes lanes(Fa, Fb);
    for (double x0 : TwoTables::arguments)
        for (double x1 : TwoTables::arguments)
        {
            SCOPED_TRACE(testing::Message() << "arguments " << x0 << ", " << x1);
            const CurveAntiderivativeLanes::WithCurve y = lanes.withCurve(DoubleLanes::of(x0, x1));
            const CurveAntiderivative::WithCurve y0 = Fa.withCurve(x0), y1 = Fb.withCurve(x1);
            EXPECT_TRUE(sameBits(y.curve.lane0(), y0.curve));
            EXPECT_TRUE(sameBits(y.curve.lane1(), y1.curve));
            EXPECT_TRUE(sameBits(y.antiderivative.lane0(), y0.antiderivative));
            EXPECT_TRUE(sameBits(y.antiderivative.lane1(), y1.antiderivative));
        }
}

TEST(CurveLanes, ShortStepsTakeTheirOwnLanesMidpoint)
{
    // Steps on either side of the threshold (which itself is too short), none, and not a number,
    // with areas and midpoints that differ per lane.
    const double steps[] = { 1.0, -0.25, 2e-6, -2e-6, antialiasingMinimumStep, -antialiasingMinimumStep, 0.0, nan };
    const double area[] = { 3.5, -1.25 }, previousArea[] = { 1.0, 0.75 }, midpoint[] = { 10.0, 20.0 };
    for (double dx0 : steps)
        for (double dx1 : steps)
        {
            SCOPED_TRACE(testing::Message() << "steps " << dx0 << ", " << dx1);
            const DoubleLanes y =
                antialiasedValue(DoubleLanes::of(dx0, dx1), DoubleLanes::of(area[0], area[1]),
                                 DoubleLanes::of(previousArea[0], previousArea[1]), [&](int lane) { return midpoint[lane]; });
            const double dx[] = { dx0, dx1 };
            for (int lane = 0; lane < 2; ++lane)
            {
                const double expected = antialiasedValue(dx[lane], area[lane], previousArea[lane], [&](int) { return midpoint[lane]; });
                EXPECT_TRUE(sameBits(y.lane(lane), expected)) << "lane " << lane;
            }
        }
}

// Voltages far below, at and next to the lower bound, inside, at a knot, next to and at the upper
// bound (where the position can round onto the closing row), above, infinite, not a number.
std::vector<double> valveVoltages(const ValveCurve& curve)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double lo = curve.getLowerBound(), hi = curve.getUpperBound();
    return { -1000.0, lo,   std::nextafter(lo, inf),  lo + 0.05, -45.0,    curve.getKnotVoltage(7),
             0.0,     37.3, std::nextafter(hi, -inf), hi,        hi + 1.0, inf,
             -inf,    nan };
}

// One curve at four voltages in one AVX2 register.
[[gnu::target("avx2")]] void curveOfFour(const ValveCurve& curve, const double* grids, double* plates)
{
    const ValveCurveQuad quad(curve);
    _mm256_storeu_pd(plates, quad(_mm256_loadu_pd(grids)));
}

TEST(CurveLanes, EachLaneTakesItsOwnValveCurve)
{
    // Every curve beside itself, its partner and a curve of another type.
    for (int c = 0; c < 2 * valveTypeCount; ++c)
        for (int other : { c, c ^ 1, (c + 3) % (2 * valveTypeCount) })
        {
            const ValveCurve& a = getValveCurve(c / 2, c % 2);
            const ValveCurve& b = getValveCurve(other / 2, other % 2);
            const ValveCurveLanes lanes(a, b);
            for (double x0 : valveVoltages(a))
                for (double x1 : valveVoltages(b))
                {
                    SCOPED_TRACE(testing::Message() << "curves " << c << ", " << other << " at " << x0 << ", " << x1);
                    const DoubleLanes y = lanes(DoubleLanes::of(x0, x1));
                    EXPECT_TRUE(sameBits(y.lane0(), a(x0)));
                    EXPECT_TRUE(sameBits(y.lane1(), b(x1)));
                }
        }
}

// Every curve at every four of the voltages: all on the spline, all on the lines, and each mix, so
// that a lane taken from the wrong piece, or read at a position meant for another, shows.
TEST(CurveLanes, EachOfFourLanesTakesItsVoltagesBits)
{
    if (!pushPullQuadsSupported())
        GTEST_SKIP() << "this processor has no AVX2";
    for (int c = 0; c < 2 * valveTypeCount; ++c)
    {
        const ValveCurve& curve = getValveCurve(c / 2, c % 2);
        const std::vector<double> v = valveVoltages(curve);
        const size_t k = v.size();
        int wrong = 0;
        for (size_t at = 0; at < k * k * k * k; ++at)
        {
            const double grids[4] = { v[at % k], v[at / k % k], v[at / (k * k) % k], v[at / (k * k * k)] };
            double plates[4];
            curveOfFour(curve, grids, plates);
            for (int lane = 0; lane < 4; ++lane)
                if (!sameBits(plates[lane], curve(grids[lane])) && wrong++ < 5)
                    ADD_FAILURE() << "curve " << c << ", lane " << lane << " at " << grids[0] << ", " << grids[1] << ", " << grids[2]
                                  << ", " << grids[3];
        }
        EXPECT_EQ(wrong, 0) << "curve " << c;
    }
}

} // namespace
