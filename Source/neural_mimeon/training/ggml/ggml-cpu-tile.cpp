// REPEAT, REPEAT_BACK and CONCAT: tiling a tensor, summing the tiles back, and joining two
// tensors along dimension 2.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <cstring>

namespace
{

/** dst tiled with copies of src0, tiles in the order (i3, k3, i2, k2, i1, k1, i0); one task. */
template <class Element>
void repeat(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    GGML_ASSERT(params->ith == 0);
    // Every dimension of dst must be a whole multiple of the source's, or the tile counts below
    // would leave a remainder unfilled.
    GGML_ASSERT(ggml_can_repeat(src0, dst));
    if (!ggml_is_compute_phase(params))
        return;
    GGML_UNARY_OP_LOCALS
    if constexpr (sizeof(Element) == sizeof(float))
    {
        // Whole rows are copied as bytes, which is right only when elements lie next to each other
        // in both tensors.
        GGML_ASSERT(nb0 == sizeof(float));
        GGML_ASSERT(nb00 == sizeof(float));
    }
    else
    {
        GGML_ASSERT(nb0 == sizeof(ggml_fp16_t));
        GGML_ASSERT(nb00 == sizeof(ggml_fp16_t));
    }
    // Leaves before the divisions below, whose divisors are the source's sizes and may be zero
    // when there is nothing to fill.
    if (ggml_nelements(dst) == 0)
        return;
    // Tiles per dimension: a source row of 2 floats in a dst row of 6 gives nr0 = 3 and rowBytes =
    // 8, with copies at byte offsets 0, 8 and 16.
    const int64_t nr0 = ne0 / ne00, nr1 = ne1 / ne01, nr2 = ne2 / ne02, nr3 = ne3 / ne03;
    const size_t rowBytes = static_cast<size_t>(ne00) * sizeof(Element);
    for (int64_t i3 = 0; i3 < nr3; ++i3)
        for (int64_t k3 = 0; k3 < ne03; ++k3)
            for (int64_t i2 = 0; i2 < nr2; ++i2)
                for (int64_t k2 = 0; k2 < ne02; ++k2)
                    for (int64_t i1 = 0; i1 < nr1; ++i1)
                        for (int64_t k1 = 0; k1 < ne01; ++k1)
                        {
                            const char* s = ggml_row_ptr(src0, k1, k2, k3);
                            // Tile number times tile size plus the position inside the tile: with
                            // ne01 = 2, row 0 of tile 1 lands in dst row 2.
                            char* d = ggml_row_ptr(dst, i1 * ne01 + k1, i2 * ne02 + k2, i3 * ne03 + k3);
                            for (int64_t i0 = 0; i0 < nr0; ++i0)
                                std::memcpy(d + i0 * rowBytes, s, rowBytes);
                        }
}

/** dst (the small tensor) = the sum of every tile of src0, each element receiving its tiles in
    the order (i3, i2, i1, i0) in single precision; one task. */
void repeat_back_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    GGML_ASSERT(params->ith == 0);
    // The arguments are swapped against repeat: here src0 is the large tensor, and ne00 to ne03
    // are its sizes.
    GGML_ASSERT(ggml_can_repeat(dst, src0));
    if (!ggml_is_compute_phase(params))
        return;
    GGML_UNARY_OP_LOCALS
    GGML_ASSERT(nb0 == sizeof(float));
    GGML_ASSERT(nb00 == sizeof(float));
    // The loops below only add, so dst starts from zero. A dst with gaps is cleared row by row,
    // which leaves the bytes between its rows untouched.
    if (ggml_is_contiguous(dst))
        std::memset(dst->data, 0, ggml_nbytes(dst));
    else
        for (int64_t k3 = 0; k3 < ne3; ++k3)
            for (int64_t k2 = 0; k2 < ne2; ++k2)
                for (int64_t k1 = 0; k1 < ne1; ++k1)
                    ggml_row_set(static_cast<int>(ne0), reinterpret_cast<float*>(ggml_row_ptr(dst, k1, k2, k3)), 0.0f);
    // Comes after the clearing, so an empty source gives a dst of zeros, and before the divisions
    // by dst's sizes.
    if (ggml_nelements(src0) == 0)
        return;
    // With ne00 = 6 and ne0 = 2 there are 3 tiles per row, and the source row {1, 2, 3, 4, 5, 6}
    // adds up to {9, 12}.
    const int64_t nr0 = ne00 / ne0, nr1 = ne01 / ne1, nr2 = ne02 / ne2, nr3 = ne03 / ne3;
    for (int64_t i3 = 0; i3 < nr3; ++i3)
        for (int64_t k3 = 0; k3 < ne3; ++k3)
            for (int64_t i2 = 0; i2 < nr2; ++i2)
                for (int64_t k2 = 0; k2 < ne2; ++k2)
                    for (int64_t i1 = 0; i1 < nr1; ++i1)
                        for (int64_t k1 = 0; k1 < ne1; ++k1)
                        {
                            // d stays on the same small row while i1, i2 and i3 move s from tile
                            // to tile. Reordering the loops could change the rounding of the sums.
                            float* d = reinterpret_cast<float*>(ggml_row_ptr(dst, k1, k2, k3));
                            const float* s =
                                reinterpret_cast<const float*>(ggml_row_ptr(src0, i1 * ne1 + k1, i2 * ne2 + k2, i3 * ne3 + k3));
                            for (int64_t i0 = 0; i0 < nr0; ++i0)
                                ggml_row_acc(static_cast<int>(ne0), d, s + i0 * ne0);
                        }
}

