// The reductions SUM, SUM_ROWS, MEAN and ARGMAX, each on one task. Rows are reached through
// nb[1..3]; long sums accumulate in double precision.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <limits>

namespace
{

// Reduces a tensor to a single value, or to one value or index per row. The public functions at
// the end check the element type of src[0] and hand it, with the result tensor as dst, to a kernel
// in the unnamed namespace. The kernels write only in the compute phase and keep nothing between
// calls. The full sums number the rows flat and turn each number into an index with ggml_row_of,
// while the per-row reductions loop over the dimensions so that a source row and its result share
// one index.
float* floats(char* p) { return reinterpret_cast<float*>(p); }

/** A row's sum in double precision from 0, in element order (ggml_row_sum rounds it to float). */
double rowSumDouble(int n, const float* x)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(x[i]);
    return sum;
}

// Each row is summed on its own and then added to the total, so the rounding to float happens
// once, at the store into dst.
void sum_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    const int nr = ggml_nrows32(src0);
    double sum = 0.0;
    for (int r = 0; r < nr; ++r)
        sum += rowSumDouble(static_cast<int>(src0->ne[0]), floats(ggml_row_ptr(src0, ggml_row_of(r, src0))));
    floats(static_cast<char*>(dst->data))[0] = static_cast<float>(sum);
}

// Unlike sum_f32, the row sums and the total are both single precision, and the order of additions
// affects the last bits.
void sum_f16(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    const int nr = ggml_nrows32(src0);
    float sum = 0.0f;
    for (int r = 0; r < nr; ++r)
    {
        const ggml_fp16_t* x = reinterpret_cast<const ggml_fp16_t*>(ggml_row_ptr(src0, ggml_row_of(r, src0)));
        float rowSum = 0.0f;
        for (int64_t i = 0; i < src0->ne[0]; ++i)
            rowSum += ggml_f16_to_f32(x[i]);
        sum += rowSum;
    }
    // The total must fit a half: two rows summing to 40000 each give 80000, above the largest
    // finite half of 65504, and store infinity.
    static_cast<ggml_fp16_t*>(dst->data)[0] = ggml_f32_to_f16(sum);
}

void sum_rows_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    // Stands before the phase test, so it holds in the other phases too.
    GGML_ASSERT(params->ith == 0);
    if (!ggml_is_compute_phase(params))
        return;
    GGML_UNARY_OP_LOCALS
    GGML_ASSERT(src0->nb[0] == sizeof(float));
    GGML_ASSERT(dst->nb[0] == sizeof(float));
    // dst keeps the source's shape except for dimension 0, which shrinks to one element; the loops
    // below use the source's counts to address both tensors.
    GGML_ASSERT(ne0 == 1);
    GGML_ASSERT(ne1 == ne01);
    GGML_ASSERT(ne2 == ne02);
    GGML_ASSERT(ne3 == ne03);
    for (int64_t i3 = 0; i3 < ne03; ++i3)
        for (int64_t i2 = 0; i2 < ne02; ++i2)
            for (int64_t i1 = 0; i1 < ne01; ++i1)
                ggml_row_sum(static_cast<int>(ne00), floats(ggml_row_ptr(dst, i1, i2, i3)), floats(ggml_row_ptr(src0, i1, i2, i3)));
}

// Divides each row's sum by its length and stores it in the dst row of the same index: {1, 2, 6}
// sums to 9 and gives 3.
void mean_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    GGML_UNARY_OP_LOCALS
    for (int64_t i3 = 0; i3 < ne03; ++i3)
        for (int64_t i2 = 0; i2 < ne02; ++i2)
            for (int64_t i1 = 0; i1 < ne01; ++i1)
            {
                float sum;
                ggml_row_sum(static_cast<int>(ne00), &sum, floats(ggml_row_ptr(src0, i1, i2, i3)));
                *floats(ggml_row_ptr(dst, i1, i2, i3)) = sum / static_cast<float>(ne00);
            }
}

/** The index of a row's largest value: the last of equal maxima, and after a NaN the next
    ordinary value runs on. */
void argmax_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    // Only the rows of plane 0 are visited (i2 = i3 = 0), with result i1 stored as an int32 at i1
    // * nb0.
    GGML_UNARY_OP_LOCALS
    for (int64_t i1 = 0; i1 < ne01; ++i1)
    {
        const float* x = floats(ggml_row_ptr(src0, i1, 0, 0));
        float max = -std::numeric_limits<float>::infinity();
        // Stays 0 for an empty row and for a row of NaNs only.
        int32_t index = 0;
        for (int i0 = 0; i0 < static_cast<int>(ne00); ++i0)
        {
            // Negated so that a NaN on either side also replaces max; a plain x > max would skip
            // it.
            if (!(max > x[i0]))
                max = x[i0];
            // Equality moves the index on for ties, so {1, 3, 3, 2} gives 2. A NaN never equals
            // itself and leaves the index alone, but the next value then replaces it: {5, NaN, 1}
            // gives 2.
            if (max == x[i0])
                index = i0;
        }
        *reinterpret_cast<int32_t*>(static_cast<char*>(dst->data) + i1 * nb0) = index;
    }
}

} // namespace

// The only reduction here with a half-precision kernel; the result is written in the source's
// type.
void ggml_compute_forward_sum(const ggml_compute_params* params, ggml_tensor* tensor)
{
    switch (tensor->src[0]->type)
    {
        case GGML_TYPE_F32: sum_f32(params, tensor->src[0], tensor); break;
        case GGML_TYPE_F16: sum_f16(params, tensor->src[0], tensor); break;
        default: GGML_ASSERT(false);
    }
}

void ggml_compute_forward_sum_rows(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    sum_rows_f32(params, tensor->src[0], tensor);
}

void ggml_compute_forward_mean(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    mean_f32(params, tensor->src[0], tensor);
}

void ggml_compute_forward_argmax(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    argmax_f32(params, tensor->src[0], tensor);
}
