/*
 * Does the vocoder's arithmetic on arrays of bins twice, once in plain C++ and once in AVX2 vector
 * code. Each version ends in a table of function pointers, and vocoderKernels picks one of the two
 * tables by asking the processor. The AVX2 loops take four entries at a time and pass what is left
 * to the portable functions or to the scalar helpers of the header, so a change to a formula has
 * to be made on both paths. In a frame, power feeds the searches for valleys and strongest bins as
 * well as the magnitudes, and the magnitudes with their inverses feed the moving of regions. The
 * kernels keep no state and allocate nothing; they work on arrays the caller owns.
 */
#include "framework/dsp/PhaseLockedVocoderKernels.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Left undefined on other processors, where the #if tests below read it as 0 and only the portable
// table is built.
#define OSTRUM_VOCODER_AVX2 1
#endif

namespace Ostrum
{

namespace
{

// sin and cos: the argument less the nearest multiple k of pi/2 (pi/2 in three parts, each
// product with k exact while |k| stays below 2^20), the minimax polynomials of the classic fdlibm
// kernels on [-pi/4, pi/4], and the quadrant k mod 4.
constexpr double twoOverPi = 6.36619772367581382433e-01;
constexpr double halfPi1 = 1.57079632673412561417e+00;
constexpr double halfPi2 = 6.07710050630396597660e-11;
constexpr double halfPi3 = 2.02226624871116645580e-21;
// S1 to S6 multiply r^3 to r^13 in the sine, C1 to C6 multiply r^4 to r^14 in the cosine; the
// leading terms r and 1 - r^2/2 are written out in the code.
constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03, S3 = -1.98412698298579493134e-04,
                 S4 = 2.75573137070700676789e-06, S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03, C3 = 2.48015872894767294178e-05,
                 C4 = -2.75573143513906633035e-07, C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;

// ---- portable ------------------------------------------------------------------------------------

void powerPortable(const double* re, const double* im, double* p, int n) noexcept
{
    for (int k = 0; k < n; ++k)
        p[k] = re[k] * re[k] + im[k] * im[k];
}

void magnitudesPortable(const double* p, double* magnitude, double* inverse, int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        const double m = std::sqrt(p[k]);
        magnitude[k] = m;
        // A silent bin gets 0 instead of infinity, so the scale computed from it when a region is
        // moved is 0 and the bin adds nothing. A power of 4 gives magnitude 2 and inverse 0.5.
        inverse[k] = m > 0.0 ? 1.0 / m : 0.0;
    }
}

int valleyEndPortable(const double* p, int a, int end) noexcept { return vocoderValleyEnd(p, a, end); }

int strongestPortable(const double* p, int s, int e) noexcept { return vocoderStrongestBin(p, s, e); }

void moveRegionPortable(const VocoderRegionMove& r) noexcept
{
    for (int j = r.first; j < r.end; ++j)
        moveVocoderBin(r, j);
}

void sinCosPortable(const double* x, double* s, double* c, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // For x = 3 the product is about 1.91, so k = 2, r is about -0.1416 and the quadrant is 2:
        // the sine is -sin(r), about 0.1411, and the cosine -cos(r), about -0.9900.
        const double k = std::nearbyint(x[i] * twoOverPi);
        // Subtract the largest part first: the big terms cancel exactly and the small parts then
        // restore the low digits of r. Regrouping this expression would lose them. The bound on k
        // limits x to about 1.6 million radians either way.
        const double r = ((x[i] - k * halfPi1) - k * halfPi2) - k * halfPi3;
        const double z = r * r, w = z * z;
        const double sr = (S2 + z * (S3 + z * S4)) + (z * w) * (S5 + z * S6);
        const double sine = r + (z * r) * (S1 + z * sr);
        const double cr = z * (C1 + z * (C2 + z * C3)) + (w * w) * (C4 + z * (C5 + z * C6));
        const double hz = 0.5 * z, w1 = 1.0 - hz;
        // (1 - w1) - hz recovers what rounding lost when w1 was formed, so simplifying it to zero
        // costs accuracy.
        const double cosine = w1 + (((1.0 - w1) - hz) + z * cr);
        // The mask also works for negative k: -1 & 3 is 3, so x = -pi/2 takes the sine from
        // -cosine, about -1.
        const int quadrant = static_cast<int>(static_cast<long long>(k) & 3);
        s[i] = quadrant == 0 ? sine : quadrant == 1 ? cosine : quadrant == 2 ? -sine : -cosine;
        c[i] = quadrant == 0 ? cosine : quadrant == 1 ? -sine : quadrant == 2 ? -cosine : sine;
    }
}

