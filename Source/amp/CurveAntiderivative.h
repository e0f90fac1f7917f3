#pragma once

// The antiderivative of a curve table times a weight, for antiderivative anti-aliasing of the valve
// stages.
//
// A stage driven far past its working range turns a sine into a near square wave whose edges take
// a fraction of a sample even at four times the host rate; sampled as they are, its harmonics
// above half the rate fold back into the audible band. Taking, instead of f(x[n]), the mean of f
// over the straight path from x[n-1] to x[n],
//     (F(x[n]) - F(x[n-1])) / (x[n] - x[n-1])  with F' = f,
// band-limits every edge to the width of one sample, at the cost of half a sample of delay and, on
// a stage's linear part, the roll-off of a two-point mean (at 176.4 kHz 0.14 dB at 10 kHz and
// 0.56 dB at 20 kHz per stage).
//
// A triode's plate current is a curve of the effective grid voltage h, which the grid law compresses
// from the stage's input d = u - Vk: f(d) = P(h(d)). Its antiderivative over d is, by substitution,
// the antiderivative over h of P(h) d'(h), and d'(h) of both grid laws is a straight line on each
// side of the points where conduction starts and where the grid current turns into its tangent
// line. So one curve table, with a weight that is piecewise linear in its argument, serves both the
// plain transfer curves (weight 1) and the triodes, exactly: the spline's cubics integrate in
// closed form, and so do the outside rules.
//
// Everything is worked out at construction: the integrals of the curve and of x times the curve up
// to every knot. A value then costs about as much as one evaluation of the table.
//
// The memoryless transfer stages clip harder than a first-order mean can band-limit, and for them
// a second antiderivative serves a second-order mean (CurveSecondAntiderivative, below).

#include "Source/amp/CurveTable.h"
#include "Source/amp/SecondOrderMean.h"
#include "framework/dsp/DoubleLanes.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace Ostrum
{

// w(x) = a + b x from `start` up to the next piece's start; the first piece reaches down to minus
// infinity whatever its start.
struct CurveWeightPiece
{
    double start;
    double a;
    double b;
};

// One to three pieces in rising order of start; continuous where they join.
struct CurveWeight
{
    static constexpr int maxPieces = 3;

    std::array<CurveWeightPiece, maxPieces> pieces;
    int count;

    static CurveWeight one() noexcept { return { { { { 0.0, 1.0, 0.0 } } }, 1 }; }
};

class CurveAntiderivative
{
public:
    // Allocates the knot integrals.
    CurveAntiderivative(const CurveTable& table, const CurveWeight& weight);

    // The integral of curve times weight from 0 to x (so values stay small near the operating
    // points, where a stage sits when it is quiet).
    double operator()(double x) const noexcept
    {
        if (x > table.lo && x < table.hi)
            return inside(x, table.locate(x));
        if (x >= table.hi)
            return outsideCubic(above, x);
        if (x <= table.lo)
            return outsideCubic(below, x);
        return x; // not a number
    }

    struct WithCurve
    {
        double curve;
        double antiderivative;
    };

    // The curve and this antiderivative at x from one lookup of x's interval; the same values as
    // the table and operator() give apart. A valve stage needs both at the same argument. Always
    // inline: the lane form's fallback to it lies in the pair's loop, where a call spills both
    // lanes' state (the table-form triode pair measured 6 % slower with it out of line).
    [[gnu::always_inline]] WithCurve withCurve(double x) const noexcept
    {
        if (x > table.lo && x < table.hi)
        {
            const CurveTable::Interval at = table.locate(x);
            return { table.valueOn(at), inside(x, at) };
        }
        return { table(x), (*this)(x) };
    }

    // The quintic of an interval that one piece of the weight covers whole, as operator() takes
    // it there, or null where a piece starts inside the interval (those take the two-integral
    // form): for callers that evaluate several arguments at once.
    const double* quinticOn(int interval) const noexcept
    {
        const Polynomial& k = polynomials[(std::size_t)interval];
        return k.sole ? k.c : nullptr;
    }

    // Such a quintic at the interval's t, for one argument (doubles) or several at once
    // (DoubleLanes.h): c[0] .. c[5] its coefficients.
    template <typename T, typename Coefficients>
    [[gnu::always_inline]] static T quintic(T t, const Coefficients& c) noexcept
    {
        return c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * (c[4] + t * c[5]))));
    }

    const CurveTable& curve() const noexcept { return table; }

