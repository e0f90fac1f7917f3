// The row gathers GET_ROWS (f32 and f16 rows; the quantised ones are the dispatcher's) and
// GET_ROWS_BACK, DIAG, and the triangular masks DIAG_MASK_INF and DIAG_MASK_ZERO.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <cmath>
#include <cstring>

namespace
{

// Gathers rows by number, scatters them back as sums, expands vectors into diagonal matrices and
// overwrites the part of a matrix right of a shifted diagonal. The public functions pass the
// tensor's sources to kernels in the unnamed namespace, most after a type check. The phases
// matter: get_rows and diag_f32 do their work in the compute phase alone, while get_rows_back and
// diag_mask_f32 prepare dst in the init phase and change it in the compute phase, so init must
// finish first. The phases share no state but dst's data.
const float* floats(const char* p) { return reinterpret_cast<const float*>(p); }
float* floats(char* p) { return reinterpret_cast<float*>(p); }
const ggml_fp16_t* halves(const char* p) { return reinterpret_cast<const ggml_fp16_t*>(p); }

// Steps by nb[1] alone, so a row number running past ne[1] reaches the next plane only where
// planes follow each other without gaps.
char* rowAt(const ggml_tensor* t, int64_t r) { return static_cast<char*>(t->data) + r * t->nb[1]; }

/** One source row widened to float into y (n values). */
void widen(ggml_type type, const char* x, float* y, int n)
{
    if (type == GGML_TYPE_F16)
        ggml_f16_to_f32_row(halves(x), y, n);
    else
        ggml_row_copy(n, y, x);
}

// dst row i receives source row rows[i] as floats. With rows = {2, 0, 2}, dst holds source rows 2,
// 0 and 2; repeats are simply copied again.
void get_rows(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    const int nc = static_cast<int>(src0->ne[0]);
    const int64_t n = ggml_nelements(src1);
    // The indices are read as one flat int32 array, whatever the shape of src1.
    const int32_t* rows = static_cast<const int32_t*>(src1->data);
    for (int64_t i = 0; i < n; ++i)
    {
        // A row number from outside the source would read outside its storage.
        GGML_ASSERT(rows[i] >= 0 && rows[i] < src0->ne[1]);
        widen(src0->type, rowAt(src0, rows[i]), floats(rowAt(dst, i)), nc);
    }
}

// The reverse of get_rows: source row i is added to dst row rows[i]. With rows = {2, 0, 2}, dst
// row 2 becomes x0 + x2, row 0 becomes x1 and row 1 stays zero.
void get_rows_back(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    GGML_ASSERT(params->ith == 0);
    // The init phase clears dst as one block of ggml_nbytes, which needs an unbroken layout.
    GGML_ASSERT(ggml_is_contiguous(dst));
    const int nc = static_cast<int>(src0->ne[0]);
    GGML_ASSERT(dst->ne[0] == nc);
    if (src0->type == GGML_TYPE_F16)
        GGML_ASSERT(src0->nb[0] == sizeof(ggml_fp16_t));
    else
        GGML_ASSERT(src0->nb[0] == sizeof(float));
    if (params->type == GGML_TASK_INIT)
    {
        // The compute phase only adds, so without this clearing the old contents of dst would
        // enter the sums, and rows that no index names would keep them.
        std::memset(dst->data, 0, ggml_nbytes(dst));
        return;
    }
    if (params->type != GGML_TASK_COMPUTE)
        return;
    const int64_t n = ggml_nelements(src1);
    const int32_t* rows = static_cast<const int32_t*>(src1->data);
    for (int64_t i = 0; i < n; ++i)
    {
        // Here the row number selects where to write, so it is checked against dst's rows, not the
        // source's.
        GGML_ASSERT(rows[i] >= 0 && rows[i] < dst->ne[1]);
        float* d = floats(rowAt(dst, rows[i]));
        const char* x = rowAt(src0, i);
        // Rows named several times accumulate in index order.
        for (int k = 0; k < nc; ++k)
            d[k] += src0->type == GGML_TYPE_F16 ? ggml_f16_to_f32(halves(x)[k]) : floats(x)[k];
    }
}

// Each source plane holds one row, which becomes the diagonal of a square dst plane: {3, 5} gives
// the rows {3, 0} and {0, 5}.
void diag_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    GGML_ASSERT(params->ith == 0);
    if (!ggml_is_compute_phase(params))
        return;
    GGML_UNARY_OP_LOCALS
    GGML_ASSERT(ne00 == ne0);
    GGML_ASSERT(ne00 == ne1);
    GGML_ASSERT(ne01 == 1);
    GGML_ASSERT(ne02 == ne2);
    GGML_ASSERT(ne03 == ne3);
    GGML_ASSERT(nb00 == sizeof(float));
    GGML_ASSERT(nb0 == sizeof(float));
    for (int64_t i3 = 0; i3 < ne3; ++i3)
        for (int64_t i2 = 0; i2 < ne2; ++i2)
        {
            const float* x = floats(ggml_row_ptr(src0, 0, i2, i3));
            for (int64_t i1 = 0; i1 < ne1; ++i1)
            {
                float* d = floats(ggml_row_ptr(dst, i1, i2, i3));
                // Off-diagonal elements are written as zeros here, so dst needs no clearing
                // beforehand.
                for (int64_t i0 = 0; i0 < ne0; ++i0)
                    d[i0] = i0 == i1 ? x[i1] : 0.0f;
            }
        }
}

