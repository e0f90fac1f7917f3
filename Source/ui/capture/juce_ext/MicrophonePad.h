#pragma once

// The arithmetic of the microphone pad of the capture settings page (and of the cabinet views):
// a normalised position kept inside the circle inscribed in the unit square, and what each of
// the three drags makes of the mouse's travel. Pure functions, so a table can test them.

namespace MicrophonePad
{

/** Moves a point (coordinates 0..1) that lies outside the circle inscribed in the unit square
    onto the circle's edge along the same direction from the centre; points inside stay. */
void clampToUnitCircle(float& x, float& y);

/** The highest Y the top view lets the microphone reach. */
inline constexpr float maximumY = 0.62f;

/** The values of trace parameters 8 to 11 (X, Y, distance Z, angle). */
struct Position
{
    float x = 0.5f, y = 0.5f, z = 0.0f, angle = 0.0f;
};

/** A side-view drag by (dx, dy) whole pixels at scale s: Z follows the vertical travel over 48
    design units; X follows the horizontal travel over 96 units, but only while (X, start Y)
    stays inside the circle (writeX false otherwise). */
struct SideViewResult
{
    float z, x;
    bool writeX;
};
SideViewResult sideViewDrag(const Position& start, int dx, int dy, double s);

/** A right-button drag: moving up by 48 design units turns the angle from 0 to 1. */
float rotateDrag(const Position& start, int dy, double s);

/** A top-view drag: the mouse at q (design units) over the 264-unit pad whose corner is at
    (215, 232), clamped to the circle, with Y limited to maximumY. */
struct TopViewResult
{
    float x, y;
};
TopViewResult topViewDrag(double qx, double qy);

} // namespace MicrophonePad
