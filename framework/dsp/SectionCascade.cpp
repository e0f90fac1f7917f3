#include "framework/dsp/SectionCascade.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

namespace
{

using Complex = std::complex<double>;

// The digital roots of one polynomial grouped into quadratic factors 1 + c1 z^-1 + c2 z^-2: each
// complex pair, then the real roots two by two in the order given (a lone last one as
// 1 + c1 z^-1), with the squared analog size of the factor's roots for ordering.
struct Factors
{
    double c1[SectionCascade::maximumSections] = {}, c2[SectionCascade::maximumSections] = {};
    double size[SectionCascade::maximumSections] = {};
    Complex root[SectionCascade::maximumSections];
    int count = 0;

    void add(double first, double second, double analogSize, Complex digitalRoot) noexcept
    {
        c1[count] = first;
        c2[count] = second;
        size[count] = analogSize;
        root[count] = digitalRoot;
        ++count;
    }
};

// Digital root of an analog root s = a + bi: z = (K + s) / (K - s), that is
// (K^2 - a^2 - b^2 + 2Kb i) / ((K - a)^2 + b^2), with one real division.
Complex mapped(Complex s, double K) noexcept
{
    const double a = s.real(), b = s.imag(), below = (K - a) * (K - a) + b * b;
    return Complex(((K - a) * (K + a) - b * b) / below, 2.0 * K * b / below);
}

// The factors of `total` digital roots: the mapped analog roots (sizes from them), `atZero` at
// z = 1 (s = 0) and the rest at z = -1 (s at infinity).
Factors factorsOf(const Complex* analog, int degree, int atZero, int total, double K) noexcept
{
    Complex digital[2 * SectionCascade::maximumOrder];
    double sizes[2 * SectionCascade::maximumOrder];
    int n = 0;
    for (int i = 0; i < degree; ++i, ++n)
    {
        digital[n] = mapped(analog[i], K);
        sizes[n] = std::norm(analog[i]);
    }
    for (int i = 0; i < atZero; ++i, ++n)
    {
        digital[n] = 1.0;
        sizes[n] = 0.0;
    }
    for (; n < total; ++n)
    {
        digital[n] = -1.0;
        sizes[n] = 1e300;
    }

    Factors f;
    Complex reals[2 * SectionCascade::maximumOrder];
    double realSizes[2 * SectionCascade::maximumOrder];
    int realCount = 0;
    for (int i = 0; i < total; ++i)
    {
        if (digital[i].imag() == 0.0)
        {
            reals[realCount] = digital[i];
            realSizes[realCount++] = sizes[i];
            continue;
        }
        // The root with its conjugate (which follows it among the analog roots).
        if (digital[i].imag() > 0.0)
            f.add(-2.0 * digital[i].real(), std::norm(digital[i]), sizes[i], digital[i]);
    }
    // Real roots by analog size, so that the neighbours share a factor.
    int order[2 * SectionCascade::maximumOrder];
    for (int i = 0; i < realCount; ++i)
        order[i] = i;
    std::sort(order, order + realCount, [&](int a, int b) { return realSizes[a] < realSizes[b]; });
    for (int i = 0; i + 1 < realCount; i += 2)
    {
        const double p = reals[order[i]].real(), q = reals[order[i + 1]].real();
        f.add(-(p + q), p * q, realSizes[order[i + 1]], reals[order[i]]);
    }
    if (realCount % 2 == 1)
        f.add(-reals[order[realCount - 1]].real(), 0.0, realSizes[order[realCount - 1]], reals[order[realCount - 1]]);
    return f;
}

// One section's recurrence, its state in locals.
struct Running
{
    double b0, b1, b2, a1, a2, s1, s2;

    explicit Running(const SectionCascade::Section& s) noexcept : b0(s.b0), b1(s.b1), b2(s.b2), a1(s.a1), a2(s.a2), s1(s.s1), s2(s.s2) {}

