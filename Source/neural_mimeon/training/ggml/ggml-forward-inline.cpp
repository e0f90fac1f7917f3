// The operations the dispatcher computes itself: GET_ROWS of quantised rows, the parameter
// checks of POOL_2D and of the attention operations, ADD_AND_TANH, and the mapping operations
// that call a caller's function. None of them works outside the compute phase.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-type-traits.h"

#include <cmath>
#include <cstring>

namespace
{

// The function pointer's bytes are stored in op_params, an array of 32-bit integers. Copying them
// out avoids the alignment and aliasing trouble of reading through a cast pointer. Function must
// be the very type that was stored, since nothing here can check it.
template <class Function>
Function functionOf(const ggml_tensor* tensor)
{
    Function f;
    static_assert(sizeof(f) <= sizeof(tensor->op_params));
    std::memcpy(&f, tensor->op_params, sizeof(f));
    return f;
}

// Unpacks the callback together with its userdata for the three custom operations that also
// receive task numbers.
ggml_map_custom_op_params customParams(const ggml_tensor* tensor)
{
    ggml_map_custom_op_params p;
    std::memcpy(&p, tensor->op_params, sizeof(p));
    return p;
}

// Only nb[1] is used, even when r runs past the first plane, so callers that count rows over the
// whole tensor need planes that follow each other without a gap.
char* rowOf(const ggml_tensor* t, int64_t r) { return static_cast<char*>(t->data) + r * t->nb[1]; }

/** Row src1[i] of src0 converted to float into row i of the node; one task. */
void get_rows_q(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    // The converter is looked up once by source type; it expands a whole packed row, so the loop
    // never has to know the block format.
    const ggml_to_float_t to_float = ggml_get_type_traits(src0->type).to_float;
    // src1 is read as one flat run of 32-bit indices whatever its shape. Indices 2, 0 put source
    // row 2 into node row 0 and source row 0 into node row 1. Each index goes straight into an
    // address, so it must name an existing row of src0.
    const int64_t n = ggml_nelements(src1);
    const int32_t* rows = static_cast<const int32_t*>(src1->data);
    for (int64_t i = 0; i < n; ++i)
        to_float(rowOf(src0, rows[i]), reinterpret_cast<float*>(rowOf(dst, i)), static_cast<int>(src0->ne[0]));
}

} // namespace

// Chooses the path by the type of the data source, not of the node: packed types are expanded
// here, F32 and F16 go to the float kernel, and anything else asserts.
void ggml_compute_forward_get_rows(const ggml_compute_params* params, ggml_tensor* tensor)
{
    switch (tensor->src[0]->type)
    {
        case GGML_TYPE_Q4_0:
        case GGML_TYPE_Q4_1:
        case GGML_TYPE_Q5_0:
        case GGML_TYPE_Q5_1:
        case GGML_TYPE_Q8_0: get_rows_q(params, tensor->src[0], tensor->src[1], tensor); break;
        case GGML_TYPE_F32:
        case GGML_TYPE_F16: ggml_compute_forward_get_rows_float(params, tensor); break;
        default: GGML_ASSERT(false);
    }
}

void ggml_compute_forward_pool_2d(const ggml_compute_params* params, ggml_tensor* tensor)
{
    const int32_t* opts = tensor->op_params;
    // opts[0] is not looked at here. The checks below run in every phase, before the kernel is
    // entered: padding must be zero and each stride must equal its kernel size, so the pooling
    // windows neither overlap nor leave gaps.
    const int k0 = opts[1], k1 = opts[2], s0 = opts[3], s1 = opts[4], p0 = opts[5], p1 = opts[6];
    GGML_ASSERT(p0 == 0);
    GGML_ASSERT(p1 == 0);
    GGML_ASSERT(k0 == s0);
    GGML_ASSERT(k1 == s1);
    ggml_compute_forward_pool_2d_kernel(params, tensor);
}

void ggml_compute_forward_flash_attn(const ggml_compute_params* params, ggml_tensor* tensor)
{
    // The masking flag, before any type is looked at.
    const int32_t t = ggml_get_op_params_i32(tensor, 0);
    GGML_ASSERT(t == 0 || t == 1);
    // Both attention codes share this entry in the dispatch table, so the node's own op decides
    // between the forward and the backward kernel.
    if (tensor->op == GGML_OP_FLASH_ATTN)
        ggml_compute_forward_flash_attn_kernel(params, tensor);
    else
        ggml_compute_forward_flash_attn_back_kernel(params, tensor);
}

