#pragma once

// The running states of two second-order means (SecondOrderMean.h) in the two lanes of SSE2
// vectors, for two stages that run as a pair (the left and the right of a stereo chain), so that
// a sample's arithmetic is done once for both. A transfer stage's sample is bounded by that work
// (the curve lookups, the quotients' products, one division), not by the latency of its
// recurrence, so two scalar samples interleaved gain nothing (they measured slower than one after
// the other); one packed sample does.
//
// Each lane takes SecondOrderMean::next's operations in its order (the formulas below are its,
// over lanes; the scalar code keeps its own, whose form the single stages compile best), and
// packed arithmetic rounds as scalar arithmetic does, so a lane's value is the scalar mean's to
// the last bit. Where the lanes take different forms (the quotient and a closer one), both are
// computed for both lanes and each lane takes its own; a closer form only in samples where some
// lane takes it (most samples of a quiet stretch, few of a loud one).

#include "Source/amp/SecondOrderMean.h"
#include "framework/dsp/DoubleLanes.h"

namespace Ostrum
{

template <SecondOrderMeanThresholds Limits>
class SecondOrderMeanLanes
{
public:
    using Mean = SecondOrderMean<Limits>;

    // Lane 0 takes a's state, lane 1 b's.
    void load(const Mean& a, const Mean& b) noexcept
    {
        x1 = DoubleLanes::of(a.x1, b.x1);
        x2 = DoubleLanes::of(a.x2, b.x2);
        area1 = DoubleLanes::of(a.area1, b.area1);
        numerator1 = DoubleLanes::of(a.mean1.numerator, b.mean1.numerator);
        denominator1 = DoubleLanes::of(a.mean1.denominator, b.mean1.denominator);
    }

    void store(Mean& a, Mean& b) const noexcept
    {
        a.x1 = x1.lane0(), b.x1 = x1.lane1();
        a.x2 = x2.lane0(), b.x2 = x2.lane1();
        a.area1 = area1.lane0(), b.area1 = area1.lane1();
        a.mean1 = { numerator1.lane0(), denominator1.lane0() };
        b.mean1 = { numerator1.lane1(), denominator1.lane1() };
    }

    // True when both lanes' steps and spans to the newest arguments x are finite: then x and the
    // last two arguments are, and so is every argument the forms below look up.
    bool finiteSteps(DoubleLanes x) const noexcept
    {
        constexpr double infinity = __builtin_inf();
        return ((abs(x - x1) < infinity) & (abs(x - x2) < infinity)).all();
    }

    // True when both lanes take the quotient forms for the newest arguments x, their steps and
    // spans finite: what byQuotients serves, with one test for the common sample. (|v| > m holds
    // where the scalar test v > m || v < -m does.)
    bool byQuotientsOnly(DoubleLanes x) const noexcept
    {
        constexpr double infinity = __builtin_inf();
        const DoubleLanes step = abs(x - x1), span = abs(x - x2);
        return ((step > Limits.minimumStep) & (step < infinity) & (span > Limits.minimumSpan) & (span < infinity)).all();
    }

    // next for lanes that byQuotientsOnly admits.
    [[gnu::always_inline]] DoubleLanes byQuotients(DoubleLanes x, DoubleLanes area) noexcept
    {
        const DoubleLanes step = x - x1;
        return advance(x, area, area - area1, step, quotient(area - area1, step, x - x2));
    }

    // SecondOrderMean::next for both lanes: the newest arguments x with F2(x) = area; `curves`
    // gives the lanes' curve, F1 and F2 (.curve(v), .first(v), .firstAndSecond(v)).
    template <typename Curves>
    [[gnu::always_inline]] DoubleLanes next(DoubleLanes x, DoubleLanes area, const Curves& curves) noexcept
    {
        const DoubleLanes step = x - x1;
        DoubleLanes numerator = area - area1;
        DoubleLanes denominator = step;
        const LaneMask longStep = abs(step) > Limits.minimumStep;
        if (!longStep.all())
        {
            numerator = select(longStep, numerator, curves.first(0.5 * (x + x1)));
            denominator = select(longStep, step, 1.0);
        }
        const DoubleLanes span = x - x2;
        DoubleLanes value = quotient(numerator, denominator, span);
        const LaneMask wideSpan = abs(span) > Limits.minimumSpan;
        if (!wideSpan.all())
            value = select(wideSpan, value, folded(x, span, ~wideSpan, curves));
        return advance(x, area, numerator, denominator, value);
    }

private:
    // The value from this step's mean of F1 (a quotient) and the previous one's.
    [[gnu::always_inline]] DoubleLanes quotient(DoubleLanes numerator, DoubleLanes denominator, DoubleLanes span) const noexcept
    {
        return 2.0 * (numerator * denominator1 - numerator1 * denominator) / (denominator * denominator1 * span);
    }

    // The state moves on to the newest argument; gives the value back.
    [[gnu::always_inline]] DoubleLanes advance(DoubleLanes x, DoubleLanes area, DoubleLanes numerator, DoubleLanes denominator,
                                               DoubleLanes value) noexcept
    {
        x2 = x1;
        x1 = x;
        area1 = area;
        numerator1 = numerator;
        denominator1 = denominator;
        return value;
    }

    // SecondOrderMean::folded, for the lanes in `folding`.
    template <typename Curves>
    [[gnu::always_inline]] DoubleLanes folded(DoubleLanes x, DoubleLanes span, LaneMask folding, const Curves& curves) const noexcept
    {
        const DoubleLanes c = x - 0.5 * span;
        const DoubleLanes e = c - x1;
        const LaneMask longRamp = abs(e) > Limits.minimumSpan;
        DoubleLanes ramp = 0.0, centroid = 0.0;
        if ((folding & longRamp).any())
        {
            const auto at = curves.firstAndSecond(c);
            ramp = 2.0 / e * (at.first - (at.second - area1) / e);
        }
        if ((folding & ~longRamp).any())
            centroid = curves.curve((x + x1 + x2) * (1.0 / 3.0));
        return select(longRamp, ramp, centroid);
    }

    DoubleLanes x1, x2, area1;
    DoubleLanes numerator1, denominator1; // the quotient of the previous step's mean of F1
};

} // namespace Ostrum