private:
    static constexpr double third = 1.0 / 3.0;

    struct Piece
    {
        double start, a, b, offset;
    };

    // The antiderivative on an interval that one piece of the weight covers whole, as a quintic in
    // the interval's t: the knot's integrals, the piece's offset and weight and the cubic's
    // integration folded together at construction, so a value costs five multiply-adds instead of
    // the two integrals and their combination. One to a cache line.
    struct alignas(64) Polynomial
    {
        double c[6];
        bool sole; // false where a piece starts inside the interval: insideSplit serves it
    };

    // Outside the table the rule is a line, so the antiderivative is a cubic in x on each piece
    // of the weight: k0 + k1 x + k2 x^2 + k3 x^3.
    using Cubics = std::array<std::array<double, 4>, CurveWeight::maxPieces>;

    // The weight's piece of x; pieces past the count start at infinity.
    int pieceOf(double x) const noexcept { return (x >= pieces[1].start) + (x >= pieces[2].start); }

    double inside(double x, CurveTable::Interval at) const noexcept
    {
        const Polynomial& k = polynomials[(std::size_t)at.index];
        if (k.sole)
            return quintic(at.t, k.c);
        return insideSplit(x, at);
    }

    // The same from the knots' integrals and the spline's cubic: the intervals in which a piece of
    // the weight starts, and the construction.
    double insideSplit(double x, CurveTable::Interval at) const noexcept
    {
        const int i = at.index;
        const double xi = table.knots[i];
        const double t = at.t;
        const double* c = table.rows + 4 * i;
        const double* m = knotMoments.data() + 2 * i;
        // The integrals from lo to x of the curve and, for a weight that is not constant, of x
        // times the curve: the knot's values plus the cubic's part of the interval.
        const double plain = t * (c[0] + t * (0.5 * c[1] + t * (third * c[2] + t * (0.25 * c[3]))));
        const double zeroth = m[0] + spacing * plain;
        if (!weighted)
            return pieces[0].offset + pieces[0].a * zeroth;
        const double timesT = t * t * (0.5 * c[0] + t * (third * c[1] + t * (0.25 * c[2] + t * (0.2 * c[3]))));
        const double first = m[1] + spacing * (xi * plain + spacing * timesT);
        const Piece& p = pieces[(std::size_t)pieceOf(x)];
        return p.offset + p.a * zeroth + p.b * first;
    }

    double outsideCubic(const Cubics& cubics, double x) const noexcept
    {
        const auto& k = cubics[(std::size_t)pieceOf(x)];
        return k[0] + x * (k[1] + x * (k[2] + x * k[3]));
    }

    Cubics outsideCubics(const CurveTableRule& rule, double from, double zerothAtFrom, double firstAtFrom) const noexcept;
    void formPolynomials();

    const CurveTable& table;
    double spacing;
    bool weighted = false;
    std::vector<double> knotMoments;     // per knot: the integral from lo of the curve, of x times it
    std::vector<Polynomial> polynomials; // per interval
    std::array<Piece, CurveWeight::maxPieces> pieces{};
    Cubics below{}, above{};
};

// Steps of the argument below this (volts) take the midpoint: there the rounding of the difference
// quotient would pass the curve's second-order error.
inline constexpr double antialiasingMinimumStep = 1e-6;

// Where a step dx of the argument is long enough for a difference quotient: for a double a bool,
// for lanes (DoubleLanes.h) the mask of such lanes. |dx| > m holds where dx > m || dx < -m does
// (false for a NaN either way), in one comparison.
template <typename T>
inline auto quotientSteps(T dx) noexcept
{
    using std::abs;
    return abs(dx) > antialiasingMinimumStep;
}