/** dst = src0 followed by src1 along dimension 2; the planes of dst split interleaved. */
void concat_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    // Needs no init phase: every dst row is copied whole from one of the sources, so nothing old
    // remains.
    if (!ggml_is_compute_phase(params))
        return;
    GGML_BINARY_OP_LOCALS
    GGML_ASSERT(src0->nb[0] == sizeof(float));
    // ggml_row_copy moves ne0 neighbouring floats, so all three tensors need elements 4 bytes
    // apart. The other dimensions of both sources must match dst, since its counts drive the
    // loops.
    GGML_ASSERT(nb0 == sizeof(float));
    GGML_ASSERT(nb10 == sizeof(float));
    for (int64_t i3 = 0; i3 < ne3; ++i3)
        for (int64_t i2 = params->ith; i2 < ne2; i2 += params->nth)
            for (int64_t i1 = 0; i1 < ne1; ++i1)
            {
                // Planes past the end of src0 are counted from 0 again in src1: with ne02 = 3, dst
                // plane 4 is plane 1 of src1.
                const char* s = i2 < ne02 ? ggml_row_ptr(src0, i1, i2, i3) : ggml_row_ptr(src1, i1, i2 - ne02, i3);
                ggml_row_copy(static_cast<int>(ne0), ggml_row_ptr(dst, i1, i2, i3), s);
            }
}

} // namespace

// Chooses the element type for its size only; the bytes are copied without conversion, so dst must
// have the source's type.
void ggml_compute_forward_repeat(const ggml_compute_params* params, ggml_tensor* tensor)
{
    switch (tensor->src[0]->type)
    {
        case GGML_TYPE_F32: repeat<float>(params, tensor->src[0], tensor); break;
        case GGML_TYPE_F16: repeat<ggml_fp16_t>(params, tensor->src[0], tensor); break;
        default: GGML_ASSERT(false);
    }
}

// Only f32 is accepted, because the tiles are added as floats and not just moved as in repeat.
void ggml_compute_forward_repeat_back(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    repeat_back_f32(params, tensor->src[0], tensor);
}

void ggml_compute_forward_concat(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    concat_f32(params, tensor->src[0], tensor->src[1], tensor);
}
