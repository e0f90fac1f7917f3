// The WaveNet kernels for AVX2 with fused multiply-add: eight frames per register. This file
// alone is compiled with that target; the processor runs it only where it is supported.

#include "Source/neural/WaveNetKernels.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

namespace Ostrum
{
namespace WaveNetKernels
{
namespace
{

struct VectorAvx2
{
    using T = __m256;
    static constexpr int lanes = 8;
    // Sixteen registers: twelve accumulators (four channels by three registers of frames), the
    // three registers of frames being read and a weight. Twelve chains of multiply-adds cover the
    // latency of the two multiply-add units with room to spare; eight did not quite (groups of
    // eight channels by one register of frames measured 12 % slower on the standard model).
    static constexpr int groupLimit = 4;
    static constexpr int accumulators = 12;

    static T load(const float* p) noexcept { return _mm256_loadu_ps(p); }
    static void store(float* p, T v) noexcept { _mm256_storeu_ps(p, v); }
    static T set1(float x) noexcept { return _mm256_set1_ps(x); }
    static T add(T a, T b) noexcept { return _mm256_add_ps(a, b); }
    static T mul(T a, T b) noexcept { return _mm256_mul_ps(a, b); }
    static T div(T a, T b) noexcept { return _mm256_div_ps(a, b); }
    static T min(T a, T b) noexcept { return _mm256_min_ps(a, b); }
    static T max(T a, T b) noexcept { return _mm256_max_ps(a, b); }
    static T fma(T a, T b, T c) noexcept { return _mm256_fmadd_ps(a, b, c); }
    static T abs(T a) noexcept { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
    static T withSignOf(T a, T b) noexcept { return _mm256_or_ps(a, _mm256_and_ps(b, _mm256_set1_ps(-0.0f))); }

    struct Double
    {
        using T = __m256d;
        static T set1(double x) noexcept { return _mm256_set1_pd(x); }
        static T add(T a, T b) noexcept { return _mm256_add_pd(a, b); }
        static T sub(T a, T b) noexcept { return _mm256_sub_pd(a, b); }
        static T mul(T a, T b) noexcept { return _mm256_mul_pd(a, b); }
        static T div(T a, T b) noexcept { return _mm256_div_pd(a, b); }
        static T fma(T a, T b, T c) noexcept { return _mm256_fmadd_pd(a, b, c); }
        // 2^k from k held in the low mantissa bits of 1.5 * 2^52 + k.
        static T powerOfTwo(T shifted) noexcept
        {
            return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(_mm256_castpd_si256(shifted), _mm256_set1_epi64x(1023)), 52));
        }
    };
    static Double::T lowHalf(T a) noexcept { return _mm256_cvtps_pd(_mm256_castps256_ps128(a)); }
    static Double::T highHalf(T a) noexcept { return _mm256_cvtps_pd(_mm256_extractf128_ps(a, 1)); }
    static T fromHalves(Double::T low, Double::T high) noexcept
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low)), _mm256_cvtpd_ps(high), 1);
    }
};

} // namespace
} // namespace WaveNetKernels
} // namespace Ostrum

#include "Source/neural/WaveNetKernelBody.h"

namespace Ostrum
{
namespace WaveNetKernels
{

const Table* avx2Table() noexcept
{
    static constexpr Table table = makeTable<VectorAvx2>("avx2");
    return &table;
}

} // namespace WaveNetKernels
} // namespace Ostrum

#else

namespace Ostrum
{
namespace WaveNetKernels
{

const Table* avx2Table() noexcept { return nullptr; }

} // namespace WaveNetKernels
} // namespace Ostrum

#endif