// The first-order anti-aliased value of a curve along a signal whose argument moved by dx, from
// the antiderivative at this and the previous argument, for one signal (doubles) or two (lanes);
// a step too small for the difference quotient takes the curve at the midpoint instead,
// curveAtMidpoint (lane), asked only for the lanes that need it (a double's lane is 0). Those
// lanes' quotients (a division by zero, perhaps) are computed and dropped.
template <typename T, typename Midpoint>
inline T antialiasedValue(T dx, T antiderivative, T previousAntiderivative, Midpoint&& curveAtMidpoint) noexcept
{
    return inLanesElse(quotientSteps(dx), (antiderivative - previousAntiderivative) / dx, curveAtMidpoint);
}

// The first and second antiderivatives of a curve table, F1' = f and F2' = F1, both zero at x = 0.
//
// With them the second-order anti-aliased value of the curve along a signal is the second divided
// difference of F2 over the last three arguments,
//     2 ((F2(x[n]) - F2(x[n-1])) / (x[n] - x[n-1]) - (F2(x[n-1]) - F2(x[n-2])) / (x[n-1] - x[n-2])) / (x[n] - x[n-2]),
// the mean of f under the triangular kernel spanned by x[n-2], x[n-1], x[n]. Its spectrum falls
// off as the square of the first-order mean's, so edges fold back far less; the price is one
// sample of delay and, on the curve's linear part, a three-point mean (SecondOrderAntialiaser).
class CurveSecondAntiderivative
{
public:
    // Allocates the knot integrals.
    explicit CurveSecondAntiderivative(const CurveTable& table);

    double curve(double x) const noexcept { return table(x); }

    double first(double x) const noexcept
    {
        if (x > table.lo && x < table.hi)
        {
            const Interval k = interval(x);
            return firstOn(k.t, k.knot->f1, spacing, k.c);
        }
        if (x >= table.hi)
            return above.first(x - table.hi);
        if (x <= table.lo)
            return below.first(x - table.lo);
        return x; // not a number
    }

    double second(double x) const noexcept
    {
        if (x > table.lo && x < table.hi)
        {
            const Interval k = interval(x);
            return secondOn(k.t, k.knot->f1, k.knot->f2, spacing, k.knot->scaled);
        }
        if (x >= table.hi)
            return above.second(x - table.hi);
        if (x <= table.lo)
            return below.second(x - table.lo);
        return x;
    }

    // Both at one argument, as the second-order mean's closer forms take them.
    struct FirstAndSecond
    {
        double first, second;
    };

    FirstAndSecond firstAndSecond(double x) const noexcept { return { first(x), second(x) }; }

private:
    friend class CurveSecondAntiderivativeLanes; // CurveSecondAntiderivativeLanes.h

    static constexpr double third = 1.0 / 3.0, sixth = 1.0 / 6.0, twelfth = 1.0 / 12.0;

    // F1 and F2 inside an interval at its t, from their values f1 and f2 at the interval's start,
    // the knot spacing and the cubic c (for F2 its scalings s, as the knots hold them), for one
    // argument (doubles) or several at once (DoubleLanes.h): what first() and second() take inside
    // the table, and their lane forms.
    template <typename T, typename Coefficients>
    [[gnu::always_inline]] static T firstOn(T t, T f1, T spacing, const Coefficients& c) noexcept
    {
        return f1 + spacing * t * (c[0] + t * (0.5 * c[1] + t * (third * c[2] + t * (0.25 * c[3]))));
    }

    template <typename T, typename Coefficients>
    [[gnu::always_inline]] static T secondOn(T t, T f1, T f2, T spacing, const Coefficients& s) noexcept
    {
        const T local = s[0] + t * (s[1] + t * (s[2] + t * s[3]));
        return f2 + spacing * t * (f1 + spacing * t * local);
    }

