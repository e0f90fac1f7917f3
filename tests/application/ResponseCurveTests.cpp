#include "framework/application/units/ParameterRange.h"
#include "framework/application/units/ResponseCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Ostrum;

namespace
{

struct CurveCase
{
    int kind;
    double shape;
    double pivot;
    double x;
    double expected;
};

// The single-precision curve map, kind by kind.
const CurveCase singlePrecisionCases[] = {
    // Kinds 1 and 2 with shape 1 are the identity; with shape 9 they bend 0.5 to 0.1 and 0.9.
    { 1, 1.0, 0.0, 0.37, 0.37 },
    { 2, 1.0, 0.0, 0.37, 0.37 },
    { 1, 9.0, 0.0, 0.5, 0.1 },
    { 2, 9.0, 0.0, 0.5, 0.9 },
    // The S-curves keep 0, 0.5 and 1 for any shape above 0.
    { 3, 9.0, 0.0, 0.0, 0.0 },
    { 3, 9.0, 0.0, 0.5, 0.5 },
    { 3, 9.0, 0.0, 1.0, 1.0 },
    { 4, 0.3, 0.0, 0.0, 0.0 },
    { 4, 0.3, 0.0, 0.5, 0.5 },
    { 4, 0.3, 0.0, 1.0, 1.0 },
    { 3, 9.0, 0.0, 0.25, 0.05 }, // 0.5 * R1(0.5, 9)
    { 4, 9.0, 0.0, 0.25, 0.45 }, // 0.5 * R2(0.5, 9)
    { 3, 9.0, 0.0, 0.75, 0.95 }, // 0.5 * (R2(0.5, 9) + 1)
    // Kind 5 takes the pivot (0.5, c) for a shape of 1 or more, (shape, c) below.
    { 5, 3.0, 0.2, 0.25, 0.1 },
    { 5, 3.0, 0.2, 0.75, 0.6 },
    { 5, 0.3, 0.2, 0.15, 0.1 },
    { 5, 0.3, 0.2, 0.65, 0.6 },
    { 6, 3.0, 0.2, 0.1, 0.25 },
    { 6, 3.0, 0.2, 0.6, 0.75 },
    // A pivot coordinate of exactly 0 or 1 leaves x alone.
    { 5, 3.0, 0.0, 0.3, 0.3 },
    { 5, 3.0, 1.0, 0.3, 0.3 },
    { 6, 0.0, 0.2, 0.3, 0.3 },
    // The quantiser of kind 7 with four steps gives the centre of the step.
    { 7, 4.0, 0.0, 0.0, 0.125 },
    { 7, 4.0, 0.0, 0.26, 0.375 },
    { 7, 4.0, 0.0, 0.999, 0.875 },
    { 7, 4.0, 0.0, 1.0, 0.875 },
    // 2.5 steps round to 2 (ties to even), 3.5 to 4.
    { 7, 2.5, 0.0, 0.6, 0.75 },
    { 7, 3.5, 0.0, 0.6, 0.625 },
    // Kinds outside 0..7 are the identity.
    { 0, 9.0, 0.1, 0.42, 0.42 },
    { 8, 9.0, 0.1, 0.42, 0.42 },
    { -1, 9.0, 0.1, 0.42, 0.42 },
};

TEST(ResponseCurve, SinglePrecisionTable)
{
    for (const auto& c : singlePrecisionCases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " shape " << c.shape << " pivot " << c.pivot << " x " << c.x);
        const float y =
            applyResponseCurve<float>(static_cast<float>(c.x), c.kind, static_cast<float>(c.shape), static_cast<float>(c.pivot));
        EXPECT_NEAR(y, c.expected, 1e-6);
    }
}

