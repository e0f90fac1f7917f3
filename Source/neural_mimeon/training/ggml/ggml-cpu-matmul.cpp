// MUL_MAT, the batched matrix product (the BLIS product for large contiguous operands, blocked
// per-type dot products otherwise), and OUT_PROD, the batched sum of outer products.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-blas.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-graph.h"
#include "Source/neural_mimeon/training/ggml/ggml-type-traits.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <cblas.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace
{

// Computes matrix products and sums of outer products, called once per task for each phase. A
// matrix product is checked, then goes either to one BLIS multiplication per plane, done by task
// 0, or to dot products shared out over the tasks. The dot route converts src1 into the work
// buffer in INIT and reads it in COMPUTE; the outer product zeroes dst in INIT and adds to it in
// COMPUTE. INIT must therefore have finished before any task starts COMPUTE.
const float* floats(const char* p) { return reinterpret_cast<const float*>(p); }
float* floats(char* p) { return reinterpret_cast<float*>(p); }

// Edge of a block in both row directions, and also the length of the result buffer in mul_mat_dot,
// so the two change together.
constexpr int64_t tile = 16;

/** Task 0 alone: one cblas_sgemm per batch plane, src1 rows times every src0 row. */
void mul_mat_blas(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    if (params->type != GGML_TASK_COMPUTE || params->ith != 0)
        return;
    GGML_BINARY_OP_LOCALS
    const int64_t r2 = ne12 / ne02;
    // src0 planes repeat along those of src1: with ne12 = 6 and ne02 = 2, r2 is 3, so src1 planes
    // 0 to 2 use src0 plane 0 and planes 3 to 5 use plane 1.
    const int64_t r3 = ne13 / ne03;
    const ggml_to_float_t to_float = ggml_get_type_traits(src0->type).to_float;
    // The same BLIS kernels as the convolution products (BLIS would pick generic ones here).
    ggml_blas_prepare();
    // Each plane is dst = src1 times src0 transposed, ne11 rows by ne01 columns, because both
    // operands keep the vectors to be multiplied in their rows.
    for (int64_t i13 = 0; i13 < ne13; ++i13)
        for (int64_t i12 = 0; i12 < ne12; ++i12)
        {
            const char* plane = ggml_row_ptr(src0, 0, i12 / r2, i13 / r3);
            const float* x = floats(plane);
            int ldx = static_cast<int>(nb01 / sizeof(float));
            if (src0->type != GGML_TYPE_F32)
            {
                // The buffer holds one plane of ne01 * ne00 floats and is overwritten for the
                // next, which works because the product of the current plane is complete by then.
                float* copy = static_cast<float*>(params->wdata);
                for (int64_t i01 = 0; i01 < ne01; ++i01)
                    to_float(plane + i01 * nb01, copy + i01 * ne00, static_cast<int>(ne00));
                x = copy;
                ldx = static_cast<int>(ne00);
            }
            // Leading dimensions are the padded row lengths, not ne[0].
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(ne11), static_cast<int>(ne01), static_cast<int>(ne10),
                        1.0f, floats(ggml_row_ptr(src1, 0, i12, i13)), static_cast<int>(nb11 / sizeof(float)), x, ldx, 0.0f,
                        floats(ggml_row_ptr(dst, 0, i12, i13)), static_cast<int>(nb1 / sizeof(float)));
        }
}

/** The initialisation phase: every src1 row converted to the dot type, row_size bytes apart. */
void convert_partner_rows(const ggml_compute_params* params, const ggml_tensor* src1, ggml_type vec_dot_type, size_t row_size)
{
    GGML_TENSOR_LOCALS(ne1, nb1, src1)
    const ggml_from_float_t from_float = ggml_get_type_traits(vec_dot_type).from_float;
    char* w = static_cast<char*>(params->wdata);
    for (int64_t i13 = 0; i13 < ne13; ++i13)
        for (int64_t i12 = 0; i12 < ne12; ++i12)
            for (int64_t i11 = 0; i11 < ne11; ++i11)
            {
                // i11 runs fastest and w leaves no gaps, so row (i11, i12, i13) lands at index i11
                // + ne11 * (i12 + ne12 * i13), the same ir1 that mul_mat_dot uses to find it.
                from_float(floats(ggml_row_ptr(src1, i11, i12, i13)), w, static_cast<int>(ne10));
                w += row_size;
            }
}