void ggml_compute_forward_add_and_tanh(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (!ggml_is_compute_phase(params))
        return;
    const ggml_tensor* a = tensor->src[0];
    const ggml_tensor* b = tensor->src[1];
    // Row length and row count both come from a, so b and the node need rows at least as long and
    // as many.
    const int64_t n = a->ne[0];
    // Each task writes only the rows of its own range, which lets tasks run side by side without
    // locking.
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(a), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const float* x = reinterpret_cast<const float*>(rowOf(a, r));
        const float* y = reinterpret_cast<const float*>(rowOf(b, r));
        float* d = reinterpret_cast<float*>(rowOf(tensor, r));
        // The exact tanh, not the fast form of the row primitive.
        for (int64_t j = 0; j < n; ++j)
            d[j] = tanhf(y[j] + x[j]);
    }
}

void ggml_compute_forward_map_unary(const ggml_compute_params* params, ggml_tensor* tensor)
{
    const ggml_tensor* src0 = tensor->src[0];
    const ggml_tensor* dst = tensor;
    if (src0->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    // Type and shape are verified ahead of the phase test, so a bad node fails even in a phase
    // that computes nothing.
    GGML_ASSERT(ggml_are_same_shape(src0, dst));
    if (!ggml_is_compute_phase(params))
        return;
    const ggml_unary_op_f32_t f = functionOf<ggml_unary_op_f32_t>(tensor);
    const int nr = ggml_nrows32(src0);
    // Every call walks all the rows without consulting ith or nth, so the operation is meant for a
    // single task. The callback receives the length first, then the destination, then the source.
    for (int i = 0; i < nr; ++i)
        f(static_cast<int>(src0->ne[0]), reinterpret_cast<float*>(rowOf(tensor, i)), reinterpret_cast<const float*>(rowOf(src0, i)));
}

void ggml_compute_forward_map_binary(const ggml_compute_params* params, ggml_tensor* tensor)
{
    const ggml_tensor* src0 = tensor->src[0];
    const ggml_tensor* src1 = tensor->src[1];
    if (src0->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    if (!ggml_is_compute_phase(params))
        return;
    const ggml_binary_op_f32_t f = functionOf<ggml_binary_op_f32_t>(tensor);
    // src0 alone sets the number and length of the rows; src1 and the node must match it, as the
    // callback is given just one length.
    const int nr = ggml_nrows32(src0);
    for (int i = 0; i < nr; ++i)
        f(static_cast<int>(src0->ne[0]), reinterpret_cast<float*>(rowOf(tensor, i)), reinterpret_cast<const float*>(rowOf(src0, i)),
          reinterpret_cast<const float*>(rowOf(src1, i)));
}

// The callback gets whole tensors but no task numbers, so it cannot divide the work and has to
// handle strides and shape itself. The two- and three-operand forms follow the same rule.
void ggml_compute_forward_map_custom1_f32(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (ggml_is_compute_phase(params))
        functionOf<ggml_custom1_op_f32_t>(tensor)(tensor, tensor->src[0]);
}

void ggml_compute_forward_map_custom2_f32(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (ggml_is_compute_phase(params))
        functionOf<ggml_custom2_op_f32_t>(tensor)(tensor, tensor->src[0], tensor->src[1]);
}

void ggml_compute_forward_map_custom3_f32(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (ggml_is_compute_phase(params))
        functionOf<ggml_custom3_op_f32_t>(tensor)(tensor, tensor->src[0], tensor->src[1], tensor->src[2]);
}

// Unlike the _f32 forms, the callback is told its task index and the task count, and is called
// once per task. Dividing the work so that tasks do not write the same elements is up to the
// callback.
void ggml_compute_forward_map_custom1(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (!ggml_is_compute_phase(params))
        return;
    const ggml_map_custom_op_params p = customParams(tensor);
    // fun is kept as a generic pointer and must have been stored from a function of exactly this
    // signature. userdata is handed on untouched.
    reinterpret_cast<ggml_custom1_op_t>(p.fun)(tensor, tensor->src[0], params->ith, params->nth, p.userdata);
}

void ggml_compute_forward_map_custom2(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (!ggml_is_compute_phase(params))
        return;
    const ggml_map_custom_op_params p = customParams(tensor);
    // The cast has to agree with the operand count: a two-operand callback stored on a
    // three-operand node would be called with the wrong arguments.
    reinterpret_cast<ggml_custom2_op_t>(p.fun)(tensor, tensor->src[0], tensor->src[1], params->ith, params->nth, p.userdata);
}

void ggml_compute_forward_map_custom3(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (!ggml_is_compute_phase(params))
        return;
    const ggml_map_custom_op_params p = customParams(tensor);
    // The node comes first and its sources follow in src order, before the task numbers.
    reinterpret_cast<ggml_custom3_op_t>(p.fun)(tensor, tensor->src[0], tensor->src[1], tensor->src[2], params->ith, params->nth,
                                               p.userdata);
}
