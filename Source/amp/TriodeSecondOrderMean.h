#pragma once

// The second-order mean of a triode stage's plate curve, for the stages whose first-order mean
// still folds too much back into the band.
//
// A stage that clips from a swing of a hundred volts or more turns a sine into a near square wave
// whose edges the first-order mean (CurveAntiderivative.h) band-limits only to the width of a
// sample; the second-order mean, the curve's mean under the triangular kernel spanned by the last
// three inputs, falls off as the square of it. The curve is a function of the stage's input
// d = u - Vk through the grid law, f(d) = C(h(d)), and the mean needs its second antiderivative
// over d. By substitution (d'(h) = w(h), the grid law's piecewise linear weight)
//     F1(d) = G(h(d)),  G(h) = integral from 0 to h of C w,
//     F2(d) = H(h(d)),  H(h) = integral from 0 to h of G w,
// and on every interval of the curve's spline and every piece of the weight both are polynomials
// in the interval's coordinate (degrees 5 and 7), so the whole is exact and closed form: the knots
// hold G and H of each weight piece, the rest is worked out from the interval's cubic.
//
// The price is one more sample of delay than the plain curve (half a sample more than the
// first-order mean), the three-point mean on the linear part, and about twice the first-order
// mean's arithmetic on the plate path; none of it lies on the cathode's recurrence.

#include "Source/amp/CurveAntiderivative.h"
#include "Source/amp/CurveTable.h"
#include "Source/amp/SecondOrderMean.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Ostrum
{

class WeightedCurveSecondAntiderivative
{
public:
    // Allocates the knot values.
    WeightedCurveSecondAntiderivative(const CurveTable& table, const CurveWeight& weight);

    struct Values
    {
        double curve;  // C(h)
        double first;  // G(h)
        double second; // H(h)
    };

    Values operator()(double h) const noexcept
    {
        if (h > table.lo && h < table.hi)
        {
            const CurveTable::Interval at = table.locate(h);
            if (!covered[(std::size_t)at.index])
                return local(table.rows + 4 * at.index, at.index, table.knots[at.index], spacing, at.t, h);
            // One weight piece covers the interval: H is a septic in t, formed at construction.
            const double* c = table.rows + 4 * at.index;
            const double* k = septics.data() + 8 * at.index;
            const double t = at.t, t2 = t * t, t4 = t2 * t2;
            Values v;
            v.curve = (c[0] + c[1] * t) + t2 * (c[2] + c[3] * t);
            v.second = ((k[0] + k[1] * t) + t2 * (k[2] + k[3] * t)) + t4 * ((k[4] + k[5] * t) + t2 * (k[6] + k[7] * t));
            v.first = onPiece(c, at.index, table.knots[at.index], spacing, t, pieceOf(h)).first;
            return v;
        }
        // Outside, the rule itself gives the curve, bit for bit as the table does.
        if (h >= table.hi)
            return withCurve(local(above.data(), table.intervals, table.hi, 1.0, h - table.hi, h), table.above(h));
        if (h <= table.lo)
            return withCurve(local(below.data(), 0, table.lo, 1.0, h - table.lo, h), table.below(h));
        return { h, h, h }; // not a number
    }

private:
    // G and H of one weight piece at a knot, extended past the piece's own range.
    struct KnotValues
    {
        double first, second;
    };

    static Values withCurve(Values v, double curve) noexcept
    {
        v.curve = curve;
        return v;
    }

    int pieceOf(double h) const noexcept { return (h >= starts[1]) + (h >= starts[2]); }

    // The curve c0 + c1 t + c2 t^2 + c3 t^3 on h = x0 + s t, weight alpha + beta t there:
    //     G = G0 + s sum q_m t^(m+1) / (m+1),  q = c (alpha + beta t),
    //     H = H0 + s (G0 (alpha t + beta t^2 / 2) + s sum e_k t^k).
    // A template, so that the construction's sums over whole intervals run the same formula in
    // extended precision.
    template <typename T>
    static void integrate(const double* c, T alpha, T beta, T s, T t, T G0, T H0, T& first, T& second) noexcept
    {
        const T r0 = alpha * c[0], r1 = (alpha * c[1] + beta * c[0]) * T(0.5), r2 = (alpha * c[2] + beta * c[1]) / T(3),
                r3 = (alpha * c[3] + beta * c[2]) * T(0.25), r4 = beta * c[3] * T(0.2);
        first = G0 + s * t * (r0 + t * (r1 + t * (r2 + t * (r3 + t * r4))));
        const T e2 = alpha * r0 * T(0.5), e3 = (alpha * r1 + beta * r0) / T(3), e4 = (alpha * r2 + beta * r1) * T(0.25),
                e5 = (alpha * r3 + beta * r2) * T(0.2), e6 = (alpha * r4 + beta * r3) / T(6), e7 = beta * r4 / T(7);
        const T tail = e2 + t * (e3 + t * (e4 + t * (e5 + t * (e6 + t * e7))));
        second = H0 + s * t * (G0 * (alpha + T(0.5) * beta * t) + s * t * tail);
    }

    Values local(const double* c, int knot, double x0, double s, double t, double h) const noexcept
    {
        return onPiece(c, knot, x0, s, t, pieceOf(h));
    }

    Values onPiece(const double* c, int knot, double x0, double s, double t, int p) const noexcept
    {
        const KnotValues& k = knotValues[(std::size_t)(knot * pieceCount + p)];
        Values v;
        v.curve = (c[0] + c[1] * t) + (t * t) * (c[2] + c[3] * t);
        integrate(c, a[p] + b[p] * x0, b[p] * s, s, t, k.first, k.second, v.first, v.second);
        return v;
    }

    // Construction only: the values of piece p at h, wherever h lies.
    Values ofPiece(double h, int p) const noexcept;
    void addToPiece(int p, double first, double second) noexcept;

    static constexpr int pieceCount = CurveWeight::maxPieces;

    const CurveTable& table;
    double spacing;
    double starts[pieceCount]; // pieces past the weight's count start at infinity
    double a[pieceCount], b[pieceCount];
    std::vector<KnotValues> knotValues; // per knot, per piece
    // Per interval: whether one weight piece covers it whole, and then H's coefficients in t.
    std::vector<unsigned char> covered;
    std::vector<double> septics;
    // The outside rules o + slope h as cubics of h - end, so the inside formula serves them.
    std::array<double, 4> below{}, above{};
};

// A triode's input swings by up to a few hundred volts, where H reaches some 1e6 (volts cubed on the
// plate-voltage curve), so its thresholds are ten times wider than a transfer stage's: the rounding
// of the differences of H stays under a millivolt on the plate. `next` takes the input d with
// H(h(d)) and a map from an input to the Values at its h.
using TriodeSecondOrderMean = SecondOrderMean<SecondOrderMeanThresholds{ 1e-4, 1e-2 }>;

} // namespace Ostrum
