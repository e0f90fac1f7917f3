// The WaveNet operations' kernels: the small-kernel dilated convolution with its input, filter
// and bias gradients, the trimmed residual sum and the gradient of a tanh.
//
// Time series: ne[0] time, ne[1] channel, ne[2] batch item; every output is aligned with the end
// of its inputs. The convolution is one matrix product per tap and batch item, reading the
// signal in place through a shifted pointer: rows are padded, so every column of the products
// starts on 16 bytes and the leading dimensions are the padded row sizes nb[1] / 4, never ne[0].
// Each thread owns whole batch items (whole taps for the filter gradient), so no result is ever
// summed across threads and any thread count gives the same bits.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-blas.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

namespace
{

float* floats(const ggml_tensor* t, size_t offset) { return reinterpret_cast<float*>(static_cast<char*>(t->data) + offset); }

int ld(const ggml_tensor* t) { return static_cast<int>(t->nb[1] / sizeof(float)); }

/** The first checks of the three product kernels: their operands' types. */
void checkTypes(const ggml_tensor* dst)
{
    const ggml_tensor* src0 = dst->src[0];
    const ggml_tensor* src1 = dst->src[1];
    GGML_ASSERT(src0->type == GGML_TYPE_F32);
    GGML_ASSERT(src1->type == GGML_TYPE_F32);
    GGML_ASSERT(dst->type == GGML_TYPE_F32);
}

/** Their later checks: the fixed stride and padding, and elements 4 bytes apart. */
void checkLayout(const ggml_tensor* dst)
{
    const int32_t s0 = dst->op_params[0];
    const int32_t p0 = dst->op_params[1];
    GGML_ASSERT(s0 == 1);
    GGML_ASSERT(p0 == 0);
    const size_t nb00 = dst->src[0]->nb[0];
    const size_t nb10 = dst->src[1]->nb[0];
    const size_t nb0 = dst->nb[0];
    GGML_ASSERT(nb00 == sizeof(float));
    GGML_ASSERT(nb10 == sizeof(float));
    GGML_ASSERT(nb0 == sizeof(float));
}

/** The taps of a convolution and the signal-shaped operand they read or write: tap i's filter
    matrix (output by input channels) and the place in a batch item of the signal where its
    product starts, first_start + i * d0 (the signal and the output are aligned on their ends). */
struct Taps
{
    const ggml_tensor* filter;
    const ggml_tensor* signal;
    int d0;
    int64_t first_start;

    float* filterOf(int i) const { return floats(filter, i * filter->nb[2]); }
    float* signalOf(int64_t n, int i) const { return floats(signal, n * signal->nb[2] + (first_start + int64_t(i) * d0) * sizeof(float)); }

    /** product(i, filter of tap i, signal of tap i in item n) for taps first .. last - 1 in ascending order. */
    template <typename Product>
    void forEach(int64_t n, int first, int last, const Product& product) const
    {
        for (int i = first; i < last; ++i)
            product(i, filterOf(i), signalOf(n, i));
    }
};

/** Where tap 0 starts in a signal of L samples when the output's last sample reads its last. */
int64_t endAligned(int64_t L, int K, int d0, int OL) { return L - int64_t(K - 1) * d0 - OL; }

/** Channels summed side by side in the bias gradient: each sum is one chain of additions, so
    several chains keep the adder busy while each waits for its previous result. */
constexpr int bias_lanes = 8;

/** dst's values of channels o .. o + M - 1: each the sum of its rows of src0 in single
    precision, in batch order, then sample order. */
template <int M>
void sum_channels(const ggml_tensor* src0, ggml_tensor* dst, int o)
{
    float sum[M] = {};
    const float* row[M];
    for (int64_t n = 0; n < src0->ne[2]; ++n)
    {
        for (int k = 0; k < M; ++k)
            row[k] = floats(src0, (o + k) * src0->nb[1] + n * src0->nb[2]);
        for (int64_t j = 0; j < src0->ne[0]; ++j)
            for (int k = 0; k < M; ++k)
                sum[k] += row[k][j];
    }
    for (int k = 0; k < M; ++k)
        *floats(dst, (o + k) * dst->nb[1]) = sum[k];
}

} // namespace

