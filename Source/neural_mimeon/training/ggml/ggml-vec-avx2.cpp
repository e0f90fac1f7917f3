// The row primitives on 8-lane AVX2 vectors, with F16C for the half conversions. This file
// alone is compiled for that target; it runs only where the processor has both (the dot
// products' fixed order makes the 8-lane build as exact as the 4-lane one: a register holds two
// of the eight partial sums). Measured against the SSE2 build (bench/tensor, rows of 4,096): the
// f32 dot 1.6x, the f16 dot 12x (the hardware converts eight halves where SSE2 looks each up in
// the table), the tanh 1.9x, the conversion to halves 5-6x. An AVX-512 build would gain nothing
// on the dots: their order allows 32 independent lanes of additions, which four AVX2 registers
// already keep busy.

#include "Source/neural_mimeon/training/ggml/ggml-vec-body.h"

#if defined(__AVX2__) && defined(__F16C__)

#include <immintrin.h>

namespace
{

struct VectorAvx2
{
    using T = __m256;
    static constexpr int width = 8;

    static T zero() { return _mm256_setzero_ps(); }
    static T set1(float v) { return _mm256_set1_ps(v); }
    static T load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, T v) { _mm256_storeu_ps(p, v); }
    static T add(T a, T b) { return _mm256_add_ps(a, b); }
    static T mul(T a, T b) { return _mm256_mul_ps(a, b); }
    static T div(T a, T b) { return _mm256_div_ps(a, b); }
    static T min(T a, T b) { return _mm256_min_ps(a, b); }
    static T bit_and(T a, T b) { return _mm256_and_ps(a, b); }
    static T bit_or(T a, T b) { return _mm256_or_ps(a, b); }
    static T bit_andnot(T a, T b) { return _mm256_andnot_ps(a, b); }

    // The hardware conversion gives the float table's bits for all 65,536 halves (a test checks
    // every one).
    static float f16_value(ggml_fp16_t h) { return _cvtsh_ss(h); }
    static T load_f16(const ggml_fp16_t* p) { return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }

    // acc[j] holds partial sums 2j (low half) and 2j + 1 (high half).
    static float reduce(const T* acc)
    {
        const T low = _mm256_add_ps(acc[0], acc[2]);  // P0 + P4 | P1 + P5
        const T high = _mm256_add_ps(acc[1], acc[3]); // P2 + P6 | P3 + P7
        const T both = _mm256_add_ps(low, high);
        const __m128 sum = _mm_add_ps(_mm256_castps256_ps128(both), _mm256_extractf128_ps(both, 1));
        float lanes[4];
        _mm_storeu_ps(lanes, sum);
        return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }
};

void f16_to_f32_row_f16c(const ggml_fp16_t* x, float* y, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(y + i, VectorAvx2::load_f16(x + i));
    for (; i < n; ++i)
        y[i] = _cvtsh_ss(x[i]);
}

// Eight values by the hardware's round-to-nearest-even, which is the exact conversion except for
// NaNs: the hardware keeps part of the payload, the library gives the quiet 0x7E00 with the sign.
__m128i f32_to_f16_eight(__m256 v)
{
    const __m128i converted = _mm256_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT);
    const __m256i signs = _mm256_and_si256(_mm256_srli_epi32(_mm256_castps_si256(v), 16), _mm256_set1_epi32(0x8000));
    const __m128i quietNans =
        _mm_or_si128(_mm_packus_epi32(_mm256_castsi256_si128(signs), _mm256_extracti128_si256(signs, 1)), _mm_set1_epi16(0x7E00));
    const __m256i nan = _mm256_castps_si256(_mm256_cmp_ps(v, v, _CMP_UNORD_Q));
    const __m128i nan16 = _mm_packs_epi32(_mm256_castsi256_si128(nan), _mm256_extracti128_si256(nan, 1));
    return _mm_blendv_epi8(converted, quietNans, nan16);
}

void f32_to_f16_row_f16c(const float* x, ggml_fp16_t* y, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i), f32_to_f16_eight(_mm256_loadu_ps(x + i)));
    if (i < n)
    {
        float rest[8] = {};
        ggml_fp16_t converted[8];
        for (int k = 0; k < n - i; ++k)
            rest[k] = x[i + k];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(converted), f32_to_f16_eight(_mm256_loadu_ps(rest)));
        for (int k = 0; k < n - i; ++k)
            y[i + k] = converted[k];
    }
}

} // namespace

const ggml_vec_kernels* ggml_vec_kernels_avx2()
{
    static const ggml_vec_kernels kernels = make_kernels<VectorAvx2>("avx2", f16_to_f32_row_f16c, f32_to_f16_row_f16c);
    return &kernels;
}

#else

const ggml_vec_kernels* ggml_vec_kernels_avx2() { return nullptr; }

#endif
