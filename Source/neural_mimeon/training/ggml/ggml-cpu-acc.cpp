// ACC and SET: src1 added into, or written over, a view of src0 given by the node's byte strides
// and offset. Both copy src0 into dst in their initialisation phase (unless in place, or, for
// ACC, when src0 counts as zero) and work on the rows of src1 in the compute phase.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <cstring>

namespace
{

/** The view of dst (and src0) the node's parameters describe. */
struct ViewParams
{
    size_t nb1;
    size_t nb2;
    size_t nb3;
    size_t offset;
    bool inplace;
    bool zero_out_accumulator;
};

ViewParams viewParams(const ggml_tensor* dst)
{
    return { static_cast<size_t>(dst->op_params[0]),
             static_cast<size_t>(dst->op_params[1]),
             static_cast<size_t>(dst->op_params[2]),
             static_cast<size_t>(dst->op_params[3]),
             dst->op_params[4] != 0,
             dst->op_params[5] != 0 };
}

void copyWhole(ggml_tensor* dst, const ggml_tensor* src0) { std::memcpy(dst->data, src0->data, ggml_nbytes(dst)); }

void acc_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    GGML_ASSERT(ggml_are_same_shape(src0, dst));
    GGML_ASSERT(ggml_is_contiguous(dst) && ggml_is_contiguous(src0));
    const ViewParams view = viewParams(dst);
    if (params->type == GGML_TASK_INIT)
    {
        if (!view.inplace && !view.zero_out_accumulator)
            copyWhole(dst, src0);
        return;
    }
    if (!ggml_is_compute_phase(params))
        return;

    GGML_TENSOR_LOCALS(ne1, nb1, src1)
    const int64_t ne0 = dst->ne[0];
    // The view's strides: its elements are src0's, its rows the parameters' (the checks' texts
    // name them nb0 .. nb3 against dst and nb00 .. nb03 against src0).
    const size_t nb0 = ggml_element_size(src0), nb00 = nb0;
    const size_t nb1 = view.nb1, nb01 = nb1;
    const size_t nb2 = view.nb2, nb02 = nb2;
    const size_t nb3 = view.nb3, nb03 = nb3;
    const size_t offset = view.offset;
    // clang-format off
    GGML_ASSERT(offset + (ne10 == 0 ? 0 : ne10-1)*nb0 + (ne11 == 0 ? 0 : ne11-1)*nb1 + (ne12 == 0 ? 0 : ne12-1)*nb2 + (ne13 == 0 ? 0 : ne13-1)*nb3 < ggml_nbytes(dst));
    GGML_ASSERT(offset + (ne10 == 0 ? 0 : ne10-1)*nb00 + (ne11 == 0 ? 0 : ne11-1)*nb01 + (ne12 == 0 ? 0 : ne12-1)*nb02 + (ne13 == 0 ? 0 : ne13-1)*nb03 < ggml_nbytes(src0));
    // clang-format on
    GGML_ASSERT(nb10 == sizeof(float));

    const int n = static_cast<int>(ne10);
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(src1), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const ggml_row_index i = ggml_row_of(r, src1);
        const size_t R = i.i1 * nb1 + i.i2 * nb2 + i.i3 * nb3;
        const float* s1 = reinterpret_cast<const float*>(ggml_row_ptr(src1, i));
        if (view.zero_out_accumulator)
        {
            // src0 counts as zero and is not read: the whole dst row is written, zeros around the
            // src1 values.
            float* d = reinterpret_cast<float*>(static_cast<char*>(dst->data) + R);
            const int z = static_cast<int>(offset / nb0);
            ggml_row_set(z, d, 0.0f);
            ggml_row_copy(n, d + z, s1);
            const int rest = static_cast<int>(ne0) - n - z;
            if (rest > 0)
                ggml_row_set(rest, d + z + n, 0.0f);
        }
        else
        {
            float* d = reinterpret_cast<float*>(static_cast<char*>(dst->data) + R + offset);
            const float* s0 = reinterpret_cast<const float*>(static_cast<const char*>(src0->data) + R + offset);
            ggml_row_add(n, d, s0, s1);
        }
    }
}

void set_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    GGML_ASSERT(ggml_are_same_shape(src0, dst));
    GGML_ASSERT(ggml_is_contiguous(dst) && ggml_is_contiguous(src0));
    const ViewParams view = viewParams(dst);
    if (params->type == GGML_TASK_INIT)
    {
        if (!view.inplace)
            copyWhole(dst, src0);
        return;
    }
    if (!ggml_is_compute_phase(params))
        return;

    GGML_TENSOR_LOCALS(ne1, nb1, src1)
    const size_t nb0 = ggml_element_size(src0);
    const size_t nb1 = view.nb1;
    const size_t nb2 = view.nb2;
    const size_t nb3 = view.nb3;
    const size_t offset = view.offset;
    // clang-format off
    GGML_ASSERT(offset + (ne10 == 0 ? 0 : ne10-1)*nb0 + (ne11 == 0 ? 0 : ne11-1)*nb1 + (ne12 == 0 ? 0 : ne12-1)*nb2 + (ne13 == 0 ? 0 : ne13-1)*nb3 < ggml_nbytes(dst));
    // clang-format on
    GGML_ASSERT(nb10 == sizeof(float));

    const ggml_task_range rows = ggml_block_range(ggml_nrows32(src1), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const ggml_row_index i = ggml_row_of(r, src1);
        char* d = static_cast<char*>(dst->data) + offset + i.i1 * nb1 + i.i2 * nb2 + i.i3 * nb3;
        ggml_row_copy(static_cast<int>(ne10), d, ggml_row_ptr(src1, i));
    }
}

} // namespace

void ggml_compute_forward_acc(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    acc_f32(params, tensor->src[0], tensor->src[1], tensor);
}

void ggml_compute_forward_set(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    set_f32(params, tensor->src[0], tensor->src[1], tensor);
}
