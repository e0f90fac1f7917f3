// ALIBI, CLAMP, POOL_1D, POOL_2D and UPSCALE. Every source and result row is reached through its
// own tensor's strides, so neither padded rows nor views change where values land.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"

#include <cmath>

namespace
{

// Adds per-head position biases, limits values to a range, pools windows and enlarges planes.
// Entry points test the source type and pass on to a kernel that writes only in the compute phase
// and takes its settings from the op parameters of dst. Clamping and upscaling share rows or
// planes among the tasks; the bias and pooling kernels do the whole tensor without looking at the
// task number, so one task is enough for them.
const float* floats(const char* p) { return reinterpret_cast<const float*>(p); }
float* floats(char* p) { return reinterpret_cast<float*>(p); }

float loadAt(const ggml_tensor* t, const char* p)
{
    return t->type == GGML_TYPE_F16 ? ggml_f16_to_f32(*reinterpret_cast<const ggml_fp16_t*>(p)) : *floats(p);
}

void storeAt(const ggml_tensor* t, char* p, float v)
{
    if (t->type == GGML_TYPE_F16)
        *reinterpret_cast<ggml_fp16_t*>(p) = ggml_f32_to_f16(v);
    else
        *floats(p) = v;
}

/** One task. The head count k runs over the planes of dimensions 2 and 3 together. The result
    is stored in the node's own type and strides. */
void alibi(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    if (src0->type == GGML_TYPE_F16)
        GGML_ASSERT(src0->nb[0] == sizeof(ggml_fp16_t));
    else
        GGML_ASSERT(src0->nb[0] == sizeof(float));
    const int n_head = ggml_get_op_params_i32(dst, 1);
    const float max_bias = ggml_get_op_params_f32(dst, 2);
    const int64_t ne2 = src0->ne[2];
    GGML_ASSERT(n_head == ne2);
    // Largest power of two not above n_head, such as 8 for 12 heads.
    const int n_pow2 = 1 << static_cast<int>(floor(log2(n_head)));
    const float m0 = powf(2.0f, -max_bias / static_cast<float>(n_pow2));
    const float m1 = powf(2.0f, -(max_bias / 2.0f) / static_cast<float>(n_pow2));
    const int64_t planes = src0->ne[2] * src0->ne[3];
    for (int64_t k = 0; k < planes; ++k)
    {
        // With 12 heads and max_bias = 8, m0 is 2^-1 and m1 is 2^-0.5: heads 0 to 7 get slopes
        // from 1/2 down to 1/256, and heads 8 to 11 take odd powers of m1, about 0.71, 0.35, 0.18
        // and 0.09.
        const float m_k = k < n_pow2 ? powf(m0, static_cast<float>(k + 1)) : powf(m1, static_cast<float>(2 * (k - n_pow2) + 1));
        const int64_t i2 = k % src0->ne[2], i3 = k / src0->ne[2];
        for (int64_t j = 0; j < src0->ne[1]; ++j)
        {
            const char* x = ggml_row_ptr(src0, j, i2, i3);
            char* y = ggml_row_ptr(dst, j, i2, i3);
            // The bias depends on the column only, so each row of a head gets the same ramp 0,
            // m_k, 2 * m_k and so on added.
            for (int64_t i = 0; i < src0->ne[0]; ++i)
                storeAt(dst, y + i * dst->nb[0], static_cast<float>(i) * m_k + loadAt(src0, x + i * src0->nb[0]));
        }
    }
}

void clamp_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    const float min = ggml_get_op_params_f32(dst, 0);
    const float max = ggml_get_op_params_f32(dst, 1);
    GGML_ASSERT(dst->nb[0] == sizeof(float));
    GGML_ASSERT(src0->nb[0] == sizeof(float));
    const int nr = ggml_nrows32(src0);
    for (int r = params->ith; r < nr; r += params->nth)
    {
        const ggml_row_index i = ggml_row_of(r, src0);
        const float* x = floats(ggml_row_ptr(src0, i));
        float* y = floats(ggml_row_ptr(dst, i));
        for (int64_t k = 0; k < src0->ne[0]; ++k)
        {
            // MIN then MAX as written: a NaN input gives the maximum.
            const float low = x[k] < max ? x[k] : max;
            // If min exceeds max, min wins for each value.
            y[k] = low > min ? low : min;
        }
    }
}

enum PoolKind
{
    poolMax = 0,
    poolAvg = 1,
};

