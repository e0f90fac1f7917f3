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
    static constexpr int groupLimit = 8;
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
