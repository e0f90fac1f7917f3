// The general convolutions: CONV_1D and CONV_2D (the input unrolled into windows in the work
// buffer, then one dot product per output value), their two-stage forms (STAGE_0 unrolls into
// the node, STAGE_1 multiplies), and the transposed convolutions, which scatter-add every product
// into the cleared node.
//
// Every row of a tensor is reached through its strides: a filter whose rows are padded is read
// segment by segment (one dot product per row of the filter, summed in row order), so padding is
// never read as data. The work buffer is dense.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <algorithm>
#include <cstring>

namespace
{

float* floats(char* p) { return reinterpret_cast<float*>(p); }

void rowDot(int n, float* s, const ggml_fp16_t* x, const ggml_fp16_t* y) { ggml_row_dot_f16(n, s, x, y); }
void rowDot(int n, float* s, const float* x, const float* y) { ggml_row_dot_f32(n, s, x, y); }

ggml_fp16_t toElement(float v, ggml_fp16_t*) { return ggml_f32_to_f16(v); }
float toElement(float v, float*) { return v; }

/** Row c of a filter seen as one window of outer x inner segments of len elements: segment
    (o, i) at c row + o outer + i inner bytes. */
struct FilterRows
{
    const char* data;
    size_t row;
    int64_t len;
    int64_t n_inner;
    size_t inner;
    int64_t n_outer;
    size_t outer;

    int64_t window() const { return len * n_inner * n_outer; }
    bool dense(size_t element) const
    {
        return (n_inner == 1 || inner == len * element) && (n_outer == 1 || outer == static_cast<size_t>(len * n_inner) * element);
    }
};

/** A 1-d filter [K, IC, OC]: rows by channel, K-value segments per input channel. */
FilterRows filter1d(const ggml_tensor* f) { return { static_cast<const char*>(f->data), f->nb[2], f->ne[0], 1, 0, f->ne[1], f->nb[1] }; }

/** A 2-d filter [KW, KH, IC, OC]. */
FilterRows filter2d(const ggml_tensor* f)
{
    return { static_cast<const char*>(f->data), f->nb[3], f->ne[0], f->ne[1], f->nb[1], f->ne[2], f->nb[2] };
}

/** The dot product of filter row c with a dense window w. */
template <class T>
float filterDot(const FilterRows& f, int64_t c, const T* w)
{
    const char* a = f.data + c * f.row;
    float sum;
    if (f.dense(sizeof(T)))
    {
        rowDot(static_cast<int>(f.window()), &sum, reinterpret_cast<const T*>(a), w);
        return sum;
    }
    sum = 0.0f;
    for (int64_t o = 0; o < f.n_outer; ++o)
        for (int64_t i = 0; i < f.n_inner; ++i)
        {
            float part;
            rowDot(static_cast<int>(f.len), &part, reinterpret_cast<const T*>(a + o * f.outer + i * f.inner),
                   w + (o * f.n_inner + i) * f.len);
            sum += part;
        }
    return sum;
}

/** Column j of a matrix whose columns run over two tensor dimensions: (j mod w) s1 + (j / w) s2
    bytes. */
struct Columns
{
    int64_t w;
    size_t s1;
    size_t s2;