TEST(ResponseCurve, IdentityCasesAreExact)
{
    // Shape 1 on the rational kinds and the identity kinds return x bit for bit.
    for (float x : { 0.0f, 0.1f, 0.37f, 0.5f, 0.999f, 1.0f, -0.5f, 2.0f })
    {
        EXPECT_EQ(applyResponseCurve<float>(x, 1, 1.0f, 0.0f), x);
        EXPECT_EQ(applyResponseCurve<float>(x, 2, 1.0f, 0.0f), x);
        EXPECT_EQ(applyResponseCurve<float>(x, 0, 9.0f, 0.0f), x);
        EXPECT_EQ(applyResponseCurve<float>(x, 8, 9.0f, 0.0f), x);
        EXPECT_EQ(twoSegmentTaper<float>(x, 0.0f, 0.2f), x);
        EXPECT_EQ(twoSegmentTaper<float>(x, 0.5f, 1.0f), x);
        EXPECT_EQ(inverseTwoSegmentTaper<float>(x, 1.0f, 0.2f), x);
        EXPECT_EQ(inverseTwoSegmentTaper<float>(x, 0.5f, 0.0f), x);
    }
}

TEST(ResponseCurve, TwoSegmentTapersInvertEachOther)
{
    EXPECT_NEAR(twoSegmentTaper<float>(0.25f, 0.5f, 0.2f), 0.1f, 1e-7);
    EXPECT_NEAR(twoSegmentTaper<float>(0.75f, 0.5f, 0.2f), 0.6f, 1e-7);
    EXPECT_NEAR(inverseTwoSegmentTaper<float>(0.1f, 0.5f, 0.2f), 0.25f, 1e-7);
    EXPECT_NEAR(inverseTwoSegmentTaper<float>(0.6f, 0.5f, 0.2f), 0.75f, 1e-7);
}

TEST(ResponseCurve, EveryCurvedKindIsUndoneByItsInverse)
{
    for (int kind = 1; kind <= 6; ++kind)
        for (double shape : { 0.3, 2.0, 5.5, 9.0 })
            for (double x = 0.0; x <= 1.0; x += 0.0625)
            {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " shape " << shape << " x " << x);
                const double y = applyResponseCurve<double>(x, kind, shape, 0.2);
                EXPECT_NEAR(applyInverseResponseCurve<double>(y, kind, shape, 0.2), x, 1e-12);
            }
}

TEST(ResponseCurve, OutsideInputFollowsTheSameFormulas)
{
    // No clamping: 2 through R1 with shape 9 is 2 / (9 - 16).
    EXPECT_NEAR(applyResponseCurve<float>(2.0f, 1, 9.0f, 0.0f), 2.0f / (9.0f - 16.0f), 1e-6);
    // The quantiser keeps truncating towards zero: -0.1 with 4 steps is step 0.
    EXPECT_NEAR(applyResponseCurve<float>(-0.1f, 7, 4.0f, 0.0f), 0.125f, 1e-7);
}

TEST(ResponseCurve, QuantiserWithoutStepsLeavesTheValue)
{
    // A shape that rounds to no step cannot snap (the formula would divide by zero).
    EXPECT_EQ(applyResponseCurve<float>(0.3f, 7, 0.4f, 0.0f), 0.3f);
    EXPECT_EQ(applyResponseCurve<double>(0.3, 7, 0.0, 0.0), 0.3);
    EXPECT_EQ(applyResponseCurve<float>(0.3f, 7, std::numeric_limits<float>::quiet_NaN(), 0.0f), 0.3f);
    // Half a step rounds to 0 (ties to even), one and a half to 2.
    EXPECT_EQ(applyResponseCurve<float>(0.3f, 7, 0.5f, 0.0f), 0.3f);
    EXPECT_NEAR(applyResponseCurve<float>(0.3f, 7, 1.5f, 0.0f), 0.25f, 1e-7);
}