/** The pooled value of the window at(0 .. count - 1). */
template <class At>
float pool(int kind, int count, At at)
{
    // Lowest finite float. As a comparison with NaN is false, maximum pooling skips NaN values,
    // and a window holding only NaN or minus infinity gives this start value.
    float result = kind == poolMax ? -3.4028235e38f : 0.0f;
    for (int k = 0; k < count; ++k)
    {
        const float v = at(k);
        if (kind == poolMax)
            result = v > result ? v : result;
        else
            result += v;
    }
    return kind == poolAvg ? result / static_cast<float>(count) : result;
}

void pool_1d(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    const int32_t* opts = dst->op_params;
    const int kind = opts[0], k0 = opts[1], s0 = opts[2], p0 = opts[3];
    // No padding and a step equal to the width, so windows lie side by side: with k0 = 2, o = 3
    // covers values 6 and 7.
    GGML_ASSERT(p0 == 0);
    GGML_ASSERT(k0 == s0);
    if (!ggml_is_compute_phase(params))
        return;
    if (kind != poolMax && kind != poolAvg)
        GGML_ASSERT(false);
    const int nr = ggml_nrows32(src0);
    for (int r = 0; r < nr; ++r)
    {
        const ggml_row_index i = ggml_row_of(r, src0);
        const float* x = floats(ggml_row_ptr(src0, i));
        float* y = floats(ggml_row_ptr(dst, ggml_row_of(r, dst)));
        for (int64_t o = 0; o < dst->ne[0]; ++o)
            y[o] = pool(kind, k0, [x, o, k0](int k) { return x[o * k0 + k]; });
    }
}

// Windows of k0 by k1 also lie side by side; no step or padding is read from the parameters here.
void pool_2d_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    const int32_t* opts = dst->op_params;
    const int kind = opts[0], k0 = opts[1], k1 = opts[2];
    if (kind != poolMax && kind != poolAvg)
        GGML_ASSERT(false);
    const int64_t planes = src0->ne[2] * src0->ne[3];
    for (int64_t q = 0; q < planes; ++q)
    {
        const int64_t i2 = q % src0->ne[2], i3 = q / src0->ne[2];
        // Plane q is split by each tensor's own sizes, so src0 and dst may divide the same planes
        // differently between dimensions 2 and 3.
        const int64_t o2 = q % dst->ne[2], o3 = q / dst->ne[2];
        for (int64_t oy = 0; oy < dst->ne[1]; ++oy)
        {
            float* y = floats(ggml_row_ptr(dst, oy, o2, o3));
            // k counts through the window row by row: with k0 = 3 and k1 = 2, k = 4 is row 1,
            // column 1, so for oy = 1 and ox = 2 it reads source row 3, column 7.
            for (int64_t ox = 0; ox < dst->ne[0]; ++ox)
                y[ox] = pool(kind, k0 * k1, [&](int k) { return floats(ggml_row_ptr(src0, oy * k1 + k / k0, i2, i3))[ox * k0 + k % k0]; });
        }
    }
}

// Repeats each value f times in both directions: with f = 2, result rows 0 and 1 come from source
// row 0. dst may be at most f times the source on each side, or reads run past it.
void upscale_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    GGML_ASSERT(src0->nb[0] == sizeof(float));
    const int f = ggml_get_op_params_i32(dst, 0);
    for (int64_t i3 = 0; i3 < src0->ne[3]; ++i3)
        for (int64_t i2 = params->ith; i2 < src0->ne[2]; i2 += params->nth)
            for (int64_t m = 0; m < dst->ne[1]; ++m)
            {
                const float* x = floats(ggml_row_ptr(src0, m / f, i2, i3));
                float* y = floats(ggml_row_ptr(dst, m, i2, i3));
                for (int64_t n = 0; n < dst->ne[0]; ++n)
                    y[n] = x[n / f];
            }
}

} // namespace

// F16 and F32 share one kernel because loadAt and storeAt pick the format per value.
void ggml_compute_forward_alibi(const ggml_compute_params* params, ggml_tensor* tensor)
{
    switch (tensor->src[0]->type)
    {
        case GGML_TYPE_F32:
        case GGML_TYPE_F16: alibi(params, tensor->src[0], tensor); break;
        default: GGML_ASSERT(false);
    }
}

void ggml_compute_forward_clamp(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    clamp_f32(params, tensor->src[0], tensor);
}

void ggml_compute_forward_pool_1d(const ggml_compute_params* params, ggml_tensor* tensor)
{
    // The pooling kernels read single-precision rows only.
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    pool_1d(params, tensor->src[0], tensor);
}

void ggml_compute_forward_pool_2d_kernel(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    pool_2d_f32(params, tensor->src[0], tensor);
}

void ggml_compute_forward_upscale(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    upscale_f32(params, tensor->src[0], tensor);
}
