#include "framework/dsp/BufferUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <utility>
#include <xmmintrin.h>

namespace Ostrum
{

template <>
float multiplyInPlace<float>(float gain, float* values, int n) noexcept
{
    if (n < 1)
        return gain;

    const __m128 g = _mm_set1_ps(gain);
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        _mm_storeu_ps(values + i, _mm_mul_ps(g, _mm_loadu_ps(values + i)));
        _mm_storeu_ps(values + i + 4, _mm_mul_ps(g, _mm_loadu_ps(values + i + 4)));
        _mm_storeu_ps(values + i + 8, _mm_mul_ps(g, _mm_loadu_ps(values + i + 8)));
        _mm_storeu_ps(values + i + 12, _mm_mul_ps(g, _mm_loadu_ps(values + i + 12)));
    }
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(values + i, _mm_mul_ps(g, _mm_loadu_ps(values + i)));
    for (; i < n; ++i)
        values[i] *= gain;
    return values[n - 1];
}

template <>
double multiplyInPlace<double>(double gain, double* values, int n) noexcept
{
    if (n < 1)
        return gain;

    const __m128d g = _mm_set1_pd(gain);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        _mm_storeu_pd(values + i, _mm_mul_pd(g, _mm_loadu_pd(values + i)));
        _mm_storeu_pd(values + i + 2, _mm_mul_pd(g, _mm_loadu_pd(values + i + 2)));
    }
    for (; i < n; ++i)
        values[i] *= gain;
    return values[n - 1];
}

namespace
{
// True when [p, p + n) and [q, q + n) share an element (compared as addresses, so unrelated
// buffers compare safely).
bool rangesOverlap(const double* p, const double* q, int n) noexcept
{
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const auto b = reinterpret_cast<std::uintptr_t>(q);
    const auto bytes = static_cast<std::uintptr_t>(n) * sizeof(double);
    return a < b + bytes && b < a + bytes;
}
} // namespace

void multiplyBuffers(double* out, const double* a, const double* b, int n) noexcept
{
    if (n < 1)
        return;

    // An output that is exactly one of the inputs reads each element before writing it, so the
    // vector loop gives the same result as the scalar one; any other overlap goes one by one.
    const bool safeForVectors = (out == a || !rangesOverlap(out, a, n)) && (out == b || !rangesOverlap(out, b, n));
    int i = 0;
    if (safeForVectors)
    {
        for (; i + 4 <= n; i += 4)
        {
            _mm_storeu_pd(out + i, _mm_mul_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i)));
            _mm_storeu_pd(out + i + 2, _mm_mul_pd(_mm_loadu_pd(a + i + 2), _mm_loadu_pd(b + i + 2)));
        }
    }
    for (; i < n; ++i)
        out[i] = a[i] * b[i];
}

bool sanitiseBuffer(float* samples, int n) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += samples[i];
    if (std::isfinite(sum))
        return false;

    for (int i = 0; i < n; ++i)
        if (!std::isfinite(samples[i]))
            samples[i] = 0.0f;
    return true;
}

void sortIntegers(int* values, int left, int right) noexcept
{
    // Hoare partitioning around the middle element. The smaller part is sorted by recursion and
    // the larger one by the loop, so the stack stays logarithmic even for unlucky inputs.
    while (left < right)
    {
        const int pivot = values[left + (right - left) / 2];
        int i = left;
        int j = right;
        while (i <= j)
        {
            while (values[i] < pivot)
                ++i;
            while (values[j] > pivot)
                --j;
            if (i <= j)
            {
                std::swap(values[i], values[j]);
                ++i;
                --j;
            }
        }
        if (j - left < right - i)
        {
            sortIntegers(values, left, j);
            left = i;
        }
        else
        {
            sortIntegers(values, i, right);
            right = j;
        }
    }
}

namespace
{

template <typename Term>
float sumFourAtATime(const float* values, int n, Term term) noexcept
{
    float lanes[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int j = 0; j < 4; ++j)
            lanes[j] += term(values[i + j]);
    float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; i < n; ++i)
        sum += term(values[i]);
    return sum;
}

} // namespace

float sumOfValues(const float* values, int n) noexcept
{
    return sumFourAtATime(values, n, [](float x) { return x; });
}

float sumOfAbsoluteValues(const float* values, int n) noexcept
{
    return sumFourAtATime(values, n, [](float x) { return std::fabs(x); });
}

void rotateBuffer(int shift, double* values, int n)
{
    if (n <= 0)
        return;
    int s = shift % n;
    if (s < 0)
        s += n;
    std::rotate(values, values + (n - s), values + n);
}

} // namespace Ostrum