// The double-precision map of the circuit models.
const CurveCase doublePrecisionCases[] = {
    { 1, 5.5, 0.0, 0.0, 0.0 },
    { 1, 5.5, 0.0, 1.0, 1.0 },
    { 2, 5.5, 0.0, 0.0, 0.0 },
    { 2, 5.5, 0.0, 1.0, 1.0 },
    { 1, 5.5, 0.0, 0.5, 0.5 / 3.25 }, // the audio-pot law, about 0.1538
    { 1, 1.0, 0.0, 0.3, 0.3 },
    { 2, 1.0, 0.0, 0.3, 0.3 },
    { 3, 7.0, 0.0, 0.5, 0.5 },
    { 7, 4.0, 0.0, 0.0, 0.125 },
    { 7, 4.0, 0.0, 0.3, 0.375 },
    { 7, 4.0, 0.0, 1.0, 0.875 },
    { 5, 2.0, 0.1, 0.25, 0.05 },
    { 5, 2.0, 0.1, 0.75, 0.55 },
    // The inverse two-segment taper with the break point (0.5, 0.1): x <= 0.1 gives 5x, above
    // (x (0.5 - 1) + 0.1 - 0.5) / (0.1 - 1).
    { 6, 2.0, 0.1, 0.05, 0.25 },
    { 6, 2.0, 0.1, 0.55, 0.75 },
    { 6, 0.5, 0.0, 0.55, 0.55 },
};

TEST(ResponseCurve, DoublePrecisionTable)
{
    for (const auto& c : doublePrecisionCases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " shape " << c.shape << " x " << c.x);
        EXPECT_NEAR(applyResponseCurve<double>(c.x, c.kind, c.shape, c.pivot), c.expected, 1e-12);
    }
    EXPECT_EQ(applyResponseCurve<double>(0.5, 3, 7.0, 0.0), 0.5);
}

TEST(ResponseCurve, DoubleFormComputesInDoubleExceptTheQuantiser)
{
    // 1/3 through R1 with shape 9: the double result differs from the widened float one.
    const double exact = (1.0 / 3.0) / (9.0 - 8.0 / 3.0);
    EXPECT_DOUBLE_EQ(applyResponseCurve<double>(1.0 / 3.0, 1, 9.0, 0.0), exact);

    // The quantiser forms its result in single precision: 3 steps give float(1/3 + 1/6).
    const double stepped = applyResponseCurve<double>(0.4, 7, 3.0, 0.0);
    EXPECT_EQ(stepped, static_cast<double>(1.0f / 3.0f + 0.5f / 3.0f));
}

TEST(ResponseCurve, ClampedVariant)
{
    // Never 0 or 1 with the limits 0.005 and 0.995, whatever the kind.
    for (int kind = 0; kind <= 8; ++kind)
        for (float x : { 0.0f, 1.0f, -3.0f, 3.0f })
        {
            const float y = applyResponseCurveClamped(x, kind, 5.5f, 0.005f, 0.995f);
            EXPECT_GE(y, 0.005f);
            EXPECT_LE(y, 0.995f);
        }
    EXPECT_EQ(applyResponseCurveClamped(0.0f, 1, 5.5f, 0.005f, 0.995f), 0.005f);
    EXPECT_NEAR(applyResponseCurveClamped(0.5f, 1, 5.5f, 0.005f, 0.995f), 0.5f / 3.25f, 1e-7);

    // Kinds 5 and 6 use fixed break points, whatever shape is given.
    EXPECT_NEAR(applyResponseCurveClamped(0.25f, 5, 0.3f, 0.0f, 1.0f), 0.05f, 1e-7);
    EXPECT_NEAR(applyResponseCurveClamped(0.25f, 6, 0.3f, 0.0f, 1.0f), 0.45f, 1e-7);
    EXPECT_NEAR(applyResponseCurveClamped(0.75f, 6, 7.0f, 0.0f, 1.0f), 0.95f, 1e-7);

    // Kind 7 is not stepped here, it leaves x.
    EXPECT_EQ(applyResponseCurveClamped(0.3f, 7, 4.0f, 0.0f, 1.0f), 0.3f);

    // The upper limit is applied first, so crossed limits end at the lower one.
    EXPECT_EQ(applyResponseCurveClamped(0.5f, 0, 0.0f, 0.8f, 0.2f), 0.8f);
}

