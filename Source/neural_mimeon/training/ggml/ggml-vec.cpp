/*
 * Sends the row primitives through a table of function pointers chosen for this processor. The
 * first call that needs the table detects the features and fixes the choice for the rest of the
 * run; later calls only read it. The copy, sum, maximum and half-table activations are written
 * here directly and are the same whichever build is chosen.
 */
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec-kernels.h"

#include <cpuid.h>
#include <cstring>
#include <limits>

namespace
{

/** F16C, from the processor's feature word (not every compiler's __builtin_cpu_supports knows
    it); its 256-bit forms need the AVX state, which the AVX2 test covers. */
bool hasF16c()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid returns 0 when the leaf is not supported, so that is tested before ecx is
    // trusted.
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
}

// Filled best first: count is 2 with AVX2 and 1 without. A further build needs a larger array.
struct Builds
{
    const ggml_vec_kernels* kernels[2] = {};
    int count = 0;

    Builds()
    {
        // Needed before __builtin_cpu_supports when the first use comes from a static constructor,
        // which may run before the runtime's own initialisation.
        __builtin_cpu_init();
        // __builtin_cpu_supports reports the AVX families only where the system saves their
        // registers too.
        if (const ggml_vec_kernels* avx2 = ggml_vec_kernels_avx2(); avx2 != nullptr && __builtin_cpu_supports("avx2") && hasF16c())
            kernels[count++] = avx2;
        // Added unconditionally, so kernels[0] is never null and best() can dereference it.
        kernels[count++] = &ggml_vec_kernels_sse2();
    }
};

const Builds& builds()
{
    // A local static is constructed once even when several threads make the first call together.
    static const Builds chosen;
    return chosen;
}

const ggml_vec_kernels& best() { return *builds().kernels[0]; }

// Per element: the table's value at the half rounding of x.
void row_by_half_table(int n, float* y, const float* x, const ggml_fp16_t* table)
{
    // Each x is rounded to a half, whose bits index the table, and the half found there is widened
    // again. For x = 1.0 the bits are 0x3C00, so entry 15,360 is read. Results therefore carry
    // only half precision.
    const float* toFloat = ggml_f16_tables().f16_to_f32;
    for (int i = 0; i < n; ++i)
        y[i] = toFloat[table[ggml_f32_to_f16(x[i])]];
}

} // namespace

const ggml_vec_kernels* const* ggml_vec_kernels_available(int& count)
{
    // The array belongs to the static object, so the pointer stays valid and must not be freed.
    count = builds().count;
    return builds().kernels;
}

const ggml_vec_kernels& ggml_vec_kernels_best() { return best(); }

void ggml_row_add(int n, float* z, const float* x, const float* y) { best().add(n, z, x, y); }
void ggml_row_add_scalar(int n, float* z, const float* x, float v) { best().add_scalar(n, z, x, v); }
void ggml_row_acc(int n, float* y, const float* x) { best().acc(n, y, x); }
void ggml_row_acc_scalar(int n, float* y, float v) { best().acc_scalar(n, y, v); }
void ggml_row_sub(int n, float* z, const float* x, const float* y) { best().sub(n, z, x, y); }
void ggml_row_set(int n, float* x, float v) { best().set(n, x, v); }
void ggml_row_mul(int n, float* z, const float* x, const float* y) { best().mul(n, z, x, y); }
void ggml_row_div(int n, float* z, const float* x, const float* y) { best().div(n, z, x, y); }
void ggml_row_mad(int n, float* y, const float* x, float v) { best().mad(n, y, x, v); }
void ggml_row_scale(int n, float* y, float v) { best().scale(n, y, v); }
void ggml_row_dot_f32(int n, float* s, const float* x, const float* y) { best().dot_f32(n, s, x, y); }
void ggml_row_dot_f16(int n, float* s, const ggml_fp16_t* x, const ggml_fp16_t* y) { best().dot_f16(n, s, x, y); }
void ggml_row_dot_f16_pair(int n, size_t xs, float* s, const ggml_fp16_t* x, const ggml_fp16_t* y) { best().dot_f16_pair(n, xs, s, x, y); }
void ggml_row_tanh(int n, float* y, const float* x) { best().tanh(n, y, x); }

void ggml_f16_to_f32_row(const ggml_fp16_t* x, float* y, int n) { best().f16_to_f32_row(x, y, n); }
void ggml_f32_to_f16_row(const float* x, ggml_fp16_t* y, int n) { best().f32_to_f16_row(x, y, n); }

void ggml_row_copy(int n, void* y, const void* x)
{
    // Keeps a negative n from turning into a huge size_t; memmove allows the rows to overlap.
    if (n > 0)
        std::memmove(y, x, static_cast<size_t>(n) * 4);
}

void ggml_row_sum(int n, float* s, const float* x)
{
    // Double keeps small terms a float total would drop: 16777216 + 1 + 1 gives 16777218 here, but
    // stays at 16777216 in single precision. An empty row gives 0.
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(x[i]);
    *s = static_cast<float>(sum);
}

void ggml_row_max(int n, float* s, const float* x)
{
    // Also the result for an empty row. Since comparisons with NaN are false, the row 5, NaN, 2
    // takes the NaN and then replaces it with 2, losing the 5.
    float max = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i)
        max = (max > x[i]) ? max : x[i];
    *s = max;
}

void ggml_row_gelu(int n, float* y, const float* x) { row_by_half_table(n, y, x, ggml_f16_tables().gelu_f16); }
void ggml_row_gelu_quick(int n, float* y, const float* x) { row_by_half_table(n, y, x, ggml_f16_tables().gelu_quick_f16); }
void ggml_row_silu(int n, float* y, const float* x) { row_by_half_table(n, y, x, ggml_f16_tables().silu_f16); }
