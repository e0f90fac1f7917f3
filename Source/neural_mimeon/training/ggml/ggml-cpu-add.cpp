// ADD and ADD1: sums with broadcasting, in f32, f16 and the quantised row formats.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"
#include "Source/neural_mimeon/training/ggml/ggml-type-traits.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <cstring>

namespace
{

// Strides are in bytes, so rows are addressed as char pointers and viewed as elements only once
// the address is complete.
const float* floats(const char* p) { return reinterpret_cast<const float*>(p); }
float* floats(char* p) { return reinterpret_cast<float*>(p); }
const ggml_fp16_t* halves(const char* p) { return reinterpret_cast<const ggml_fp16_t*>(p); }
ggml_fp16_t* halves(char* p) { return reinterpret_cast<ggml_fp16_t*>(p); }

// The quantised formats that both dispatchers accept for src0; any other type that is neither f32
// nor f16 ends in their failing assertion.
bool isQuantisedWithRows(ggml_type type)
{
    return type == GGML_TYPE_Q4_0 || type == GGML_TYPE_Q4_1 || type == GGML_TYPE_Q5_0 || type == GGML_TYPE_Q5_1 || type == GGML_TYPE_Q8_0;
}

/** dst = src0 + src1, src1 repeated over src0 in all four dimensions. */
void add_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    // The shape check stands before the phase test, so it runs in every phase, not only when
    // computing.
    GGML_ASSERT(ggml_can_repeat(src1, src0) && ggml_are_same_shape(src0, dst));
    if (!ggml_is_compute_phase(params))
        return;
    GGML_BINARY_OP_LOCALS
    const int nr = ggml_nrows32(src0);

    // The row path needs packed src0 and dst rows, and a src1 whose rows either match src0's
    // length or hold a single value. src0 of 4 x 3 with src1 of 4 x 1 or 1 x 3 qualifies; src1 of
    // 2 x 3 goes element by element.
    if (nb00 == sizeof(float) && nb0 == sizeof(float) && (ggml_can_repeat_rows(src1, src0) || (nb10 == sizeof(float) && ne10 == 1)))
    {
        // A whole src1 row, or one src1 value, per row of src0.
        const ggml_task_range rows = ggml_block_range(nr, params);
        // Each task writes only the dst rows of its own block, so the tasks need no locking. Ten
        // rows over four tasks split into 3, 3, 3 and 1.
        for (int r = rows.first; r < rows.last; ++r)
        {
            const ggml_row_index i = ggml_row_of(r, src0);
            float* d = floats(ggml_row_ptr(dst, i));
            const float* s0 = floats(ggml_row_ptr(src0, i));
            // The remainders repeat src1 over the outer dimensions: with ne11 = 2, row i1 = 5 of
            // src0 takes row 1 of src1.
            const char* s1 = ggml_row_ptr(src1, i.i1 % ne11, i.i2 % ne12, i.i3 % ne13);
            // Differing lengths can only mean ne10 == 1 here, by the condition above. When both
            // lengths are 1, the row branches give the same sum.
            if (ne10 != ne00)
                ggml_row_add_scalar(static_cast<int>(ne0), d, s0, *floats(s1));
            else if (nb10 == sizeof(float))
                ggml_row_add(static_cast<int>(ne0), d, s0, floats(s1));
            else
                for (int64_t i0 = 0; i0 < ne0; ++i0)
                    d[i0] = s0[i0] + *floats(s1 + i0 * nb10);
        }
        return;
    }

