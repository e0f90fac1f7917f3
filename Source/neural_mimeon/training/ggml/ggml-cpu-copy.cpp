// The copy kernel of DUP, CPY and CONT: the k-th element of src0 in row-major order of its
// indices becomes the k-th element of dst in row-major order of dst's, converted to dst's type.
// Shapes may differ, only the element counts agree; src0 may be any view.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"
#include "Source/neural_mimeon/training/ggml/ggml-type-traits.h"

#include <algorithm>
#include <cstring>

namespace
{

bool rowsCarryPadding(const ggml_tensor* t) { return ggml_blck_size(t->type) == 1 && t->ne[0] % ggml_row_padding(t->type) != 0; }

/** Both tensors contiguous, of one type, and their stored bytes in the same order. */
bool sameLayout(const ggml_tensor* src0, const ggml_tensor* dst)
{
    return ggml_is_contiguous(src0) && ggml_is_contiguous(dst) && src0->type == dst->type
           && ((!rowsCarryPadding(src0) && !rowsCarryPadding(dst)) || src0->ne[0] == dst->ne[0]);
}

/** ggml_nbytes(dst) bytes verbatim, padding included, split by elements (blocks). */
void blockCopy(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    GGML_ASSERT(ggml_nelements(dst) == ggml_nelements(src0));
    GGML_ASSERT(ggml_is_contiguous(dst) && ggml_is_contiguous(src0));
    GGML_ASSERT(src0->type == dst->type);
    if (!ggml_is_compute_phase(params))
        return;
    const size_t nb0 = dst->nb[0];
    const ggml_task_range units = ggml_block_range(static_cast<int>(ggml_nbytes(dst) / nb0), params);
    if (units.first < units.last)
        std::memcpy(static_cast<char*>(dst->data) + units.first * nb0, static_cast<const char*>(src0->data) + units.first * nb0,
                    static_cast<size_t>(units.last - units.first) * nb0);
}

float loadFloat(const char* p, ggml_type type)
{
    return type == GGML_TYPE_F32 ? *reinterpret_cast<const float*>(p) : ggml_f16_to_f32(*reinterpret_cast<const ggml_fp16_t*>(p));
}

void storeFloat(char* p, ggml_type type, float v)
{
    if (type == GGML_TYPE_F32)
        *reinterpret_cast<float*>(p) = v;
    else
        *reinterpret_cast<ggml_fp16_t*>(p) = ggml_f32_to_f16(v);
}

/** n elements of f32 or f16, from s (ss bytes apart) to d (ds bytes apart). */
void convertRun(int64_t n, const char* s, size_t ss, ggml_type st, char* d, size_t ds, ggml_type dt)
{
    const size_t sts = ggml_type_size(st);
    const size_t dts = ggml_type_size(dt);
    const int count = static_cast<int>(n);
    if (ss == sts && ds == dts)
    {
        if (st == dt)
            std::memcpy(d, s, static_cast<size_t>(n) * sts);
        else if (st == GGML_TYPE_F32)
            ggml_f32_to_f16_row(reinterpret_cast<const float*>(s), reinterpret_cast<ggml_fp16_t*>(d), count);
        else
            ggml_f16_to_f32_row(reinterpret_cast<const ggml_fp16_t*>(s), reinterpret_cast<float*>(d), count);
        return;
    }
    for (int i = 0; i < count; ++i)
        if (st == dt)
            std::memcpy(d + i * ds, s + i * ss, sts); // a copy keeps every bit, NaN payloads included
        else
            storeFloat(d + i * ds, dt, loadFloat(s + i * ss, st));
}

/** Element types in and out: the task's source rows (rows of dimension 1 split in blocks, in
    every plane), each element placed at its flat number in dst through dst's strides. */
void copyElements(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    GGML_UNARY_OP_LOCALS
    const ggml_task_range rows = ggml_block_range(static_cast<int>(ne01), params);
    for (int64_t i03 = 0; i03 < ne03; ++i03)
        for (int64_t i02 = 0; i02 < ne02; ++i02)
            for (int64_t i01 = rows.first; i01 < rows.last; ++i01)
            {
                const char* s = ggml_row_ptr(src0, i01, i02, i03);
                const int64_t k = ((i03 * ne02 + i02) * ne01 + i01) * ne00;
                int64_t i10 = k % ne0;
                int64_t i11 = (k / ne0) % ne1;
                int64_t i12 = (k / ne0 / ne1) % ne2;
                int64_t i13 = k / ne0 / ne1 / ne2;
                for (int64_t remaining = ne00; remaining > 0;)
                {
                    // The run of the source row that lands in one destination row.
                    const int64_t run = std::min(remaining, ne0 - i10);
                    convertRun(run, s, nb00, src0->type, ggml_row_ptr(dst, i11, i12, i13) + i10 * nb0, nb0, dst->type);
                    s += run * nb00;
                    remaining -= run;
                    i10 += run;
                    if (i10 == ne0)
                    {
                        i10 = 0;
                        if (++i11 == ne1)
                        {
                            i11 = 0;
                            if (++i12 == ne2)
                            {
                                i12 = 0;
                                if (++i13 == ne3)
                                    i13 = 0;
                            }
                        }
                    }
                }
            }
}

/** To a block type: whole source rows through the type's conversion from f32, at the flat
    position of each row's first element (dst contiguous, rows of whole blocks, packed source
    rows); an f16 row is widened in the task's slice first. */
void copyToBlocks(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    GGML_UNARY_OP_LOCALS
    const ggml_type_traits_t& traits = ggml_get_type_traits(dst->type);
    if (!ggml_is_contiguous(dst) || nb00 != ggml_type_size(src0->type) || ne00 % traits.blck_size != 0 || traits.from_float == nullptr)
        GGML_ASSERT(false);
    const ggml_task_range rows = ggml_block_range(static_cast<int>(ne01), params);
    float* const widened = src0->type == GGML_TYPE_F16 && rows.first < rows.last ? ggml_task_slice(params, ne00) : nullptr;
    for (int64_t i03 = 0; i03 < ne03; ++i03)
        for (int64_t i02 = 0; i02 < ne02; ++i02)
            for (int64_t i01 = rows.first; i01 < rows.last; ++i01)
            {
                const char* s = ggml_row_ptr(src0, i01, i02, i03);
                const int64_t k = ((i03 * ne02 + i02) * ne01 + i01) * ne00;
                char* d = static_cast<char*>(dst->data) + k / traits.blck_size * traits.type_size;
                if (widened != nullptr)
                {
                    ggml_f16_to_f32_row(reinterpret_cast<const ggml_fp16_t*>(s), widened, static_cast<int>(ne00));
                    traits.from_float(widened, d, static_cast<int>(ne00));
                }
                else
                    traits.from_float(reinterpret_cast<const float*>(s), d, static_cast<int>(ne00));
            }
}

void copyFromFloats(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    GGML_ASSERT(ggml_nelements(dst) == ggml_nelements(src0));
    if (!ggml_is_compute_phase(params) || ggml_nelements(dst) == 0)
        return;
    if (dst->type == GGML_TYPE_F32 || dst->type == GGML_TYPE_F16)
        copyElements(params, src0, dst);
    else if (ggml_is_quantized(dst->type))
        copyToBlocks(params, src0, dst);
    else
        GGML_ASSERT(false);
}

} // namespace

void ggml_compute_forward_dup(const ggml_compute_params* params, ggml_tensor* tensor)
{
    const ggml_tensor* src0 = tensor->src[0];
    if (sameLayout(src0, tensor))
    {
        blockCopy(params, src0, tensor);
        return;
    }
    switch (src0->type)
    {
        case GGML_TYPE_F32:
        case GGML_TYPE_F16: copyFromFloats(params, src0, tensor); break;
        default: GGML_ASSERT(false);
    }
}
