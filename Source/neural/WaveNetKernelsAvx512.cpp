// The WaveNet kernels for AVX-512: sixteen frames per register. This file alone is compiled with
// the AVX-512 target; the processor runs it only where the processor and the system support it.

#include "Source/neural/WaveNetKernels.h"

#if defined(__AVX512F__) && defined(__FMA__)

#include <immintrin.h>

// GCC 12 reports the placeholder operand of the AVX-512 intrinsics (_mm512_undefined_ps) as
// maybe uninitialised wherever they are inlined; the warning is about the compiler's own header.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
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
    // Sixteen accumulators of one pass over sixteen channels, or three registers of frames for
    // groups of eight (each broadcast weight then serves three multiply-adds).
    static constexpr int groupLimit = 16;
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