// The entries are matched by position, so this table and the AVX2 one must both follow the member
// order of VocoderKernels.
const VocoderKernels portable{
    powerPortable, magnitudesPortable, valleyEndPortable, strongestPortable, moveRegionPortable, sinCosPortable
};

// ---- AVX2 ------------------------------------------------------------------------------------------

#if OSTRUM_VOCODER_AVX2

#define OSTRUM_AVX2 __attribute__((target("avx2")))

// The target attribute permits AVX2 instructions in this function alone, so the rest of the
// program still runs on older processors. Such functions may therefore be reached only after the
// processor check in vocoderKernels.
OSTRUM_AVX2 void powerAvx2(const double* re, const double* im, double* p, int n) noexcept
{
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m256d r = _mm256_loadu_pd(re + k), i = _mm256_loadu_pd(im + k);
        _mm256_storeu_pd(p + k, _mm256_add_pd(_mm256_mul_pd(r, r), _mm256_mul_pd(i, i)));
    }
    // Handles the last 0 to 3 entries, or the whole array when n is below 4. For n = 10 the loop
    // covers 0 to 7 and this call 8 and 9.
    powerPortable(re + k, im + k, p + k, n - k);
}

OSTRUM_AVX2 void magnitudesAvx2(const double* p, double* magnitude, double* inverse, int n) noexcept
{
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m256d m = _mm256_sqrt_pd(_mm256_loadu_pd(p + k));
        _mm256_storeu_pd(magnitude + k, m);
        // The ordered comparison is false for NaN too, which gives inverse 0 as in the portable
        // version.
        const __m256d positive = _mm256_cmp_pd(m, zero, _CMP_GT_OQ);
        // 1 / m where m > 0 (a silent bin divides 1 by 1 and is then cleared).
        const __m256d r = _mm256_div_pd(one, _mm256_blendv_pd(one, m, positive));
        _mm256_storeu_pd(inverse + k, _mm256_and_pd(r, positive));
    }
    magnitudesPortable(p + k, magnitude + k, inverse + k, n - k);
}

// After a lane-wise search for the first extreme of a range: the extreme across the lanes, and
// among the lanes that hold it the smallest index, which is the first occurrence overall.
template <bool smallest>
OSTRUM_AVX2 inline int reduceLanes(__m256d value, __m256d index) noexcept
{
    // _mm256_store_pd requires 32-byte alignment. The indices travel as doubles, which hold any
    // int exactly.
    alignas(32) double v[4], i[4];
    _mm256_store_pd(v, value);
    _mm256_store_pd(i, index);
    int best = 0;
    for (int l = 1; l < 4; ++l)
    {
        const bool better = smallest ? v[l] < v[best] : v[l] > v[best];
        // The tie rule matters because a later lane can hold an earlier bin. With smallest, values
        // 2, 1, 1, 5 at indices 8, 13, 6, 11 return 6, not 13.
        if (better || (v[l] == v[best] && i[l] < i[best]))
            best = l;
    }
    return static_cast<int>(i[best]);
}

// The first k in [a, end) with the smallest (or largest) value v(k), four lanes at a time: v(k) is
// p[k] + p[k + 1] for a valley, p[k] for the strongest bin; a + 4 <= end.
template <bool valley>
OSTRUM_AVX2 inline __m256d searchedValues(const double* p, int k) noexcept
{
    // The valley form reads p[k + 4], so a group that finishes at end reads p[end]; that entry
    // must exist although it is outside the range.
    return valley ? _mm256_add_pd(_mm256_loadu_pd(p + k), _mm256_loadu_pd(p + k + 1)) : _mm256_loadu_pd(p + k);
}

template <bool valley>
inline double searchedValue(const double* p, int k) noexcept
{
    return valley ? p[k] + p[k + 1] : p[k];
}

// Each lane tracks its own best over every fourth bin, reduceLanes joins the four, and a scalar
// loop finishes the tail. The first four values are loaded without a check, hence the need for a +
// 4 <= end.
template <bool valley>
OSTRUM_AVX2 int firstExtremeAvx2(const double* p, int a, int end) noexcept
{
    const __m256d step = _mm256_set1_pd(4.0);
    __m256d index = _mm256_setr_pd(a, a + 1, a + 2, a + 3);
    __m256d bestIndex = index;
    __m256d best = searchedValues<valley>(p, a);
    int k = a + 4;
    for (; k + 4 <= end; k += 4)
    {
        index = _mm256_add_pd(index, step);
        const __m256d v = searchedValues<valley>(p, k);
        // Strict comparison keeps the earlier bin of a lane on equal values; the tail loop below
        // is strict for the same reason.
        const __m256d better = valley ? _mm256_cmp_pd(v, best, _CMP_LT_OQ) : _mm256_cmp_pd(v, best, _CMP_GT_OQ);
        best = _mm256_blendv_pd(best, v, better);
        bestIndex = _mm256_blendv_pd(bestIndex, index, better);
    }
    int found = reduceLanes<valley>(best, bestIndex);
    double extreme = searchedValue<valley>(p, found);
    for (; k < end; ++k)
    {
        const double v = searchedValue<valley>(p, k);
        if (valley ? v < extreme : v > extreme)
        {
            extreme = v;
            found = k;
        }
    }
    return found;
}

