#include "framework/dsp/FloatBufferRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include <immintrin.h>
#include <xmmintrin.h>

namespace Ostrum
{

void multiplyAccumulateComplex(float* outRe, float* outIm, const float* aRe, const float* aIm, const float* bRe, const float* bIm,
                               int n) noexcept
{
    int k = 0;
    const int whole = n & ~3;
    for (; k < whole; k += 4)
    {
        const __m128 ar = _mm_loadu_ps(aRe + k);
        const __m128 ai = _mm_loadu_ps(aIm + k);
        const __m128 br = _mm_loadu_ps(bRe + k);
        const __m128 bi = _mm_loadu_ps(bIm + k);
        const __m128 re = _mm_sub_ps(_mm_mul_ps(ar, br), _mm_mul_ps(ai, bi));
        const __m128 im = _mm_add_ps(_mm_mul_ps(ar, bi), _mm_mul_ps(ai, br));
        _mm_storeu_ps(outRe + k, _mm_add_ps(_mm_loadu_ps(outRe + k), re));
        _mm_storeu_ps(outIm + k, _mm_add_ps(_mm_loadu_ps(outIm + k), im));
    }
    for (; k < n; ++k)
    {
        outRe[k] += aRe[k] * bRe[k] - aIm[k] * bIm[k];
        outIm[k] += aRe[k] * bIm[k] + aIm[k] * bRe[k];
    }
}

namespace
{

// The bins left after the vector steps, one product at a time as multiplyAccumulateComplex does.
inline void accumulateTail(float* outRe, float* outIm, const float* a, const float* b, std::ptrdiff_t imagOffset, std::ptrdiff_t step,
                           int count, int from, int n) noexcept
{
    for (int j = from; j < n; ++j)
    {
        float re = outRe[j], im = outIm[j];
        for (int k = 0; k < count; ++k)
        {
            const float* ak = a + k * step;
            const float* bk = b + k * step;
            const float ar = ak[j], ai = ak[j + imagOffset], br = bk[j], bi = bk[j + imagOffset];
            re += ar * br - ai * bi;
            im += ar * bi + ai * br;
        }
        outRe[j] = re;
        outIm[j] = im;
    }
}

// Lanes of floats as the compiler's generic vectors: the arithmetic below is written once and
// becomes four-wide instructions in the baseline kernel and eight-wide ones in the AVX kernel,
// into which it is inlined.
typedef float FourLanes __attribute__((vector_size(16)));
typedef float EightLanes __attribute__((vector_size(32)));

// Through references, not by value: a 32-byte vector passed by value in a baseline function would
// change the calling convention.
template <typename Lanes>
[[gnu::always_inline]] inline void loadLanes(Lanes& v, const float* p) noexcept
{
    std::memcpy(&v, p, sizeof v);
}

template <typename Lanes>
[[gnu::always_inline]] inline void storeLanes(float* p, const Lanes& v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

// Each lane's sums stay in registers across the count products; every operation is that of the
// one-bin tail, in the same order, so all widths give the same sums to the last bit.
template <typename Lanes>
[[gnu::always_inline]] inline void accumulateInLanes(float* outRe, float* outIm, const float* a, const float* b, std::ptrdiff_t imagOffset,
                                                     std::ptrdiff_t step, int count, int n) noexcept
{
    constexpr int width = static_cast<int>(sizeof(Lanes) / sizeof(float));
    const int whole = n & ~(width - 1);
    for (int j = 0; j < whole; j += width)
    {
        Lanes sumRe, sumIm;
        loadLanes(sumRe, outRe + j);
        loadLanes(sumIm, outIm + j);
        for (int k = 0; k < count; ++k)
        {
            const float* ak = a + k * step + j;
            const float* bk = b + k * step + j;
            Lanes ar, ai, br, bi;
            loadLanes(ar, ak);
            loadLanes(ai, ak + imagOffset);
            loadLanes(br, bk);
            loadLanes(bi, bk + imagOffset);
            sumRe = sumRe + (ar * br - ai * bi);
            sumIm = sumIm + (ar * bi + ai * br);
        }
        storeLanes(outRe + j, sumRe);
        storeLanes(outIm + j, sumIm);
    }
    accumulateTail(outRe, outIm, a, b, imagOffset, step, count, whole, n);
}

void accumulateSse(float* outRe, float* outIm, const float* a, const float* b, std::ptrdiff_t imagOffset, std::ptrdiff_t step, int count,
                   int n) noexcept
{
    accumulateInLanes<FourLanes>(outRe, outIm, a, b, imagOffset, step, count, n);
}

// AVX without FMA: the same operations as the four-wide form, so the same rounding.
__attribute__((target("avx"))) void accumulateAvx(float* outRe, float* outIm, const float* a, const float* b, std::ptrdiff_t imagOffset,
                                                  std::ptrdiff_t step, int count, int n) noexcept
{
    accumulateInLanes<EightLanes>(outRe, outIm, a, b, imagOffset, step, count, n);
}

using AccumulateKernel = void (*)(float*, float*, const float*, const float*, std::ptrdiff_t, std::ptrdiff_t, int, int) noexcept;

bool hasAvx() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

// The kernels are chosen once when the library loads, so the audio thread never meets a
// first-use guard.
const AccumulateKernel accumulateKernel = hasAvx() ? &accumulateAvx : &accumulateSse;

} // namespace

void accumulateComplexProducts(float* outRe, float* outIm, const float* a, const float* b, std::ptrdiff_t imagOffset, std::ptrdiff_t step,
                               int count, int n) noexcept
{
    if (count > 0 && n > 0)
        accumulateKernel(outRe, outIm, a, b, imagOffset, step, count, n);
}

namespace
{

// Eight running sums as two four-wide vectors (the low lanes take products 0..3 of each eight,
// the high ones 4..7) or one eight-wide vector: the same operations lane for lane.
[[gnu::always_inline]] inline void dotInLanes(const float* a, const float* b, int whole, FourLanes& low, FourLanes& high) noexcept
{
    low = FourLanes{};
    high = FourLanes{};
    for (int i = 0; i < whole; i += 8)
    {
        FourLanes al, ah, bl, bh;
        loadLanes(al, a + i);
        loadLanes(ah, a + i + 4);
        loadLanes(bl, b + i);
        loadLanes(bh, b + i + 4);
        low = low + al * bl;
        high = high + ah * bh;
    }
}

[[gnu::always_inline]] inline void dotInLanes(const float* a, const float* b, int whole, EightLanes& sums) noexcept
{
    sums = EightLanes{};
    for (int i = 0; i < whole; i += 8)
    {
        EightLanes av, bv;
        loadLanes(av, a + i);
        loadLanes(bv, b + i);
        sums = sums + av * bv;
    }
}

/** The eight running sums added pairwise, then the products from `whole` on. */
inline float finishDot(const float* lanes, const float* a, const float* b, int whole, int n) noexcept
{
    float sum = ((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) + ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7]));
    for (int i = whole; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

float dotSse(const float* a, const float* b, int n) noexcept
{
    const int whole = n & ~7;
    FourLanes low, high;
    dotInLanes(a, b, whole, low, high);
    float lanes[8];
    storeLanes(lanes, low);
    storeLanes(lanes + 4, high);
    return finishDot(lanes, a, b, whole, n);
}

// AVX without FMA, as the four-wide form rounds.
__attribute__((target("avx"))) float dotAvx(const float* a, const float* b, int n) noexcept
{
    const int whole = n & ~7;
    EightLanes sums;
    dotInLanes(a, b, whole, sums);
    float lanes[8];
    storeLanes(lanes, sums);
    return finishDot(lanes, a, b, whole, n);
}

// Four dot products of a with windows of x one sample apart: each load of a serves all four, and
// every window's eight sums take the operations of dotInLanes in its order.
[[gnu::always_inline]] inline void slidingDotsInLanes(const float* a, const float* x, int whole, EightLanes (&sums)[4]) noexcept
{
    for (EightLanes& s : sums)
        s = EightLanes{};
    for (int i = 0; i < whole; i += 8)
    {
        EightLanes av;
        loadLanes(av, a + i);
        for (int k = 0; k < 4; ++k)
        {
            EightLanes xv;
            loadLanes(xv, x + k + i);
            sums[k] = sums[k] + av * xv;
        }
    }
}

void slidingDotsSse(const float* a, const float* x, int n, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = dotSse(a, x + i, n);
}

__attribute__((target("avx"))) void slidingDotsAvx(const float* a, const float* x, int n, float* out, int count) noexcept
{
    const int whole = n & ~7;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        EightLanes sums[4];
        slidingDotsInLanes(a, x + i, whole, sums);
        for (int k = 0; k < 4; ++k)
        {
            float lanes[8];
            storeLanes(lanes, sums[k]);
            out[i + k] = finishDot(lanes, a, x + i + k, whole, n);
        }
    }
    for (; i < count; ++i)
        out[i] = dotAvx(a, x + i, n);
}

using DotKernel = float (*)(const float*, const float*, int) noexcept;
using SlidingDotsKernel = void (*)(const float*, const float*, int, float*, int) noexcept;

const DotKernel dotKernel = hasAvx() ? &dotAvx : &dotSse;
const SlidingDotsKernel slidingDotsKernel = hasAvx() ? &slidingDotsAvx : &slidingDotsSse;

} // namespace

float dotProduct(const float* a, const float* b, int n) noexcept { return n > 0 ? dotKernel(a, b, n) : 0.0f; }

void slidingDotProducts(const float* a, const float* x, int n, float* out, int count) noexcept
{
    if (n <= 0)
        std::fill(out, out + std::max(count, 0), 0.0f);
    else if (count > 0)
        slidingDotsKernel(a, x, n, out, count);
}

namespace
{
template <typename T>
int lengthToSamplesIn(T length, int unit, float sampleRate) noexcept
{
    const T rate = static_cast<T>(sampleRate);
    T samples;
    switch (unit)
    {
        case 0: samples = length; break;
        case 1: samples = length * rate / T(1000); break;
        case 2: samples = length * rate; break;
        default: return 0;
    }
    const T rounded = std::ceil(samples);
    // NaN fails both comparisons and gives 0 as well.
    if (!(rounded >= T(0)) || !(rounded < T(2147483648.0)))
        return 0;
    return static_cast<int>(rounded);
}
} // namespace

int lengthToSamples(float length, int unit, float sampleRate) noexcept { return lengthToSamplesIn<float>(length, unit, sampleRate); }

int lengthToSamples(double length, int unit, float sampleRate) noexcept { return lengthToSamplesIn<double>(length, unit, sampleRate); }

} // namespace Ostrum
