// ROPE and ROPE_BACK, the rotary position kernels, in f32 and f16: the plain layout rotates
// neighbour pairs over the whole row (with the optional xPos factor in f32), the NeoX layout pairs
// i0 with i0 + n_dims / 2 within blocks of n_dims, the GLM layout (forward only) rotates two
// quarter rows by a position and a block position. ROPE_BACK applies the inverse rotation.
//
// The elements a layout does not rotate are copied through from the source, so the result never
// holds what its buffer held before.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

struct RopeParams
{
    int n_dims;
    int mode;
    int n_ctx;
    float freq_base;
    float freq_scale;
    float xpos_base;
    bool xpos_down;
};

RopeParams ropeParams(const ggml_tensor* dst)
{
    RopeParams p;
    p.n_dims = ggml_get_op_params_i32(dst, 1);
    p.mode = ggml_get_op_params_i32(dst, 2);
    p.n_ctx = ggml_get_op_params_i32(dst, 3);
    p.freq_base = ggml_get_op_params_f32(dst, 4);
    p.freq_scale = ggml_get_op_params_f32(dst, 5);
    p.xpos_base = ggml_get_op_params_f32(dst, 6);
    p.xpos_down = (ggml_get_op_params_i32(dst, 7) & 0xFF) != 0;
    return p;
}

float load(const float* x, int64_t i) { return x[i]; }
float load(const ggml_fp16_t* x, int64_t i) { return ggml_f16_to_f32(x[i]); }
void store(float* y, int64_t i, float v) { y[i] = v; }
void store(ggml_fp16_t* y, int64_t i, float v) { y[i] = ggml_f32_to_f16(v); }

/** y[a], y[b] = the rotation of x[a], x[b] by (cos, sin), each times zeta. */
template <class T>
void rotate(const T* x, T* y, int64_t a, int64_t b, float cos_theta, float sin_theta, float zeta)
{
    const float x0 = load(x, a);
    const float x1 = load(x, b);
    store(y, a, x0 * cos_theta * zeta - x1 * sin_theta * zeta);
    store(y, b, x0 * sin_theta * zeta + x1 * cos_theta * zeta);
}

/** One row. backward: the inverse rotation (the sine negated, which gives the same roundings as
    the written-out inverse), no GLM layout. xpos: whether the plain layout applies xPos. */
template <class T>
void ropeRow(const RopeParams& p, const T* x, T* y, int64_t ne0, int32_t position, float theta_scale, bool backward, bool xpos)
{
    const float sign = backward ? -1.0f : 1.0f;
    const bool glm = !backward && (p.mode & 4) != 0;
    const bool neox = (p.mode & 2) != 0;
    if (x != y)
        std::memcpy(y, x, static_cast<size_t>(ne0) * sizeof(T));
    float theta = p.freq_scale * static_cast<float>(position);
    if (glm)
    {
        theta = static_cast<float>(std::min(position, p.n_ctx - 2));
        float block_theta = static_cast<float>(std::max(position - (p.n_ctx - 2), 0));
        const int64_t h = p.n_dims / 2;
        for (int64_t i0 = 0; i0 < ne0 / 4; ++i0)
        {
            const float c = cosf(theta), s = sinf(theta);
            const float cb = cosf(block_theta), sb = sinf(block_theta);
            theta *= theta_scale;
            block_theta *= theta_scale;
            // Both pairs read their sources before either is written (in place too).
            const float x0 = load(x, i0), x1 = load(x, i0 + h), x2 = load(x, i0 + p.n_dims), x3 = load(x, i0 + 3 * h);
            store(y, i0, x0 * c - x1 * s);
            store(y, i0 + h, x0 * s + x1 * c);
            store(y, i0 + p.n_dims, x2 * cb - x3 * sb);
            store(y, i0 + 3 * h, x2 * sb + x3 * cb);
        }
        return;
    }
    if (!neox)
    {
        // Pairs of neighbours over the whole row; an odd last element stays as it is.
        for (int64_t i0 = 0; i0 + 1 < ne0; i0 += 2)
        {
            const float c = cosf(theta), s = sinf(theta);
            float zeta = 1.0f;
            if (xpos && p.xpos_base != 0.0f)
            {
                zeta = powf((static_cast<float>(i0) + 0.4f * static_cast<float>(ne0)) / (1.4f * static_cast<float>(ne0)),
                            static_cast<float>(position) / p.xpos_base);
                if (p.xpos_down)
                    zeta = 1.0f / zeta;
            }
            theta *= theta_scale;
            rotate(x, y, i0, i0 + 1, c, sign * s, zeta);
        }
        return;
    }
    for (int64_t ib = 0; ib < ne0 / p.n_dims; ++ib)
        for (int64_t ic = 0; ic < p.n_dims; ic += 2)
        {
            const float c = cosf(theta), s = sinf(theta);
            theta *= theta_scale;
            const int64_t i0 = ib * p.n_dims + ic / 2;
            rotate(x, y, i0, i0 + p.n_dims / 2, c, sign * s, 1.0f);
        }
}

template <class T>
void rope(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst, bool backward)
{
    if (!ggml_is_compute_phase(params))
        return;
    const RopeParams p = ropeParams(dst);
    const int64_t ne0 = dst->ne[0];
    if (!backward)
    {
        if (sizeof(T) == sizeof(float))
            GGML_ASSERT(src0->nb[0] == sizeof(float));
        else
            GGML_ASSERT(dst->nb[0] == sizeof(ggml_fp16_t));
        const int n_dims = p.n_dims;
        GGML_ASSERT(n_dims <= ne0);
        GGML_ASSERT(n_dims % 2 == 0);
    }
    const float theta_scale = powf(p.freq_base, -2.0f / static_cast<float>(p.n_dims));
    const int32_t* positions = static_cast<const int32_t*>(src1->data);
    // xPos belongs to the single-precision plain layout only.
    const bool xpos = sizeof(T) == sizeof(float);
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(dst), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const ggml_row_index i = ggml_row_of(r, dst);
        ropeRow(p, reinterpret_cast<const T*>(ggml_row_ptr(src0, i)), reinterpret_cast<T*>(ggml_row_ptr(dst, i)), ne0, positions[i.i2],
                theta_scale, backward, xpos);
    }
}

void ropeByType(const ggml_compute_params* params, ggml_tensor* tensor, bool backward)
{
    switch (tensor->src[0]->type)
    {
        case GGML_TYPE_F32: rope<float>(params, tensor->src[0], tensor->src[1], tensor, backward); break;
        case GGML_TYPE_F16: rope<ggml_fp16_t>(params, tensor->src[0], tensor->src[1], tensor, backward); break;
        default: GGML_ASSERT(false);
    }
}

} // namespace

void ggml_compute_forward_rope(const ggml_compute_params* params, ggml_tensor* tensor) { ropeByType(params, tensor, false); }

void ggml_compute_forward_rope_back(const ggml_compute_params* params, ggml_tensor* tensor) { ropeByType(params, tensor, true); }