OSTRUM_AVX2 int valleyEndAvx2(const double* p, int a, int end) noexcept
{
    // The search finds the lower bin k of the quietest neighbouring pair, and k + 1 is the
    // exclusive end, so the cut falls between the two. Powers 9, 4, 1, 2, 8 searched over [0, 4)
    // have sums 13, 5, 3, 10, giving k = 2 and end 3. vocoderShortRange must not drop below 4, or
    // the vector search would read too far.
    return end - a < vocoderShortRange ? vocoderValleyEnd(p, a, end) : firstExtremeAvx2<true>(p, a, end) + 1;
}

OSTRUM_AVX2 int strongestAvx2(const double* p, int s, int e) noexcept
{
    return e - s < vocoderShortRange ? vocoderStrongestBin(p, s, e) : firstExtremeAvx2<false>(p, s, e);
}

// Four bins at a time. Their targets and source positions normally follow the bins one for one;
// a group where rounding breaks that (rare) is moved bin by bin.
OSTRUM_AVX2 void moveRegionAvx2(const VocoderRegionMove& r) noexcept
{
    const __m256d offset = _mm256_set1_pd(r.offset), shift = _mm256_set1_pd(r.shift);
    const __m256d uRe = _mm256_set1_pd(r.unitRe), uIm = _mm256_set1_pd(r.unitIm);
    const __m256d lanes = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
    const __m128i laneSteps = _mm_setr_epi32(0, 1, 2, 3);
    int j = r.first;
    for (; j + 4 <= r.end; j += 4)
    {
        const __m256d bins = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(j)), lanes);
        // Each bin j goes to floor(j + offset), and its new magnitude is read at target - shift.
        // With offset -49.7 and shift -50.2, bin 100 goes to 50 and reads position 100.2, a fifth
        // of the way from magnitude 100 to 101.
        const __m256d target = _mm256_floor_pd(_mm256_add_pd(bins, offset));
        const __m256d source = _mm256_sub_pd(target, shift);
        const __m256d q = _mm256_floor_pd(source);
        const __m128i m = _mm256_cvttpd_epi32(target);
        const __m128i qi = _mm256_cvttpd_epi32(q);
        const int m0 = _mm_cvtsi128_si32(m), q0 = _mm_cvtsi128_si32(qi);
        // The loads and stores below address four neighbouring cells from m0 and q0, so they are
        // valid only if both sequences rise by exactly one per lane. Targets 50, 51, 51, 52 would
        // otherwise land in the wrong cells.
        const __m128i inStep = _mm_and_si128(_mm_cmpeq_epi32(m, _mm_add_epi32(_mm_set1_epi32(m0), laneSteps)),
                                             _mm_cmpeq_epi32(qi, _mm_add_epi32(_mm_set1_epi32(q0), laneSteps)));
        if (_mm_movemask_epi8(inStep) != 0xFFFF)
        {
            for (int l = 0; l < 4; ++l)
                moveVocoderBin(r, j + l);
            continue;
        }
        const __m256d low = _mm256_loadu_pd(r.magnitude + q0);
        // Reads up to magnitude[q0 + 4], one entry beyond the last source bin, so the array needs
        // readable entries past the spectrum's edge.
        const __m256d high = _mm256_loadu_pd(r.magnitude + q0 + 1);
        const __m256d amplitude = _mm256_add_pd(low, _mm256_mul_pd(_mm256_sub_pd(high, low), _mm256_sub_pd(source, q)));
        // New magnitude over old: multiplying the bin by it replaces the bin's magnitude and
        // leaves its phase alone.
        const __m256d scale = _mm256_mul_pd(amplitude, _mm256_loadu_pd(r.inverseMagnitude + j));
        const __m256d re = _mm256_loadu_pd(r.re + j), im = _mm256_loadu_pd(r.im + j);
        // Multiplies the bin by the conjugate of the unit (unitRe, unitIm), which turns its phase
        // back by the unit's angle.
        const __m256d dRe = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(re, uRe), _mm256_mul_pd(im, uIm)), scale);
        const __m256d dIm = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(im, uRe), _mm256_mul_pd(re, uIm)), scale);
        // Adds to the output rather than overwriting it, so regions that land on the same bins sum
        // up. The output must hold its starting values before the first region is moved.
        _mm256_storeu_pd(r.outRe + m0, _mm256_add_pd(_mm256_loadu_pd(r.outRe + m0), dRe));
        _mm256_storeu_pd(r.outIm + m0, _mm256_add_pd(_mm256_loadu_pd(r.outIm + m0), dIm));
    }
    for (; j < r.end; ++j)
        moveVocoderBin(r, j);
}