    // Element by element, every operand through its own strides: the flat elements of src0 split
    // in blocks, the counters advanced from the block's first element.
    const ggml_task_range elements = ggml_block_range(nr * static_cast<int>(ne00), params);
    // Besides sparing idle tasks, this return keeps an empty tensor from reaching the divisions by
    // ne00 and the row counts below.
    if (elements.first >= elements.last)
        return;
    // With ne00 = 4, ne01 = 3 and ne02 = 2, a block starting at element 18 begins at i0 = 2 of row
    // 4, which is i1 = 1, i2 = 1, i3 = 0.
    int64_t i0 = elements.first % ne00;
    ggml_row_index i = ggml_row_of(elements.first / ne00, src0);
    for (int j = elements.first; j < elements.last; ++j)
    {
        const char* s0 = ggml_row_ptr(src0, i) + i0 * nb00;
        // The counters follow src0; src1's indices are derived from them by remainder, so a src1
        // shorter in any dimension starts again at its own first element.
        const char* s1 = ggml_row_ptr(src1, i.i1 % ne11, i.i2 % ne12, i.i3 % ne13) + (i0 % ne10) * nb10;
        *floats(ggml_row_ptr(dst, i) + i0 * nb0) = *floats(s0) + *floats(s1);
        // The counters carry like an odometer, i0 fastest, which avoids dividing for every
        // element. i3 needs no wrap: the loop ends at the block's last element, inside the tensor.
        if (++i0 == ne00)
        {
            i0 = 0;
            if (++i.i1 == ne01)
            {
                i.i1 = 0;
                if (++i.i2 == ne02)
                {
                    i.i2 = 0;
                    ++i.i3;
                }
            }
        }
    }
}

/** dst = half(float(src0) + src1) for src1 in f32 or f16, shapes equal. */
template <ggml_type Src1Type>
void add_f16(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    // Unlike add_f32 there is no broadcasting: src1 must have src0's exact shape, so one row index
    // serves all three tensors.
    GGML_ASSERT(ggml_are_same_shape(src0, src1) && ggml_are_same_shape(src0, dst));
    if (!ggml_is_compute_phase(params))
        return;
    GGML_BINARY_OP_LOCALS
    GGML_ASSERT(src0->type == GGML_TYPE_F16);
    if constexpr (Src1Type == GGML_TYPE_F32)
        GGML_ASSERT(src1->type == GGML_TYPE_F32);
    else
        GGML_ASSERT(src1->type == GGML_TYPE_F16);
    GGML_ASSERT(dst->type == GGML_TYPE_F16);
    // Elements are indexed directly within a row, so all three tensors need packed elements. Rows
    // are still reached through each tensor's own strides and may be apart.
    GGML_ASSERT(nb0 == sizeof(ggml_fp16_t));
    GGML_ASSERT(nb00 == sizeof(ggml_fp16_t));
    if (nb10 != ggml_type_size(Src1Type))
        GGML_ASSERT(false);

    const ggml_task_range rows = ggml_block_range(ggml_nrows32(src0), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const ggml_row_index i = ggml_row_of(r, src0);
        ggml_fp16_t* d = halves(ggml_row_ptr(dst, i));
        const ggml_fp16_t* s0 = halves(ggml_row_ptr(src0, i));
        const char* s1 = ggml_row_ptr(src1, i);
        for (int64_t i0 = 0; i0 < ne0; ++i0)
        {
            // The template argument fixes this choice at compile time; only the matching view of
            // s1 is ever read.
            const float v = Src1Type == GGML_TYPE_F32 ? floats(s1)[i0] : ggml_f16_to_f32(halves(s1)[i0]);
            // The sum is formed in f32 and rounded to half once, on storing. Each element is read
            // before its place is written, so dst may share src0's storage.
            d[i0] = ggml_f32_to_f16(ggml_f16_to_f32(s0[i0]) + v);
        }
    }
}

/** Per row: src0's row widened to f32 in the task's slice, the src1 row added, the sum written
    back in dst's type. */
