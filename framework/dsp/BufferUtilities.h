#pragma once

// Small free functions the units use on and around the audio path: in-place gains, element-wise
// products, the non-finite-sample guard of the block function, 16-byte-aligned sample buffers,
// growth of pointer tables and an integer sort for spectral peak lists. The gains, products and
// the guard never allocate, lock or log; the allocation functions belong to configuration
// (construction, sample-rate and block-size changes), never to processing.

#include "framework/core/Allocators.h"

#include <cstddef>
#include <cstring>

namespace Ostrum
{

/** values[i] = gain * values[i] for i < n. Returns the last product, or gain itself when n < 1. */
template <typename T>
T multiplyInPlace(T gain, T* values, int n) noexcept;

template <>
float multiplyInPlace<float>(float gain, float* values, int n) noexcept;

template <>
double multiplyInPlace<double>(double gain, double* values, int n) noexcept;

/** out[i] = a[i] * b[i] for i < n. out may be a or b, or overlap them in any other way: the
    result is the same as a one-by-one loop. */
void multiplyBuffers(double* out, const double* a, const double* b, int n) noexcept;

/** The guard after every block: sums the n samples in single precision, in order. When the sum is
    finite, nothing changes and the result is false. Otherwise every sample that is not finite
    (infinite or NaN) becomes 0 and the result is true. The sum is only a cheap test: finite
    samples whose sum overflows report true although no sample changes. */
bool sanitiseBuffer(float* samples, int n) noexcept;

/** Resizes a C-heap block of pointer slots to newCount, keeping the first slots and zeroing the
    added ones; a newCount of 0 or less frees the block and leaves null. Throws std::bad_alloc (and
    keeps the old block) when the memory cannot be had. */
template <typename T>
void resizeZeroedPointerBuffer(T**& slots, int oldCount, int newCount)
{
    if (newCount <= 0)
    {
        StandardAllocator::release(slots);
        slots = nullptr;
        return;
    }
    slots = static_cast<T**>(StandardAllocator::reallocate(slots, static_cast<std::size_t>(newCount), sizeof(T*)));
    const int kept = oldCount < 0 ? 0 : (oldCount < newCount ? oldCount : newCount);
    std::memset(slots + kept, 0, static_cast<std::size_t>(newCount - kept) * sizeof(T*));
}

/** The sum of the n values, accumulated four at a time in single precision, then the rest. */
float sumOfValues(const float* values, int n) noexcept;

/** The same for their absolute values. */
float sumOfAbsoluteValues(const float* values, int n) noexcept;

/** Shifts the n values circularly by shift places (to the right for a positive shift, to the
    left for a negative one). */
void rotateBuffer(int shift, double* values, int n);

/** Sorts values[left..right] (both included) ascending in place with a quicksort whose pivot is
    values[(left + right) / 2]. */
void sortIntegers(int* values, int left, int right) noexcept;

} // namespace Ostrum
