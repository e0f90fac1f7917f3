#pragma once

// Two valve curves at two grid voltages at once, lane 0 on one curve and lane 1 on another (the
// left and the right channel's valve of a push-pull pair, whose types may differ): the interval's
// position and its cubic for both lanes in one register, the table reads per lane.
//
// Each lane gives the bits its own curve gives for its voltage alone, inside the spline, on either
// straight continuation or not a number.

#include "Source/amp/ValveCurves.h"
#include "framework/dsp/DoubleLanes.h"

#include <algorithm>

namespace Ostrum
{

class ValveCurveLanes
{
public:
    ValveCurveLanes(const ValveCurve& lane0, const ValveCurve& lane1) noexcept
        : curves{ &lane0, &lane1 }
        , knots{ lane0.getKnotVoltages(), lane1.getKnotVoltages() }
        , rows{ lane0.getRows(), lane1.getRows() }
        , intervals{ lane0.getIntervalCount(), lane1.getIntervalCount() }
        , lower(DoubleLanes::of(lane0.getLowerBound(), lane1.getLowerBound()))
        , upper(DoubleLanes::of(lane0.getUpperBound(), lane1.getUpperBound()))
        , indexScale(DoubleLanes::of(lane0.getIndexScale(), lane1.getIndexScale()))
        , lowOffset(DoubleLanes::of(lane0.getLowerLine().offset, lane1.getLowerLine().offset))
        , lowSlope(DoubleLanes::of(lane0.getLowerLine().slope, lane1.getLowerLine().slope))
        , highOffset(DoubleLanes::of(lane0.getUpperLine().offset, lane1.getUpperLine().offset))
        , highSlope(DoubleLanes::of(lane0.getUpperLine().slope, lane1.getUpperLine().slope))
    {
    }

    DoubleLanes operator()(DoubleLanes grid) const noexcept
    {
        // As the scalar curve: the lower line for voltages not above the lower bound (not a
        // number included), the upper line from the upper bound on, the spline between.
        const LaneMask below = ~(grid > lower);
        const LaneMask off = below | (grid >= upper);
        if (!off.any()) [[likely]]
            return spline(grid);
        // A valve driven into cut-off (or past its grid's conduction) on one side or both: the
        // lines (offset - slope x, as the scalar curve forms them) are cheap for both lanes, the
        // spline is looked up for a lane on it alone.
        DoubleLanes value = select(below, lowOffset - grid * lowSlope, highOffset - grid * highSlope);
        if (off.all())
            return value;
        const int onSpline = off.lanes() == 1 ? 1 : 0;
        value.setLane(onSpline, (*curves[onSpline])(grid.lane(onSpline)));
        return value;
    }

private:
    // The spline at both voltages, each inside its own: the truncated position, held at the
    // closing row.
    DoubleLanes spline(DoubleLanes grid) const noexcept
    {
        const __m128i truncated = _mm_cvttpd_epi32(((grid - lower) * indexScale).v);
        const int i0 = std::min(_mm_cvtsi128_si32(truncated), intervals[0]);
        const int i1 = std::min(_mm_cvtsi128_si32(_mm_shuffle_epi32(truncated, 1)), intervals[1]);
        const DoubleLanes t = (grid - DoubleLanes::of(knots[0][i0], knots[1][i1])) * indexScale;
        return ValveCurve::cubic(t, rowsOf(rows[0][i0], rows[1][i1]));
    }

    struct RowLanes
    {
        DoubleLanes a0, a1, a2, a3;
    };

    // Two rows as lanes: each row's coefficient pairs read as one register and interleaved, four
    // reads instead of eight.
    static RowLanes rowsOf(const ValveCurve::Row& r0, const ValveCurve::Row& r1) noexcept
    {
        const __m128d low0 = _mm_loadu_pd(&r0.a0), low1 = _mm_loadu_pd(&r1.a0);
        const __m128d high0 = _mm_loadu_pd(&r0.a2), high1 = _mm_loadu_pd(&r1.a2);
        return { _mm_unpacklo_pd(low0, low1), _mm_unpackhi_pd(low0, low1), _mm_unpacklo_pd(high0, high1), _mm_unpackhi_pd(high0, high1) };
    }

    const ValveCurve* curves[2];
    const double* knots[2];
    const ValveCurve::Row* rows[2];
    int intervals[2];
    DoubleLanes lower, upper, indexScale, lowOffset, lowSlope, highOffset, highSlope;
};

} // namespace Ostrum
