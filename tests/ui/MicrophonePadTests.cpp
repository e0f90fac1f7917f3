// The microphone pad's arithmetic: the circle clamp and the three drags, as tables.
#include "Source/ui/capture/juce_ext/MicrophonePad.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MicrophonePad;

TEST(MicrophonePad, ClampKeepsInsidePointsAndMovesOutsideOnesOntoTheEdge)
{
    struct Case
    {
        float x, y, ex, ey;
    };
    const float d = static_cast<float>((std::sqrt(0.5) + 1.0) / 2.0); // the edge along a diagonal
    const Case cases[] = {
        { 0.5f, 0.5f, 0.5f, 0.5f }, { 0.9f, 0.5f, 0.9f, 0.5f },         { 1.0f, 0.5f, 1.0f, 0.5f }, // inside and on the edge
        { 1.0f, 1.0f, d, d },       { 0.0f, 0.0f, 1.0f - d, 1.0f - d },                             // corners
        { 0.5f, 1.0f, 0.5f, 1.0f }, { 0.0f, 0.5f, 0.0f, 0.5f },                                     // edge midpoints
    };
    for (const Case& c : cases)
    {
        float x = c.x, y = c.y;
        clampToUnitCircle(x, y);
        EXPECT_NEAR(x, c.ex, 1e-6f) << c.x << "," << c.y;
        EXPECT_NEAR(y, c.ey, 1e-6f) << c.x << "," << c.y;
    }
}

TEST(MicrophonePad, TopViewFollowsTheMouseInsideTheCircleBelowTheLimit)
{
    struct Case
    {
        double qx, qy;
        float x, y;
    };
    const float d = static_cast<float>((std::sqrt(0.5) + 1.0) / 2.0);
    const Case cases[] = {
        { 347, 364, 0.5f, 0.5f },             // the centre
        { 215 + 66, 232 + 66, 0.25f, 0.25f }, // inside
        { 100, 100, 1.0f - d, 1.0f - d },     // beyond the corner: onto the circle
        { 347, 600, 0.5f, maximumY },         // below the pad: Y stops at 0.62
        { 600, 364, 1.0f, 0.5f },             // right of the pad
    };
    for (const Case& c : cases)
    {
        const TopViewResult r = topViewDrag(c.qx, c.qy);
        EXPECT_NEAR(r.x, c.x, 1e-5f) << c.qx << "," << c.qy;
        EXPECT_NEAR(r.y, c.y, 1e-5f) << c.qx << "," << c.qy;
    }
}

TEST(MicrophonePad, SideViewMovesZAlwaysAndXOnlyInsideTheCircle)
{
    struct Case
    {
        Position start;
        int dx, dy;
        double s;
        float z, x;
        bool writeX;
    };
    const Case cases[] = {
        { { 0.5f, 0.5f, 0.0f, 0.0f }, 0, 24, 1.0, 0.5f, 0.5f, true },    // half way down
        { { 0.5f, 0.5f, 0.0f, 0.0f }, 0, 60, 1.25, 1.0f, 0.5f, true },   // a full span at 125 %
        { { 0.5f, 0.5f, 0.5f, 0.0f }, 48, -200, 1.0, 0.0f, 1.0f, true }, // travel beyond a span is one span
        { { 0.5f, 0.9f, 0.2f, 0.0f }, 48, 12, 1.0, 0.45f, 1.0f, false }, // (1, 0.9) is outside: X stops
        { { 0.5f, 0.9f, 0.2f, 0.0f }, 10, 0, 1.0, 0.2f, 0.5f + 10.0f / 96.0f, true },
    };
    for (const Case& c : cases)
    {
        const SideViewResult r = sideViewDrag(c.start, c.dx, c.dy, c.s);
        EXPECT_NEAR(r.z, c.z, 1e-5f);
        EXPECT_NEAR(r.x, c.x, 1e-5f);
        EXPECT_EQ(r.writeX, c.writeX);
    }
}

TEST(MicrophonePad, RotateTurnsUpWhenMovingUpFromTheStartAngle)
{
    struct Case
    {
        float startAngle;
        int dy;
        double s;
        float angle;
    };
    const Case cases[] = { { 0.0f, -24, 1.0, 0.5f }, { 0.5f, 24, 1.0, 0.0f }, { 0.3f, -500, 1.0, 1.0f }, { 0.5f, -30, 1.25, 1.0f } };
    for (const Case& c : cases)
        EXPECT_NEAR(rotateDrag({ 0.5f, 0.5f, 0.0f, c.startAngle }, c.dy, c.s), c.angle, 1e-5f);
}
