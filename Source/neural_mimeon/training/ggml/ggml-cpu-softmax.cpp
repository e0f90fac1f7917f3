// SOFT_MAX (the exponential from the half table), SOFT_MAX_BACK and SILU_BACK (f32), each over
// a block split of the rows.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <cmath>

namespace
{

// Computes the softmax of each row and the gradients of softmax and SiLU. Each public function
// checks that src[0] is f32 and calls its kernel, which asserts layouts and shapes in every phase
// but works only in the compute phase. The kernels pass a lambda to blockRows, which calls it for
// the rows of this task. Rows depend on nothing outside themselves, so tasks share no sums and
// need no order between them.
float* floats(char* p) { return reinterpret_cast<float*>(p); }

/** f(row index) for this task's block of rows. */
template <class F>
void blockRows(const ggml_compute_params* params, const ggml_tensor* t, F f)
{
    // The indices come from the shape of t. The callbacks use them on their other tensors as well,
    // which is why the kernels assert equal shapes first.
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(t), params);
    for (int r = rows.first; r < rows.last; ++r)
        f(ggml_row_of(r, t));
}

// Each row becomes exp(x - max) divided by the sum of those terms. A row needs a value above
// -INFINITY, or the sum stays 0 and has no finite reciprocal.
void soft_max_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    GGML_ASSERT(ggml_is_contiguous(src0));
    GGML_ASSERT(ggml_is_contiguous(dst));
    GGML_ASSERT(ggml_are_same_shape(src0, dst));
    if (!ggml_is_compute_phase(params))
        return;
    const int nc = static_cast<int>(src0->ne[0]);
    const ggml_fp16_t* exp_table = ggml_f16_tables().exp_f16;
    blockRows(params, src0, [&](ggml_row_index i) {
        const float* x = floats(ggml_row_ptr(src0, i));
        float* y = floats(ggml_row_ptr(dst, i));
        float max;
        // Subtracting the maximum leaves the exponents at or below 0, so the terms cannot overflow
        // and the largest is 1; the quotient is unchanged.
        ggml_row_max(nc, &max, x);
        double sum = 0.0;
        for (int k = 0; k < nc; ++k)
        {
            // Gives masked elements an exact zero and keeps them out of the sum: {0, 0, -INFINITY}
            // has the terms 1, 1, 0 and ends as {0.5, 0.5, 0}.
            if (x[k] == -INFINITY)
                y[k] = 0.0f;
            else
            {
                // The difference is rounded to a half, whose 16 bits serve as the table index.
                const float e = ggml_f16_to_f32(exp_table[ggml_f32_to_f16(x[k] - max)]);
                y[k] = e;
                sum += static_cast<double>(e);
            }
        }
        ggml_row_scale(nc, y, static_cast<float>(1.0 / sum));
    });
}

// src0 is the gradient dy of the output and src1 the softmax output y. The result y * (dy - dot(y,
// dy)) is the Jacobian product without building the matrix. For y = {0.25, 0.75} and dy = {1, 0},
// dot is 0.25 and dx is {0.1875, -0.1875}.
void soft_max_back_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    GGML_ASSERT(ggml_is_contiguous(src0));
    GGML_ASSERT(ggml_is_contiguous(src1));
    GGML_ASSERT(ggml_is_contiguous(dst));
    GGML_ASSERT(ggml_are_same_shape(src0, dst));
    GGML_ASSERT(ggml_are_same_shape(src1, dst));
    if (!ggml_is_compute_phase(params))
        return;
    const int nc = static_cast<int>(src0->ne[0]);
    blockRows(params, src0, [&](ggml_row_index i) {
        const float* dy = floats(ggml_row_ptr(src0, i));
        const float* y = floats(ggml_row_ptr(src1, i));
        float* dx = floats(ggml_row_ptr(dst, i));
        float dot;
        // Taken before dx is written, so dst may share its data with src0. It may not share with
        // src1, since y is read again in the last step.
        ggml_row_dot_f32(nc, &dot, y, dy);
        ggml_row_copy(nc, dx, dy);
        ggml_row_acc_scalar(nc, dx, -dot);
        ggml_row_mul(nc, dx, dx, y);
    });
}

void silu_back_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* grad, ggml_tensor* dst)
{
    // Rows may be padded, because each is reached through its own index.
    GGML_ASSERT(ggml_is_contiguous_except_dim_1(grad));
    GGML_ASSERT(ggml_is_contiguous_except_dim_1(src0));
    GGML_ASSERT(ggml_is_contiguous_except_dim_1(dst));
    GGML_ASSERT(ggml_are_same_shape(src0, dst));
    GGML_ASSERT(ggml_are_same_shape(src0, grad));
    if (!ggml_is_compute_phase(params))
        return;
    const int64_t n = src0->ne[0];
    blockRows(params, src0, [&](ggml_row_index i) {
        const float* x = floats(ggml_row_ptr(src0, i));
        const float* dy = floats(ggml_row_ptr(grad, i));
        float* dx = floats(ggml_row_ptr(dst, i));
        for (int64_t k = 0; k < n; ++k)
        {
            // The forward SiLU works on half-precision inputs.
            const float xh = ggml_f16_to_f32(ggml_f32_to_f16(x[k]));
            const float s = 1.0f / (expf(-xh) + 1.0f);
            // The derivative of x * s(x) is s * (1 + x * (1 - s)), times the incoming gradient. At
            // x = 0, s is 0.5 and dx is half of dy.
            dx[k] = ((1.0f - s) * xh + 1.0f) * (s * dy[k]);
        }
    });
}

void requireF32(const ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
}

} // namespace

void ggml_compute_forward_soft_max(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor);
    soft_max_f32(params, tensor->src[0], tensor);
}

void ggml_compute_forward_soft_max_back(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor);
    soft_max_back_f32(params, tensor->src[0], tensor->src[1], tensor);
}

void ggml_compute_forward_silu_back(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor);
    silu_back_f32(params, tensor->src[0], tensor->src[1], tensor);
}