    // F1 and F2 at a knot and the cubic of the interval that starts there with the scalings F2
    // takes (c0 / 2, c1 / 6, c2 / 12, c3 / 20, the same products as formed per value), on one
    // cache line.
    struct alignas(64) Knot
    {
        double f1, f2;
        double scaled[4];
    };

    struct Interval
    {
        double t;
        const double* c;  // the interval's cubic
        const Knot* knot; // at its start
    };

    Interval interval(double x) const noexcept
    {
        int i = (int)((x - table.lo) * table.indexScale);
        if (i >= table.intervals)
            i = table.intervals - 1;
        return { (x - table.knots[i]) * table.indexScale, table.rows + 4 * i, knotValues.data() + i };
    }

    // Outside the table the rule is a line, so F2 is a cubic in u = x - end (the table's end on
    // that side): F2(end) + F1(end) u + f(end) u^2 / 2 + slope u^3 / 6. Of doubles, or of lanes
    // (DoubleLanes.h) that each hold one table's side.
    template <typename T>
    struct OutsideOf
    {
        T f2, f1, f, slope;
        T first(T u) const noexcept { return f1 + u * (f + 0.5 * slope * u); }
        T second(T u) const noexcept { return f2 + u * (f1 + u * (0.5 * f + u * (slope * sixth))); }
    };
    using Outside = OutsideOf<double>;

    const CurveTable& table;
    double spacing;
    std::vector<Knot> knotValues;
    Outside below{}, above{};
};

// The second-order mean of one curve along a signal (T a double, the curve's
// CurveSecondAntiderivative), or of two curves along two signals (DoubleLanes, the two transfer
// stages of a pair, their curves as CurveSecondAntiderivativeLanes), as the transfer stages take
// it: one formula, so that each lane gives its stage's bits. Their arguments are tens of volts,
// where F2 reaches some 1e4: these thresholds keep the rounding of its differences under a
// millivolt.
template <typename T = double>
class SecondOrderAntialiaserOf
{
public:
    // At rest at argument x, as after a long run of x.
    void reset(const CurveSecondAntiderivative& F, double x) noexcept requires std::is_same_v<T, double>
    {
        mean.reset(x, F.second(x), F.first(x));
    }

    // Lane 0 takes a's state, lane 1 b's (two stages' means), and back.
    void load(const SecondOrderAntialiaserOf<>& a, const SecondOrderAntialiaserOf<>& b) noexcept { mean.load(a.mean, b.mean); }
    void store(SecondOrderAntialiaserOf<>& a, SecondOrderAntialiaserOf<>& b) const noexcept { mean.store(a.mean, b.mean); }

    // The curve's mean under the kernel over the last three arguments, the newest x, into value;
    // it lags the argument by one sample. A double takes any argument. Lanes take one test of the
    // common sample, then its quotient forms, or the general form with the closer ones (for one
    // stage that test measured 8 % slower than the general form alone); they give false, with
    // nothing changed, where a lane's step is not finite (an infinity or a NaN reached it), for
    // each lane's own mean to take.
    template <typename Curves>
    [[gnu::always_inline]] bool next(const Curves& F, T x, T& value) noexcept
    {
        const T area = F.second(x);
        if constexpr (std::is_same_v<T, double>)
            value = mean.next(x, area, F);
        else if (mean.byQuotientsOnly(x))
            value = mean.byQuotients(x, area);
        else if (mean.finiteSteps(x))
            value = mean.next(x, area, F);
        else
            return false;
        return true;
    }

    // The same for one curve.
    [[gnu::always_inline]] double next(const CurveSecondAntiderivative& F, double x) noexcept requires std::is_same_v<T, double>
    {
        double value;
        next(F, x, value);
        return value;
    }

private:
    template <typename>
    friend class SecondOrderAntialiaserOf;

    static constexpr SecondOrderMeanThresholds limits{ 1e-5, 1e-3 };
    SecondOrderMean<limits, T> mean;
};

using SecondOrderAntialiaser = SecondOrderAntialiaserOf<double>;

} // namespace Ostrum
