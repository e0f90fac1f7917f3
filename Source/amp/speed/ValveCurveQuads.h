#pragma once

// One valve curve at four grid voltages at once (four successive samples of one valve), in one
// AVX2 register: the interval's position and its cubic for the four in one operation each, the
// table reads per sample. The curve has no memory, so a power stage can evaluate it four samples
// ahead of its coupling recursion.
//
// Each lane gives the bits the scalar curve gives for its voltage alone, inside the spline, on
// either straight continuation or not a number: the same operations in the same order (packed
// addition, subtraction and multiplication round as their scalar forms, and nothing here fuses a
// multiply and an add).
//
// The build targets any x86-64 processor: every member is compiled for AVX2 by its own target
// attribute, and runs only inside a function compiled so too, on a processor that has it
// (pushPullQuadsSupported in PushPullStages.h).

#include "Source/amp/ValveCurves.h"

#include <immintrin.h>

namespace Ostrum
{

class ValveCurveQuad
{
public:
    [[gnu::target("avx2")]] explicit ValveCurveQuad(const ValveCurve& curve) noexcept
        : knots(curve.getKnotVoltages())
        , rows(curve.getRows())
        , lastRow(_mm_set1_epi32(curve.getIntervalCount()))
        , lower(_mm256_set1_pd(curve.getLowerBound()))
        , upper(_mm256_set1_pd(curve.getUpperBound()))
        , indexScale(_mm256_set1_pd(curve.getIndexScale()))
        , lowOffset(_mm256_set1_pd(curve.getLowerLine().offset))
        , lowSlope(_mm256_set1_pd(curve.getLowerLine().slope))
        , highOffset(_mm256_set1_pd(curve.getUpperLine().offset))
        , highSlope(_mm256_set1_pd(curve.getUpperLine().slope))
    {
    }

    [[gnu::target("avx2")]] __m256d operator()(__m256d grid) const noexcept
    {
        // As the scalar curve: the lower line for voltages not above the lower bound (not a
        // number included), the upper line from the upper bound on, the spline between.
        const __m256d below = _mm256_cmp_pd(grid, lower, _CMP_NGT_UQ);
        const __m256d off = _mm256_or_pd(below, _mm256_cmp_pd(grid, upper, _CMP_GE_OQ));
        const __m128i position = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(grid, lower), indexScale));
        if (_mm256_testz_pd(off, off)) [[likely]]
            return spline(grid, _mm_min_epi32(position, lastRow));
        // A valve driven into cut-off (or past its grid's conduction) in some of the four: the
        // lines (offset - slope x, as the scalar curve forms them) for all four, the spline for
        // the others, its position held inside the table for the lanes it is not taken for.
        const __m256d lines = _mm256_blendv_pd(_mm256_sub_pd(highOffset, _mm256_mul_pd(grid, highSlope)),
                                               _mm256_sub_pd(lowOffset, _mm256_mul_pd(grid, lowSlope)), below);
        if (_mm256_movemask_pd(off) == 15)
            return lines;
        const __m128i inside = _mm_max_epi32(_mm_min_epi32(position, lastRow), _mm_setzero_si128());
        return _mm256_blendv_pd(spline(grid, inside), lines, off);
    }

private:
    // The cubics of the four positions, each at its voltage's place in its interval; the same
    // Horner steps as ValveCurve::cubic.
    [[gnu::target("avx2")]] __m256d spline(__m256d grid, __m128i position) const noexcept
    {
        // Non-negative: read as unsigned, the four need no sign extension to index the tables.
        const unsigned i0 = (unsigned)_mm_cvtsi128_si32(position), i1 = (unsigned)_mm_extract_epi32(position, 1);
        const unsigned i2 = (unsigned)_mm_extract_epi32(position, 2), i3 = (unsigned)_mm_extract_epi32(position, 3);
        const __m256d knot = _mm256_set_pd(knots[i3], knots[i2], knots[i1], knots[i0]);
        const __m256d t = _mm256_mul_pd(_mm256_sub_pd(grid, knot), indexScale);
        // Each row's coefficient pairs read as one half of a register and interleaved: a0 a1 of
        // rows 0 and 2 beside those of rows 1 and 3 give the a0 and the a1 of all four.
        const __m256d low02 = pairOfHalves(&rows[i0].a0, &rows[i2].a0), low13 = pairOfHalves(&rows[i1].a0, &rows[i3].a0);
        const __m256d high02 = pairOfHalves(&rows[i0].a2, &rows[i2].a2), high13 = pairOfHalves(&rows[i1].a2, &rows[i3].a2);
        const __m256d a0 = _mm256_unpacklo_pd(low02, low13), a1 = _mm256_unpackhi_pd(low02, low13);
        const __m256d a2 = _mm256_unpacklo_pd(high02, high13), a3 = _mm256_unpackhi_pd(high02, high13);
        const __m256d cubic = _mm256_add_pd(_mm256_mul_pd(a3, t), a2);
        const __m256d quadratic = _mm256_add_pd(_mm256_mul_pd(cubic, t), a1);
        return _mm256_add_pd(_mm256_mul_pd(quadratic, t), a0);
    }

    [[gnu::target("avx2")]] static __m256d pairOfHalves(const double* low, const double* high) noexcept
    {
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(low)), _mm_loadu_pd(high), 1);
    }

    const double* knots;
    const ValveCurve::Row* rows;
    __m128i lastRow;
    __m256d lower, upper, indexScale, lowOffset, lowSlope, highOffset, highSlope;
};

} // namespace Ostrum