TEST(PotTaper, MapsThroughTheCurveOntoTheRange)
{
    const PotTaper level{ -36.0, 36.0, 0, 0.0f, 0.0f, true, true };
    EXPECT_EQ(level.map(0.5), 0.0);
    EXPECT_EQ(level.map(0.0), -36.0);
    EXPECT_EQ(level.map(1.0), 36.0);

    const PotTaper audio{ 0.0, 250000.0, 1, 5.5f, 0.0f, true, true };
    EXPECT_NEAR(audio.map(0.5), 250000.0 * 0.5 / 3.25, 1e-6);
}

//==================================================================================================
// Curves on a parameter range

TEST(ParameterCurve, KindGivesItsUsualShapeAndPivot)
{
    struct Case
    {
        int kind;
        float shape;
        float pivot;
    };
    const Case cases[] = {
        { 0, 0.0f, 0.0f }, { 1, 9.0f, 0.0f }, { 2, 9.0f, 0.0f }, { 3, 9.0f, 0.0f },  { 4, 9.0f, 0.0f },
        { 5, 0.5f, 0.1f }, { 6, 0.5f, 0.1f }, { 7, 0.0f, 0.0f }, { 12, 0.0f, 0.0f }, { -3, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        const ParameterCurve curve(c.kind);
        EXPECT_EQ(curve.kind, c.kind);
        EXPECT_EQ(curve.shape, c.shape) << "kind " << c.kind;
        EXPECT_EQ(curve.pivot, c.pivot) << "kind " << c.kind;
    }
}

TEST(ParameterRange, ToNormalisedLinear)
{
    const ParameterRange range(-24.0f, 24.0f);
    EXPECT_EQ(range.toNormalised(0.0f, true), 0.5f);
    EXPECT_EQ(range.toNormalised(0.0f, false), 0.5f);
    EXPECT_EQ(range.toNormalised(30.0f, true), 1.0f);
    EXPECT_EQ(range.toNormalised(24.0f, true), 1.0f);
    EXPECT_EQ(range.toNormalised(-40.0f, true), 0.0f);
    EXPECT_FLOAT_EQ(range.toNormalised(48.0f, false), 1.5f);
    EXPECT_FLOAT_EQ(range.toNormalised(-48.0f, false), -0.5f);
}

TEST(ParameterRange, ForwardAndInverseCurves)
{
    // 0..1 with kind 1 and shape 9: the forward curve bends 0.5 down to 0.1, and toNormalised
    // brings 0.1 back to 0.5. fromNormalised is the forward curve too.
    const ParameterRange curved(0.0f, 1.0f, 1);
    EXPECT_NEAR(curved.mapThroughResponseCurve(0.5f), 0.1f, 1e-7);
    EXPECT_NEAR(curved.fromNormalised(0.5f), 0.1f, 1e-7);
    EXPECT_NEAR(curved.toNormalised(0.1f, false), 0.5f, 1e-6);

    const ParameterRange linear(0.0f, 1.0f, 0);
    for (float x : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        EXPECT_EQ(linear.mapThroughResponseCurve(x), x);
        EXPECT_EQ(linear.fromNormalised(x), x);
        EXPECT_EQ(linear.toNormalised(x, false), x);
    }
}

TEST(ParameterRange, ToNormalisedUndoesTheForwardCurveOnRealRanges)
{
    // A filter frequency range of the delay effect and other curved ranges: every kind 0..6
    // round-trips through the real value.
    for (int kind = 0; kind <= 6; ++kind)
    {
        const ParameterRange range(500.0f, 22000.0f, kind);
        for (float x = 0.0f; x <= 1.0f; x += 0.125f)
        {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " x " << x);
            EXPECT_NEAR(range.toNormalised(range.fromNormalised(x), false), x, 2e-5);
        }
    }

    // The stepped kind snaps forward and reads back linearly.
    ParameterRange stepped(0.0f, 8.0f, ParameterCurve(7, 4.0f, 0.0f));
    EXPECT_EQ(stepped.mapThroughResponseCurve(0.3f), 3.0f);
    EXPECT_EQ(stepped.toNormalised(3.0f, false), 0.375f);
}

} // namespace
