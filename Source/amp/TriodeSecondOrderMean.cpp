#include "Source/amp/TriodeSecondOrderMean.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

namespace Ostrum
{

WeightedCurveSecondAntiderivative::WeightedCurveSecondAntiderivative(const CurveTable& curve, const CurveWeight& weight)
    : table(curve), spacing(1.0 / curve.indexScale)
{
    assert(weight.count >= 1 && weight.count <= pieceCount);
    for (int p = 0; p < pieceCount; ++p)
    {
        const bool used = p < weight.count;
        starts[p] = p == 0 ? -std::numeric_limits<double>::infinity()
                    : used ? weight.pieces[(std::size_t)p].start
                           : std::numeric_limits<double>::infinity();
        a[p] = used ? weight.pieces[(std::size_t)p].a : 0.0;
        b[p] = used ? weight.pieces[(std::size_t)p].b : 0.0;
    }
    const auto outside = [](const CurveTableRule& rule, double end) {
        return std::array<double, 4>{ rule(end), rule.kind == CurveTableRule::line ? rule.slope : 0.0, 0.0, 0.0 };
    };
    below = outside(table.below, table.lo);
    above = outside(table.above, table.hi);

    // Each piece's G and H over whole intervals from the knot nearest 0, up and down, in extended
    // precision: a piece extended far past its own range grows large there (the quadratic law's
    // weight reaches a thousand), and sums from the table's end would carry that rounding into the
    // piece's own range. The constants come after.
    knotValues.assign((std::size_t)(table.intervals + 1) * pieceCount, KnotValues{ 0.0, 0.0 });
    const int origin = std::clamp((int)std::lround(-table.lo * table.indexScale), 0, table.intervals);
    const auto overInterval = [&](int i, int p, long double first) {
        long double endFirst = 0.0L, endSecond = 0.0L;
        const long double x0 = table.knots[i];
        integrate<long double>(table.rows + 4 * i, a[p] + b[p] * x0, (long double)b[p] * spacing, spacing, 1.0L, first, 0.0L, endFirst,
                               endSecond);
        return std::pair<long double, long double>{ endFirst - first, endSecond };
    };
    for (int p = 0; p < weight.count; ++p)
    {
        long double first = 0.0L, second = 0.0L;
        for (int i = origin; i < table.intervals; ++i)
        {
            const auto [rise, area] = overInterval(i, p, first);
            first += rise;
            second += area;
            knotValues[(std::size_t)((i + 1) * pieceCount + p)] = { (double)first, (double)second };
        }
        first = second = 0.0L;
        for (int i = origin - 1; i >= 0; --i)
        {
            // H over the interval needs G at its start: G there is G at its end less the rise.
            const long double rise = overInterval(i, p, 0.0L).first;
            first -= rise;
            second -= overInterval(i, p, first).second;
            knotValues[(std::size_t)(i * pieceCount + p)] = { (double)first, (double)second };
        }
    }
    // G joins the piece below at each start, and is zero at 0; then the same for H.
    for (int p = 1; p < weight.count; ++p)
        addToPiece(p, ofPiece(starts[p], p - 1).first - ofPiece(starts[p], p).first, 0.0);
    const double firstAtZero = ofPiece(0.0, pieceOf(0.0)).first;
    for (int p = 0; p < weight.count; ++p)
        addToPiece(p, -firstAtZero, 0.0);
    for (int p = 1; p < weight.count; ++p)
        addToPiece(p, 0.0, ofPiece(starts[p], p - 1).second - ofPiece(starts[p], p).second);
    const double secondAtZero = ofPiece(0.0, pieceOf(0.0)).second;
    for (int p = 0; p < weight.count; ++p)
        addToPiece(p, 0.0, -secondAtZero);

    // H on an interval that one piece covers, H0 + s t (G0 (alpha + beta t / 2) + s t e(t)), as
    // plain coefficients of t: the stage's sample then takes one polynomial instead of forming the
    // integrals from the cubic.
    covered.assign((std::size_t)table.intervals, 0);
    septics.assign(8 * (std::size_t)table.intervals, 0.0);
    for (int i = 0; i < table.intervals; ++i)
    {
        const int p = pieceOf(table.knots[i]);
        if (p + 1 < pieceCount && starts[p + 1] < table.knots[i + 1])
            continue;
        covered[(std::size_t)i] = 1;
        const double* c = table.rows + 4 * i;
        const double alpha = a[p] + b[p] * table.knots[i], beta = b[p] * spacing, s = spacing;
        const KnotValues& k = knotValues[(std::size_t)(i * pieceCount + p)];
        const double r[5] = { alpha * c[0], (alpha * c[1] + beta * c[0]) * 0.5, (alpha * c[2] + beta * c[1]) / 3.0,
                              (alpha * c[3] + beta * c[2]) * 0.25, beta * c[3] * 0.2 };
        double* h = septics.data() + 8 * i;
        h[0] = k.second;
        h[1] = s * k.first * alpha;
        h[2] = s * k.first * 0.5 * beta + s * s * alpha * r[0] * 0.5;
        for (int m = 3; m <= 7; ++m)
            h[m] = s * s * ((m - 2 <= 4 ? alpha * r[m - 2] : 0.0) + beta * r[m - 3]) / m;
    }
}

WeightedCurveSecondAntiderivative::Values WeightedCurveSecondAntiderivative::ofPiece(double h, int p) const noexcept
{
    if (h > table.lo && h < table.hi)
    {
        const CurveTable::Interval at = table.locate(h);
        return onPiece(table.rows + 4 * at.index, at.index, table.knots[at.index], spacing, at.t, p);
    }
    if (h >= table.hi)
        return onPiece(above.data(), table.intervals, table.hi, 1.0, h - table.hi, p);
    return onPiece(below.data(), 0, table.lo, 1.0, h - table.lo, p);
}

void WeightedCurveSecondAntiderivative::addToPiece(int p, double first, double second) noexcept
{
    // A constant added to G adds its product with an antiderivative of the piece's weight to H.
    for (int i = 0; i <= table.intervals; ++i)
    {
        const double x = table.knots[i];
        KnotValues& k = knotValues[(std::size_t)(i * pieceCount + p)];
        k.first += first;
        k.second += first * (a[p] * x + 0.5 * b[p] * x * x) + second;
    }
}

} // namespace Ostrum
