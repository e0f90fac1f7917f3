// The windowing and relative-position kernels WIN_PART, WIN_UNPART, GET_REL_POS and ADD_REL_POS.
// Their index rules count elements densely; every element is then reached through its tensor's
// strides, so padded rows hold no data and take none.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"

#include <cstring>

namespace
{

// The returned reference is writable although the tensor is const, so one helper serves both reads
// of sources and writes to the node. T has to match the stored element type, because the bytes are
// only reinterpreted.
template <class T>
T& at(const ggml_tensor* t, int64_t i0, int64_t i1, int64_t i2, int64_t i3)
{
    return *reinterpret_cast<T*>(ggml_row_ptr(t, i1, i2, i3) + i0 * t->nb[0]);
}

/** Element f of t counted densely over its unpadded extents. */
float& flat(const ggml_tensor* t, int64_t f)
{
    // Dimensions are peeled off innermost first: with extents 4 and 3, element 7 gives i0 = 3 and
    // i1 = 1. The last quotient is not wrapped, so f must stay below the element count.
    const int64_t i0 = f % t->ne[0];
    f /= t->ne[0];
    const int64_t i1 = f % t->ne[1];
    f /= t->ne[1];
    return at<float>(t, i0, i1, f % t->ne[2], f / t->ne[2]);
}

void win_part_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    const int nep0 = ggml_get_op_params_i32(dst, 0);
    const int nep1 = ggml_get_op_params_i32(dst, 1);
    const int w = ggml_get_op_params_i32(dst, 2);
    const int64_t C = src0->ne[0], W0 = src0->ne[1], H0 = src0->ne[2];
    for (int64_t py = 0; py < nep1; ++py)
        for (int64_t px = 0; px < nep0; ++px)
        {
            // Windows are numbered row by row, the order win_unpart_f32 relies on to find them
            // again.
            const int64_t i3 = py * nep0 + px;
            for (int64_t i2 = 0; i2 < w; ++i2)
                for (int64_t i1 = 0; i1 < w; ++i1)
                {
                    const int64_t y = py * w + i2, x = px * w + i1;
                    // Cells past the right or bottom edge become zero, and the source is not read
                    // there. With W0 = 5 and w = 3, window px = 1 reaches x = 5 at i1 = 2, which
                    // is padding.
                    for (int64_t i0 = 0; i0 < C; ++i0)
                        at<float>(dst, i0, i1, i2, i3) = y >= H0 || x >= W0 ? 0.0f : at<float>(src0, i0, x, y, 0);
                }
        }
}

void win_unpart_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    const int64_t w = ggml_get_op_params_i32(dst, 0);
    const int64_t C = dst->ne[0], W0 = dst->ne[1], H0 = dst->ne[2];
    // The outer remainder keeps an exact multiple from gaining a whole extra window: W0 = 6, w = 3
    // gives 0, while W0 = 5 gives 1. Both then have npx = 2, which must equal the windows per row
    // used when partitioning.
    const int64_t pad = (w - W0 % w) % w;
    const int64_t npx = (W0 + pad) / w;
    // Iterating over the unpadded output means padding cells are never copied back. With w = 3 and
    // npx = 2, position (4, 4) comes from cell (1, 1) of window 3.
    for (int64_t i2 = 0; i2 < H0; ++i2)
        for (int64_t i1 = 0; i1 < W0; ++i1)
            for (int64_t i0 = 0; i0 < C; ++i0)
                at<float>(dst, i0, i1, i2, 0) = at<float>(src0, i0, i1 % w, i2 % w, (i2 / w) * npx + i1 / w);
}

void get_rel_pos_f16(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    const int64_t w = dst->ne[1];
    // The source row depends only on i2 - i1, shifted by w - 1 so that it starts at zero. For w =
    // 3 and three planes the rows run from 0 to 4, so src0 needs 2w - 1 of them. Half values are
    // copied without conversion.
    for (int64_t i2 = 0; i2 < dst->ne[2]; ++i2)
        for (int64_t i1 = 0; i1 < w; ++i1)
            for (int64_t i0 = 0; i0 < dst->ne[0]; ++i0)
                at<ggml_fp16_t>(dst, i0, i1, i2, 0) = at<ggml_fp16_t>(src0, i0, (w - i1 - 1) + i2, 0, 0);
}

void add_rel_pos_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, const ggml_tensor* src2,
                     ggml_tensor* dst)
{
    const bool inplace = ggml_get_op_params_i32(dst, 0) != 0;
    if (params->type == GGML_TASK_INIT)
    {
        // The compute phase only adds to dst, so src0 has to be in place before it starts. The raw
        // copy needs both tensors to share one byte layout.
        if (!inplace)
            std::memcpy(dst->data, src0->data, ggml_nbytes(dst));
        return;
    }
    if (params->type != GGML_TASK_COMPUTE)
        return;
    const int64_t ne10 = src1->ne[0], ne11 = src1->ne[1], ne12 = src1->ne[2];
    // Tasks split the outermost dimension of src1; each plane updates its own stretch of dst, so
    // no locking is needed.
    const ggml_task_range planes = ggml_block_range(static_cast<int>(src1->ne[3]), params);
    for (int64_t i13 = planes.first; i13 < planes.last; ++i13)
        for (int64_t i12 = 0; i12 < ne12; ++i12)
            for (int64_t i11 = 0; i11 < ne11; ++i11)
                for (int64_t i10 = 0; i10 < ne10; ++i10)
                {
                    const int64_t j = ((i13 * ne12 + i12) * ne11 + i11) * ne10 + i10;
                    const float e1 = flat(src1, j);
                    const float e2 = flat(src2, j);
                    const int64_t h = j * ne10;
                    // Equals the start of the current ne10 by ne10 block plus i10. For ne10 = 2
                    // and j = i10 = 1, h is 2 and w0 is 1: e2 goes to elements 2 and 3, e1 to
                    // elements 1 and 3.
                    const int64_t w0 = h - (ne10 - 1) * i10;
                    for (int64_t c = 0; c < ne10; ++c)
                    {
                        flat(dst, h + c) += e2;
                        flat(dst, w0 + c * ne10) += e1;
                    }
                }
}

// Runs before the kernels test the phase, so a wrong source type fails in whichever phase comes
// first.
void requireType(const ggml_tensor* tensor, ggml_type type)
{
    if (tensor->src[0]->type != type)
        GGML_ASSERT(false);
}

} // namespace

void ggml_compute_forward_win_part(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireType(tensor, GGML_TYPE_F32);
    win_part_f32(params, tensor->src[0], tensor);
}

void ggml_compute_forward_win_unpart(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireType(tensor, GGML_TYPE_F32);
    win_unpart_f32(params, tensor->src[0], tensor);
}

void ggml_compute_forward_get_rel_pos(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireType(tensor, GGML_TYPE_F16);
    get_rel_pos_f16(params, tensor->src[0], tensor);
}

void ggml_compute_forward_add_rel_pos(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireType(tensor, GGML_TYPE_F32);
    add_rel_pos_f32(params, tensor->src[0], tensor->src[1], tensor->src[2], tensor);
}
