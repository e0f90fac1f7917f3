#pragma once

// Small float routines shared by the convolver, the impulse-response units and the float delay
// lines. None of them allocates, so the audio thread may call any of them.

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace Ostrum
{

/** For each of the n bins, out += a * b as complex numbers:
    outRe += aRe * bRe - aIm * bIm; outIm += aRe * bIm + aIm * bRe.
    Four bins per step (vector instructions), then the rest. The output arrays must not overlap
    the inputs. */
void multiplyAccumulateComplex(float* outRe, float* outIm, const float* aRe, const float* aIm, const float* bRe, const float* bIm,
                               int n) noexcept;

/** For each of the n bins, out += a_k * b_k for k = 0 .. count - 1 in turn, with the arithmetic
    of multiplyAccumulateComplex (the same result to the last bit) but the sums kept in registers
    across the products: the sum over a convolver's partitions. a_k's real parts start at
    a + k * step and its imaginary parts imagOffset floats after them; b_k alike (both sets laid
    out the same way). Eight bins per step where the processor has AVX, else four. The output
    must not overlap the inputs. */
void accumulateComplexProducts(float* outRe, float* outIm, const float* a, const float* b, std::ptrdiff_t imagOffset, std::ptrdiff_t step,
                               int count, int n) noexcept;

/** The sum of a[i] * b[i] for i < n, in eight running sums (lane i % 8 takes product i) added
    pairwise at the end, then the products beyond the last multiple of eight one by one: the same
    result to the last bit whether the processor runs it eight-wide (AVX) or four-wide. The
    direct head of the convolver. */
float dotProduct(const float* a, const float* b, int n) noexcept;

/** out[i] = dotProduct (a, x + i, n) for i < count, to the last bit, four at a time: each load of
    a serves four outputs. The direct head of the convolver over a block of outputs: at 192 kHz in
    host blocks of 16 it takes the head's instructions from 8.3 to 5.3 million per 0.1 s of audio (callgrind). */
void slidingDotProducts(const float* a, const float* x, int n, float* out, int count) noexcept;

/** A length converted to whole samples: unit 0 takes the length as samples, unit 1 as
    milliseconds (length * rate / 1000), unit 2 as seconds (length * rate). The result is rounded
    up; a negative or non-finite result, one that does not fit a signed 32-bit integer and any
    other unit give 0.
    The float form computes in single precision (the float delay lines and the cabinet stage),
    the double form in double precision (the double delay line); the two can differ by one
    sample where a product lies within single-precision rounding of a whole number. */
int lengthToSamples(float length, int unit, float sampleRate) noexcept;
int lengthToSamples(double length, int unit, float sampleRate) noexcept;

} // namespace Ostrum
