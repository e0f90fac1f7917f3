#include "framework/dsp/PolynomialRoots.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Ostrum
{

namespace
{

using Complex = std::complex<double>;

constexpr int maximumSteps = 80;

// Complex products and quotients in plain arithmetic: the operators of std::complex check for
// infinite and undefined parts on every call, which made the search several times slower. The
// values met here stay far from the ends of the exponent range.
inline Complex times(Complex a, Complex b) noexcept
{
    return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() };
}

inline Complex over(Complex a, Complex b) noexcept
{
    const double below = b.real() * b.real() + b.imag() * b.imag();
    return { (a.real() * b.real() + a.imag() * b.imag()) / below, (a.imag() * b.real() - a.real() * b.imag()) / below };
}

// The starts on the circles of the upper convex hull of the points (k, log |d_k|): a hull edge
// from i to j stands for j - i roots of about (|d_i| / |d_j|)^(1 / (j - i)) in size. The angles
// are spread around each circle and turned off the real axis, where conjugate roots would start
// on one point.
void newtonPolygonStarts(const double* d, int degree, Complex* z) noexcept
{
    double logs[maximumRootDegree + 1];
    for (int k = 0; k <= degree; ++k)
        logs[k] = d[k] != 0.0 ? std::log(std::fabs(d[k])) : -std::numeric_limits<double>::infinity();
    int hull[maximumRootDegree + 1];
    int count = 0;
    for (int k = 0; k <= degree; ++k)
    {
        if (!std::isfinite(logs[k]))
            continue;
        // Drop the last hull point while it lies on or under the line to this one.
        while (count >= 2)
        {
            const int a = hull[count - 2], b = hull[count - 1];
            if ((logs[b] - logs[a]) * (k - a) > (logs[k] - logs[a]) * (b - a))
                break;
            --count;
        }
        hull[count++] = k;
    }
    int next = 0;
    for (int e = 0; e + 1 < count; ++e)
    {
        const int i = hull[e], j = hull[e + 1], m = j - i;
        const double radius = std::exp((logs[i] - logs[j]) / m);
        for (int r = 0; r < m; ++r)
            z[next++] = std::polar(radius, 2.0 * std::numbers::pi * (r + 0.25) / m + 0.4 + 0.1 * e);
    }
}

// p (x) and p' (x) of the coefficients d by Horner's rule, with the rounding error bound of p:
// the sum of |d_k| |x|^k (Horner's error is within a few units of rounding of it).
void evaluate(const double* d, int degree, Complex x, Complex& p, Complex& dp, double& bound) noexcept
{
    p = d[degree];
    dp = 0.0;
    bound = std::fabs(d[degree]);
    const double size = std::sqrt(std::norm(x));
    for (int k = degree - 1; k >= 0; --k)
    {
        dp = times(dp, x) + p;
        p = times(p, x) + d[k];
        bound = bound * size + std::fabs(d[k]);
    }
}

// Pairs every complex root with the nearest conjugate of another and gives both the mean of the
// two, so that the sections built from them have real coefficients. A root is real when its
// imaginary part is within rounding of its size, or when no other root lies nearer its
// conjugate than the root lies to the real axis (an iterate of a multiple real root).
void makeConjugateSymmetric(Complex* z, int degree) noexcept
{
    Complex sorted[maximumRootDegree];
    bool used[maximumRootDegree] = {};
    int out = 0;
    for (int i = 0; i < degree; ++i)
    {
        if (used[i])
            continue;
        used[i] = true;
        if (z[i].imag() * z[i].imag() <= 1e-20 * std::norm(z[i]))
        {
            sorted[out++] = Complex(z[i].real(), 0.0);
            continue;
        }
        int partner = -1;
        for (int j = 0; j < degree; ++j)
            if (!used[j] && (partner < 0 || std::norm(z[j] - std::conj(z[i])) < std::norm(z[partner] - std::conj(z[i]))))
                partner = j;
        if (partner < 0 || !(std::norm(z[partner] - std::conj(z[i])) < z[i].imag() * z[i].imag()))
        {
            sorted[out++] = Complex(z[i].real(), 0.0);
            continue;
        }
        used[partner] = true;
        const Complex mean = 0.5 * (z[i] + std::conj(z[partner]));
        const Complex upper(mean.real(), std::fabs(mean.imag()));
        sorted[out++] = upper;
        sorted[out++] = std::conj(upper);
    }
    std::copy(sorted, sorted + degree, z);
}

// A glide moves the roots by little, so Newton's step from each previous root alone (without the
// others' repulsion, and without the scaling, whose power costs more than the step) converges in
// two or three steps: a root is settled when p there is within the rounding of its evaluation, or
// once a step moved it by less than 1e-10 of its size (the next would move it by about the square
// of that). Taken when every root settles within four steps and no two end on one root; otherwise
// (a real pair that becomes complex, roots that meet) the full search runs.
bool polishPreviousRoots(const double* c, int degree, Complex* roots) noexcept
{
    double monic[maximumRootDegree + 1];
    const double top = 1.0 / c[degree];
    for (int k = 0; k <= degree; ++k)
        monic[k] = c[k] * top;
    constexpr double rounding = 8.0 * std::numeric_limits<double>::epsilon();
    Complex z[maximumRootDegree];
    bool settled[maximumRootDegree] = {};
    std::copy(roots, roots + degree, z);
    // Every root's Horner chain in one loop: the chains do not wait for each other, where one
    // root's chain alone waits on every step.
    int remaining = degree;
    for (int step = 0; step < 4 && remaining > 0; ++step)
    {
        Complex p[maximumRootDegree], dp[maximumRootDegree];
        double bound[maximumRootDegree], size[maximumRootDegree];
        for (int i = 0; i < degree; ++i)
        {
            p[i] = monic[degree];
            dp[i] = 0.0;
            bound[i] = std::fabs(monic[degree]);
            size[i] = std::sqrt(std::norm(z[i]));
        }
        for (int k = degree - 1; k >= 0; --k)
            for (int i = 0; i < degree; ++i)
            {
                dp[i] = times(dp[i], z[i]) + p[i];
                p[i] = times(p[i], z[i]) + monic[k];
                bound[i] = bound[i] * size[i] + std::fabs(monic[k]);
            }
        for (int i = 0; i < degree; ++i)
        {
            if (settled[i])
                continue;
            bool now = std::norm(p[i]) <= rounding * rounding * bound[i] * bound[i];
            if (!now)
            {
                const Complex newton = over(p[i], dp[i]);
                z[i] -= newton;
                now = std::norm(newton) <= 1e-20 * std::norm(z[i]);
            }
            if (now)
            {
                settled[i] = true;
                --remaining;
            }
        }
    }
    if (remaining > 0)
        return false;
    for (int i = 0; i < degree; ++i)
        for (int j = i + 1; j < degree; ++j)
            if (std::norm(z[i] - z[j]) <= 1e-12 * std::norm(z[i]))
                return false;
    std::copy(z, z + degree, roots);
    makeConjugateSymmetric(roots, degree);
    return true;
}

} // namespace