// Fills dst with one dot product per cell, src0 row ir0 with src1 row ir1. Each task owns a
// rectangle of these index pairs and walks it in blocks to reuse cached rows.
void mul_mat_dot(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    GGML_BINARY_OP_LOCALS
    const ggml_type_traits_t& traits = ggml_get_type_traits(src0->type);
    const ggml_type vec_dot_type = traits.vec_dot_type;
    const bool converted = src1->type != vec_dot_type;
    // Bytes of a converted row. Multiplying before dividing keeps whole blocks exact: 64 values in
    // blocks of 32 values and 34 bytes give 64 * 34 / 32 = 68.
    const size_t row_size = static_cast<size_t>(ne10) * ggml_type_size(vec_dot_type) / static_cast<size_t>(ggml_blck_size(vec_dot_type));
    if (params->type == GGML_TASK_INIT)
    {
        if (converted)
            convert_partner_rows(params, src1, vec_dot_type, row_size);
        return;
    }
    if (params->type != GGML_TASK_COMPUTE)
        return;

    const int64_t r2 = ne12 / ne02;
    const int64_t r3 = ne13 / ne03;
    const int64_t nr0 = ne01;
    const int64_t nr1 = ne11 * ne12 * ne13;
    // Split along the longer side so that even a single dst row gives every task work.
    const int nth0 = nr0 > nr1 ? params->nth : 1;
    const int nth1 = nr0 > nr1 ? 1 : params->nth;
    const int ith0 = params->ith % nth0;
    const int ith1 = params->ith / nth0;
    // Rounded up, so late tasks may get less or nothing: 5 rows over 4 tasks give dr0 = 2 and
    // ranges 0-2, 2-4 and 4-5, while task 3 would start at 6, past the end.
    const int64_t dr0 = (nr0 + nth0 - 1) / nth0;
    const int64_t dr1 = (nr1 + nth1 - 1) / nth1;
    const int64_t ir010 = dr0 * ith0;
    const int64_t ir011 = std::min(ir010 + dr0, nr0);
    const int64_t ir110 = dr1 * ith1;
    const int64_t ir111 = std::min(ir110 + dr1, nr1);
    if (ir010 >= ir011 || ir110 >= ir111)
    {
        std::this_thread::yield();
        return;
    }

    const char* wdata = static_cast<const char*>(params->wdata);
    float tmp[tile];
    for (int64_t iir1 = ir110; iir1 < ir111; iir1 += tile)
        for (int64_t iir0 = ir010; iir0 < ir011; iir0 += tile)
            for (int64_t ir1 = iir1; ir1 < iir1 + tile && ir1 < ir111; ++ir1)
            {
                // Splits the flat row number: with ne11 = 4 and ne12 = 3, ir1 = 17 gives i13 = 1,
                // i12 = 1 and i11 = 1.
                const int64_t i13 = ir1 / (ne12 * ne11);
                const int64_t i12 = (ir1 - i13 * ne12 * ne11) / ne11;
                const int64_t i11 = ir1 - i13 * ne12 * ne11 - i12 * ne11;
                const int64_t i03 = i13 / r3;
                const int64_t i02 = i12 / r2;
                const char* partner = converted ? wdata + static_cast<size_t>(ir1) * row_size : ggml_row_ptr(src1, i11, i12, i13);
                const int64_t last = std::min(iir0 + tile, ir011);
                for (int64_t ir0 = iir0; ir0 < last; ++ir0)
                    traits.vec_dot(static_cast<int>(ne00), &tmp[ir0 - iir0], ggml_row_ptr(src0, ir0, i02, i03), partner);
                // A plain copy is enough since the entry point demands nb0 == sizeof(float).
                std::memcpy(ggml_row_ptr(dst, i11, i12, i13) + iir0 * nb0, tmp, static_cast<size_t>(last - iir0) * sizeof(float));
            }
}

// out_prod_rows only adds to dst, so old contents would end up in the result without this.
void clear_in_init(const ggml_compute_params* params, ggml_tensor* dst)
{
    if (params->type == GGML_TASK_INIT)
        std::memset(dst->data, 0, ggml_nbytes(dst));
}

/** dst row (i1, i2, i3) += src0 row (j, i2, i3) times src1 (i1, j, i2, i3), j ascending. The
    source row comes through row(j, i2, i3), which converts it when it is quantised. */
template <class SourceRow>
void out_prod_rows(const ggml_compute_params* params, const ggml_tensor* src1, ggml_tensor* dst, int64_t ne01, SourceRow row)
{
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(dst), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const ggml_row_index i = ggml_row_of(r, dst);
        float* d = floats(ggml_row_ptr(dst, i));
        for (int64_t j = 0; j < ne01; ++j)
        {
            // src1 is read one value at a time through its strides, so its rows need not be
            // packed.
            const float s = *floats(static_cast<const char*>(src1->data) + i.i1 * src1->nb[0] + j * src1->nb[1] + i.i2 * src1->nb[2]
                                    + i.i3 * src1->nb[3]);
            ggml_row_mad(static_cast<int>(dst->ne[0]), d, row(j, i.i2, i.i3), s);
        }
    }
}

