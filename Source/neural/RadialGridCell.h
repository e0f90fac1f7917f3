#pragma once

namespace Ostrum
{

/*
    Where a microphone position lies on the polar grid of a radial cabinet: the distance from the
    centre (0 .. 1, the grid's outer ring at 1), the angle as a fraction of a full turn counted
    counter-clockwise from +X with +Y up, and on every axis the two grid layers around the
    position with the fraction of the way from the low to the high one. The corners of the cell
    are every choice of low or high on every axis; a corner's weight is the product of f (high)
    or 1 - f (low) over the axes, so the weights sum to 1.

    Everything is computed in single precision.
*/
struct RadialGridCell
{
    /** The two layers of one axis around a value and the fraction between them. */
    struct Axis
    {
        int low = 0;
        int high = 1;
        float fraction = 0.0f;

        float weight(bool takeHigh) const noexcept { return takeHigh ? fraction : 1.0f - fraction; }
    };

    float radius = 0.0f;
    float turn = 0.0f;
    Axis ring;
    Axis angle;
    Axis z;
    Axis w;

    /** A value 0 .. 1 on an axis of count (>= 2) layers at value index / (count - 1): the low layer
        is trunc((count - 1) * value), one lower at the last layer. Fractions outside 0 .. 1 are
        clamped when asked. */
    static Axis linearAxis(int count, float value, bool clampFraction) noexcept;

    /** The angle axis of count (>= 1) angles at turn index / count: the high angle wraps to 0 after
        the last one. */
    static Axis angleAxis(int count, float turn, bool clampFraction) noexcept;

    /** The cell of the normalised position (u, v) (the centre at 0, the outer ring at distance
        1, positions beyond it held at 1 with their angle) with the given Z and W values; a
        wLayers of 0 leaves the W axis at its first layer with a fraction of 0. */
    static RadialGridCell locate(float u, float v, float zValue, float wValue, int rings, int angles, int zLayers, int wLayers,
                                 bool clampFractions) noexcept;
};

} // namespace Ostrum