    size_t at(int64_t j) const { return static_cast<size_t>(j % w) * s1 + static_cast<size_t>(j / w) * s2; }
};

/** C[i][j] = filter row i . B column j for i < m, j < n (B's columns dense windows of halves;
    C[i][j] at c + i c_row + cols.at(j)). The longer side is split in blocks among the tasks;
    tiles of 16 x 16, column tiles outside. */
void tiled_gemm_f16(int64_t m, int64_t n, const FilterRows& a, const char* b, Columns bcols, char* c, size_t c_row, Columns ccols,
                    const ggml_compute_params* params)
{
    const bool splitRows = m > n;
    const int64_t count = splitRows ? m : n;
    const int64_t dp = (count + params->nth - 1) / params->nth;
    const int64_t first = std::min(dp * params->ith, count);
    const int64_t last = std::min(first + dp, count);
    const int64_t i0 = splitRows ? first : 0, i1 = splitRows ? last : m;
    const int64_t j0 = splitRows ? 0 : first, j1 = splitRows ? n : last;
    constexpr int64_t tile = 16;
    for (int64_t jt = j0; jt < j1; jt += tile)
        for (int64_t it = i0; it < i1; it += tile)
            for (int64_t i = it; i < std::min(it + tile, i1); ++i)
                for (int64_t j = jt; j < std::min(jt + tile, j1); ++j)
                    *floats(c + static_cast<size_t>(i) * c_row + ccols.at(j)) =
                        filterDot(a, i, reinterpret_cast<const ggml_fp16_t*>(b + bcols.at(j)));
}

void typeChecks(const ggml_tensor* src0, const ggml_tensor* src1, const ggml_tensor* dst, ggml_type t0, ggml_type t1, ggml_type td)
{
    if (t0 == GGML_TYPE_F16)
        GGML_ASSERT(src0->type == GGML_TYPE_F16);
    else
        GGML_ASSERT(src0->type == GGML_TYPE_F32);
    if (t1 == GGML_TYPE_F16)
        GGML_ASSERT(src1->type == GGML_TYPE_F16);
    else
        GGML_ASSERT(src1->type == GGML_TYPE_F32);
    if (td == GGML_TYPE_F16)
        GGML_ASSERT(dst->type == GGML_TYPE_F16);
    else
        GGML_ASSERT(dst->type == GGML_TYPE_F32);
}

/** The f32-input checks after the types: the filter's element size, then the input's. */
template <class T>
void strideChecks(const ggml_tensor* src0, const ggml_tensor* src1)
{
    if (sizeof(T) == sizeof(ggml_fp16_t))
        GGML_ASSERT(src0->nb[0] == sizeof(ggml_fp16_t));
    else
        GGML_ASSERT(src0->nb[0] == sizeof(float));
    GGML_ASSERT(src1->nb[0] == sizeof(float));
}

struct Conv1dParams
{
    int s0;
    int p0;
    int d0;
};

Conv1dParams conv1dParams(const ggml_tensor* dst)
{
    return { ggml_get_op_params_i32(dst, 0), ggml_get_op_params_i32(dst, 1), ggml_get_op_params_i32(dst, 2) };
}

/** Row R of windows of IC x K values for output o of batch item n: R[ic K + k] = input (x, ic, n),
    x = o s0 + k d0 - p0, for the channels ic = first, first + step, ..; positions outside the
    signal stay as they are (zero). */
template <class T>
void unroll1d(T* row, const ggml_tensor* src1, int64_t n, int64_t o, int64_t K, const Conv1dParams& p, int64_t first, int64_t step)
{
    const int64_t L = src1->ne[0];
    for (int64_t ic = first; ic < src1->ne[1]; ic += step)
    {
        const float* x = floats(ggml_row_ptr(src1, ic, n, 0));
        for (int64_t k = 0; k < K; ++k)
        {
            const int64_t at = o * p.s0 + k * p.d0 - p.p0;
            if (at >= 0 && at < L)
                row[ic * K + k] = toElement(x[at], row);
        }
    }
}

template <class T>
void conv_1d(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    typeChecks(src0, src1, dst, sizeof(T) == 2 ? GGML_TYPE_F16 : GGML_TYPE_F32, GGML_TYPE_F32, GGML_TYPE_F32);
    strideChecks<T>(src0, src1);
    const int64_t K = src0->ne[0], IC = src0->ne[1], OL = dst->ne[0];
    const int64_t ew = K * IC;
    T* w = static_cast<T*>(params->wdata);
    if (params->type == GGML_TASK_INIT)
    {
        std::memset(params->wdata, 0, params->wsize);
        for (int64_t o = 0; o < OL; ++o)
            unroll1d(w + o * ew, src1, 0, o, K, conv1dParams(dst), 0, 1);
        return;
    }
    if (params->type != GGML_TASK_COMPUTE)
        return;
    const FilterRows filter = filter1d(src0);
    const ggml_task_range channels = ggml_block_range(static_cast<int>(src0->ne[2]), params);
    for (int c = channels.first; c < channels.last; ++c)
    {
        float* y = floats(ggml_row_ptr(dst, c, 0, 0));
        for (int64_t o = 0; o < OL; ++o)
            y[o] = filterDot(filter, c, w + o * ew);
    }
}

void clearNode(ggml_tensor* dst) { std::memset(dst->data, 0, ggml_nbytes(dst)); }

/** The checks and phases of the unrolling stages: the node is cleared in the initialisation
    phase; true when this call computes. */
bool unrollPhase(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    typeChecks(src0, src1, dst, GGML_TYPE_F16, GGML_TYPE_F32, GGML_TYPE_F16);
    strideChecks<ggml_fp16_t>(src0, src1);
    if (params->type == GGML_TASK_INIT)
        clearNode(dst);
    return params->type == GGML_TASK_COMPUTE;
}

void conv_1d_stage_0(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    if (!unrollPhase(params, src0, src1, dst))
        return;
    // Each task writes its own channels' positions of every unrolled row.
    for (int64_t n = 0; n < src1->ne[2]; ++n)
        for (int64_t o = 0; o < dst->ne[1]; ++o)
            unroll1d(reinterpret_cast<ggml_fp16_t*>(ggml_row_ptr(dst, o, n, 0)), src1, n, o, src0->ne[0], conv1dParams(dst), params->ith,
                     params->nth);
}

/** The checks of the product stages (the strides in the compute phase only); true when this
    call computes. */
bool productPhase(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, const ggml_tensor* dst)
{
    typeChecks(src0, src1, dst, GGML_TYPE_F16, GGML_TYPE_F16, GGML_TYPE_F32);
    if (params->type != GGML_TASK_COMPUTE)
        return false;
    GGML_ASSERT(src0->nb[0] == sizeof(ggml_fp16_t));
    GGML_ASSERT(src1->nb[0] == sizeof(ggml_fp16_t));
    GGML_ASSERT(dst->nb[0] == sizeof(float));
    return true;
}

void conv_1d_stage_1(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    if (!productPhase(params, src0, src1, dst))
        return;
    const int64_t OC = src0->ne[2], OL = src1->ne[1];
    for (int64_t b = 0; b < src1->ne[2]; ++b)
        tiled_gemm_f16(OC, OL, filter1d(src0), ggml_row_ptr(src1, 0, b, 0), { OL, src1->nb[1], 0 }, ggml_row_ptr(dst, 0, b, 0), dst->nb[1],
                       { OL, sizeof(float), 0 }, params);
}

template <class T>
void conv_transpose_1d(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    typeChecks(src0, src1, dst, sizeof(T) == 2 ? GGML_TYPE_F16 : GGML_TYPE_F32, GGML_TYPE_F32, GGML_TYPE_F32);
    strideChecks<T>(src0, src1);
    const int64_t K = src0->ne[0], OC = src0->ne[1], IC = src0->ne[2], L = src1->ne[0];
    const int64_t nk = K * OC * IC;
    T* w = static_cast<T*>(params->wdata);
    if (params->type == GGML_TASK_INIT)
    {
        std::memset(params->wdata, 0, params->wsize);
        for (int64_t ic = 0; ic < IC; ++ic)
            for (int64_t oc = 0; oc < OC; ++oc)
            {
                const T* f = reinterpret_cast<const T*>(ggml_row_ptr(src0, oc, ic, 0));
                for (int64_t k = 0; k < K; ++k)
                    w[oc * K * IC + k * IC + ic] = f[k];
            }
        for (int64_t ic = 0; ic < IC; ++ic)
        {
            const float* x = floats(ggml_row_ptr(src1, ic, 0, 0));
            for (int64_t i = 0; i < L; ++i)
                w[nk + i * IC + ic] = toElement(x[i], w);
        }
        clearNode(dst);
        return;
    }
    if (params->type != GGML_TASK_COMPUTE)
        return;
    const int s0 = ggml_get_op_params_i32(dst, 0);
    // A node too short for the last output would take products past its rows.
    GGML_ASSERT(dst->ne[0] >= (L - 1) * s0 + K);
    const ggml_task_range rows = ggml_block_range(static_cast<int>(dst->ne[1]), params);
    for (int oc = rows.first; oc < rows.last; ++oc)
    {
        float* y = floats(ggml_row_ptr(dst, oc, 0, 0));
        for (int64_t i = 0; i < L; ++i)
            for (int64_t k = 0; k < K; ++k)
            {
                float v;
                rowDot(static_cast<int>(IC), &v, w + nk + i * IC, w + oc * K * IC + k * IC);
                y[i * s0 + k] += v;
            }
    }
}

struct Conv2dParams
{
    int s0, s1, p0, p1, d0, d1;
};

Conv2dParams conv2dParams(const ggml_tensor* dst)
{
    const int32_t* o = dst->op_params;
    return { o[0], o[1], o[2], o[3], o[4], o[5] };
}

/** The window of output (ow, oh) of batch item n for the channels ic = first, first + step, ..:
    R[ic KH KW + kh KW + kx] = half(input (ix, iy, ic, n)) inside the plane. */
void unroll2d(ggml_fp16_t* row, const ggml_tensor* src1, int64_t n, int64_t oh, int64_t ow, int64_t KW, int64_t KH, const Conv2dParams& p,
              int64_t first, int64_t step)
{
    const int64_t IW = src1->ne[0], IH = src1->ne[1];
    for (int64_t ic = first; ic < src1->ne[2]; ic += step)
        for (int64_t kh = 0; kh < KH; ++kh)
        {
            const int64_t iy = oh * p.s1 + kh * p.d1 - p.p1;
            if (iy < 0 || iy >= IH)
                continue;
            const float* x = floats(ggml_row_ptr(src1, iy, ic, n));
            for (int64_t kx = 0; kx < KW; ++kx)
            {
                const int64_t ix = ow * p.s0 + kx * p.d0 - p.p0;
                if (ix >= 0 && ix < IW)
                    row[ic * KH * KW + kh * KW + kx] = ggml_f32_to_f16(x[ix]);
            }
        }
}

void conv_2d(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    typeChecks(src0, src1, dst, GGML_TYPE_F16, GGML_TYPE_F32, GGML_TYPE_F32);
    strideChecks<ggml_fp16_t>(src0, src1);
    const int64_t KW = src0->ne[0], KH = src0->ne[1];
    const int64_t kw = KW * KH * src0->ne[2];
    const int64_t OW = dst->ne[0], OH = dst->ne[1];
    ggml_fp16_t* w = static_cast<ggml_fp16_t*>(params->wdata);
    if (params->type == GGML_TASK_INIT)
    {
        std::memset(params->wdata, 0, params->wsize);
        for (int64_t n = 0; n < src1->ne[3]; ++n)
            for (int64_t oh = 0; oh < OH; ++oh)
                for (int64_t ow = 0; ow < OW; ++ow)
                    unroll2d(w + (n * OH * OW + oh * OW + ow) * kw, src1, n, oh, ow, KW, KH, conv2dParams(dst), 0, 1);
        return;
    }
    if (params->type != GGML_TASK_COMPUTE)
        return;
    const size_t windowBytes = static_cast<size_t>(kw) * sizeof(ggml_fp16_t);
    for (int64_t b = 0; b < src1->ne[3]; ++b)
        tiled_gemm_f16(src0->ne[3], OH * OW, filter2d(src0), reinterpret_cast<const char*>(w + b * OH * OW * kw),
                       { OH * OW, windowBytes, 0 }, ggml_row_ptr(dst, 0, 0, b), dst->nb[2], { OW, sizeof(float), dst->nb[1] }, params);
}

void conv_2d_stage_0(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    if (!unrollPhase(params, src0, src1, dst))
        return;
    for (int64_t n = 0; n < src1->ne[3]; ++n)
        for (int64_t oh = 0; oh < dst->ne[2]; ++oh)
            for (int64_t ow = 0; ow < dst->ne[1]; ++ow)
                unroll2d(reinterpret_cast<ggml_fp16_t*>(ggml_row_ptr(dst, ow, oh, n)), src1, n, oh, ow, src0->ne[0], src0->ne[1],
                         conv2dParams(dst), params->ith, params->nth);
}

void conv_2d_stage_1(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    if (!productPhase(params, src0, src1, dst))
        return;
    const int64_t OW = src1->ne[1], OH = src1->ne[2];
    for (int64_t b = 0; b < src1->ne[3]; ++b)
        tiled_gemm_f16(src0->ne[3], OH * OW, filter2d(src0), ggml_row_ptr(src1, 0, 0, b), { OW, src1->nb[1], src1->nb[2] },
                       ggml_row_ptr(dst, 0, 0, b), dst->nb[2], { OW, sizeof(float), dst->nb[1] }, params);
}

void conv_transpose_2d(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    typeChecks(src0, src1, dst, GGML_TYPE_F16, GGML_TYPE_F32, GGML_TYPE_F32);
    strideChecks<ggml_fp16_t>(src0, src1);
    const int64_t KW = src0->ne[0], KH = src0->ne[1], OC = src0->ne[2], IC = src0->ne[3];
    const int64_t IW = src1->ne[0], IH = src1->ne[1];
    const int64_t nk = KW * KH * OC * IC;
    ggml_fp16_t* w = static_cast<ggml_fp16_t*>(params->wdata);
    if (params->type == GGML_TASK_INIT)
    {
        std::memset(params->wdata, 0, params->wsize);
        for (int64_t ic = 0; ic < IC; ++ic)
            for (int64_t oc = 0; oc < OC; ++oc)
                for (int64_t kh = 0; kh < KH; ++kh)
                {
                    const ggml_fp16_t* f = reinterpret_cast<const ggml_fp16_t*>(ggml_row_ptr(src0, kh, oc, ic));
                    for (int64_t kx = 0; kx < KW; ++kx)
                        w[oc * KH * KW * IC + (kh * KW + kx) * IC + ic] = f[kx];
                }
        for (int64_t ic = 0; ic < IC; ++ic)
            for (int64_t iy = 0; iy < IH; ++iy)
            {
                const float* x = floats(ggml_row_ptr(src1, iy, ic, 0));
                for (int64_t ix = 0; ix < IW; ++ix)
                    w[nk + iy * IW * IC + ix * IC + ic] = ggml_f32_to_f16(x[ix]);
            }
        clearNode(dst);
        return;
    }
    if (params->type != GGML_TASK_COMPUTE)
        return;
    const int t = ggml_get_op_params_i32(dst, 0);
    GGML_ASSERT(dst->ne[0] >= (IW - 1) * t + KW && dst->ne[1] >= (IH - 1) * t + KH);
    const ggml_task_range planes = ggml_block_range(static_cast<int>(dst->ne[2]), params);
    for (int oc = planes.first; oc < planes.last; ++oc)
        for (int64_t iy = 0; iy < IH; ++iy)
            for (int64_t ix = 0; ix < IW; ++ix)
                for (int64_t kh = 0; kh < KH; ++kh)
                {
                    float* y = floats(ggml_row_ptr(dst, iy * t + kh, oc, 0));
                    for (int64_t kx = 0; kx < KW; ++kx)
                    {
                        float v;
                        ggml_row_dot_f16(static_cast<int>(IC), &v, w + nk + iy * IW * IC + ix * IC,
                                         w + oc * KH * KW * IC + kh * KW * IC + kx * IC);
                        y[ix * t + kx] += v;
                    }
                }
}

} // namespace

