#include "Source/effects/RationalClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Ostrum::RationalClipper;

namespace
{

// The derived fields must follow the primary ones.
void expectConsistent(const RationalClipper& c, const char* what)
{
    EXPECT_EQ(c.kneePosSquared, c.kneePos * c.kneePos) << what;
    EXPECT_EQ(c.oneMinusTwoKneePos, 1.0 - 2.0 * c.kneePos) << what;
    EXPECT_EQ(c.kneeNegSquared, c.kneeNeg * c.kneeNeg) << what;
    EXPECT_EQ(c.oneMinusTwoKneeNeg, 1.0 - 2.0 * c.kneeNeg) << what;
    EXPECT_EQ(c.reciprocalSatPos, 1.0 / c.satPos) << what;
    EXPECT_EQ(c.reciprocalSatNeg, 1.0 / c.satNeg) << what;
    EXPECT_EQ(c.thresholdPos, c.satPos * c.kneePos) << what;
    EXPECT_EQ(c.thresholdNeg, c.satNeg * c.kneeNeg) << what;
}

} // namespace

TEST(RationalClipperTest, ThePedalSettingIsLinearUpToItsKneesAndBounded)
{
    const RationalClipper c(0.2, 0.2, 0.6, -0.6);
    EXPECT_EQ(c.process(0.1), 0.1);
    EXPECT_EQ(c.process(0.12), 0.12) << "at the threshold the linear branch applies";
    EXPECT_EQ(c.process(-0.12), -0.12);
    for (double x : { 0.5, 3.0, 1e3, 1e9 })
    {
        EXPECT_LT(c.process(x), 0.6) << x;
        EXPECT_GT(c.process(-x), -0.6) << x;
    }
    EXPECT_NEAR(c.process(1e9), 0.6, 1e-9);
    EXPECT_NEAR(c.process(-1e9), -0.6, 1e-9);
}

TEST(RationalClipperTest, EverySetShapeKeepsTheCachesAndThresholds)
{
    const struct
    {
        int type;
        double x;
        double RationalClipper::*field;
        double expected;
    } cases[] = {
        { 0, 0.3, &RationalClipper::kneeNeg, 0.3 }, { 1, 0.4, &RationalClipper::kneePos, 0.4 },
        { 2, 0.7, &RationalClipper::kneeNeg, 0.7 }, { 3, 12.0, &RationalClipper::drive, 12.0 },
        { 4, 0.9, &RationalClipper::satPos, 0.9 },  { 5, -0.45, &RationalClipper::satNeg, -0.45 },
        { 6, 1.5, &RationalClipper::satNeg, -1.5 }, { 7, 0.01, &RationalClipper::offset, 0.01 },
        { 8, 2.0, &RationalClipper::gain, 2.0 },
    };
    for (const auto& c : cases)
    {
        RationalClipper clipper(0.2, 0.25, 0.6, -0.5, 3.0);
        clipper.setShape(c.type, c.x);
        EXPECT_EQ(clipper.*(c.field), c.expected) << "type " << c.type;
        expectConsistent(clipper, "after setShape");
    }

    RationalClipper both;
    both.setShape(RationalClipper::bothKnees, 0.35);
    EXPECT_EQ(both.kneePos, 0.35);
    both.setShape(RationalClipper::symmetricSaturation, 2.0);
    EXPECT_EQ(both.satPos, 2.0);
    expectConsistent(both, "both knees, symmetric saturation");

    RationalClipper unknown(0.2, 0.2, 0.6, -0.6);
    unknown.kneePos = 0.5; // a direct write, settled by the next setShape of any type
    unknown.kneePosSquared = 0.25;
    unknown.oneMinusTwoKneePos = 0.0;
    unknown.setShape(42, 99.0);
    EXPECT_EQ(unknown.thresholdPos, 0.3);
    EXPECT_EQ(unknown.gain, 1.0);
    expectConsistent(unknown, "unknown type");
}

TEST(RationalClipperTest, KneesAreContinuousInValueAndSlope)
{
    struct Shape
    {
        double kneePos, kneeNeg, satPos, satNeg, drive, gain, offset;
    };
    const Shape shapes[] = {
        { 0.2, 0.2, 0.6, -0.6, 1.0, 1.0, 0.0 }, { 0.8, 0.8, 0.7, -0.75, 15.0, 1.0, 0.0 }, { 0.95, 0.95, 4.0, -4.0, 0.4467, 1.0, 0.0 },
        { 0.0, 0.0, 1.0, -1.0, 1.0, 1.0, 0.0 }, { 0.5, 0.3, 2.0, -0.5, 2.0, 0.7, 0.1 },   { 0.85, 0.1, 1.62, -10.05, 1.0, 3.0, -0.2 },
    };
    for (const Shape& s : shapes)
    {
        const RationalClipper c(s.kneePos, s.kneeNeg, s.satPos, s.satNeg, s.drive, s.gain, s.offset);
        for (double threshold : { c.thresholdPos, c.thresholdNeg })
        {
            // The knee in input terms, and a step small against the saturation.
            const double x = threshold / s.drive;
            const double h = 1e-7 * std::abs(s.satPos) / s.drive;
            const double at = c.process(x);
            EXPECT_NEAR(at, s.gain * threshold + s.offset, 1e-12) << "value at the knee " << threshold;
            const double inside = (at - c.process(x - h)) / h;
            const double outside = (c.process(x + h) - at) / h;
            const double slope = s.gain * s.drive;
            EXPECT_NEAR(inside, slope, 1e-5 * slope) << "linear side of " << threshold;
            EXPECT_NEAR(outside, slope, 1e-5 * slope) << "outer side of " << threshold;
            EXPECT_NEAR(c.process(x + h) - at, c.process(x) - c.process(x - h), 1e-12) << "no step at " << threshold;
        }
    }
}

TEST(RationalClipperTest, KneeEndsAndSymmetry)
{
    const RationalClipper hard(1.0, 1.0, 0.5, -0.5);
    EXPECT_EQ(hard.process(0.5), 0.5);
    EXPECT_NEAR(hard.process(0.8), 0.5, 1e-15) << "knee 1 clips hard";
    EXPECT_NEAR(hard.process(-7.0), -0.5, 1e-15);

    const RationalClipper soft(0.0, 0.0, 1.0, -1.0);
    for (double x : { 0.01, 0.5, 2.0 })
        EXPECT_NEAR(soft.process(x), x / (x + 1.0), 1e-15) << "knee 0 has no linear region";

    const RationalClipper half(0.5, 0.5, 2.0, -2.0);
    EXPECT_NEAR(half.process(3.0), 2.0 - 4.0 / 12.0, 1e-15) << "knee 0.5: s - s^2 / (4 u)";

    const RationalClipper symmetric(0.3, 0.3, 0.8, -0.8, 5.0, 1.3);
    for (int i = 0; i <= 200; ++i)
    {
        const double x = -2.0 + 0.02 * i;
        EXPECT_EQ(symmetric.process(-x), -symmetric.process(x)) << x;
    }
}
