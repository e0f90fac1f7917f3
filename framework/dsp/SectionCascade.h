#pragma once

// An analog transfer function turned digital by the bilinear transform (K = 2 fs, no prewarp,
// as BilinearTransform.h) and run as a cascade of second-order sections instead of one
// polynomial filter.
//
// Why: a high-order circuit filter at an oversampled rate has its poles bunched just inside
// z = 1, where the coefficients of one polynomial of z^-1 cancel to the last digits (a
// seventh-order network at 192 kHz keeps only a few of them). Here the poles and zeros are found
// from the analog polynomials, where they lie apart, mapped one by one (z = (K + s) / (K - s)),
// and each section carries a pair of them, so every coefficient keeps the precision of its own
// root. The gain is exact: B_m / A_n times the product of (K - zero) over the product of
// (K - pole), with the (1 + z^-1) factors of the zeros at infinity; it follows the last section.
//
// A redesign (a knob's glide redesigns every few samples) starts the root search from the
// previous roots, and keeps the order of the sections (by the size of their analog poles) so
// that each section's state goes on with nearly the same poles. Plain data: no allocation, so a
// redesign may run on the audio thread.

#include "framework/dsp/PolynomialRoots.h"

#include <complex>

namespace Ostrum
{

class SectionCascade
{
public:
    /** The largest order of the analog arrays. */
    static constexpr int maximumOrder = 8;
    static constexpr int maximumSections = (maximumOrder + 1) / 2;

    /** b0 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2, with its transposed direct form II
        state (a first-order section has b2 = a2 = 0). */
    struct Section
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double s1 = 0.0, s2 = 0.0;
    };

    /** The sections of A (denominator) and B (numerator), order + 1 values each in ascending
        powers of s, at the rate; the states are kept. Top coefficients that are zero in A or B
        lower that polynomial's degree. A numerator of zeros gives silence. Returns false (and
        changes nothing) when the design is not possible: order above maximumOrder, a
        denominator without a term, or roots or coefficients that are not finite. */
    bool design(const double* A, const double* B, int order, float rate) noexcept;

    void reset() noexcept;

    /** One sample through every section (0 before the first design). */
    double processSample(double x) noexcept
    {
        if (count == 0)
            return 0.0;
        for (int k = 0; k < count; ++k)
        {
            Section& s = sections[k];
            const double y = s.b0 * x + s.s1;
            s.s1 = s.b1 * x - s.a1 * y + s.s2;
            s.s2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        return x * outputGain;
    }

    /** n samples through every section, one section over the whole block at a time (the samples
        of processSample); out may be in. */
    void process(const double* in, double* out, int n) noexcept;

    /** The response of the sections as they stand at w (radians per sample). */
    std::complex<double> response(double w) const noexcept;

    int getSectionCount() const noexcept { return count; }
    /** Section k; its numerator starts with b0 = 1 (the gain follows the last section). */
    const Section& getSection(int k) const noexcept { return sections[k]; }
    double getGain() const noexcept { return outputGain; }

private:
    static void runOne(Section& section, const double* x, double* y, int n) noexcept;
    static void runPair(Section& first, Section& second, const double* x, double* y, int n) noexcept;

    /** The analog roots of one polynomial (without those at s = 0), kept for the next search,
        with the monic coefficients they were found for: a polynomial that only changed its
        scale (a volume) keeps its roots without a search. */
    struct Roots
    {
        std::complex<double> values[maximumOrder];
        double monic[maximumOrder + 1] = {};
        int degree = -1;
        int atZero = 0;
        double leading = 0.0;

        bool find(const double* c, int order) noexcept;
    };

    Section sections[maximumSections];
    int count = 0;
    double outputGain = 0.0;
    Roots poles, zeros;
};

} // namespace Ostrum