OSTRUM_AVX2 inline __m256d set(double v) noexcept { return _mm256_set1_pd(v); }

// The portable sine and cosine, four at a time, operation for operation.
OSTRUM_AVX2 void sinCosAvx2(const double* x, double* s, double* c, int n) noexcept
{
    const __m256d one = set(1.0), signBit = set(-0.0);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d v = _mm256_loadu_pd(x + i);
        // Rounds to nearest whatever the current rounding mode is, while nearbyint in the portable
        // version follows that mode.
        const __m256d k = _mm256_round_pd(_mm256_mul_pd(v, set(twoOverPi)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256d r = _mm256_sub_pd(_mm256_sub_pd(_mm256_sub_pd(v, _mm256_mul_pd(k, set(halfPi1))), _mm256_mul_pd(k, set(halfPi2))),
                                        _mm256_mul_pd(k, set(halfPi3)));
        const __m256d z = _mm256_mul_pd(r, r), w = _mm256_mul_pd(z, z);

        const __m256d sr = _mm256_add_pd(_mm256_add_pd(set(S2), _mm256_mul_pd(z, _mm256_add_pd(set(S3), _mm256_mul_pd(z, set(S4))))),
                                         _mm256_mul_pd(_mm256_mul_pd(z, w), _mm256_add_pd(set(S5), _mm256_mul_pd(z, set(S6)))));
        const __m256d sine = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(z, r), _mm256_add_pd(set(S1), _mm256_mul_pd(z, sr))));

        const __m256d cLow = _mm256_mul_pd(z, _mm256_add_pd(set(C1), _mm256_mul_pd(z, _mm256_add_pd(set(C2), _mm256_mul_pd(z, set(C3))))));
        const __m256d cHigh = _mm256_add_pd(set(C4), _mm256_mul_pd(z, _mm256_add_pd(set(C5), _mm256_mul_pd(z, set(C6)))));
        const __m256d cr = _mm256_add_pd(cLow, _mm256_mul_pd(_mm256_mul_pd(w, w), cHigh));
        const __m256d hz = _mm256_mul_pd(set(0.5), z), w1 = _mm256_sub_pd(one, hz);
        const __m256d cosine = _mm256_add_pd(w1, _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(one, w1), hz), _mm256_mul_pd(z, cr)));

        // Odd quadrants swap sine and cosine; the sine is negated in quadrants 2 and 3, the
        // cosine in 1 and 2.
        const __m256i q = _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(k));
        const __m256i bit1 = _mm256_set1_epi64x(1), bit2 = _mm256_set1_epi64x(2);
        const __m256d odd = _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(q, bit1), bit1));
        // Shifting by 62 carries bit 1 of the quadrant to bit 63, the sign bit of a double.
        const __m256d sineNegative = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(q, bit2), 62));
        // Adding 1 first makes bit 1 set for quadrants 1 and 2 only: 0, 1, 2, 3 become 1, 2, 3, 4.
        const __m256d cosineNegative = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(_mm256_add_epi64(q, bit1), bit2), 62));
        const __m256d sv = _mm256_blendv_pd(sine, cosine, odd);
        const __m256d cv = _mm256_blendv_pd(cosine, sine, odd);
        _mm256_storeu_pd(s + i, _mm256_xor_pd(sv, _mm256_and_pd(sineNegative, signBit)));
        _mm256_storeu_pd(c + i, _mm256_xor_pd(cv, _mm256_and_pd(cosineNegative, signBit)));
    }
    sinCosPortable(x + i, s + i, c + i, n - i);
}

#undef OSTRUM_AVX2

const VocoderKernels avx2{ powerAvx2, magnitudesAvx2, valleyEndAvx2, strongestAvx2, moveRegionAvx2, sinCosAvx2 };

#endif

} // namespace

const VocoderKernels& portableVocoderKernels() noexcept { return portable; }

const VocoderKernels& vocoderKernels() noexcept
{
#if OSTRUM_VOCODER_AVX2
    // The processor is asked once, on the first call, and the language makes that initialisation
    // thread-safe. Both choices are lvalues, so the reference binds to the table itself and not to
    // a copy.
    static const VocoderKernels& chosen = __builtin_cpu_supports("avx2") ? avx2 : portable;
    return chosen;
#else
    return portable;
#endif
}

} // namespace Ostrum
