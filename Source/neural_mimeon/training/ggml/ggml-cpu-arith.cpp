// SUB, MUL, DIV, SCALE and the element functions SQR, SQRT and LOG, in f32.
//
// SUB, DIV, SQR, SQRT and LOG walk every row on one task (the planner gives them one; run on
// more tasks they would repeat their work); MUL splits its rows interleaved, SCALE in blocks.
// "Flat rows" are row r at r nb[1]: tensors whose rows lie at equal distances.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <cmath>
#include <cstring>

namespace
{

// Computes element-wise f32 arithmetic one row at a time. Each entry point at the end checks the
// type of src[0] and passes the sources and the node to a kernel, which writes only in the compute
// phase. SUB, DIV and MUL find a row from its three upper indices and so follow all the strides,
// while SCALE and the element functions step by nb[1] alone. Within a row, src1 of SUB, DIV and
// MUL may be strided, but src0 and the node must be packed.
const float* floats(const char* p) { return reinterpret_cast<const float*>(p); }
float* floats(char* p) { return reinterpret_cast<float*>(p); }

// Rows of higher planes are reached only if nb[2] equals ne[1] nb[1], and nb[3] likewise: with
// ne[1] = 4, r = 5 must land on row 1 of plane 1.
const char* flatRow(const ggml_tensor* t, int64_t r) { return static_cast<const char*>(t->data) + r * t->nb[1]; }
char* flatRow(ggml_tensor* t, int64_t r) { return static_cast<char*>(t->data) + r * t->nb[1]; }

typedef void (*row_op_t)(int n, float* z, const float* x, const float* y);

/** dst = src0 (op) src1 at the same indices, every row on this task; src1 read through its
    element stride when its rows are not packed. */
template <row_op_t rowOp, float (*elementOp)(float, float)>
void elementWise(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    // No use is made of ith or nth here, so each task that got past this test would write all the
    // rows.
    if (!ggml_is_compute_phase(params))
        return;
    GGML_BINARY_OP_LOCALS
    GGML_ASSERT(nb0 == sizeof(float));
    GGML_ASSERT(nb00 == sizeof(float));
    const int nr = ggml_nrows32(src0);
    for (int r = 0; r < nr; ++r)
    {
        // The row count comes from src0 and the indices from dst, so both need the same shape.
        // src1 takes the same indices without wrapping, unlike in mul_f32, and must have all these
        // rows itself.
        const ggml_row_index i = ggml_row_of(r, dst);
        float* d = floats(ggml_row_ptr(dst, i));
        const float* s0 = floats(ggml_row_ptr(src0, i));
        const char* s1 = ggml_row_ptr(src1, i);
        // nb10 is a byte stride: at 4 the row function can take the whole row, at 16 the loop
        // reads the floats at bytes 0, 16, 32 and so on.
        if (nb10 == sizeof(float))
            rowOp(static_cast<int>(ne0), d, s0, floats(s1));
        else
            for (int64_t i0 = 0; i0 < ne0; ++i0)
                d[i0] = elementOp(s0[i0], *floats(s1 + i0 * nb10));
    }
}

float subtract(float a, float b) { return a - b; }
float divide(float a, float b) { return a / b; }

void mul_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    // Checked in every phase, since it stands before the phase test. src1 may have fewer rows than
    // src0, and the modulo below repeats them.
    GGML_ASSERT(ggml_can_repeat_rows(src1, src0) && ggml_are_same_shape(src0, dst));
    if (!ggml_is_compute_phase(params))
        return;
    GGML_BINARY_OP_LOCALS
    GGML_ASSERT(nb0 == sizeof(float));
    GGML_ASSERT(nb00 == sizeof(float));
    // Only whole rows repeat; within a row src1 must supply one value for each value of src0.
    GGML_ASSERT(ne00 == ne10);
    const int nr = ggml_nrows32(src0);
    // Task ith takes every nth row: with 4 tasks, task 1 does rows 1, 5, 9, so no two tasks write
    // the same row.
    for (int r = params->ith; r < nr; r += params->nth)
    {
        const ggml_row_index i = ggml_row_of(r, src0);
        float* d = floats(ggml_row_ptr(dst, i));
        const float* s0 = floats(ggml_row_ptr(src0, i));
        // Wraps each index into src1: with ne11 = 3, row 7 of src0 meets row 1 of src1, and with
        // ne11 = 1 each row meets row 0.
        const char* s1 = ggml_row_ptr(src1, i.i1 % ne11, i.i2 % ne12, i.i3 % ne13);
        if (nb10 == sizeof(float))
            ggml_row_mul(static_cast<int>(ne00), d, s0, floats(s1));
        else
            for (int64_t i0 = 0; i0 < ne00; ++i0)
                d[i0] = s0[i0] * *floats(s1 + i0 * nb10);
    }
}

