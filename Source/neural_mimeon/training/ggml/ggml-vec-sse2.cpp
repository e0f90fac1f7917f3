// The row primitives on 4-lane SSE2 vectors, which every x86-64 processor runs. Halves convert
// through the library's float table.

#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec-body.h"

#include <emmintrin.h>

namespace
{

// With width 4 a block of 32 elements fills 32 / 4 = 8 accumulators, the count that reduce reads.
struct VectorSse2
{
    using T = __m128;
    static constexpr int width = 4;

    static T zero() { return _mm_setzero_ps(); }
    static T set1(float v) { return _mm_set1_ps(v); }
    // The unaligned forms let a row start at any float, so callers owe no 16-byte alignment.
    static T load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, T v) { _mm_storeu_ps(p, v); }
    static T add(T a, T b) { return _mm_add_ps(a, b); }
    static T mul(T a, T b) { return _mm_mul_ps(a, b); }
    static T div(T a, T b) { return _mm_div_ps(a, b); }
    // When either operand is NaN the instruction returns the second, so the operand order must
    // stay for a NaN input to survive the tanh clamp.
    static T min(T a, T b) { return _mm_min_ps(a, b); }
    static T bit_and(T a, T b) { return _mm_and_ps(a, b); }
    static T bit_or(T a, T b) { return _mm_or_ps(a, b); }
    // Inverts the first operand: with the sign mask as a, the result is b without its sign.
    static T bit_andnot(T a, T b) { return _mm_andnot_ps(a, b); }

    static float f16_value(ggml_fp16_t h) { return ggml_f16_tables().f16_to_f32[h]; }

    static T load_f16(const ggml_fp16_t* p)
    {
        // Fetched once for the four lookups; a 16-bit index cannot exceed 65,535.
        const float* table = ggml_f16_tables().f16_to_f32;
        return _mm_setr_ps(table[p[0]], table[p[1]], table[p[2]], table[p[3]]);
    }

    // acc[k] is partial sum k.
    static float reduce(const T* acc)
    {
        // Float addition is not associative, so regrouping these sums could change the last bits
        // of a dot product.
        const T a = _mm_add_ps(_mm_add_ps(acc[0], acc[4]), _mm_add_ps(acc[2], acc[6]));
        const T b = _mm_add_ps(_mm_add_ps(acc[1], acc[5]), _mm_add_ps(acc[3], acc[7]));
        float lanes[4];
        _mm_storeu_ps(lanes, _mm_add_ps(a, b));
        return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }
};

void f16_to_f32_row_table(const ggml_fp16_t* x, float* y, int n)
{
    const float* table = ggml_f16_tables().f16_to_f32;
    for (int i = 0; i < n; ++i)
        y[i] = table[x[i]];
}

void f32_to_f16_row_exact(const float* x, ggml_fp16_t* y, int n)
{
    for (int i = 0; i < n; ++i)
        y[i] = ggml_f32_to_f16(x[i]);
}

} // namespace

const ggml_vec_kernels& ggml_vec_kernels_sse2()
{
    static const ggml_vec_kernels kernels = make_kernels<VectorSse2>("sse2", f16_to_f32_row_table, f32_to_f16_row_exact);
    return kernels;
}
