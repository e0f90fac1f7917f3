#pragma once

// Response curves and potentiometer tapers: pure functions that bend a normalised value in 0..1
// into another value in 0..1. They give knobs their feel and fades their shape.
//
// Where they live: the parameter model of this library maps normalised parameter values onto
// their real ranges through these curves (ParameterRange, GenericParameter), and the DSP units
// (ostrum_dsp, which links this library) use the same functions for their filter frequencies,
// levels, crossfade shapes and potentiometer laws. ostrum_application must not depend on
// ostrum_dsp, so the one implementation sits here where both can reach it. Everything is inline
// and allocation-free, so the audio thread may call it.
//
// One template serves both precisions: applyResponseCurve<float> is the single-precision map the
// parameter model uses, applyResponseCurve<double> the double-precision twin of the circuit
// models. Both follow the same laws; only the stepped curve (kind 7) forms its result in single
// precision in either form.
//
// None of the functions clamps its input: values outside 0..1 go through the same formulas.
// (applyResponseCurveClamped limits its output, as its name says.)

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Ostrum
{

/** The curve kinds of applyResponseCurve. Any other number is the identity. */
enum ResponseCurveKind : int32_t
{
    linearCurve = 0,
    slowStartCurve = 1,  // R1: x / (k - (k - 1) x), below the diagonal for k > 1
    fastStartCurve = 2,  // R2: k x / ((k - 1) x + 1), the inverse of R1
    sCurve = 3,          // R1 on the lower half, R2 on the upper half
    inverseSCurve = 4,   // R2 on the lower half, R1 on the upper half
    twoSegmentCurve = 5, // two straight lines through a pivot
    inverseTwoSegmentCurve = 6,
    steppedCurve = 7 // quantiser: the centre of one of n equal steps
};

/** R1(x, k) = x / (k - (k - 1) x). k = 1 is the identity; k > 1 bends below the diagonal. */
template <typename T>
inline T responseCurveR1(T x, std::type_identity_t<T> k) noexcept
{
    return x / (k - (k - T(1)) * x);
}

/** R2(x, k) = k x / ((k - 1) x + 1), the inverse function of R1 for the same k. */
template <typename T>
inline T responseCurveR2(T x, std::type_identity_t<T> k) noexcept
{
    return k * x / ((k - T(1)) * x + T(1));
}

/** S-curve: below 0.5, 0.5 R1(2x, k); from 0.5 on (0.5 included), 0.5 (R2(2x - 1, k) + 1). Maps
    0, 0.5 and 1 onto themselves for every k > 0. */
template <typename T>
inline T sCurveTaper(T x, std::type_identity_t<T> k) noexcept
{
    if (x < T(0.5))
        return T(0.5) * responseCurveR1<T>(T(2) * x, k);
    return T(0.5) * (responseCurveR2<T>(T(2) * x - T(1), k) + T(1));
}

/** The inverse of sCurveTaper: below 0.5, 0.5 R2(2x, k); from 0.5 on, 0.5 (R1(2x - 1, k) + 1). */
template <typename T>
inline T inverseSCurveTaper(T x, std::type_identity_t<T> k) noexcept
{
    if (x < T(0.5))
        return T(0.5) * responseCurveR2<T>(T(2) * x, k);
    return T(0.5) * (responseCurveR1<T>(T(2) * x - T(1), k) + T(1));
}

/** A straight line from (0, 0) to the pivot (px, py) and another from the pivot to (1, 1). When a
    pivot coordinate is exactly 0 or 1 the taper is the identity. x <= px takes the first line. */
template <typename T>
inline T twoSegmentTaper(T x, std::type_identity_t<T> px, std::type_identity_t<T> py) noexcept
{
    if (px == T(0) || px == T(1) || py == T(0) || py == T(1))
        return x;
    if (px >= x)
        return x / px * py;
    return (py - T(1)) / (px - T(1)) * (x - px) + py;
}

/** The inverse of twoSegmentTaper with the same pivot (and the same identity rule). */
template <typename T>
inline T inverseTwoSegmentTaper(T x, std::type_identity_t<T> px, std::type_identity_t<T> py) noexcept
{
    if (px == T(0) || px == T(1) || py == T(0) || py == T(1))
        return x;
    if (py >= x)
        return x * px / py;
    return ((px - T(1)) * x + py - px) / (py - T(1));
}

namespace detail
{
/** value rounded to the nearest integer, ties to even, whatever the floating-point rounding mode. */
template <typename T>
inline T roundHalfToEven(T value) noexcept
{
    const T lower = std::floor(value);
    const T fraction = value - lower;
    if (fraction < T(0.5))
        return lower;
    if (fraction > T(0.5))
        return lower + T(1);
    return std::fmod(lower, T(2)) == T(0) ? lower : lower + T(1);
}

/** The x coordinate of the pivot of the two-segment kinds: 0.5 for a shape of 1 or more, else
    the shape itself. */
template <typename T>
inline T twoSegmentPivotX(T shape) noexcept
{
    return shape >= T(1) ? T(0.5) : shape;
}
} // namespace detail

/** The quantiser of kind 7: n = shape rounded to the nearest integer (ties to even); x in
    [i/n, (i+1)/n) gives the centre (i + 0.5)/n of its step, and x = 1 the centre of the last step.
    The step index is x n truncated towards zero; the result is formed in single precision.

    A shape that rounds to less than one step has no steps to snap to: x is returned unchanged
    (rather than dividing by zero). */
template <typename T>
inline T quantiseToSteps(T x, std::type_identity_t<T> shape) noexcept
{
    const T n = detail::roundHalfToEven<T>(shape);
    if (!(n >= T(1)))
        return x;
    T step = std::trunc(n * x);
    if (step >= n)
        step -= T(1);
    const float nf = static_cast<float>(n);
    return static_cast<T>(static_cast<float>(step) / nf + 0.5f / nf);
}

/** The curve map: x bent by the curve of a kind with shape k and pivot c.

    | kind | result                                                                  |
    |------|-------------------------------------------------------------------------|
    | 0, and any kind outside 0..7 | x                                               |
    | 1    | R1(x, k)                                                                |
    | 2    | R2(x, k)                                                                |
    | 3    | sCurveTaper(x, k)                                                       |
    | 4    | inverseSCurveTaper(x, k)                                                |
    | 5    | twoSegmentTaper(x, px, c), px = 0.5 when k >= 1, else px = k            |
    | 6    | inverseTwoSegmentTaper(x, px, c), the same px rule                      |
    | 7    | quantiseToSteps(x, k)                                                   | */
template <typename T>
inline T applyResponseCurve(T x, int32_t kind, std::type_identity_t<T> shape, std::type_identity_t<T> pivot) noexcept
{
    switch (kind)
    {
        case slowStartCurve: return responseCurveR1<T>(x, shape);
        case fastStartCurve: return responseCurveR2<T>(x, shape);
        case sCurve: return sCurveTaper<T>(x, shape);
        case inverseSCurve: return inverseSCurveTaper<T>(x, shape);
        case twoSegmentCurve: return twoSegmentTaper<T>(x, detail::twoSegmentPivotX<T>(shape), pivot);
        case inverseTwoSegmentCurve: return inverseTwoSegmentTaper<T>(x, detail::twoSegmentPivotX<T>(shape), pivot);
        case steppedCurve: return quantiseToSteps<T>(x, shape);
        default: return x;
    }
}

/** The inverse of applyResponseCurve for kinds 1 to 6 (kind 1 gives R2, kind 3 the inverse
    S-curve, kind 5 the inverse two-segment taper, and so on); the identity for every other kind,
    the stepped kind 7 included. */
template <typename T>
inline T applyInverseResponseCurve(T x, int32_t kind, std::type_identity_t<T> shape, std::type_identity_t<T> pivot) noexcept
{
    switch (kind)
    {
        case slowStartCurve: return responseCurveR2<T>(x, shape);
        case fastStartCurve: return responseCurveR1<T>(x, shape);
        case sCurve: return inverseSCurveTaper<T>(x, shape);
        case inverseSCurve: return sCurveTaper<T>(x, shape);
        case twoSegmentCurve: return inverseTwoSegmentTaper<T>(x, detail::twoSegmentPivotX<T>(shape), pivot);
        case inverseTwoSegmentCurve: return twoSegmentTaper<T>(x, detail::twoSegmentPivotX<T>(shape), pivot);
        default: return x;
    }
}

/** The single-precision curve map of the pots that must never reach their ends: kinds 1 and 2 as
    applyResponseCurve, kind 3 the S-curve and kind 4 its inverse, kind 5 the two-segment taper
    through the fixed pivot (0.5, 0.1) and kind 6 the two-segment taper through (0.5, 0.9),
    whatever shape is given; kinds 0, 7 and any other leave x. The result is then limited to at
    most high and at least low, in this order. */
inline float applyResponseCurveClamped(float x, int32_t kind, float shape, float low, float high) noexcept
{
    float y = x;
    switch (kind)
    {
        case slowStartCurve: y = responseCurveR1<float>(x, shape); break;
        case fastStartCurve: y = responseCurveR2<float>(x, shape); break;
        case sCurve: y = sCurveTaper<float>(x, shape); break;
        case inverseSCurve: y = inverseSCurveTaper<float>(x, shape); break;
        case twoSegmentCurve: y = twoSegmentTaper<float>(x, 0.5f, 0.1f); break;
        case inverseTwoSegmentCurve: y = twoSegmentTaper<float>(x, 0.5f, 0.9f); break;
        default: break;
    }
    if (y > high)
        y = high;
    if (y < low)
        y = low;
    return y;
}

/** A potentiometer law of the circuit models: a value range and the curve that shapes the knob
    position before it is mapped onto the range. */
struct PotTaper
{
    double min = 0.0;
    double max = 1.0;
    int32_t kind = linearCurve;
    float shape = 0.0f;
    float pivot = 0.0f;
    bool includesMin = true;
    bool includesMax = true;

    /** min + (max - min) applyResponseCurve<double>(x, kind, shape, pivot), with shape and pivot
        widened from single precision. */
    double map(double x) const noexcept
    {
        return min + (max - min) * applyResponseCurve<double>(x, kind, static_cast<double>(shape), static_cast<double>(pivot));
    }
};

} // namespace Ostrum
