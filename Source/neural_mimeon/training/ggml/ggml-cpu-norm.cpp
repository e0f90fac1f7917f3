// The normalisations NORM, RMS_NORM, RMS_NORM_BACK and GROUP_NORM (f32). Sums run in double
// precision over products and differences rounded to single precision; rows are split
// interleaved over the tasks within every plane, groups likewise.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <algorithm>
#include <cmath>

namespace
{

// Scales rows to zero mean and unit variance or to unit root mean square, does the former for
// groups of channels too, and computes the gradient of the latter. An entry point checks that the
// source is f32 and calls its kernel, which checks shapes in each phase but writes only in the
// compute phase. Row kernels share one loop that hands each task its own rows; group normalisation
// hands out whole groups instead. Tasks share no buffers or running sums, so they need no order
// among themselves.
float* floats(char* p) { return reinterpret_cast<float*>(p); }

/** Calls f(x, y) for this task's rows: i01 = ith, ith + nth, .. in every plane. */
template <class F>
void interleavedRows(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst, F f)
{
    // With 5 rows and 2 tasks, task 0 takes rows 0, 2 and 4 and task 1 takes 1 and 3; the count
    // restarts in each plane.
    for (int64_t i03 = 0; i03 < src0->ne[3]; ++i03)
        for (int64_t i02 = 0; i02 < src0->ne[2]; ++i02)
            for (int64_t i01 = params->ith; i01 < src0->ne[1]; i01 += params->nth)
                f(floats(ggml_row_ptr(src0, i01, i02, i03)), floats(ggml_row_ptr(dst, i01, i02, i03)), i01, i02, i03);
}

void norm_checks(const ggml_tensor* src0, const ggml_tensor* dst)
{
    GGML_ASSERT(ggml_are_same_shape(src0, dst));
    GGML_ASSERT(src0->nb[0] == sizeof(float));
}

/** NORM and RMS_NORM: f(n, eps, x, y) for this task's rows, after the checks. */
template <class F>
void normaliseRows(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst, F f)
{
    norm_checks(src0, dst);
    if (!ggml_is_compute_phase(params))
        return;
    const float eps = ggml_get_op_params_f32(dst, 0);
    const int n = static_cast<int>(src0->ne[0]);
    interleavedRows(params, src0, dst, [n, eps, f](const float* x, float* y, int64_t, int64_t, int64_t) { f(n, eps, x, y); });
}

// Two passes: the first finds the mean, the second centres the row and sums the squares. Row 1, 2,
// 3 has mean 2 and variance 2/3, so with negligible eps it becomes about -1.22, 0, 1.22.
void norm_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    normaliseRows(params, src0, dst, [](int n, float eps, const float* x, float* y) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += static_cast<double>(x[i]);
        const float mean = static_cast<float>(sum / n);
        double sum2 = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const float v = x[i] - mean;
            // x[i] is read for the last time before y[i] is written, so dst may share the memory
            // of src0.
            y[i] = v;
            sum2 += static_cast<double>(v * v);
        }
        const float variance = static_cast<float>(sum2 / n);
        // eps sits under the root, so a constant row gives zeros, not a division by zero, as long
        // as eps is positive.
        ggml_row_scale(n, y, 1.0f / sqrtf(variance + eps));
    });
}

// Each product is rounded to float before it is widened, so a value beyond about 1.8e19 squares to
// infinity even though the sum is a double.
double sumOfSquares(int n, const float* x)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(x[i] * x[i]);
    return sum;
}

// No mean is subtracted: for 3, 4 the squares average 12.5 and, with negligible eps, the row
// becomes about 0.85, 1.13.
void rms_norm_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    normaliseRows(params, src0, dst, [](int n, float eps, const float* x, float* y) {
        const float mean = static_cast<float>(sumOfSquares(n, x) / n);
        ggml_row_copy(n, y, x);
        ggml_row_scale(n, y, 1.0f / sqrtf(mean + eps));
    });
}