void add_q_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    GGML_ASSERT(ggml_are_same_shape(src0, src1) && ggml_are_same_shape(src0, dst));
    if (!ggml_is_compute_phase(params))
        return;
    GGML_BINARY_OP_LOCALS
    const ggml_type type = src0->type;
    // For a quantised type the first stride is the size of a block, not of one element. The checks
    // on nb0 to nb3 refuse a dst whose strides are out of ascending order, as after a transpose.
    GGML_ASSERT(nb00 == ggml_type_size(type));
    GGML_ASSERT(nb10 == sizeof(float));
    GGML_ASSERT(nb0 <= nb1);
    GGML_ASSERT(nb1 <= nb2);
    GGML_ASSERT(nb2 <= nb3);
    GGML_ASSERT(ggml_is_quantized(src0->type));
    GGML_ASSERT(src1->type == GGML_TYPE_F32);

    // The two conversions come from different tensors: src0's type decides how a row is read,
    // dst's how it is written. They need not be the same type.
    const ggml_to_float_t to_float = ggml_get_type_traits(type).to_float;
    const ggml_from_float_t from_float = ggml_get_type_traits(dst->type).from_float;
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(src0), params);
    // A task can be left without rows: five rows over four tasks split into 2, 2, 1 and 0. It
    // leaves before asking for scratch it would not use.
    if (rows.first >= rows.last)
        return;
    // The slice holds one row and is reused for each. With ne00 = 64, task 2 starts (64 + 16) * 2
    // = 160 floats into the buffer, clear of the other tasks' slices.
    float* const wdata = ggml_task_slice(params, ne00);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const ggml_row_index i = ggml_row_of(r, src0);
        // Widening overwrites the whole slice, so nothing of the previous row remains when src1 is
        // accumulated into it.
        to_float(ggml_row_ptr(src0, i), wdata, static_cast<int>(ne00));
        ggml_row_acc(static_cast<int>(ne00), wdata, floats(ggml_row_ptr(src1, i)));
        // A type without a from_float gets the f32 row copied as bytes, ne0 * nb0 of them.
        if (from_float != nullptr)
            from_float(wdata, ggml_row_ptr(dst, i), static_cast<int>(ne00));
        else
            std::memcpy(ggml_row_ptr(dst, i), wdata, static_cast<size_t>(ne0) * nb0);
    }
}

/** dst = src0 + v, v the one value of src1. */
void add1_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    GGML_ASSERT(ggml_are_same_shape(src0, dst));
    GGML_ASSERT(ggml_is_scalar(src1));
    if (!ggml_is_compute_phase(params))
        return;
    GGML_UNARY_OP_LOCALS
    GGML_ASSERT(nb0 == sizeof(float));
    GGML_ASSERT(nb00 == sizeof(float));
    // The value is read once, ahead of the loop, and serves every row; src1 has no part in the row
    // indexing.
    const float v = *static_cast<const float*>(src1->data);
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(src0), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const ggml_row_index i = ggml_row_of(r, src0);
        ggml_row_add_scalar(static_cast<int>(ne0), floats(ggml_row_ptr(dst, i)), floats(ggml_row_ptr(src0, i)), v);
    }
}

// dst = half(float(src0) + v), v the one value of src1 in f32 or f16. A half v is widened once
// before the loop, while each src0 element is widened, summed and rounded back in turn.
template <ggml_type Src1Type>
void add1_f16(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    GGML_ASSERT(ggml_are_same_shape(src0, dst));
    GGML_ASSERT(ggml_is_scalar(src1));
    if (!ggml_is_compute_phase(params))
        return;
    GGML_UNARY_OP_LOCALS
    GGML_ASSERT(src0->type == GGML_TYPE_F16);
    if constexpr (Src1Type == GGML_TYPE_F32)
        GGML_ASSERT(src1->type == GGML_TYPE_F32);
    else
        GGML_ASSERT(src1->type == GGML_TYPE_F16);
    GGML_ASSERT(dst->type == GGML_TYPE_F16);
    GGML_ASSERT(nb0 == sizeof(ggml_fp16_t));
    GGML_ASSERT(nb00 == sizeof(ggml_fp16_t));
    const float v =
        Src1Type == GGML_TYPE_F32 ? *static_cast<const float*>(src1->data) : ggml_f16_to_f32(*static_cast<const ggml_fp16_t*>(src1->data));
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(src0), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const ggml_row_index i = ggml_row_of(r, src0);
        ggml_fp16_t* d = halves(ggml_row_ptr(dst, i));
        const ggml_fp16_t* s0 = halves(ggml_row_ptr(src0, i));
        for (int64_t i0 = 0; i0 < ne0; ++i0)
            d[i0] = ggml_f32_to_f16(ggml_f16_to_f32(s0[i0]) + v);
    }
}

