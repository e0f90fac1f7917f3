#pragma once

// Curve tables and their antiderivatives at two arguments at once, lane 0 from one table and lane
// 1 from another (the left and the right stage of a stereo pair, whose tables are often the same
// but need not be): the arithmetic of both lanes in one register, the lookups per lane.
//
// Each lane gives the bits its own table gives for its argument alone. The lookups are always
// inline: they lie in the pair kernels' loops, where a call spills both lanes' state (the
// table-form triode pair measured 6 % slower with one out of line). The common case, both
// arguments strictly inside their tables on intervals that one piece of the weight covers whole,
// runs packed; any other (an argument outside its table or not a number, an interval where a
// weight piece starts, a step too short for the difference quotient) takes the scalar form for
// each lane, which is rare enough on a signal that its cost does not matter.

#include "Source/amp/CurveAntiderivative.h"
#include "Source/amp/CurveTable.h"
#include "framework/dsp/DoubleLanes.h"

#include <algorithm>

namespace Ostrum
{

// The coefficients of two rows as lanes, c[j] = (lane0[j], lane1[j]): what the polynomials of
// CurveTable and CurveAntiderivative take over lanes.
struct LaneCoefficients
{
    const double* lane0;
    const double* lane1;

    DoubleLanes operator[](int j) const noexcept { return DoubleLanes::of(lane0[j], lane1[j]); }
};

class CurveTableLanes
{
public:
    CurveTableLanes(const CurveTable& lane0, const CurveTable& lane1) noexcept
        : tables{ &lane0, &lane1 }
        , lo(DoubleLanes::of(lane0.lo, lane1.lo))
        , hi(DoubleLanes::of(lane0.hi, lane1.hi))
        , indexScale(DoubleLanes::of(lane0.indexScale, lane1.indexScale))
    {
    }

    const CurveTable& lane(int i) const noexcept { return *tables[i]; }

    // Strictly between lo and hi, as CurveTable::locate takes its argument.
    LaneMask inside(DoubleLanes x) const noexcept { return (x > lo) & (x < hi); }

    struct Intervals
    {
        int index[2];
        DoubleLanes t;
    };

    // CurveTable::locate for both lanes, each of which must be inside its table.
    [[gnu::always_inline]] Intervals locate(DoubleLanes x) const noexcept
    {
        return locateBy(x, [](const CurveTable& table, int truncated) { return table.intervalOf(truncated); });
    }

    // The same for lanes that may be outside their tables, for a caller that computes their
    // values and drops them: such a lane gets one of its table's intervals (whatever its
    // truncated position, negative, past the end or the integer indefinite of a huge argument),
    // so that nothing reads past the table. A lane inside gets its own interval.
    Intervals locateWithin(DoubleLanes x) const noexcept
    {
        return locateBy(
            x, [](const CurveTable& table, int truncated) { return (int)std::min((unsigned)truncated, (unsigned)table.intervals - 1); });
    }

    [[gnu::always_inline]] DoubleLanes valueOn(const Intervals& at) const noexcept
    {
        return CurveTable::cubic(at.t, LaneCoefficients{ tables[0]->rows + 4 * at.index[0], tables[1]->rows + 4 * at.index[1] });
    }

    // The curves at any arguments.
    [[gnu::always_inline]] DoubleLanes operator()(DoubleLanes x) const noexcept
    {
        if (inside(x).all())
            return valueOn(locate(x));
        return DoubleLanes::of((*tables[0])(x.lane0()), (*tables[1])(x.lane1()));
    }

private:
    template <typename IntervalOf>
    [[gnu::always_inline]] Intervals locateBy(DoubleLanes x, IntervalOf&& intervalOf) const noexcept
    {
        const __m128i truncated = _mm_cvttpd_epi32(((x - lo) * indexScale).v);
        const int i0 = intervalOf(*tables[0], _mm_cvtsi128_si32(truncated));
        const int i1 = intervalOf(*tables[1], _mm_cvtsi128_si32(_mm_shuffle_epi32(truncated, 1)));
        return { { i0, i1 }, (x - DoubleLanes::of(tables[0]->knots[i0], tables[1]->knots[i1])) * indexScale };
    }

    const CurveTable* tables[2];
    DoubleLanes lo, hi, indexScale;
};

class CurveAntiderivativeLanes
{
public:
    CurveAntiderivativeLanes(const CurveAntiderivative& lane0, const CurveAntiderivative& lane1) noexcept
        : integrals{ &lane0, &lane1 }, tables(lane0.curve(), lane1.curve())
    {
    }

    const CurveTableLanes& curve() const noexcept { return tables; }

    struct WithCurve
    {
        DoubleLanes curve;
        DoubleLanes antiderivative;
    };

    // CurveAntiderivative::withCurve for both lanes.
    [[gnu::always_inline]] WithCurve withCurve(DoubleLanes x) const noexcept
    {
        if (tables.inside(x).all())
        {
            const CurveTableLanes::Intervals at = tables.locate(x);
            const double* k0 = integrals[0]->quinticOn(at.index[0]);
            const double* k1 = integrals[1]->quinticOn(at.index[1]);
            if (k0 != nullptr && k1 != nullptr)
                return { tables.valueOn(at), CurveAntiderivative::quintic(at.t, LaneCoefficients{ k0, k1 }) };
        }
        const CurveAntiderivative::WithCurve a = integrals[0]->withCurve(x.lane0());
        const CurveAntiderivative::WithCurve b = integrals[1]->withCurve(x.lane1());
        return { DoubleLanes::of(a.curve, b.curve), DoubleLanes::of(a.antiderivative, b.antiderivative) };
    }

private:
    const CurveAntiderivative* integrals[2];
    CurveTableLanes tables;
};

// A lane's table, as laneOf (CurveTable.h) gives one table's: for a formula written once over the
// lane type.
inline const CurveTable& laneOf(const CurveTableLanes& tables, int lane) noexcept { return tables.lane(lane); }

} // namespace Ostrum
