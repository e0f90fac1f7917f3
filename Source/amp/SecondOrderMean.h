#pragma once

// The running state of a curve's second-order mean along a signal: the mean of the curve f under
// the triangular kernel spanned by the last three arguments x[n-2], x[n-1], x[n], formed from its
// antiderivatives F1' = f and F2' = F1 as the second divided difference of F2,
//     2 ((F2(x[n]) - F2(x[n-1])) / (x[n] - x[n-1]) - (F2(x[n-1]) - F2(x[n-2])) / (x[n-1] - x[n-2])) / (x[n] - x[n-2]).
// Its spectrum falls off as the square of the first-order mean's, so edges fold back far less into
// the band; the value lags the argument by one sample.
//
// The transfer stages (a curve of their input) and the triode stages (a curve of their input
// through the grid law) share it; each gives its own thresholds, because their arguments and
// antiderivatives are of different sizes.
//
// One formula over a lane type T: a double for one stage, or DoubleLanes for two stages that run
// as a pair (the left and the right of a stereo chain), so that a sample's arithmetic is done once
// for both. Packed arithmetic rounds as scalar arithmetic does, so a lane's value is the single
// mean's to the last bit. Where two lanes take different forms (the quotient and a closer one),
// both are computed and each lane takes its own; a closer form only in samples where some lane
// takes it.

#include "framework/dsp/DoubleLanes.h"

#include <cmath>
#include <type_traits>

namespace Ostrum
{

// Steps of the argument below which the mean changes to a closer form: a step shorter than
// `minimumStep` takes F1 at its midpoint instead of the quotient, a kernel narrower than
// `minimumSpan` its limiting form. Chosen so that the rounding of the differences of F2 (which
// grow as the square or cube of the argument) stays under a millivolt, while the closer forms miss
// the true mean by well under that.
struct SecondOrderMeanThresholds
{
    double minimumStep, minimumSpan;
};

namespace detail
{
// A condition over the lanes of T: a bool for a double, a LaneMask for DoubleLanes.
inline bool allLanes(bool holds) noexcept { return holds; }
inline bool anyLane(bool holds) noexcept { return holds; }
inline bool allLanes(LaneMask holds) noexcept { return holds.all(); }
inline bool anyLane(LaneMask holds) noexcept { return holds.any(); }
inline bool noLane(bool holds) noexcept { return !holds; }
inline LaneMask noLane(LaneMask holds) noexcept { return ~holds; }

// The curves of a single mean given as one callable that maps an argument to a record of the
// curve, F1 and F2 there (`.curve`, `.first`, `.second`).
template <typename Record>
struct CurvesOfRecord
{
    const Record& at;

    double curve(double x) const noexcept { return at(x).curve; }
    double first(double x) const noexcept { return at(x).first; }
    auto firstAndSecond(double x) const noexcept { return at(x); }
};
} // namespace detail

template <SecondOrderMeanThresholds Limits, typename T = double>
class SecondOrderMean
{
public:
    // At rest at argument x, as after a long run of x; area = F2(x), first = F1(x).
    void reset(T x, T area, T first) noexcept
    {
        x1 = x2 = x;
        area1 = area;
        numerator1 = first;
        denominator1 = 1.0;
    }

    // Lane 0 takes a's state, lane 1 b's (two single means of a pair).
    void load(const SecondOrderMean<Limits>& a, const SecondOrderMean<Limits>& b) noexcept requires std::is_same_v<T, DoubleLanes>
    {
        x1 = DoubleLanes::of(a.x1, b.x1);
        x2 = DoubleLanes::of(a.x2, b.x2);
        area1 = DoubleLanes::of(a.area1, b.area1);
        numerator1 = DoubleLanes::of(a.numerator1, b.numerator1);
        denominator1 = DoubleLanes::of(a.denominator1, b.denominator1);
    }

    void store(SecondOrderMean<Limits>& a, SecondOrderMean<Limits>& b) const noexcept requires std::is_same_v<T, DoubleLanes>
    {
        a.x1 = x1.lane0(), b.x1 = x1.lane1();
        a.x2 = x2.lane0(), b.x2 = x2.lane1();
        a.area1 = area1.lane0(), b.area1 = area1.lane1();
        a.numerator1 = numerator1.lane0(), b.numerator1 = numerator1.lane1();
        a.denominator1 = denominator1.lane0(), b.denominator1 = denominator1.lane1();
    }

