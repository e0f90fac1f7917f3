#include "Source/amp/CurveAntiderivative.h"

#include <cassert>
#include <limits>

namespace Ostrum
{

CurveAntiderivative::CurveAntiderivative(const CurveTable& curve, const CurveWeight& weight) : table(curve), spacing(1.0 / curve.indexScale)
{
    assert(weight.count >= 1 && weight.count <= CurveWeight::maxPieces);
    // Whole intervals: x = x_i + spacing t, so dx = spacing dt, and over t in [0, 1] the cubic
    // integrates to c0 + c1 / 2 + c2 / 3 + c3 / 4, t times it to c0 / 2 + c1 / 3 + c2 / 4 + c3 / 5.
    knotMoments.resize(2 * ((std::size_t)table.intervals + 1));
    // Until the pieces' offsets are known every interval takes the two-integral form.
    polynomials.assign((std::size_t)table.intervals, Polynomial{});
    double zeroth = 0.0, first = 0.0;
    for (int i = 0; i <= table.intervals; ++i)
    {
        knotMoments[2 * (std::size_t)i] = zeroth;
        knotMoments[2 * (std::size_t)i + 1] = first;
        if (i == table.intervals)
            break;
        const double* c = table.rows + 4 * i;
        const double plain = c[0] + c[1] / 2.0 + c[2] / 3.0 + c[3] / 4.0;
        const double timesT = c[0] / 2.0 + c[1] / 3.0 + c[2] / 4.0 + c[3] / 5.0;
        zeroth += spacing * plain;
        first += spacing * (table.knots[i] * plain + spacing * timesT);
    }

    for (Piece& p : pieces)
        p = { std::numeric_limits<double>::infinity(), 0.0, 0.0, 0.0 };
    for (int k = 0; k < weight.count; ++k)
    {
        const CurveWeightPiece& w = weight.pieces[(std::size_t)k];
        pieces[(std::size_t)k] = { k == 0 ? -std::numeric_limits<double>::infinity() : w.start, w.a, w.b, 0.0 };
        weighted = weighted || k > 0 || w.b != 0.0;
    }
    // Each piece's offset joins it to the one below at its start, and the whole is zero at x = 0.
    // The offsets enter the outside cubics, so those are formed again once the offsets are known.
    const auto formOutside = [&] {
        below = outsideCubics(table.below, table.lo, 0.0, 0.0);
        above = outsideCubics(table.above, table.hi, zeroth, first);
    };
    formOutside();
    for (int k = 1; k < weight.count; ++k)
    {
        Piece& p = pieces[(std::size_t)k];
        const double start = p.start;
        p.start = std::numeric_limits<double>::infinity();
        const double joined = (*this)(start); // still on the piece below
        p.start = start;
        p.offset += joined - (*this)(start);
        formOutside();
    }
    const double atZero = (*this)(0.0);
    for (int k = 0; k < weight.count; ++k)
        pieces[(std::size_t)k].offset -= atZero;
    formOutside();
    formPolynomials();
}

void CurveAntiderivative::formPolynomials()
{
    // On interval i with x = x_i + spacing t and the piece's weight a + b x the antiderivative is
    //     offset + a (M0 + spacing Z(t)) + b (M1 + spacing (x_i Z(t) + spacing T(t)))
    // with Z the cubic integrated over t and T the cubic times t integrated over t, so
    //     k0 + P Z(t) + Q T(t),  k0 = offset + a M0 + b M1,  P = spacing (a + b x_i),  Q = b spacing^2,
    // a quintic in t. Its coefficients are summed in extended precision, so each is the nearest
    // double to its exact value and the quintic stays within rounding of the two-integral form.
    for (int i = 0; i < table.intervals; ++i)
    {
        const double from = table.knots[i], to = table.knots[i + 1];
        Polynomial& k = polynomials[(std::size_t)i];
        k.sole = !(pieces[1].start > from && pieces[1].start < to) && !(pieces[2].start > from && pieces[2].start < to);
        const Piece& p = pieces[(std::size_t)pieceOf(from)];
        const double* c = table.rows + 4 * i;
        const long double c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3], h = spacing;
        const long double P = h * ((long double)p.a + (long double)p.b * from), Q = (long double)p.b * h * h;
        const long double k0 = (long double)p.offset + (long double)p.a * knotMoments[2 * (std::size_t)i]
                               + (long double)p.b * knotMoments[2 * (std::size_t)i + 1];
        const long double terms[6] = { k0, P * c0, (P * c1 + Q * c0) / 2, (P * c2 + Q * c1) / 3, (P * c3 + Q * c2) / 4, Q * c3 / 5 };
        for (int j = 0; j < 6; ++j)
            k.c[j] = (double)terms[j];
    }
}

