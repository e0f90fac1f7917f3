// Analog designs run as second-order sections: the roots they are built from (spread over
// decades, complex, repeated, searched again from the roots of a nearby polynomial), the
// sections against the one-polynomial design where that one is exact, and a change of gain alone
// that leaves the sections and their state as they were.

#include "framework/dsp/IIRFilter.h"
#include "framework/dsp/PolynomialRoots.h"
#include "framework/dsp/SectionCascade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using namespace Ostrum;

namespace
{

using Complex = std::complex<double>;

/** c[0 .. n] of scale * prod (x - r) over the roots (ascending powers). */
std::vector<double> expand(const std::vector<Complex>& roots, double scale = 1.0)
{
    std::vector<Complex> c{ scale };
    for (const Complex r : roots)
    {
        std::vector<Complex> next(c.size() + 1, 0.0);
        for (std::size_t k = 0; k < c.size(); ++k)
        {
            next[k + 1] += c[k];
            next[k] -= r * c[k];
        }
        c = next;
    }
    std::vector<double> real;
    for (const Complex v : c)
        real.push_back(v.real());
    return real;
}

/** The largest distance of a found root from the nearest expected one, relative to its size. */
double worstRootError(const std::vector<Complex>& expected, const Complex* found)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        double nearest = 1e300;
        for (const Complex e : expected)
            nearest = std::min(nearest, std::abs(found[i] - e) / std::abs(e));
        worst = std::max(worst, nearest);
    }
    return worst;
}

/** The impulse response of an order-3 analog design through the polynomial filter. */
struct Polynomial : IIRFilter<double, 3, TDFII, 0>
{
    Polynomial(const double* A, const double* B, float rate) : IIRFilter(rate)
    {
        std::copy(A, A + 4, analogDenominator);
        std::copy(B, B + 4, analogNumerator);
        updateDigitalCoefficients();
    }
};

} // namespace

TEST(PolynomialRoots, SpreadComplexAndRepeatedRootsAreFoundFromColdAndWarmStarts)
{
    struct Case
    {
        const char* name;
        std::vector<Complex> roots;
        double tolerance;
    };
    const double twoPi = 2.0 * 3.141592653589793;
    const Case cases[] = {
        { "a coupling pole beside a treble pole", { -twoPi * 0.06, -twoPi * 20000.0, -twoPi * 300.0 }, 1e-12 },
        { "complex pairs among real roots",
          { -21.254, { -3478.3, 804.04 }, { -3478.3, -804.04 }, -8510.6, -123412.9, { -900.0, 6000.0 }, { -900.0, -6000.0 } },
          1e-11 },
        { "a triple root", { -1000.0, -1000.0, -1000.0, -50.0 }, 1e-4 },
        { "roots on both sides", { 2.0e4, -3.0e-2, { 5.0, 700.0 }, { 5.0, -700.0 } }, 1e-11 },
    };
    for (const Case& c : cases)
    {
        const std::vector<double> coefficients = expand(c.roots, 3.7e-9);
        const int degree = static_cast<int>(c.roots.size());
        Complex found[maximumRootDegree];
        findPolynomialRoots(coefficients.data(), degree, found, false);
        EXPECT_LT(worstRootError(c.roots, found), c.tolerance) << c.name << ", cold";
        for (int i = 0; i < degree; ++i)
            EXPECT_TRUE(found[i].imag() == 0.0 || (i + 1 < degree && found[i + 1] == std::conj(found[i]))
                        || found[i - 1] == std::conj(found[i]))
                << c.name << ": root " << i << " has no exact conjugate";

        // From starts on the real axis (the roots of a polynomial whose pairs were still real).
        Complex starts[maximumRootDegree];
        for (int i = 0; i < degree; ++i)
            starts[i] = Complex(c.roots[(std::size_t)i].real() * 1.1, 0.0);
        findPolynomialRoots(coefficients.data(), degree, starts, true);
        EXPECT_LT(worstRootError(c.roots, starts), c.tolerance) << c.name << ", warm from real starts";
    }
}