    double step(double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void finish(SectionCascade::Section& s) const noexcept
    {
        s.s1 = s1;
        s.s2 = s2;
    }
};

} // namespace

void SectionCascade::runOne(Section& section, const double* x, double* y, int n) noexcept
{
    Running a(section);
    for (int i = 0; i < n; ++i)
        y[i] = a.step(x[i]);
    a.finish(section);
}

void SectionCascade::runPair(Section& first, Section& second, const double* x, double* y, int n) noexcept
{
    // The second section runs one sample behind the first, so that the two recurrences of an
    // iteration do not wait for each other (each section alone is a chain of dependent steps):
    // half the time of one section after the other, with the same operations in the same order.
    Running a(first), b(second);
    double carried = a.step(x[0]);
    for (int i = 1; i < n; ++i)
    {
        const double next = a.step(x[i]);
        y[i - 1] = b.step(carried);
        carried = next;
    }
    y[n - 1] = b.step(carried);
    a.finish(first);
    b.finish(second);
}

bool SectionCascade::Roots::find(const double* c, int order) noexcept
{
    int top = order;
    while (top >= 0 && c[top] == 0.0)
        --top;
    if (top < 0)
    {
        degree = -1;
        return true;
    }
    int low = 0;
    while (c[low] == 0.0)
        ++low;
    const int newDegree = top - low;
    const bool warm = newDegree == degree && low == atZero;
    leading = c[top];
    bool same = warm;
    for (int k = 0; k <= newDegree; ++k)
    {
        const double m = c[low + k] / c[top];
        same = same && m == monic[k];
        monic[k] = m;
    }
    atZero = low;
    degree = newDegree;
    if (degree == 0 || same)
        return true;
    // A search that does not settle (roots of several multiplicities) is taken as it ends when
    // its roots are finite.
    if (findPolynomialRoots(c + low, degree, values, warm))
        return true;
    for (int i = 0; i < degree; ++i)
        if (!std::isfinite(values[i].real()) || !std::isfinite(values[i].imag()))
        {
            degree = -1;
            return false;
        }
    return true;
}

bool SectionCascade::design(const double* A, const double* B, int order, float rate) noexcept
{
    if (order < 0 || order > maximumOrder || !(rate > 0.0f))
        return false;
    Roots newPoles = poles, newZeros = zeros;
    if (!newPoles.find(A, order) || newPoles.degree < 0 || !newZeros.find(B, order))
        return false;
    poles = newPoles;
    zeros = newZeros;

    const double K = 2.0 * static_cast<double>(rate);
    const int poleTotal = poles.degree + poles.atZero;
    const int zeroTotal = zeros.degree < 0 ? 0 : zeros.degree + zeros.atZero;
    const int total = std::max(poleTotal, zeroTotal);
    const Factors denominators = factorsOf(poles.values, poles.degree, poles.atZero, total, K);
    const Factors numerators = factorsOf(zeros.values, std::max(zeros.degree, 0), zeros.degree < 0 ? 0 : zeros.atZero, total, K);

    // The exact gain: B_m / A_n, (K - r) for every zero r (K for one at s = 0) over the same for
    // the poles, multiplied in turn so that it stays within range; a conjugate pair gives
    // |K - r|^2 at its first root (the real factors need no complex product).
    const auto factor = [K](Complex r) noexcept { return r.imag() == 0.0 ? K - r.real() : (r.imag() > 0.0 ? std::norm(K - r) : 1.0); };
    double gain = zeros.degree < 0 ? 0.0 : zeros.leading / poles.leading;
    for (int i = 0; i < std::max(poles.degree, std::max(zeros.degree, 0)); ++i)
    {
        if (i < zeros.degree)
            gain *= factor(zeros.values[i]);
        if (i < poles.degree)
            gain /= factor(poles.values[i]);
    }
    for (int i = 0; i < zeros.atZero && zeros.degree >= 0; ++i)
        gain *= K;
    for (int i = 0; i < poles.atZero; ++i)
        gain /= K;

    // Sections by the analog size of their poles; each takes the free numerator factor whose
    // digital root lies nearest its own.
    int byPole[maximumSections];
    for (int k = 0; k < denominators.count; ++k)
        byPole[k] = k;
    std::sort(byPole, byPole + denominators.count, [&](int a, int b) { return denominators.size[a] < denominators.size[b]; });
    bool taken[maximumSections] = {};
    Section next[maximumSections];
    for (int k = 0; k < denominators.count; ++k)
    {
        const int d = byPole[k];
        int nearest = -1;
        for (int m = 0; m < numerators.count; ++m)
            if (!taken[m]
                && (nearest < 0
                    || std::norm(numerators.root[m] - denominators.root[d]) < std::norm(numerators.root[nearest] - denominators.root[d])))
                nearest = m;
        Section& s = next[k];
        s.a1 = denominators.c1[d];
        s.a2 = denominators.c2[d];
        s.b0 = 1.0;
        if (nearest >= 0)
        {
            taken[nearest] = true;
            s.b1 = numerators.c1[nearest];
            s.b2 = numerators.c2[nearest];
        }
    }
    // The gain is applied after the last section rather than folded into one: a knob that only
    // scales the response (a volume) then leaves every section and its state as they were,
    // where a section that blocks DC would otherwise turn the step of its gain into a DC step
    // that its pole lets die over seconds. A design of order 0 is that gain alone.
    int sectionCount = denominators.count;
    if (sectionCount == 0)
        next[sectionCount++] = Section{ 1.0 };
    const double g = gain;
    if (!std::isfinite(g))
        return false;
    for (int k = 0; k < sectionCount; ++k)
    {
        const Section& s = next[k];
        if (!std::isfinite(s.b0) || !std::isfinite(s.b1) || !std::isfinite(s.b2) || !std::isfinite(s.a1) || !std::isfinite(s.a2))
            return false;
    }
    outputGain = g;
    // The states stay with their sections.
    for (int k = 0; k < sectionCount; ++k)
    {
        next[k].s1 = k < count ? sections[k].s1 : 0.0;
        next[k].s2 = k < count ? sections[k].s2 : 0.0;
    }
    std::copy(next, next + sectionCount, sections);
    count = sectionCount;
    return true;
}

void SectionCascade::reset() noexcept
{
    for (Section& s : sections)
        s.s1 = s.s2 = 0.0;
}

void SectionCascade::process(const double* in, double* out, int n) noexcept
{
    if (n < 1)
        return;
    if (count == 0)
    {
        // Not designed yet: silence, as a filter with zero coefficients.
        std::fill(out, out + n, 0.0);
        return;
    }
    const double* source = in;
    int k = 0;
    for (; k + 1 < count; k += 2, source = out)
        runPair(sections[k], sections[k + 1], source, out, n);
    if (k < count)
        runOne(sections[k], source, out, n);
    for (int i = 0; i < n; ++i)
        out[i] *= outputGain;
}

std::complex<double> SectionCascade::response(double w) const noexcept
{
    const Complex e1 = std::polar(1.0, -w), e2 = e1 * e1;
    Complex h = outputGain;
    for (int k = 0; k < count; ++k)
    {
        const Section& s = sections[k];
        h *= (s.b0 + s.b1 * e1 + s.b2 * e2) / (1.0 + s.a1 * e1 + s.a2 * e2);
    }
    return h;
}

} // namespace Ostrum