void ggml_compute_forward_conv_1d_small_kern(const ggml_compute_params* params, ggml_tensor* dst)
{
    const ggml_tensor* src0 = dst->src[0]; // filter
    const ggml_tensor* src1 = dst->src[1]; // signal
    const ggml_tensor* src2 = dst->src[2]; // bias
    const ggml_tensor* src3 = dst->src[3]; // injected signal
    checkTypes(dst);
    if (src2 != NULL)
        GGML_ASSERT(src2->type == GGML_TYPE_F32);
    if (src3 != NULL)
        GGML_ASSERT(src3->type == GGML_TYPE_F32);
    checkLayout(dst);
    GGML_BINARY_OP_LOCALS
    if (!ggml_is_compute_phase(params))
        return;

    const int64_t output_channels = ne00;
    const int64_t input_channels = ne01;
    const int64_t nr = ne12;
    GGML_ASSERT(input_channels == ne11);
    GGML_ASSERT(output_channels == ne1);
    GGML_ASSERT(nr == ne2);

    const int OL = static_cast<int>(ne0);
    const int K = static_cast<int>(ne02);
    const int64_t L = ne10;
    const int d0 = dst->op_params[2];
    const bool apply_tanh = dst->op_params[3] != 0;
    const bool fill = src2 != NULL || src3 != NULL;
    const Taps taps = { src0, src1, d0, endAligned(L, K, d0, OL) };

    const ggml_task_range items = ggml_block_range(static_cast<int>(nr), params);
    for (int n = items.first; n < items.last; ++n)
    {
        float* const out = floats(dst, n * nb2);
        if (fill)
            for (int64_t o = 0; o < output_channels; ++o)
            {
                const float c = src2 != NULL ? *floats(src2, o * src2->nb[1]) : 0.0f;
                float* const row = out + o * ld(dst);
                if (src3 != NULL)
                    ggml_row_add_scalar(OL, row, floats(src3, n * src3->nb[2] + o * src3->nb[1] + (src3->ne[0] - OL) * sizeof(float)), c);
                else
                    ggml_row_set(OL, row, c);
            }
        // Taps in ascending order: prefill, tap 0, tap 1, ... in every output element.
        taps.forEach(n, 0, K, [&](int i, const float* filter, const float* signal) {
            ggml_blas_sgemm(false, true, OL, static_cast<int>(output_channels), static_cast<int>(input_channels), signal, ld(src1), filter,
                            ld(src0), i == 0 && !fill ? 0.0f : 1.0f, out, ld(dst));
        });
        if (apply_tanh)
            ggml_row_tanh(static_cast<int>(nb2 / sizeof(float)), out, out);
    }
}

void ggml_compute_forward_conv_1d_small_kern_back_input(const ggml_compute_params* params, ggml_tensor* dst)
{
    const ggml_tensor* src0 = dst->src[0]; // filter
    const ggml_tensor* src1 = dst->src[1]; // gradient of the output before its activation
    const ggml_tensor* src2 = dst->src[2]; // accumulation source
    const bool accumulate = dst->op_params[3] != 0;
    checkTypes(dst);
    GGML_ASSERT((accumulate == (src2 != NULL)));
    checkLayout(dst);
    GGML_BINARY_OP_LOCALS
    if (!ggml_is_compute_phase(params))
        return;

    const int64_t output_channels = ne00;
    const int64_t input_channels = ne01;
    const int64_t nr = ne12;
    GGML_ASSERT(input_channels == ne1);
    GGML_ASSERT(output_channels == ne11);
    GGML_ASSERT(nr == ne2);

    const int K = static_cast<int>(ne02);
    const int d0 = dst->op_params[2];
    const int item = static_cast<int>(nb2 / sizeof(float));
    // The input gradient has the signal's shape: tap i's product adds into it from sample i * d0.
    const Taps taps = { src0, dst, d0, 0 };

    const ggml_task_range items = ggml_block_range(static_cast<int>(nr), params);
    for (int n = items.first; n < items.last; ++n)
    {
        float* const out = floats(dst, n * nb2);
        if (accumulate)
            ggml_row_copy(item, out, floats(src2, n * nb2));
        else
            ggml_row_set(item, out, 0.0f);
        taps.forEach(n, 0, K, [&](int, const float* filter, float* signal) {
            ggml_blas_sgemm(false, false, static_cast<int>(ne10), static_cast<int>(input_channels), static_cast<int>(output_channels),
                            floats(src1, n * nb12), ld(src1), filter, ld(src0), 1.0f, signal, ld(dst));
        });
    }
}

