#pragma once

// Two curves' second antiderivatives (CurveSecondAntiderivative, CurveAntiderivative.h) at two
// arguments at once, lane 0 from one curve and lane 1 from another (the left and the right
// transfer stage of a stereo pair), for their second-order means along the two signals
// (SecondOrderAntialiaserOf, CurveAntiderivative.h).
//
// Each lane finds its own interval and loads its own knot record and coefficient row; the
// arithmetic runs packed, in the scalar members' order, so each lane gives the bits its own curve
// gives for its argument alone. Unlike the triodes' lookups (CurveLanes.h), which leave every
// case but the common one to the scalar code, these take the outside rules packed as well: a
// clipping transfer stage spends much of a loud signal past one end of its table, and the two
// sides of a stereo pair cross the ends at different samples. Where one lane is inside and the
// other outside, both rules are computed for both lanes and each lane takes its own; a lane
// outside its table reads one of its table's intervals for the rule it drops.
//
// Finite arguments only: for a NaN the scalar members give the argument back, which no per-lane
// choice here reproduces, so a caller takes any other argument through the scalar code.

#include "Source/amp/CurveAntiderivative.h"
#include "Source/amp/speed/CurveLanes.h"
#include "framework/dsp/DoubleLanes.h"

namespace Ostrum
{

class CurveSecondAntiderivativeLanes
{
public:
    CurveSecondAntiderivativeLanes(const CurveSecondAntiderivative& lane0, const CurveSecondAntiderivative& lane1) noexcept
        : tables(lane0.table, lane1.table)
        , spacing(DoubleLanes::of(lane0.spacing, lane1.spacing))
        , knots{ lane0.knotValues.data(), lane1.knotValues.data() }
        , hi(DoubleLanes::of(lane0.table.hi, lane1.table.hi))
        , sides{ { sideOfCurve(lane0, false), sideOfCurve(lane0, true) }, { sideOfCurve(lane1, false), sideOfCurve(lane1, true) } }
        , below(lanesOf(sides[0][0], sides[1][0]))
        , above(lanesOf(sides[0][1], sides[1][1]))
    {
    }

    struct FirstAndSecond
    {
        DoubleLanes first, second;
    };

    // CurveSecondAntiderivative::curve, the table's curve with its outside rules.
    [[gnu::always_inline]] DoubleLanes curve(DoubleLanes x) const noexcept
    {
        return insideOrOutside<DoubleLanes>(
            x, [&](const CurveTableLanes::Intervals& at) { return tables.valueOn(at); },
            [&](const Side& side) { return select(side.line, side.offset + side.ruleSlope * x, side.offset); });
    }

    // CurveSecondAntiderivative::first.
    [[gnu::always_inline]] DoubleLanes first(DoubleLanes x) const noexcept
    {
        return insideOrOutside<DoubleLanes>(
            x, [&](const CurveTableLanes::Intervals& at) { return firstInside(at); },
            [&](const Side& side) { return side.integrals.first(x - side.end); });
    }

    // CurveSecondAntiderivative::second.
    [[gnu::always_inline]] DoubleLanes second(DoubleLanes x) const noexcept
    {
        return insideOrOutside<DoubleLanes>(
            x, [&](const CurveTableLanes::Intervals& at) { return secondInside(at); },
            [&](const Side& side) { return side.integrals.second(x - side.end); });
    }

    // Both at one argument, from one lookup of its intervals.
    [[gnu::always_inline]] FirstAndSecond firstAndSecond(DoubleLanes x) const noexcept
    {
        return insideOrOutside<FirstAndSecond>(
            x,
            [&](const CurveTableLanes::Intervals& at) {
                return FirstAndSecond{ firstInside(at), secondInside(at) };
            },
            [&](const Side& side) {
                const DoubleLanes u = x - side.end;
                return FirstAndSecond{ side.integrals.first(u), side.integrals.second(u) };
            });
    }

private:
    using Knot = CurveSecondAntiderivative::Knot;

    // One curve's rules on one side of its table (below or above): the end, F2's cubic beyond it,
    // and the table's own rule for the curve.
    struct OneSide
    {
        double end;
        CurveSecondAntiderivative::Outside integrals;
        CurveTableRule rule;
    };

