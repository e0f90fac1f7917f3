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

#include "Source/amp/CurveTable.h"

#include <array>
#include <cstddef>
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
    // the table and operator() give apart. A valve stage needs both at the same argument.
    WithCurve withCurve(double x) const noexcept
    {
        if (x > table.lo && x < table.hi)
        {
            const CurveTable::Interval at = table.locate(x);
            return { table.valueOn(at), inside(x, at) };
        }
        return { table(x), (*this)(x) };
    }

private:
    static constexpr double third = 1.0 / 3.0;

    struct Piece
    {
        double start, a, b, offset;
    };

    // Outside the table the rule is a line, so the antiderivative is a cubic in x on each piece
    // of the weight: k0 + k1 x + k2 x^2 + k3 x^3.
    using Cubics = std::array<std::array<double, 4>, CurveWeight::maxPieces>;

    // The weight's piece of x; pieces past the count start at infinity.
    int pieceOf(double x) const noexcept { return (x >= pieces[1].start) + (x >= pieces[2].start); }

    double inside(double x, CurveTable::Interval at) const noexcept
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

    const CurveTable& table;
    double spacing;
    bool weighted = false;
    std::vector<double> knotMoments; // per knot: the integral from lo of the curve, of x times it
    std::array<Piece, CurveWeight::maxPieces> pieces{};
    Cubics below{}, above{};
};

// Steps of the argument below this (volts) take the midpoint: there the rounding of the difference
// quotient would pass the curve's second-order error.
inline constexpr double antialiasingMinimumStep = 1e-6;

// The first-order anti-aliased value of a curve along a signal whose argument moved by dx, from
// the antiderivative at this and the previous argument; a step too small for the difference
// quotient takes the curve at the midpoint instead.
template <typename Midpoint>
inline double antialiasedValue(double dx, double antiderivative, double previousAntiderivative, Midpoint&& curveAtMidpoint) noexcept
{
    if (dx > antialiasingMinimumStep || dx < -antialiasingMinimumStep)
        return (antiderivative - previousAntiderivative) / dx;
    return curveAtMidpoint();
}

} // namespace Ostrum
