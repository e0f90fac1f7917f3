// The WaveNet kernels every x86-64 processor runs: SSE2, four frames per register, separate
// multiplies and adds.

#include "Source/neural/WaveNetKernels.h"

#include <emmintrin.h>

namespace Ostrum
{
namespace WaveNetKernels
{
namespace
{

struct VectorBaseline
{
    using T = __m128;
    static constexpr int lanes = 4;
    // Groups of four channels by two registers of frames: the sums, the frames, a weight and the
    // product fit the sixteen registers. 10 % faster on the standard model than groups of eight
    // by one register.
    static constexpr int groupLimit = 4;
    static constexpr int accumulators = 8;

    static T load(const float* p) noexcept { return _mm_loadu_ps(p); }
    static void store(float* p, T v) noexcept { _mm_storeu_ps(p, v); }
    static T set1(float x) noexcept { return _mm_set1_ps(x); }
    static T add(T a, T b) noexcept { return _mm_add_ps(a, b); }
    static T mul(T a, T b) noexcept { return _mm_mul_ps(a, b); }
    static T div(T a, T b) noexcept { return _mm_div_ps(a, b); }
    static T min(T a, T b) noexcept { return _mm_min_ps(a, b); }
    static T max(T a, T b) noexcept { return _mm_max_ps(a, b); }
    static T fma(T a, T b, T c) noexcept { return _mm_add_ps(_mm_mul_ps(a, b), c); }
    static T abs(T a) noexcept { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
    static T withSignOf(T a, T b) noexcept { return _mm_or_ps(a, _mm_and_ps(b, _mm_set1_ps(-0.0f))); }

    struct Double
    {
        using T = __m128d;
        static T set1(double x) noexcept { return _mm_set1_pd(x); }
        static T add(T a, T b) noexcept { return _mm_add_pd(a, b); }
        static T sub(T a, T b) noexcept { return _mm_sub_pd(a, b); }
        static T mul(T a, T b) noexcept { return _mm_mul_pd(a, b); }
        static T div(T a, T b) noexcept { return _mm_div_pd(a, b); }
        static T fma(T a, T b, T c) noexcept { return _mm_add_pd(_mm_mul_pd(a, b), c); }
        // 2^k from k held in the low mantissa bits of 1.5 * 2^52 + k.
        static T powerOfTwo(T shifted) noexcept
        {
            return _mm_castsi128_pd(_mm_slli_epi64(_mm_add_epi64(_mm_castpd_si128(shifted), _mm_set1_epi64x(1023)), 52));
        }
    };
    static Double::T lowHalf(T a) noexcept { return _mm_cvtps_pd(a); }
    static Double::T highHalf(T a) noexcept { return _mm_cvtps_pd(_mm_movehl_ps(a, a)); }
    static T fromHalves(Double::T low, Double::T high) noexcept { return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)); }
};

} // namespace
} // namespace WaveNetKernels
} // namespace Ostrum

#include "Source/neural/WaveNetKernelBody.h"

namespace Ostrum
{
namespace WaveNetKernels
{

const Table& baselineTable() noexcept
{
    static constexpr Table table = makeTable<VectorBaseline>("baseline");
    return table;
}

} // namespace WaveNetKernels
} // namespace Ostrum
