#pragma once

// The memoryless waveshaper of every drive pedal: linear up to a knee on each side, then a
// rational segment that meets the line with equal value and slope and tends to a saturation
// level. With s the saturation and k the knee of one side (u the driven input):
//     |u| <= k |s|:  y = gain * u
//     beyond:        y = gain * (u - k^2 s) / (u / s + 1 - 2k)
// then the offset is added. So knee 0 is a pure rational saturator (u s / (u + s)), knee 1 a hard
// clip at s, and the output stays within gain * s. Different saturations or knees per side give
// asymmetric clipping, the offset a DC shift.
//
// One division at most per sample and no transcendental function: the pedals evaluate it inline
// in their per-sample loops, which is why the squares, reciprocals and thresholds are cached.
// The fields are public in their fixed order; a pedal that writes a primary field directly
// updates the caches that depend on it in the same step (setShape does it for every field).
// Callers keep the knees within 0..1 and the saturations away from 0.

namespace Ostrum
{

struct RationalClipper
{
    double kneePos = 0.0;            // positive knee, a fraction of satPos
    double kneeNeg = 0.0;            // negative knee, a fraction of satNeg
    double offset = 0.0;             // added to the output
    double drive = 1.0;              // input gain
    double satPos = 1.0;             // positive saturation level (> 0)
    double satNeg = -1.0;            // negative saturation level (< 0)
    double kneePosSquared = 0.0;     // kneePos^2
    double oneMinusTwoKneePos = 1.0; // 1 - 2 kneePos
    double kneeNegSquared = 0.0;     // kneeNeg^2
    double oneMinusTwoKneeNeg = 1.0; // 1 - 2 kneeNeg
    double reciprocalSatPos = 1.0;   // 1 / satPos
    double reciprocalSatNeg = -1.0;  // 1 / satNeg
    double thresholdPos = 0.0;       // satPos * kneePos
    double thresholdNeg = 0.0;       // satNeg * kneeNeg
    double gain = 1.0;               // output gain

    /** What setShape changes. */
    enum Shape
    {
        negativeKnee = 0,
        positiveKnee = 1,
        bothKnees = 2,
        driveShape = 3,
        positiveSaturation = 4,
        negativeSaturation = 5,
        symmetricSaturation = 6, // satPos = x, satNeg = -x
        offsetShape = 7,
        gainShape = 8
    };

    /** Knees 0, saturations +1 and -1, drive 1, gain 1, offset 0. */
    RationalClipper() = default;

    /** The primary fields, caches derived. */
    RationalClipper(double kneePositive, double kneeNegative, double saturationPositive, double saturationNegative, double driveGain = 1.0,
                    double outputGain = 1.0, double outputOffset = 0.0) noexcept;

    /** Sets one primary field (Shape) to x with the caches it feeds, then recomputes both
        thresholds (for every type, also one that is not a Shape, which changes nothing else). */
    void setShape(int type, double x) noexcept;

    /** Exactly at a threshold the linear branch applies. */
    double process(double x) const noexcept
    {
        const double u = x * drive;
        double y;
        if (u < thresholdNeg)
            y = (u - kneeNegSquared * satNeg) * gain / (u * reciprocalSatNeg + oneMinusTwoKneeNeg);
        else if (u > thresholdPos)
            y = (u - kneePosSquared * satPos) * gain / (u * reciprocalSatPos + oneMinusTwoKneePos);
        else
            y = u * gain;
        return y + offset;
    }

    double operator()(double x) const noexcept { return process(x); }
};

} // namespace Ostrum