bool findPolynomialRoots(const double* c, int degree, Complex* roots, bool warm) noexcept
{
    if (degree < 1 || degree > maximumRootDegree || c[degree] == 0.0 || c[0] == 0.0)
        return false;
    if (warm && polishPreviousRoots(c, degree, roots))
        return true;

    // In the variable u = x / scale, with scale the geometric mean of the roots' sizes, the
    // coefficients stay within the exponent range whatever the circuit's units.
    const double scale = std::pow(std::fabs(c[0] / c[degree]), 1.0 / degree);
    double d[maximumRootDegree + 1];
    double power = 1.0;
    for (int k = 0; k <= degree; ++k, power *= scale)
        d[k] = c[k] * power / c[degree];
    Complex z[maximumRootDegree];
    // Starts on the real axis would keep the iteration real (a real polynomial maps real points
    // to real corrections), so that two real starts never become a complex pair, and two equal
    // starts would never part: the previous roots are turned off the axis and apart a little.
    if (warm)
        for (int i = 0; i < degree; ++i)
            z[i] = roots[i] / scale * std::polar(1.0 + 1e-3 * i, 0.02 + 0.003 * i);
    else
        newtonPolygonStarts(d, degree, z);

    // A root is done once p there is within the rounding of its evaluation: nothing a further
    // step could still resolve. (A small correction is no sign: an iterate that meets another
    // one is held back by their repulsion wherever it is.)
    bool done[maximumRootDegree] = {};
    int remaining = degree;
    constexpr double rounding = 8.0 * std::numeric_limits<double>::epsilon();
    for (int step = 0; step < maximumSteps && remaining > 0; ++step)
        for (int i = 0; i < degree; ++i)
        {
            if (done[i])
                continue;
            Complex p, dp;
            double bound;
            evaluate(d, degree, z[i], p, dp, bound);
            // (Squared sizes: std::abs of a complex value is a slow hypot.)
            if (std::norm(p) <= rounding * rounding * bound * bound)
            {
                done[i] = true;
                --remaining;
                continue;
            }
            const Complex newton = over(p, dp);
            Complex repulsion = 0.0;
            for (int j = 0; j < degree; ++j)
                if (j != i)
                    repulsion += over(1.0, z[i] - z[j]);
            z[i] -= over(newton, 1.0 - times(newton, repulsion));
        }
    const bool settled = remaining == 0;

    // A warm search that does not settle starts again from the Newton polygon.
    if (!settled && warm)
        return findPolynomialRoots(c, degree, roots, false);
    for (int i = 0; i < degree; ++i)
        roots[i] = z[i] * scale;
    makeConjugateSymmetric(roots, degree);
    for (int i = 0; i < degree; ++i)
        if (!std::isfinite(roots[i].real()) || !std::isfinite(roots[i].imag()))
            return false;
    return settled;
}

} // namespace Ostrum