// A dst row is as long as a src0 row, and there is one for each value of a src1 row. Plane counts
// must agree exactly, as nothing is repeated here, unlike in mul_mat.
void out_prod_checks(const ggml_tensor* src0, const ggml_tensor* src1, const ggml_tensor* dst, bool quantised)
{
    GGML_BINARY_OP_LOCALS
    GGML_ASSERT(ne02 == ne12);
    GGML_ASSERT(ne03 == ne13);
    GGML_ASSERT(ne2 == ne12);
    GGML_ASSERT(ne3 == ne13);
    const ggml_type type = src0->type;
    if (quantised)
        GGML_ASSERT(nb00 == ggml_type_size(type));
    else
        GGML_ASSERT(nb00 == sizeof(float));
    GGML_ASSERT(nb0 == sizeof(float));
    GGML_ASSERT(ne0 == ne00);
    GGML_ASSERT(ne1 == ne10);
    GGML_ASSERT(ne2 == ne02);
    GGML_ASSERT(ne3 == ne03);
}

void out_prod_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    out_prod_checks(src0, src1, dst, false);
    clear_in_init(params, dst);
    if (params->type != GGML_TASK_COMPUTE)
        return;
    out_prod_rows(params, src1, dst, src0->ne[1],
                  [src0](int64_t j, int64_t i2, int64_t i3) { return floats(ggml_row_ptr(src0, j, i2, i3)); });
}

void out_prod_q(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    out_prod_checks(src0, src1, dst, true);
    clear_in_init(params, dst);
    if (params->type != GGML_TASK_COMPUTE)
        return;
    const ggml_to_float_t to_float = ggml_get_type_traits(src0->type).to_float;
    // Each task decodes into its own slice of dst->ne[0] floats, equal to a src0 row by the checks
    // above; a shared one would be overwritten by other tasks.
    float* slice = ggml_task_slice(params, dst->ne[0]);
    out_prod_rows(params, src1, dst, src0->ne[1], [src0, slice, to_float](int64_t j, int64_t i2, int64_t i3) {
        to_float(ggml_row_ptr(src0, j, i2, i3), slice, static_cast<int>(src0->ne[0]));
        return static_cast<const float*>(slice);
    });
}

} // namespace

// The checks run in each phase, before either route is taken. dst gets a column per src0 row and a
// row per src1 row.
void ggml_compute_forward_mul_mat(const ggml_compute_params* params, ggml_tensor* tensor)
{
    const ggml_tensor* src0 = tensor->src[0];
    const ggml_tensor* src1 = tensor->src[1];
    const ggml_tensor* dst = tensor;
    GGML_BINARY_OP_LOCALS
    GGML_ASSERT(ne0 == ne01);
    GGML_ASSERT(ne1 == ne11);
    GGML_ASSERT(ne2 == ne12);
    GGML_ASSERT(ne3 == ne13);
    const ggml_type type = src0->type;
    GGML_ASSERT(nb00 == ggml_type_size(type));
    GGML_ASSERT(nb10 == sizeof(float));
    GGML_ASSERT(nb0 == sizeof(float));
    GGML_ASSERT(nb0 <= nb1);
    GGML_ASSERT(nb1 <= nb2);
    GGML_ASSERT(nb2 <= nb3);
    switch (type)
    {
        case GGML_TYPE_F32:
        case GGML_TYPE_F16:
        case GGML_TYPE_Q4_0:
        case GGML_TYPE_Q4_1:
        case GGML_TYPE_Q5_0:
        case GGML_TYPE_Q5_1:
        case GGML_TYPE_Q8_0: break;
        default: GGML_ASSERT(false);
    }
    // The test sees only the tensors, not the task or phase, so the dot route's COMPUTE finds the
    // rows its INIT converted.
    if (ggml_compute_forward_mul_mat_use_blas(src0, src1, dst))
        mul_mat_blas(params, src0, src1, tensor);
    else
        mul_mat_dot(params, src0, src1, tensor);
}

// Picks the row reader by the type of src0; F16, though accepted by mul_mat, ends in the assertion
// here.
void ggml_compute_forward_out_prod(const ggml_compute_params* params, ggml_tensor* tensor)
{
    switch (tensor->src[0]->type)
    {
        case GGML_TYPE_F32: out_prod_f32(params, tensor->src[0], tensor->src[1], tensor); break;
        case GGML_TYPE_Q4_0:
        case GGML_TYPE_Q4_1:
        case GGML_TYPE_Q5_0:
        case GGML_TYPE_Q5_1:
        case GGML_TYPE_Q8_0: out_prod_q(params, tensor->src[0], tensor->src[1], tensor); break;
        default: GGML_ASSERT(false);
    }
}