void scale_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    // Contiguity is what lets flatRow step through the planes by nb[1] alone.
    GGML_ASSERT(ggml_is_contiguous(src0));
    GGML_ASSERT(ggml_is_contiguous(dst));
    GGML_ASSERT(ggml_are_same_shape(src0, dst));
    GGML_ASSERT(ggml_is_scalar(src1));
    if (!ggml_is_compute_phase(params))
        return;
    const float v = *static_cast<const float*>(src1->data);
    const int ne00 = static_cast<int>(src0->ne[0]);
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(src0), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        float* d = floats(flatRow(dst, r));
        // The scaling below works in place on d, so the values must be there first. When the node
        // shares its data with src0 they already are, and a memcpy of a row onto itself would be
        // an overlapping copy.
        if (dst->data != src0->data)
            std::memcpy(d, flatRow(src0, r), static_cast<size_t>(ne00) * sizeof(float));
        ggml_row_scale(ne00, d, v);
    }
}

/** dst = f(x) over flat rows, every row on this task. */
template <class RowFunction>
void flatRows(const ggml_tensor* src0, ggml_tensor* dst, RowFunction f)
{
    const int n = static_cast<int>(src0->ne[0]);
    const int nr = ggml_nrows32(src0);
    // f gets the output row before the input row, the argument order of the row functions.
    for (int r = 0; r < nr; ++r)
        f(n, floats(flatRow(dst, r)), floats(flatRow(src0, r)));
}

void sqr_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    flatRows(src0, dst, [](int n, float* y, const float* x) { ggml_row_mul(n, y, x, x); });
}

void sqrt_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    flatRows(src0, dst, [](int n, float* y, const float* x) {
        for (int i = 0; i < n; ++i)
            y[i] = sqrtf(x[i]);
    });
}

void log_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    // Holds in every phase: a second task may not even enter, where the other single-task kernels
    // have no such check.
    GGML_ASSERT(params->ith == 0);
    GGML_ASSERT(ggml_are_same_shape(src0, dst));
    if (!ggml_is_compute_phase(params))
        return;
    GGML_ASSERT(dst->nb[0] == sizeof(float));
    GGML_ASSERT(src0->nb[0] == sizeof(float));
    flatRows(src0, dst, [](int n, float* y, const float* x) {
        for (int i = 0; i < n; ++i)
            y[i] = logf(x[i]);
    });
}

// Looks at src0 alone. The kernels read src1 as float whatever its type, and MUL tests that type
// itself.
void requireF32(const ggml_tensor* src0)
{
    if (src0->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
}

} // namespace

void ggml_compute_forward_sub(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor->src[0]);
    // Both arguments must name the same operation: the first serves packed src1 rows, the second
    // strided ones, and the result may not depend on which path ran.
    elementWise<ggml_row_sub, subtract>(params, tensor->src[0], tensor->src[1], tensor);
}

void ggml_compute_forward_mul(const ggml_compute_params* params, ggml_tensor* tensor)
{
    const ggml_tensor* src1 = tensor->src[1];
    GGML_ASSERT(src1->type == GGML_TYPE_F32 && "only f32 src1 supported for now");
    requireF32(tensor->src[0]);
    mul_f32(params, tensor->src[0], src1, tensor);
}

void ggml_compute_forward_div(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor->src[0]);
    elementWise<ggml_row_div, divide>(params, tensor->src[0], tensor->src[1], tensor);
}

void ggml_compute_forward_scale(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor->src[0]);
    scale_f32(params, tensor->src[0], tensor->src[1], tensor);
}

void ggml_compute_forward_sqr(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor->src[0]);
    sqr_f32(params, tensor->src[0], tensor);
}

void ggml_compute_forward_sqrt(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor->src[0]);
    sqrt_f32(params, tensor->src[0], tensor);
}

void ggml_compute_forward_log(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor->src[0]);
    log_f32(params, tensor->src[0], tensor);
}