void ggml_compute_forward_conv_1d(const ggml_compute_params* params, ggml_tensor* tensor)
{
    switch (tensor->src[0]->type)
    {
        case GGML_TYPE_F16: conv_1d<ggml_fp16_t>(params, tensor->src[0], tensor->src[1], tensor); break;
        case GGML_TYPE_F32: conv_1d<float>(params, tensor->src[0], tensor->src[1], tensor); break;
        default: GGML_ASSERT(false);
    }
}

void ggml_compute_forward_conv_transpose_1d(const ggml_compute_params* params, ggml_tensor* tensor)
{
    switch (tensor->src[0]->type)
    {
        case GGML_TYPE_F16: conv_transpose_1d<ggml_fp16_t>(params, tensor->src[0], tensor->src[1], tensor); break;
        case GGML_TYPE_F32: conv_transpose_1d<float>(params, tensor->src[0], tensor->src[1], tensor); break;
        default: GGML_ASSERT(false);
    }
}

/** The kernels that take an f16 filter only. */
void ggml_compute_forward_conv_f16(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F16)
        GGML_ASSERT(false);
    switch (tensor->op)
    {
        case GGML_OP_CONV_1D_STAGE_0: conv_1d_stage_0(params, tensor->src[0], tensor->src[1], tensor); break;
        case GGML_OP_CONV_1D_STAGE_1: conv_1d_stage_1(params, tensor->src[0], tensor->src[1], tensor); break;
        case GGML_OP_CONV_2D: conv_2d(params, tensor->src[0], tensor->src[1], tensor); break;
        case GGML_OP_CONV_2D_STAGE_0: conv_2d_stage_0(params, tensor->src[0], tensor->src[1], tensor); break;
        case GGML_OP_CONV_2D_STAGE_1: conv_2d_stage_1(params, tensor->src[0], tensor->src[1], tensor); break;
        default: GGML_ASSERT(false);
    }
}

void ggml_compute_forward_conv_transpose_2d(const ggml_compute_params* params, ggml_tensor* tensor)
{
    conv_transpose_2d(params, tensor->src[0], tensor->src[1], tensor);
}
