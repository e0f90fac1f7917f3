#pragma once

// The per-bin loops of the phase-locked vocoder's frame, in a portable form and, chosen once at
// run time where the processor has it, an AVX2 form. Both compute the same values with the same
// operations in the same order (no fused multiply-adds), so the vocoder's decisions (valleys,
// peaks, target bins) and its output do not depend on the machine it runs on.

#include <cmath>

namespace Ostrum
{

/** One region of a frame moved by its shift: bins [first, end) of the input go to bin
    floor(j + offset), every one of them inside the spectrum, each turned by the conjugate of the
    unit phasor (unitRe, unitIm) and scaled to the magnitude found by linear interpolation at
    floor(j + offset) - shift. */
struct VocoderRegionMove
{
    const double* re; // input spectrum, usual sign
    const double* im;
    const double* magnitude;        // entries -2 .. bins + 1 readable
    const double* inverseMagnitude; // 1 / magnitude, 0 for a silent bin
    double* outRe;
    double* outIm;
    int first, end;
    double offset; // shift + 0.5
    double shift;
    double unitRe, unitIm;
};

/** One bin of a region move (the bin's target lies inside the spectrum). */
inline void moveVocoderBin(const VocoderRegionMove& r, int j) noexcept
{
    const double target = std::floor(static_cast<double>(j) + r.offset);
    const int m = static_cast<int>(target);
    const double source = target - r.shift;
    const double q = std::floor(source);
    const int qi = static_cast<int>(q);
    const double amplitude = r.magnitude[qi] + (r.magnitude[qi + 1] - r.magnitude[qi]) * (source - q);
    const double scale = amplitude * r.inverseMagnitude[j];
    r.outRe[m] += (r.re[j] * r.unitRe + r.im[j] * r.unitIm) * scale;
    r.outIm[m] += (r.im[j] * r.unitRe - r.re[j] * r.unitIm) * scale;
}

/** The k in [a, end) with the smallest p[k] + p[k + 1] (the first of equals), plus one; a < end. */
inline int vocoderValleyEnd(const double* p, int a, int end) noexcept
{
    int best = a;
    double smallest = p[a] + p[a + 1];
    for (int k = a + 1; k < end; ++k)
    {
        // Selections rather than branches: which bin wins is data, not a pattern to predict.
        const double sum = p[k] + p[k + 1];
        const bool lower = sum < smallest;
        best = lower ? k : best;
        smallest = lower ? sum : smallest;
    }
    return best + 1;
}

/** The first k in [s, e) with the largest p[k]; s < e. */
inline int vocoderStrongestBin(const double* p, int s, int e) noexcept
{
    int k = s;
    double largest = p[s];
    for (int j = s + 1; j < e; ++j)
    {
        const bool higher = p[j] > largest;
        k = higher ? j : k;
        largest = higher ? p[j] : largest;
    }
    return k;
}

/** Ranges shorter than this are scanned by the inline loops above: a kernel call costs more. */
constexpr int vocoderShortRange = 12;

struct VocoderKernels
{
    /** p[k] = re[k]^2 + im[k]^2. */
    void (*power)(const double* re, const double* im, double* p, int n) noexcept;
    /** magnitude[k] = sqrt(p[k]); inverse[k] = 1 / magnitude[k], or 0 where it is 0. */
    void (*magnitudes)(const double* p, double* magnitude, double* inverse, int n) noexcept;
    /** The k in [a, end) with the smallest p[k] + p[k + 1] (the first of equals), plus one. */
    int (*valleyEnd)(const double* p, int a, int end) noexcept;
    /** The first k in [s, e) with the largest p[k]; s < e. */
    int (*strongest)(const double* p, int s, int e) noexcept;
    /** Adds one region's moved bins to the output. */
    void (*moveRegion)(const VocoderRegionMove& move) noexcept;
    /** s[i] = sin(x[i]), c[i] = cos(x[i]) within an ulp or so, for |x| below 1e6 (the same values
        in both forms). */
    void (*sinCos)(const double* x, double* s, double* c, int n) noexcept;
};

/** The kernels for this processor (chosen on first use; allocates nothing). */
const VocoderKernels& vocoderKernels() noexcept;

/** The portable kernels (for tests that compare the two forms). */
const VocoderKernels& portableVocoderKernels() noexcept;

} // namespace Ostrum
