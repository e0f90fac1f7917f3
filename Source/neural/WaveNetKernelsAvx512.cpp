// The WaveNet kernels for AVX-512: sixteen frames per register. This file alone is compiled with
// the AVX-512 target; the processor runs it only where the processor and the system support it.

#include "Source/neural/WaveNetKernels.h"

#if defined(__AVX512F__) && defined(__FMA__)

#include <immintrin.h>

// GCC 12 reports the placeholder operand of the AVX-512 intrinsics (_mm512_undefined_ps) as
// (maybe) uninitialised wherever they are inlined; the warning is about the compiler's own header.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace Ostrum
{
namespace WaveNetKernels
{
namespace
{

struct VectorAvx512
{
    using T = __m512;
    static constexpr int lanes = 16;
    // Three registers of frames for groups of eight channels (each broadcast weight then serves
    // three multiply-adds): 7 % faster on the standard model than one register of frames for
    // groups of sixteen.
    static constexpr int groupLimit = 8;
    static constexpr int accumulators = 24;

    static T load(const float* p) noexcept { return _mm512_loadu_ps(p); }
    static void store(float* p, T v) noexcept { _mm512_storeu_ps(p, v); }
    static T set1(float x) noexcept { return _mm512_set1_ps(x); }
    static T add(T a, T b) noexcept { return _mm512_add_ps(a, b); }
    static T mul(T a, T b) noexcept { return _mm512_mul_ps(a, b); }
    static T div(T a, T b) noexcept { return _mm512_div_ps(a, b); }
    static T min(T a, T b) noexcept { return _mm512_min_ps(a, b); }
    static T max(T a, T b) noexcept { return _mm512_max_ps(a, b); }
    static T fma(T a, T b, T c) noexcept { return _mm512_fmadd_ps(a, b, c); }
    // The bit operations of AVX-512F work on integer lanes.
    static T abs(T a) noexcept { return _mm512_castsi512_ps(_mm512_and_epi32(_mm512_castps_si512(a), _mm512_set1_epi32(0x7fffffff))); }
    static T withSignOf(T a, T b) noexcept
    {
        const __m512i sign = _mm512_and_epi32(_mm512_castps_si512(b), _mm512_set1_epi32(static_cast<int>(0x80000000u)));
        return _mm512_castsi512_ps(_mm512_or_epi32(_mm512_castps_si512(a), sign));
    }

    struct Double
    {
        using T = __m512d;
        static T set1(double x) noexcept { return _mm512_set1_pd(x); }
        static T add(T a, T b) noexcept { return _mm512_add_pd(a, b); }
        static T sub(T a, T b) noexcept { return _mm512_sub_pd(a, b); }
        static T mul(T a, T b) noexcept { return _mm512_mul_pd(a, b); }
        static T div(T a, T b) noexcept { return _mm512_div_pd(a, b); }
        static T fma(T a, T b, T c) noexcept { return _mm512_fmadd_pd(a, b, c); }
        // 2^k from k held in the low mantissa bits of 1.5 * 2^52 + k.
        static T powerOfTwo(T shifted) noexcept
        {
            return _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_add_epi64(_mm512_castpd_si512(shifted), _mm512_set1_epi64(1023)), 52));
        }
    };
    static Double::T lowHalf(T a) noexcept { return _mm512_cvtps_pd(_mm512_castps512_ps256(a)); }
    static Double::T highHalf(T a) noexcept { return _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a), 1))); }
    static T fromHalves(Double::T low, Double::T high) noexcept
    {
        const __m512d lowFloats = _mm512_castps_pd(_mm512_castps256_ps512(_mm512_cvtpd_ps(low)));
        return _mm512_castpd_ps(_mm512_insertf64x4(lowFloats, _mm256_castps_pd(_mm512_cvtpd_ps(high)), 1));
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

const Table* avx512Table() noexcept
{
    static constexpr Table table = makeTable<VectorAvx512>("avx512");
    return &table;
}

} // namespace WaveNetKernels
} // namespace Ostrum

#else

namespace Ostrum
{
namespace WaveNetKernels
{

const Table* avx512Table() noexcept { return nullptr; }

} // namespace WaveNetKernels
} // namespace Ostrum

#endif