    static OneSide sideOfCurve(const CurveSecondAntiderivative& F, bool upper) noexcept
    {
        return upper ? OneSide{ F.table.hi, F.above, F.table.above } : OneSide{ F.table.lo, F.below, F.table.below };
    }

    // Both lanes' rules, each lane on its own side (line: the lanes whose rule is a line).
    struct Side
    {
        DoubleLanes end;
        CurveSecondAntiderivative::OutsideOf<DoubleLanes> integrals;
        DoubleLanes offset, ruleSlope;
        LaneMask line;
    };

    // Each lane's side for its argument outside its table: above from hi on, below elsewhere.
    // Where both lanes are on one side (mostly, on a loud pair of signals), that side of both,
    // made at construction; else each lane's own, into `mixed`.
    [[gnu::always_inline]] const Side& sideOf(DoubleLanes x, Side& mixed) const noexcept
    {
        const int up = (x >= hi).lanes();
        if (up == 3)
            return above;
        if (up == 0)
            return below;
        mixed = lanesOf(sides[0][up & 1], sides[1][up >> 1]);
        return mixed;
    }

    // Lane 0 on a, lane 1 on b.
    static Side lanesOf(const OneSide& a, const OneSide& b) noexcept
    {
        const auto isLine = [](const CurveTableRule& rule) { return rule.kind == CurveTableRule::line ? -1LL : 0LL; };
        return { DoubleLanes::of(a.end, b.end),
                 { DoubleLanes::of(a.integrals.f2, b.integrals.f2), DoubleLanes::of(a.integrals.f1, b.integrals.f1),
                   DoubleLanes::of(a.integrals.f, b.integrals.f), DoubleLanes::of(a.integrals.slope, b.integrals.slope) },
                 DoubleLanes::of(a.rule.offset, b.rule.offset),
                 DoubleLanes::of(a.rule.slope, b.rule.slope),
                 { _mm_castsi128_pd(_mm_set_epi64x(isLine(b.rule), isLine(a.rule))) } };
    }

    // inside(intervals) in the lanes strictly inside their tables, outside(side) with each lane's
    // side in the others, each computed only when some lane takes it.
    template <typename Result, typename Inside, typename Outside>
    [[gnu::always_inline]] Result insideOrOutside(DoubleLanes x, Inside&& inside, Outside&& outside) const noexcept
    {
        const LaneMask in = tables.inside(x);
        if (in.all())
            return inside(tables.locate(x));
        Side mixed;
        const Side& side = sideOf(x, mixed);
        if (!in.any())
            return outside(side);
        return choose(in, inside(tables.locateWithin(x)), outside(side));
    }

    [[gnu::always_inline]] DoubleLanes firstInside(const CurveTableLanes::Intervals& at) const noexcept
    {
        const LaneCoefficients cubic{ tables.lane(0).rows + 4 * at.index[0], tables.lane(1).rows + 4 * at.index[1] };
        const DoubleLanes f1 = DoubleLanes::of(knots[0][at.index[0]].f1, knots[1][at.index[1]].f1);
        return CurveSecondAntiderivative::firstOn(at.t, f1, spacing, cubic);
    }

    [[gnu::always_inline]] DoubleLanes secondInside(const CurveTableLanes::Intervals& at) const noexcept
    {
        const Knot &k0 = knots[0][at.index[0]], &k1 = knots[1][at.index[1]];
        return CurveSecondAntiderivative::secondOn(at.t, DoubleLanes::of(k0.f1, k1.f1), DoubleLanes::of(k0.f2, k1.f2), spacing,
                                                   LaneCoefficients{ k0.scaled, k1.scaled });
    }

    [[gnu::always_inline]] static DoubleLanes choose(LaneMask mask, DoubleLanes a, DoubleLanes b) noexcept { return select(mask, a, b); }
    [[gnu::always_inline]] static FirstAndSecond choose(LaneMask mask, const FirstAndSecond& a, const FirstAndSecond& b) noexcept
    {
        return { select(mask, a.first, b.first), select(mask, a.second, b.second) };
    }

    CurveTableLanes tables;
    DoubleLanes spacing;
    const Knot* knots[2];
    DoubleLanes hi;
    OneSide sides[2][2]; // per lane: below, above
    Side below, above;   // both lanes below, both above
};

} // namespace Ostrum