// Overwrites with value the elements whose column exceeds n_past + row, and leaves the others as
// copied from the source or as they stood in place.
void diag_mask_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst, float value)
{
    const int n_past = ggml_get_op_params_i32(dst, 0);
    GGML_ASSERT(n_past >= 0);
    // Only a mask into another buffer needs equal sizes and gapless layouts, because it starts
    // with a copy of the whole block; an in-place mask skips both.
    if (params->type == GGML_TASK_INIT && dst->data != src0->data)
    {
        GGML_ASSERT(ggml_nelements(dst) == ggml_nelements(src0));
        GGML_ASSERT(ggml_is_contiguous(dst) && ggml_is_contiguous(src0));
    }
    GGML_ASSERT(dst->nb[0] == sizeof(float));
    GGML_ASSERT(src0->nb[0] == sizeof(float));
    if (params->type == GGML_TASK_INIT)
    {
        // The copy belongs to init because the compute tasks write only masked elements; a copy
        // made later would undo their work.
        if (dst->data != src0->data)
            std::memcpy(dst->data, src0->data, ggml_nbytes(dst));
        return;
    }
    if (params->type != GGML_TASK_COMPUTE)
        return;
    const int64_t nc = dst->ne[0];
    const int64_t nr = dst->ne[1];
    // Planes through both plane strides, not k nb[2]: an in-place mask may be a view.
    for (int64_t i3 = 0; i3 < dst->ne[3]; ++i3)
        for (int64_t i2 = 0; i2 < dst->ne[2]; ++i2)
            for (int64_t j = params->ith; j < nr; j += params->nth)
            {
                float* row = floats(ggml_row_ptr(dst, j, i2, i3));
                // With n_past = 1 and 4 columns, row 0 masks columns 2 and 3, row 1 masks column
                // 3, and from row 2 on the loop is empty.
                for (int64_t i = n_past + j + 1; i < nc; ++i)
                    row[i] = value;
            }
}

// The kernels reinterpret the data as float without looking at the type, so this must run before
// them.
void requireF32(const ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
}

} // namespace

// The source must be f16 or f32: widen treats whatever is not f16 as float.
void ggml_compute_forward_get_rows_float(const ggml_compute_params* params, ggml_tensor* tensor)
{
    get_rows(params, tensor->src[0], tensor->src[1], tensor);
}

void ggml_compute_forward_get_rows_back(const ggml_compute_params* params, ggml_tensor* tensor)
{
    switch (tensor->src[0]->type)
    {
        case GGML_TYPE_F32:
        case GGML_TYPE_F16: get_rows_back(params, tensor->src[0], tensor->src[1], tensor); break;
        default: GGML_ASSERT(false);
    }
}

void ggml_compute_forward_diag(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor);
    diag_f32(params, tensor->src[0], tensor);
}

void ggml_compute_forward_diag_mask_inf(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor);
    // soft_max_f32 maps an element of exactly -INFINITY to a weight of zero, so masked positions
    // take no share.
    diag_mask_f32(params, tensor->src[0], tensor, -INFINITY);
}

void ggml_compute_forward_diag_mask_zero(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor);
    diag_mask_f32(params, tensor->src[0], tensor, 0.0f);
}