void ggml_compute_forward_conv_1d_small_kern_back_filter(const ggml_compute_params* params, ggml_tensor* dst)
{
    const ggml_tensor* src0 = dst->src[0]; // signal
    const ggml_tensor* src1 = dst->src[1]; // gradient of the output before its activation
    checkTypes(dst);
    checkLayout(dst);
    GGML_BINARY_OP_LOCALS
    if (!ggml_is_compute_phase(params))
        return;

    const int64_t input_channels = ne01;
    const int64_t output_channels = ne11;
    const int64_t nr = ne12;
    GGML_ASSERT(input_channels == ne1);
    GGML_ASSERT(output_channels == ne0);
    GGML_ASSERT(nr == ne02);

    const int K = static_cast<int>(ne2);
    const int OL = static_cast<int>(ne10);
    const int64_t L = ne00;
    const int d0 = dst->op_params[2];

    // Whole taps per thread: each accumulates every batch item into its own taps.
    const ggml_task_range own = ggml_block_range(K, params);
    const Taps taps = { dst, src0, d0, endAligned(L, K, d0, OL) };
    for (int64_t n = 0; n < nr; ++n)
        taps.forEach(n, own.first, own.last, [&](int, float* filter, const float* signal) {
            ggml_blas_sgemm(true, false, static_cast<int>(output_channels), static_cast<int>(input_channels), OL, floats(src1, n * nb12),
                            ld(src1), signal, ld(src0), n == 0 ? 0.0f : 1.0f, filter, ld(dst));
        });
}

void ggml_compute_forward_conv_1d_small_kern_back_bias(const ggml_compute_params* params, ggml_tensor* dst)
{
    const ggml_tensor* src0 = dst->src[0]; // gradient of the output before its activation
    GGML_ASSERT(src0->type == GGML_TYPE_F32);
    GGML_ASSERT(dst->type == GGML_TYPE_F32);
    GGML_UNARY_OP_LOCALS
    GGML_ASSERT(nb00 == sizeof(float));
    GGML_ASSERT(nb0 == sizeof(float));
    if (!ggml_is_compute_phase(params))
        return;

    const ggml_task_range channels = ggml_block_range(static_cast<int>(ne1), params);
    int o = channels.first;
    for (; o + bias_lanes <= channels.last; o += bias_lanes)
        sum_channels<bias_lanes>(src0, dst, o);
    for (; o < channels.last; ++o)
        sum_channels<1>(src0, dst, o);
}

void ggml_compute_forward_add_and_trim(const ggml_compute_params* params, ggml_tensor* dst)
{
    const ggml_tensor* src0 = dst->src[0];
    const ggml_tensor* src1 = dst->src[1];
    GGML_ASSERT(ggml_is_contiguous(src0) && ggml_is_contiguous(src1) && ggml_is_contiguous(dst));
    if (!ggml_is_compute_phase(params))
        return;

    const int OL = static_cast<int>(dst->ne[0]);
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(src0), params);
    for (int r = rows.first; r < rows.last; ++r)
        ggml_row_add(OL, floats(dst, r * dst->nb[1]), floats(src0, r * src0->nb[1] + (src0->ne[0] - OL) * src0->nb[0]),
                     floats(src1, r * src1->nb[1] + (src1->ne[0] - OL) * src1->nb[0]));
}

void ggml_compute_forward_add_and_tanh_back(const ggml_compute_params* params, ggml_tensor* dst)
{
    const ggml_tensor* y = dst->src[0];
    const ggml_tensor* g = dst->src[1];
    if (!ggml_is_compute_phase(params))
        return;

    const int64_t n = y->ne[0];
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(y), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const float* yr = floats(y, r * y->nb[1]);
        const float* gr = floats(g, r * g->nb[1]);
        float* d = floats(dst, r * dst->nb[1]);
        for (int64_t j = 0; j < n; ++j)
            d[j] = (1.0f - yr[j] * yr[j]) * gr[j];
    }
}
