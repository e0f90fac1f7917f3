#include "framework/dsp/FloatBufferRoutines.h"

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

// Chosen once when the library loads, so the audio thread never meets a first-use guard.
AccumulateKernel chooseAccumulateKernel() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") ? &accumulateAvx : &accumulateSse;
}
const AccumulateKernel accumulateKernel = chooseAccumulateKernel();

} // namespace

void accumulateComplexProducts(float* outRe, float* outIm, const float* a, const float* b, std::ptrdiff_t imagOffset, std::ptrdiff_t step,
                               int count, int n) noexcept
{
    if (count > 0 && n > 0)
        accumulateKernel(outRe, outIm, a, b, imagOffset, step, count, n);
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
