#pragma once

// Potentiometer laws of the circuit filters, all in single precision as the knob positions are:
// a position becomes a pot fraction through a taper, the fraction is kept off the pot's ends, and
// only then is it widened to double to scale the pot's resistance.

#include "framework/application/units/ResponseCurves.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

// The fraction kept in [0.005, 0.995] (0.004999999888241291 and 0.9950000047683716 as floats),
// so that no segment of a pot is ever 0 ohms and no coefficient polynomial degenerates at the
// ends of a knob's travel.
inline float clampPotFraction(float x) noexcept { return std::min(std::max(x, 0.005f), 0.995f); }

// The rational audio taper v / (5.5 - 4.5 v): 0 at 0, 0.1538 at 0.5, 1 at 1.
inline float rationalAudioTaper(float v) noexcept { return v / (5.5f - 4.5f * v); }

// The two-segment taper through (0.5, pivot): at v = 0.5 the fraction is the pivot.
inline float halfwayTaper(float v, float pivot) noexcept { return twoSegmentTaper<float>(v, 0.5f, pivot); }

// The two segments of a pot of `ohms` at fraction x: x * ohms ...
inline double potSegment(float x, double ohms) noexcept { return (double)x * ohms; }

// ... and (1 - x) * ohms, the difference formed in double precision ...
inline double potRest(float x, double ohms) noexcept { return (1.0 - (double)x) * ohms; }

// ... or, for the circuits whose law forms it so, in single precision.
inline double potRestSinglePrecision(float x, double ohms) noexcept { return (double)(1.0f - x) * ohms; }

// The output level law of the power stages: 10^((36 v - 18) / 20) in single precision, -18 dB at
// 0, exactly 1 at 0.5, +18 dB at 1.
inline double plusMinusEighteenDecibelLevel(float v) noexcept { return (double)std::pow(10.0f, (v * 36.0f - 18.0f) * 0.05f); }

} // namespace Ostrum
