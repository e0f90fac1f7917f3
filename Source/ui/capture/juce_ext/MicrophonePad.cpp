/*
 * Turns mouse travel and positions into normalised microphone values. Drags in the side view and
 * rotations add a limited travel to the values held at the start, while the top view maps the
 * mouse position directly and then applies the circle and the Y limit.
 */
#include "Source/ui/capture/juce_ext/MicrophonePad.h"

#include <algorithm>
#include <cmath>

namespace MicrophonePad
{

void clampToUnitCircle(float& x, float& y)
{
    // The point (1, 1) becomes (1, 1) around the centre, length 1.41, and ends at about (0.854,
    // 0.854).
    const double u = 2.0 * (x - 0.5), v = 2.0 * (y - 0.5);
    if (std::sqrt(u * u + v * v) <= 1.0)
        return;
    const double theta = std::atan2(v, u);
    x = static_cast<float>((std::cos(theta) + 1.0) / 2.0);
    y = static_cast<float>((std::sin(theta) + 1.0) / 2.0);
}

namespace
{
/** The travel over a span of design units at scale s, limited to one span: -1..1. */
double travel(int pixels, double span, double s)
{
    // For a span of 48 at scale 2 the limit is 96 pixels, so 24 pixels give 0.25.
    const double limit = span * s;
    return std::clamp(static_cast<double>(pixels), -limit, limit) / limit;
}

float unit(double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); }

float padCoordinate(double q, double corner)
{
    constexpr double size = 264.0;
    if (q < corner)
        return 0.0f;
    if (q > corner + size)
        return 1.0f;
    return static_cast<float>((q - corner) / size);
}
} // namespace

SideViewResult sideViewDrag(const Position& start, int dx, int dy, double s)
{
    SideViewResult r{};
    r.z = unit(start.z + travel(dy, 48.0, s));
    r.x = unit(start.x + travel(dx, 96.0, s));
    const double u = 2.0 * r.x - 1.0, v = 2.0 * start.y - 1.0;
    r.writeX = std::sqrt(u * u + v * v) <= 1.0;
    return r;
}

// Upward travel is negative in screen coordinates, so subtracting it raises the angle.
float rotateDrag(const Position& start, int dy, double s) { return unit(start.angle - travel(dy, 48.0, s)); }

TopViewResult topViewDrag(double qx, double qy)
{
    TopViewResult r{ padCoordinate(qx, 215.0), padCoordinate(qy, 232.0) };
    clampToUnitCircle(r.x, r.y);
    // The limit lies beyond the centre at 0.5, so lowering Y to it keeps the point inside the
    // circle.
    r.y = std::clamp(r.y, 0.0f, maximumY);
    return r;
}

} // namespace MicrophonePad