    // True when every lane's steps and spans to the newest arguments x are finite: then x and the
    // last two arguments are, and so is every argument the forms below look up.
    bool finiteSteps(T x) const noexcept
    {
        using std::abs;
        constexpr double infinity = __builtin_inf();
        return detail::allLanes((abs(x - x1) < infinity) & (abs(x - x2) < infinity));
    }

    // True when every lane takes the quotient forms for the newest arguments x, their steps and
    // spans finite: what byQuotients serves, with one test for the common sample. (|v| > m holds
    // where v > m || v < -m does.)
    bool byQuotientsOnly(T x) const noexcept
    {
        using std::abs;
        constexpr double infinity = __builtin_inf();
        const T step = abs(x - x1), span = abs(x - x2);
        return detail::allLanes((step > Limits.minimumStep) & (step < infinity) & (span > Limits.minimumSpan) & (span < infinity));
    }

    // next for arguments that byQuotientsOnly admits.
    [[gnu::always_inline]] T byQuotients(T x, T area) noexcept
    {
        const T step = x - x1;
        return advance(x, area, area - area1, step, quotient(area - area1, step, x - x2));
    }

    // The mean for the newest argument x with F2(x) = area. `curves` gives the curve, F1 and F2
    // (.curve(v), .first(v), .firstAndSecond(v)), or, for a double, is one callable that maps an
    // argument to a record of all three (`.curve`, `.first`, `.second`); only the closer forms
    // call it.
    template <typename Curves>
    [[gnu::always_inline]] T next(T x, T area, const Curves& curves) noexcept
    {
        if constexpr (std::is_invocable_v<const Curves&, T>)
            return nextOn(x, area, detail::CurvesOfRecord<Curves>{ curves });
        else
            return nextOn(x, area, curves);
    }

private:
    template <SecondOrderMeanThresholds, typename>
    friend class SecondOrderMean;

    template <typename Curves>
    [[gnu::always_inline]] T nextOn(T x, T area, const Curves& curves) noexcept
    {
        using std::abs;
        const T step = x - x1;
        // The mean of F1 over the step, kept as a quotient: with the previous one's it forms the
        // value with a single division per sample, which is what bounds the stages' speed.
        T numerator = area - area1;
        T denominator = step;
        const auto longStep = abs(step) > Limits.minimumStep;
        if (!detail::allLanes(longStep))
        {
            numerator = select(longStep, numerator, curves.first(0.5 * (x + x1)));
            denominator = select(longStep, step, 1.0);
        }
        const T span = x - x2;
        T value = quotient(numerator, denominator, span);
        const auto wideSpan = abs(span) > Limits.minimumSpan;
        if (!detail::allLanes(wideSpan))
            value = select(wideSpan, value, folded(x, span, detail::noLane(wideSpan), curves));
        return advance(x, area, numerator, denominator, value);
    }

    // The value from this step's mean of F1 (a quotient) and the previous one's.
    [[gnu::always_inline]] T quotient(T numerator, T denominator, T span) const noexcept
    {
        return 2.0 * (numerator * denominator1 - numerator1 * denominator) / (denominator * denominator1 * span);
    }

    // The state moves on to the newest argument; gives the value back.
    [[gnu::always_inline]] T advance(T x, T area, T numerator, T denominator, T value) noexcept
    {
        x2 = x1;
        x1 = x;
        area1 = area;
        numerator1 = numerator;
        denominator1 = denominator;
        return value;
    }

    // The signal went from x2 to x1 and back to about x2 (in the lanes `folding`): the kernel is
    // a ramp from x1 up to the mean c of x and x2, and its mean of f is
    // 2 / e^2 (e F1(c) - (F2(c) - F2(x1))) with e = c - x1. For a short ramp the curve at the
    // kernel's centroid is closer than that.
    template <typename Curves, typename Mask>
    [[gnu::always_inline]] T folded(T x, T span, Mask folding, const Curves& curves) const noexcept
    {
        using std::abs;
        const T c = x - 0.5 * span;
        const T e = c - x1;
        const auto longRamp = abs(e) > Limits.minimumSpan;
        T ramp = 0.0, centroid = 0.0;
        if (detail::anyLane(folding & longRamp))
        {
            const auto at = curves.firstAndSecond(c);
            ramp = 2.0 / e * (at.first - (at.second - area1) / e);
        }
        if (detail::anyLane(folding & detail::noLane(longRamp)))
            centroid = curves.curve((x + x1 + x2) * (1.0 / 3.0));
        return select(longRamp, ramp, centroid);
    }

    T x1{}, x2{};
    T area1{};                          // F2(x1)
    T numerator1{}, denominator1 = 1.0; // the quotient of the previous step's mean of F1
};

} // namespace Ostrum
