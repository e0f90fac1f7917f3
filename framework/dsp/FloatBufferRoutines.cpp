#include "framework/dsp/FloatBufferRoutines.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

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