// Adds the one value of src1 to a quantised tensor, row by row through the task's slice: widen,
// add, quantise again. The stored result is therefore rounded to the format, not an exact sum.
void add1_q_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    GGML_ASSERT(ggml_are_same_shape(src0, dst));
    GGML_ASSERT(ggml_is_scalar(src1));
    if (!ggml_is_compute_phase(params))
        return;
    GGML_UNARY_OP_LOCALS
    const ggml_type type = src0->type;
    GGML_ASSERT(nb00 == ggml_type_size(type));
    GGML_ASSERT(nb0 <= nb1);
    GGML_ASSERT(nb1 <= nb2);
    GGML_ASSERT(nb2 <= nb3);
    GGML_ASSERT(ggml_is_quantized(src0->type));
    // Equal types let one traits record serve both directions, so from_float is called without the
    // null test of add_q_f32.
    GGML_ASSERT(dst->type == src0->type);
    GGML_ASSERT(src1->type == GGML_TYPE_F32);

    const float v = *static_cast<const float*>(src1->data);
    const ggml_type_traits_t& traits = ggml_get_type_traits(type);
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(src0), params);
    if (rows.first >= rows.last)
        return;
    // Sized by ne0, which equals ne00 by the shape check above.
    float* const wdata = ggml_task_slice(params, ne0);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const ggml_row_index i = ggml_row_of(r, src0);
        traits.to_float(ggml_row_ptr(src0, i), wdata, static_cast<int>(ne0));
        ggml_row_acc_scalar(static_cast<int>(ne0), wdata, v);
        traits.from_float(wdata, ggml_row_ptr(dst, i), static_cast<int>(ne0));
    }
}

} // namespace

// src0's type picks the kernel; src1's type is consulted here only when src0 is f16. The phase is
// passed on untested, since each kernel returns by itself when there is nothing to compute.
void ggml_compute_forward_add(const ggml_compute_params* params, ggml_tensor* tensor)
{
    const ggml_tensor* src0 = tensor->src[0];
    const ggml_tensor* src1 = tensor->src[1];
    if (src0->type == GGML_TYPE_F32)
        add_f32(params, src0, src1, tensor);
    else if (src0->type == GGML_TYPE_F16 && src1->type == GGML_TYPE_F16)
        add_f16<GGML_TYPE_F16>(params, src0, src1, tensor);
    else if (src0->type == GGML_TYPE_F16 && src1->type == GGML_TYPE_F32)
        add_f16<GGML_TYPE_F32>(params, src0, src1, tensor);
    else if (isQuantisedWithRows(src0->type))
        add_q_f32(params, src0, src1, tensor);
    else
        GGML_ASSERT(false);
}

// The same choice as for ADD, with kernels that require src1 to be a scalar. An f16 src0 with a
// src1 that is neither f16 nor f32 matches no branch and fails the assertion.
void ggml_compute_forward_add1(const ggml_compute_params* params, ggml_tensor* tensor)
{
    const ggml_tensor* src0 = tensor->src[0];
    const ggml_tensor* src1 = tensor->src[1];
    if (src0->type == GGML_TYPE_F32)
        add1_f32(params, src0, src1, tensor);
    else if (src0->type == GGML_TYPE_F16 && src1->type == GGML_TYPE_F16)
        add1_f16<GGML_TYPE_F16>(params, src0, src1, tensor);
    else if (src0->type == GGML_TYPE_F16 && src1->type == GGML_TYPE_F32)
        add1_f16<GGML_TYPE_F32>(params, src0, src1, tensor);
    else if (isQuantisedWithRows(src0->type))
        add1_q_f32(params, src0, src1, tensor);
    else
        GGML_ASSERT(false);
}