TEST(SectionCascade, SectionsGiveThePolynomialDesignWhereItIsExact)
{
    // Low orders at 44.1 kHz, where one polynomial loses nothing: a band-pass with a zero at DC,
    // a low-pass whose zeros lie at infinity, a resonant third-order network, a constant.
    // Two equal poles (identical RC stages) are found a few digits short, as any root search
    // finds a double root.
    struct Case
    {
        const char* name;
        double A[4], B[4];
        double tolerance;
    };
    const Case cases[] = {
        { "band-pass", { 1.0, 3.0e-4, 1.0e-8, 0.0 }, { 0.0, 3.0e-4, 0.0, 0.0 }, 1e-12 },
        { "low-pass", { 1.0, 3.0e-4, 4.0e-8, 2.0e-12 }, { 2.0, 0.0, 0.0, 0.0 }, 1e-12 },
        { "resonant", { 1.0, 1.0e-3, 2.5e-8, 1.0e-13 }, { 0.5, 2.0e-4, 3.0e-8, 4.0e-14 }, 1e-12 },
        { "two equal poles", { 1.0, 2.0e-4, 1.0e-8, 0.0 }, { 0.0, 3.0e-4, 0.0, 0.0 }, 1e-7 },
        { "constant", { 4.0, 0.0, 0.0, 0.0 }, { 2.0, 0.0, 0.0, 0.0 }, 1e-15 },
    };
    for (const Case& c : cases)
    {
        Polynomial plain(c.A, c.B, 44100.0f);
        SectionCascade sections;
        ASSERT_TRUE(sections.design(c.A, c.B, 3, 44100.0f)) << c.name;
        double peak = 0.0, worst = 0.0;
        for (int n = 0; n < 2000; ++n)
        {
            const double x = n == 0 ? 1.0 : 0.0;
            const double expected = plain.processSample(x);
            peak = std::max(peak, std::abs(expected));
            worst = std::max(worst, std::abs(sections.processSample(x) - expected));
        }
        EXPECT_LT(worst, c.tolerance * peak) << c.name;
    }

    // A numerator without a term is silence; a denominator without one is refused.
    const double A[4] = { 1.0, 1.0e-4, 0.0, 0.0 }, none[4] = {};
    SectionCascade silent;
    ASSERT_TRUE(silent.design(A, none, 3, 44100.0f));
    EXPECT_EQ(silent.processSample(1.0), 0.0);
    EXPECT_FALSE(silent.design(none, A, 3, 44100.0f));
}

// A volume knob scales the numerator alone: the sections and their states stay, only the gain
// after them follows, so no section turns the change into a step that its poles carry on.
TEST(SectionCascade, AChangeOfGainAloneLeavesTheSections)
{
    const double A[4] = { 1.0, 2.0e-3, 1.0e-6, 1.0e-11 }, B[4] = { 0.0, 1.0e-3, 2.0e-7, 0.0 };
    double half[4];
    for (int k = 0; k < 4; ++k)
        half[k] = 0.5 * B[k];
    SectionCascade cascade;
    ASSERT_TRUE(cascade.design(A, B, 3, 192000.0f));
    std::vector<double> noise(500);
    for (std::size_t n = 0; n < noise.size(); ++n)
        noise[n] = std::sin(0.37 * (double)(n * n % 101));
    cascade.process(noise.data(), noise.data(), (int)noise.size());
    const SectionCascade before = cascade;
    ASSERT_TRUE(cascade.design(A, half, 3, 192000.0f));
    ASSERT_EQ(cascade.getSectionCount(), before.getSectionCount());
    for (int k = 0; k < cascade.getSectionCount(); ++k)
    {
        const auto &now = cascade.getSection(k), &then = before.getSection(k);
        EXPECT_EQ(now.b1, then.b1);
        EXPECT_EQ(now.b2, then.b2);
        EXPECT_EQ(now.a1, then.a1);
        EXPECT_EQ(now.a2, then.a2);
        EXPECT_EQ(now.s1, then.s1);
        EXPECT_EQ(now.s2, then.s2);
    }
    EXPECT_DOUBLE_EQ(cascade.getGain(), 0.5 * before.getGain());
}