// Gradient for x from dz, the gradient of the normalised row: (dz - x * sum_xdz / sum_eps) * rrms.
// With x = (3, 4), dz = (1, 0) and negligible eps, sum_xx = 25 and sum_xdz = 3, so dx = (0.64,
// -0.48) * 0.283, about (0.18, -0.14).
void rms_norm_back_f32(const ggml_compute_params* params, const ggml_tensor* src0, const ggml_tensor* src1, ggml_tensor* dst)
{
    GGML_ASSERT(ggml_are_same_shape(src0, dst) && ggml_are_same_shape(src0, src1));
    GGML_ASSERT(src0->nb[0] == sizeof(float));
    if (!ggml_is_compute_phase(params))
        return;
    const float eps = ggml_get_op_params_f32(dst, 0);
    const int n = static_cast<int>(src0->ne[0]);
    interleavedRows(params, src0, dst, [n, eps, src1](const float* x, float* dx, int64_t i01, int64_t i02, int64_t i03) {
        const float* dz = floats(ggml_row_ptr(src1, i01, i02, i03));
        const double sum_xx = sumOfSquares(n, x);
        double sum_xdz = 0.0;
        for (int i = 0; i < n; ++i)
            sum_xdz += static_cast<double>(x[i] * dz[i]);
        const float mean_eps = static_cast<float>(sum_xx) / static_cast<float>(n) + eps;
        const float sum_eps = static_cast<float>(sum_xx) + static_cast<float>(n) * eps;
        const float rrms = 1.0f / sqrtf(mean_eps);
        // dx is overwritten here while dz is still needed below, so dst must not share memory with
        // src1.
        ggml_row_copy(n, dx, x);
        ggml_row_scale(n, dx, static_cast<float>(-sum_xdz) / sum_eps);
        ggml_row_acc(n, dx, dz);
        ggml_row_scale(n, dx, rrms);
    });
}

/** Every value of channels [c0, c1) of batch i03 as f(source value, destination pointer). */
template <class F>
void forGroup(const ggml_tensor* src0, ggml_tensor* dst, int64_t c0, int64_t c1, int64_t i03, F f)
{
    for (int64_t i02 = c0; i02 < c1; ++i02)
        for (int64_t i01 = 0; i01 < src0->ne[1]; ++i01)
        {
            const float* x = floats(ggml_row_ptr(src0, i01, i02, i03));
            float* y = floats(ggml_row_ptr(dst, i01, i02, i03));
            for (int64_t i00 = 0; i00 < src0->ne[0]; ++i00)
                f(x[i00], y + i00);
        }
}

// Normalises each group of neighbouring channels (dimension 2) separately for each batch, over all
// their rows and columns.
void group_norm_f32(const ggml_compute_params* params, const ggml_tensor* src0, ggml_tensor* dst)
{
    norm_checks(src0, dst);
    if (!ggml_is_compute_phase(params))
        return;
    const float eps = 1e-6f;
    const int groups = ggml_get_op_params_i32(dst, 0);
    const int64_t channels = src0->ne[2];
    // Rounded up, so the last groups may be short or empty: 10 channels in 4 groups give 3, 3, 3,
    // 1, while 5 channels give 2, 2, 1, 0.
    const int64_t per_group = (channels + groups - 1) / groups;
    for (int g = params->ith; g < groups; g += params->nth)
    {
        const int64_t first = g * per_group;
        if (first >= channels)
            continue; // an empty group
        const int64_t last = std::min(first + per_group, channels);
        // Counts the channels really present, so a short last group still gets a true mean.
        const double count = static_cast<double>(src0->ne[0] * src0->ne[1] * (last - first));
        for (int64_t i03 = 0; i03 < src0->ne[3]; ++i03)
        {
            double sum = 0.0;
            forGroup(src0, dst, first, last, i03, [&sum](float x, float*) { sum += static_cast<double>(x); });
            const float mean = static_cast<float>(sum / count);
            double sum2 = 0.0;
            forGroup(src0, dst, first, last, i03, [&sum2, mean](float x, float* y) {
                const float v = x - mean;
                *y = v;
                sum2 += static_cast<double>(v * v);
            });
            const float scale = 1.0f / sqrtf(static_cast<float>(sum2 / count) + eps);
            for (int64_t i02 = first; i02 < last; ++i02)
                for (int64_t i01 = 0; i01 < src0->ne[1]; ++i01)
                    ggml_row_scale(static_cast<int>(src0->ne[0]), floats(ggml_row_ptr(dst, i01, i02, i03)), scale);
        }
    }
}

void requireF32(const ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
}

} // namespace

void ggml_compute_forward_norm(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor);
    norm_f32(params, tensor->src[0], tensor);
}

void ggml_compute_forward_rms_norm(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor);
    rms_norm_f32(params, tensor->src[0], tensor);
}

// src[1] holds the incoming gradient, src[0] the values that were normalised forward.
void ggml_compute_forward_rms_norm_back(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor);
    rms_norm_back_f32(params, tensor->src[0], tensor->src[1], tensor);
}

void ggml_compute_forward_group_norm(const ggml_compute_params* params, ggml_tensor* tensor)
{
    requireF32(tensor);
    group_norm_f32(params, tensor->src[0], tensor);
}
