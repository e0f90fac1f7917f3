// UNARY: the ten element functions selected by op_params[0], over flat rows (row r at r nb[1])
// of an f32 source. TANH and the three half-table functions split their rows in blocks over all
// tasks; the others run every row on one task.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <cmath>

namespace
{

const float* flatRow(const ggml_tensor* t, int64_t r)
{
    return reinterpret_cast<const float*>(static_cast<const char*>(t->data) + r * t->nb[1]);
}
float* flatRow(ggml_tensor* t, int64_t r) { return reinterpret_cast<float*>(static_cast<char*>(t->data) + r * t->nb[1]); }

/** y = f(x) element by element, every row on this task. */
template <float (*f)(float)>
void oneTask(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    const int64_t n = src0->ne[0];
    const int nr = ggml_nrows32(src0);
    for (int r = 0; r < nr; ++r)
    {
        const float* x = flatRow(src0, r);
        float* y = flatRow(dst, r);
        for (int64_t i = 0; i < n; ++i)
            y[i] = f(x[i]);
    }
}

float absolute(float x) { return std::fabs(x); } // clears the sign bit: -0 gives +0
float sign(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }
float negate(float x) { return -x; }
float step(float x) { return x > 0.0f ? 1.0f : 0.0f; }
float relu(float x) { return x > 0.0f ? x : 0.0f; }
float elu(float x) { return x > 0.0f ? x : expf(x) - 1.0f; }

typedef void (*row_function_t)(int n, float* y, const float* x);

/** A row primitive over the task's block of flat rows. */
void rowBlocks(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst, row_function_t f)
{
    if (!ggml_is_compute_phase(params))
        return;
    const int n = static_cast<int>(src0->ne[0]);
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(src0), params);
    for (int r = rows.first; r < rows.last; ++r)
        f(n, flatRow(dst, r), flatRow(src0, r));
}

/** GELU, quick GELU and SiLU through their half tables. */
void halfTable(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst, row_function_t f)
{
    GGML_ASSERT(ggml_is_contiguous_except_dim_1(src0));
    GGML_ASSERT(ggml_is_contiguous_except_dim_1(dst));
    GGML_ASSERT(ggml_are_same_shape(src0, dst));
    rowBlocks(params, src0, dst, f);
}

} // namespace

void ggml_compute_forward_unary(const ggml_compute_params* params, ggml_tensor* tensor)
{
    const ggml_unary_op op = ggml_get_unary_op(tensor);
    const ggml_tensor* src0 = tensor->src[0];
    if (op < GGML_UNARY_OP_ABS || op > GGML_UNARY_OP_SILU || src0->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    switch (op)
    {
        case GGML_UNARY_OP_ABS: oneTask<absolute>(params, src0, tensor); break;
        case GGML_UNARY_OP_SGN: oneTask<sign>(params, src0, tensor); break;
        case GGML_UNARY_OP_NEG: oneTask<negate>(params, src0, tensor); break;
        case GGML_UNARY_OP_STEP: oneTask<step>(params, src0, tensor); break;
        case GGML_UNARY_OP_TANH: rowBlocks(params, src0, tensor, ggml_row_tanh); break;
        case GGML_UNARY_OP_ELU: oneTask<elu>(params, src0, tensor); break;
        case GGML_UNARY_OP_RELU: oneTask<relu>(params, src0, tensor); break;
        case GGML_UNARY_OP_GELU: halfTable(params, src0, tensor, ggml_row_gelu); break;
        case GGML_UNARY_OP_GELU_QUICK: halfTable(params, src0, tensor, ggml_row_gelu_quick); break;
        case GGML_UNARY_OP_SILU: halfTable(params, src0, tensor, ggml_row_silu); break;
    }
}