CurveAntiderivative::Cubics CurveAntiderivative::outsideCubics(const CurveTableRule& rule, double from, double zerothAtFrom,
                                                               double firstAtFrom) const noexcept
{
    // The rule o + s x integrated from `from`: plainly o (x - from) + s (x^2 - from^2) / 2, times x
    // o (x^2 - from^2) / 2 + s (x^3 - from^3) / 3; then offset + a zeroth + b first on each piece.
    const double o = rule.offset, s = rule.kind == CurveTableRule::line ? rule.slope : 0.0;
    const double zeroth0 = zerothAtFrom - o * from - s * from * from / 2.0;
    const double first0 = firstAtFrom - o * from * from / 2.0 - s * from * from * from / 3.0;
    Cubics cubics{};
    for (std::size_t k = 0; k < cubics.size(); ++k)
    {
        const Piece& p = pieces[k];
        cubics[k] = { p.offset + p.a * zeroth0 + p.b * first0, p.a * o, p.a * s / 2.0 + p.b * o / 2.0, p.b * s / 3.0 };
    }
    return cubics;
}

CurveSecondAntiderivative::CurveSecondAntiderivative(const CurveTable& curve) : table(curve), spacing(1.0 / curve.indexScale)
{
    // Whole intervals: over t in [0, 1] F1 grows by spacing (c0 + c1 / 2 + c2 / 3 + c3 / 4) and F2
    // by spacing F1(x_i) + spacing^2 (c0 / 2 + c1 / 6 + c2 / 12 + c3 / 20). The sums run in extended
    // precision, so the knots far from the start keep the accuracy of those near it.
    knotValues.resize((std::size_t)table.intervals + 1);
    long double first = 0.0L, second = 0.0L;
    const long double h = spacing;
    for (int i = 0; i <= table.intervals; ++i)
    {
        Knot& knot = knotValues[(std::size_t)i];
        knot.f1 = (double)first;
        knot.f2 = (double)second;
        const double* c = table.rows + 4 * i;
        knot.scaled[0] = c[0] * 0.5;
        knot.scaled[1] = c[1] * sixth;
        knot.scaled[2] = c[2] * twelfth;
        knot.scaled[3] = c[3] * 0.05;
        if (i == table.intervals)
            break;
        const long double c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
        second += h * first + h * h * (c0 / 2 + c1 / 6 + c2 / 12 + c3 / 20);
        first += h * (c0 + c1 / 2 + c2 / 3 + c3 / 4);
    }
    const auto outside = [&](const CurveTableRule& rule, double end, int knot) {
        return Outside{ knotValues[(std::size_t)knot].f2, knotValues[(std::size_t)knot].f1, rule(end),
                        rule.kind == CurveTableRule::line ? rule.slope : 0.0 };
    };
    below = outside(table.below, table.lo, 0);
    above = outside(table.above, table.hi, table.intervals);

    // Zero at x = 0: F1 loses its value there, F2 the tangent line of F2 at 0, which keeps F2' = F1.
    const double first0 = this->first(0.0), second0 = this->second(0.0);
    for (int i = 0; i <= table.intervals; ++i)
    {
        knotValues[(std::size_t)i].f1 -= first0;
        knotValues[(std::size_t)i].f2 -= second0 + first0 * table.knots[i];
    }
    below = outside(table.below, table.lo, 0);
    above = outside(table.above, table.hi, table.intervals);
}

} // namespace Ostrum
