// CROSS_ENTROPY_LOSS and its gradient. q = softmax(logits) (1 - 1e-9) + 1e-9 keeps every log
// finite, also for logits of minus infinity. The loss uses all three phases: INIT clears the
// per-task partial sums and scratch rows, COMPUTE adds each task's rows into its partial sum,
// FINALIZE adds the partial sums (so the last bits of the loss depend on the task count).

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{

// The double 0.999999999 and the float 1e-9, bit for bit.
constexpr double one_minus_eps = std::bit_cast<double>(UINT64_C(0x3FEFFFFFFF768FA1));
constexpr float eps = std::bit_cast<float>(UINT32_C(0x3089705F));
static_assert(eps == 1e-9f);

const float* rowOf(const ggml_tensor* t, int64_t r)
{
    return reinterpret_cast<const float*>(static_cast<const char*>(t->data) + r * t->nb[1]);
}
float* rowOf(ggml_tensor* t, int64_t r) { return reinterpret_cast<float*>(static_cast<char*>(t->data) + r * t->nb[1]); }

/** q of one row of logits into out (nc values). */
void softmaxWithFloor(int nc, float* out, const float* logits)
{
    float max;
    ggml_row_max(nc, &max, logits);
    double sum = 0.0;
    for (int i = 0; i < nc; ++i)
    {
        if (logits[i] == -INFINITY)
            out[i] = 0.0f;
        else
        {
            out[i] = expf(logits[i] - max);
            sum += static_cast<double>(out[i]);
        }
    }
    ggml_row_scale(nc, out, static_cast<float>(one_minus_eps / sum));
    ggml_row_add_scalar(nc, out, out, eps);
}

void cross_entropy_loss_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    const int nc = static_cast<int>(src0->ne[0]);
    const int nr = ggml_nrows32(src0);
    const int nth = params->nth;
    GGML_ASSERT(ggml_is_contiguous(src0));
    GGML_ASSERT(ggml_is_contiguous(src1));
    GGML_ASSERT(ggml_is_scalar(dst));
    GGML_ASSERT(ggml_are_same_shape(src0, src1));
    GGML_ASSERT(params->wsize >= sizeof(float) * (nth + nth * nc));

    float* const sums = static_cast<float*>(params->wdata);
    if (params->type == GGML_TASK_INIT)
    {
        if (params->ith == 0)
            std::memset(sums, 0, sizeof(float) * static_cast<size_t>(nth + nth * nc));
        return;
    }
    if (params->type == GGML_TASK_FINALIZE)
    {
        if (params->ith == 0)
        {
            float* loss = static_cast<float*>(dst->data);
            ggml_row_sum(nth, loss, sums);
            loss[0] *= -1.0f / static_cast<float>(nr);
        }
        return;
    }

    float* const st = sums + nth + params->ith * nc;
    const ggml_task_range rows = ggml_block_range(nr, params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        softmaxWithFloor(nc, st, rowOf(src0, r));
        for (int i = 0; i < nc; ++i)
            st[i] = logf(st[i]);
        ggml_row_mul(nc, st, st, rowOf(src1, r));
        float rowSum;
        ggml_row_sum(nc, &rowSum, st);
        sums[params->ith] += rowSum;
    }
}

/** (q - target) g / nr, g the incoming gradient of the loss. */
void cross_entropy_loss_back_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1,
                                 const ggml_tensor* opt0, ggml_tensor* dst)
{
    GGML_ASSERT(ggml_is_contiguous(dst));
    GGML_ASSERT(ggml_is_contiguous(src0));
    GGML_ASSERT(ggml_is_contiguous(src1));
    GGML_ASSERT(ggml_is_contiguous(opt0));
    GGML_ASSERT(ggml_are_same_shape(src0, src1) && ggml_are_same_shape(src0, dst));
    if (!ggml_is_compute_phase(params))
        return;
    const int nc = static_cast<int>(src0->ne[0]);
    const int64_t nr = ggml_nrows32(src0);
    const float g = static_cast<const float*>(opt0->data)[0];
    const ggml_task_range rows = ggml_block_range(static_cast<int>(nr), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        float* d = rowOf(dst, r);
        softmaxWithFloor(nc, d, rowOf(src0, r));
        ggml_row_sub(nc, d, d, rowOf(src1, r));
        ggml_row_scale(nc, d, g / static_cast<float>(nr));
    }
}

void requireF32(const ggml_tensor* src0)
{
    if (src0->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
}

} // namespace

void ggml_compute_forward_cross_entropy_loss(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor->src[0]);
    cross_entropy_loss_f32(params, tensor->src[0], tensor->src[1], tensor);
}

void ggml_compute_forward_cross_entropy_loss_back(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor->src[0]);
    cross_entropy_loss_back_f32(params, tensor->src[0], tensor->src[1], tensor->src[2], tensor);
}
