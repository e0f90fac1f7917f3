#pragma once

#include "framework/application/units/ResponseCurves.h"

#include <cstdint>

namespace Ostrum
{

/** The response curve of a parameter range: a curve kind of applyResponseCurve, its shape value
    and the second coordinate of the pivot of the two-segment kinds. */
struct ParameterCurve
{
    int32_t kind = linearCurve;
    float shape = 0.0f;
    float pivot = 0.0f;

    /** The linear curve. */
    ParameterCurve() = default;

    /** The curve of a kind with that kind's usual values: kinds 1 to 4 get shape 9 and pivot 0,
        kinds 5 and 6 shape 0.5 and pivot 0.1, any other kind shape 0 and pivot 0. */
    explicit ParameterCurve(int32_t curveKind) noexcept : kind(curveKind)
    {
        if (curveKind >= slowStartCurve && curveKind <= inverseSCurve)
            shape = 9.0f;
        else if (curveKind == twoSegmentCurve || curveKind == inverseTwoSegmentCurve)
        {
            shape = 0.5f;
            pivot = 0.1f;
        }
    }

    ParameterCurve(int32_t curveKind, float curveShape, float curvePivot) noexcept : kind(curveKind), shape(curveShape), pivot(curvePivot)
    {
    }

    bool operator==(const ParameterCurve& other) const noexcept = default;
};

/** The real range of a normalised parameter: the real values at normalised 0 and 1, the curve
    between them, and whether the end values themselves lie inside the range (which only the range
    slices of typed text look at). */
struct ParameterRange
{
    float min = 0.0f;
    float max = 1.0f;
    ParameterCurve curve;
    bool includesMin = true;
    bool includesMax = true;

    /** 0 to 1, linear, both ends included. */
    ParameterRange() = default;

    /** min to max with the curve made from the kind (see ParameterCurve), both ends included. */
    ParameterRange(float rangeMin, float rangeMax, int32_t curveKind = linearCurve) noexcept
        : min(rangeMin), max(rangeMax), curve(curveKind)
    {
    }

    ParameterRange(float rangeMin, float rangeMax, const ParameterCurve& rangeCurve) noexcept
        : min(rangeMin), max(rangeMax), curve(rangeCurve)
    {
    }

    /** The normalised value of a real value v: with clamp, v >= max gives exactly 1 and otherwise
        v <= min exactly 0; else t = (v - min) / (max - min) is passed through the inverse of the
        range's curve. Without clamp this is the inverse of mapThroughResponseCurve for kinds 0
        to 6 (the stepped kind 7 has no inverse and is read linearly). */
    float toNormalised(float v, bool clamp) const noexcept
    {
        if (clamp)
        {
            if (v >= max)
                return 1.0f;
            if (v <= min)
                return 0.0f;
        }
        const float t = (v - min) / (max - min);
        return applyInverseResponseCurve<float>(t, curve.kind, curve.shape, curve.pivot);
    }

    /** The real value of a normalised value x: min + (max - min) * curve(x), the forward curve,
        stepped kind 7 included. The same as mapThroughResponseCurve, so toNormalised without
        clamping undoes it for kinds 0 to 6. */
    float fromNormalised(float x) const noexcept { return mapThroughResponseCurve(x); }

    /** min + (max - min) * applyResponseCurve(x, kind, shape, pivot). The real value a unit reports
        and the host's conversion from 0..1 are computed this way. */
    float mapThroughResponseCurve(float x) const noexcept
    {
        return min + (max - min) * applyResponseCurve<float>(x, curve.kind, curve.shape, curve.pivot);
    }

    bool operator==(const ParameterRange& other) const noexcept = default;
};

} // namespace Ostrum
