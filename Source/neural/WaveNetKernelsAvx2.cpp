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
    // Sixteen registers: eight accumulators, the frames being read and a weight (groups of four
    // compute two registers of frames per pass).
    static constexpr int groupLimit = 8;
    static constexpr int accumulators = 8;

    static T load(const float* p) noexcept { return _mm256_loadu_ps(p); }
    static void store(float* p, T v) noexcept { _mm256_storeu_ps(p, v); }
    static T set1(float x) noexcept { return _mm256_set1_ps(x); }
    static T add(T a, T b) noexcept { return _mm256_add_ps(a, b); }
    static T mul(T a, T b) noexcept { return _mm256_mul_ps(a, b); }
    static T div(T a, T b) noexcept { return _mm256_div_ps(a, b); }
    static T min(T a, T b) noexcept { return _mm256_min_ps(a, b); }
    static T max(T a, T b) noexcept { return _mm256_max_ps(a, b); }
    static T fma(T a, T b, T c) noexcept { return _mm256_fmadd_ps(a, b, c); }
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
