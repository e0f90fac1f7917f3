// NORM, RMS_NORM, RMS_NORM_BACK, GROUP_NORM, SOFT_MAX, SOFT_MAX_BACK and SILU_BACK against
// double-precision references over the table of shapes, and their edge values. SOFT_MAX's
// reference takes its exponentials from the half table, as the kernel does.

#include "tests/tensor/KernelCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace tensor_test;

namespace
{

// Recomputes each output element in double precision from a node's own sources and parameters, and
// holds the kernel's result against it. A reference takes a node and an index, so groupNorm serves
// both the table of shapes and the direct check of uneven groups. In the table test a builder
// returns null for a layout its operation does not take; otherwise rowNode lays out the operands
// and the node for expectKernel. The edge tests instead compare with numbers worked out by hand,
// and with the text of the check that a badly formed node trips.
bool packed(const Shape& shape) { return (static_cast<unsigned>(shape.layout) & packedRows) != 0; }
bool contiguous(const Shape& shape) { return shape.layout == Layout::contiguous; }

// Operation parameters are stored as int32_t, so a float travels as its bit pattern and
// ggml_get_op_params_f32 reads it back. A numeric conversion would turn an eps of 1e-5 into 0.
int32_t floatParam(float v) { return static_cast<int32_t>(bitsOf(v)); }

// Reads the whole row that holds i. i[0] is ignored, so all elements of one row see the same
// vector.
std::vector<double> rowOf(const ggml_tensor* t, const Index& i)
{
    std::vector<double> row;
    for (int64_t k = 0; k < t->ne[0]; ++k)
        row.push_back(valueAt(t, { k, i[1], i[2], i[3] }));
    return row;
}

// Needs at least one value, since an empty vector would divide 0 by 0. The callers pass a row or
// group that contains the element asked for.
double meanOf(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return s / static_cast<double>(v.size());
}

// The variance divides by n, not n - 1, and eps is added under the root. For {1, 2, 3, 4} the mean
// is 2.5 and the variance 5 / 4 = 1.25, so the first value is -1.5 / 1.118 = -1.3416. In a
// constant row the numerator is 0, and a positive eps keeps the quotient at 0 instead of NaN.
double norm(const ggml_tensor* node, const Index& i)
{
    const std::vector<double> x = rowOf(node->src[0], i);
    const double mean = meanOf(x);
    double var = 0;
    for (double v : x)
        var += (v - mean) * (v - mean);
    var /= static_cast<double>(x.size());
    return (x[static_cast<size_t>(i[0])] - mean) / std::sqrt(var + ggml_get_op_params_f32(node, 0));
}

// Unlike norm, no mean is subtracted, so signs are kept. For {3, 4} the mean square is 25 / 2 =
// 12.5 and its root 3.5355, giving 0.8485 and 1.1314.
double rmsNorm(const ggml_tensor* node, const Index& i)
{
    const std::vector<double> x = rowOf(node->src[0], i);
    double ms = 0;
    for (double v : x)
        ms += v * v;
    ms /= static_cast<double>(x.size());
    return x[static_cast<size_t>(i[0])] / std::sqrt(ms + ggml_get_op_params_f32(node, 0));
}

/** The gradient of x / rms(x) for dz: (dz - x (x . dz) / (n ms)) / rms, ms with eps. */
double rmsNormBack(const ggml_tensor* node, const Index& i)
{
    const std::vector<double> x = rowOf(node->src[0], i);
    const std::vector<double> dz = rowOf(node->src[1], i);
    const double n = static_cast<double>(x.size());
    const double eps = ggml_get_op_params_f32(node, 0);
    // Each output depends on the whole row through x . dz, so both sums must be complete before
    // any element is formed.
    double xx = 0, xdz = 0;
    for (size_t k = 0; k < x.size(); ++k)
    {
        xx += x[k] * x[k];
        xdz += x[k] * dz[k];
    }
    // eps goes into ms here, so that both the root and the n * ms divisor use the same value as
    // the forward rmsNorm.
    const double ms = xx / n + eps;
    const size_t k = static_cast<size_t>(i[0]);
    return (dz[k] - x[k] * xdz / (n * ms)) / std::sqrt(ms);
}

// Standardises an element over its group of channels: all of dimensions 0 and 1 for those
// channels, within the one index of dimension 3.
double groupNorm(const ggml_tensor* node, const Index& i)
{
    const ggml_tensor* a = node->src[0];
    const int64_t groups = ggml_get_op_params_i32(node, 0);
    // Rounds up, so the last groups may be short or empty: 5 channels in 3 groups give (5 + 2) / 3
    // = 2 per group, that is {0, 1}, {2, 3} and {4}.
    const int64_t perGroup = (a->ne[2] + groups - 1) / groups;
    // Integer division finds the group's first channel: channel 3 with 2 per group gives 3 / 2 * 2
    // = 2.
    const int64_t first = i[2] / perGroup * perGroup;
    // Without this bound a short last group would read past the final channel.
    const int64_t last = std::min(first + perGroup, a->ne[2]);
    std::vector<double> values;
    for (int64_t c = first; c < last; ++c)
        for (int64_t i1 = 0; i1 < a->ne[1]; ++i1)
            for (int64_t i0 = 0; i0 < a->ne[0]; ++i0)
                values.push_back(valueAt(a, { i0, i1, c, i[3] }));
    const double mean = meanOf(values);
    double var = 0;
    for (double v : values)
        var += (v - mean) * (v - mean);
    var /= static_cast<double>(values.size());
    // eps is a constant here because parameter 0 of this operation holds the group count.
    return (valueAt(a, i) - mean) / std::sqrt(var + 1e-6);
}

/** e^(x - max) from the half table at the half rounding of the difference. */
double tableExp(double x, double max)
{
    // The subtraction is done in float before rounding to half. The half's 16-bit pattern is the
    // table index, so a difference taken in double could land on a neighbouring entry.
    const ggml_fp16_t h = ggml_f32_to_f16(static_cast<float>(x) - static_cast<float>(max));
    return ggml_f16_to_f32(ggml_f16_tables().exp_f16[h]);
}

// Subtracting the row's maximum makes the largest exponential e^0 = 1, so a row with a finite
// maximum cannot overflow or sum to 0. Minus infinity marks a masked value: it adds nothing to the
// sum and comes out as 0.
double softMax(const ggml_tensor* node, const Index& i)
{
    const std::vector<double> x = rowOf(node->src[0], i);
    const double max = *std::max_element(x.begin(), x.end());
    double sum = 0;
    for (double v : x)
        sum += v == -INFINITY ? 0.0 : tableExp(v, max);
    const double v = x[static_cast<size_t>(i[0])];
    return v == -INFINITY ? 0.0 : tableExp(v, max) / sum;
}

// Multiplies dy by the softmax Jacobian without building it: row k of diag(y) - y y^T times dy is
// (dy[k] - y . dy) y[k]. Source 0 is dy, and source 1 is the softmax output y, not its input. With
// dy = {1, 0} and y = {0.5, 0.5} the dot product is 0.5, giving 0.25 and -0.25.
double softMaxBack(const ggml_tensor* node, const Index& i)
{
    const std::vector<double> dy = rowOf(node->src[0], i);
    const std::vector<double> y = rowOf(node->src[1], i);
    double dot = 0;
    for (size_t k = 0; k < y.size(); ++k)
        dot += y[k] * dy[k];
    const size_t k = static_cast<size_t>(i[0]);
    return (dy[k] - dot) * y[k];
}

/** The derivative of x sigmoid(x) at the half rounding of x, times dy. */
double siluBack(const ggml_tensor* node, const Index& i)
{
    const double x = half(valueAt(node->src[0], i));
    const double s = 1.0 / (1.0 + std::exp(-x));
    // From s' = s (1 - s), the derivative s + x s (1 - s) factors into s (1 + x (1 - s)). Here x
    // is source 0 and dy source 1, the reverse of softMaxBack's gradient order.
    return valueAt(node->src[1], i) * s * (1.0 + x * (1.0 - s));
}

/** A same-shape node of op over sources in the shape's layout (seeds 11, 12, ..). */
ggml_tensor* rowNode(ggml_context* ctx, const Shape& shape, ggml_op op, int nSources, std::initializer_list<int32_t> params,
                     Values values = Values::any)
{
    std::vector<ggml_tensor*> src;
    for (int k = 0; k < nSources; ++k)
        src.push_back(operand(ctx, GGML_TYPE_F32, shape.ne, shape.layout, 11 + k, values));
    ggml_tensor* node = makeNode(ctx, op, GGML_TYPE_F32, shape.ne, {}, params);
    // The number of sources is known only at run time, so they are attached here rather than
    // through makeNode's fixed list.
    for (int k = 0; k < nSources; ++k)
        node->src[k] = src[static_cast<size_t>(k)];
    return node;
}

} // namespace

// The normalisations need packed rows, and SOFT_MAX needs a fully contiguous source; the failure
// test below shows the checks that other layouts trip.
TEST(NormSoftmaxKernelsConcurrency, MatchTheReference)
{
    const int32_t eps = floatParam(1e-5f);
    const std::vector<KernelCase> cases = {
        { "NORM", [eps](ggml_context* ctx, const Shape& s) { return packed(s) ? rowNode(ctx, s, GGML_OP_NORM, 1, { eps }) : nullptr; },
          norm, 2e-5 },
        { "RMS_NORM",
          [eps](ggml_context* ctx, const Shape& s) { return packed(s) ? rowNode(ctx, s, GGML_OP_RMS_NORM, 1, { eps }) : nullptr; }, rmsNorm,
          2e-6 },
        { "RMS_NORM_BACK",
          [eps](ggml_context* ctx, const Shape& s) { return packed(s) ? rowNode(ctx, s, GGML_OP_RMS_NORM_BACK, 2, { eps }) : nullptr; },
          rmsNormBack, 2e-5 },
        { "GROUP_NORM in 2 groups",
          [](ggml_context* ctx, const Shape& s) { return packed(s) ? rowNode(ctx, s, GGML_OP_GROUP_NORM, 1, { 2 }) : nullptr; }, groupNorm,
          2e-5 },
        { "GROUP_NORM in 3 groups",
          [](ggml_context* ctx, const Shape& s) { return packed(s) ? rowNode(ctx, s, GGML_OP_GROUP_NORM, 1, { 3 }) : nullptr; }, groupNorm,
          2e-5 },
        { "SOFT_MAX", [](ggml_context* ctx, const Shape& s) { return contiguous(s) ? rowNode(ctx, s, GGML_OP_SOFT_MAX, 1, {}) : nullptr; },
          softMax, 1e-6 },
        { "SOFT_MAX_BACK",
          [](ggml_context* ctx, const Shape& s) { return contiguous(s) ? rowNode(ctx, s, GGML_OP_SOFT_MAX_BACK, 2, {}) : nullptr; },
          softMaxBack, 2e-6 },
        { "SILU_BACK",
          [](ggml_context* ctx, const Shape& s) -> ggml_tensor* {
              // The node is built first because the layout condition is asked of the finished
              // operand, not of the shape's description.
              ggml_tensor* node = rowNode(ctx, s, GGML_OP_SILU_BACK, 2, {});
              return ggml_is_contiguous_except_dim_1(node->src[0]) ? node : nullptr;
          },
          siluBack, 1e-5 },
    };
    for (const KernelCase& c : cases)
        expectKernel(c);
}

// The expected values are literals, so an error shared by a kernel and its reference function
// would still show. A tolerance of 0 demands the exact result.
TEST(NormSoftmaxKernels, EdgeValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* name;
        ggml_op op;
        std::vector<float> x;
        std::vector<float> second; // dz, y or dy
        float eps;
        std::vector<double> expected;
        double tolerance;
    };
    const Row rows[] = {
        { "NORM with variance 1.25", GGML_OP_NORM, { 1, 2, 3, 4 }, {}, 0.0f, { -1.3416, -0.4472, 0.4472, 1.3416 }, 1e-4 },
        { "NORM of a constant row with eps", GGML_OP_NORM, { 2, 2, 2 }, {}, 1e-5f, { 0, 0, 0 }, 0 },
        { "RMS_NORM, root mean square sqrt(12.5)", GGML_OP_RMS_NORM, { 3, 4 }, {}, 0.0f, { 0.8485, 1.1314 }, 1e-4 },
        { "SOFT_MAX with a masked value", GGML_OP_SOFT_MAX, { 0, -inf, 0 }, {}, 0.0f, { 0.5, 0, 0.5 }, 0 },
        { "SOFT_MAX to the half table's accuracy", GGML_OP_SOFT_MAX, { 0, 1 }, {}, 0.0f, { 0.2689, 0.7311 }, 1e-3 },
        { "SOFT_MAX_BACK", GGML_OP_SOFT_MAX_BACK, { 1, 0 }, { 0.5f, 0.5f }, 0.0f, { 0.25, -0.25 }, 0 },
        { "SILU_BACK at 0", GGML_OP_SILU_BACK, { 0 }, { 1 }, 0.0f, { 0.5 }, 0 },
    };
    for (const Row& row : rows)
    {
        const ContextPtr ctx = makeContext();
        const int64_t n = static_cast<int64_t>(row.x.size());
        ggml_tensor* x = newTensor(ctx.get(), GGML_TYPE_F32, { n });
        ggml_tensor* second = newTensor(ctx.get(), GGML_TYPE_F32, { n });
        for (int64_t k = 0; k < n; ++k)
        {
            ggml_set_f32_1d(x, static_cast<int>(k), row.x[static_cast<size_t>(k)]);
            // Operations with one input also get a second source, filled with zeros, so one
            // makeNode call serves all the rows.
            ggml_set_f32_1d(second, static_cast<int>(k), row.second.empty() ? 0.0f : row.second[static_cast<size_t>(k)]);
        }
        ggml_tensor* node = makeNode(ctx.get(), row.op, GGML_TYPE_F32, { n, 1, 1, 1 }, { x, second }, { floatParam(row.eps) });
        compute(node, 1);
        for (int64_t k = 0; k < n; ++k)
            EXPECT_NEAR(valueAt(node, { k, 0, 0, 0 }), row.expected[static_cast<size_t>(k)], row.tolerance) << row.name << ", value " << k;
    }
}

TEST(NormSoftmaxKernels, GroupsOfChannelsAndTheirFailures)
{
    // 5 channels in 4 groups: 2 per group, so the fourth group is empty and channel 4 alone
    // forms the third (standardised over itself).
    const ContextPtr ctx = makeContext();
    ggml_tensor* a = operand(ctx.get(), GGML_TYPE_F32, { 3, 2, 5, 1 }, Layout::contiguous, 9);
    ggml_tensor* node = makeNode(ctx.get(), GGML_OP_GROUP_NORM, GGML_TYPE_F32, { 3, 2, 5, 1 }, { a }, { 4 });
    compute(node, 4);
    for (const Index& i : indicesOf(node))
        EXPECT_NEAR(valueAt(node, i), groupNorm(node, i), 2e-5);
    // Channel 4 is standardised over its own 6 values, which must then sum to 0. Had it shared a
    // group with other channels, its own sum would generally differ from 0.
    double sum = 0;
    for (int64_t i1 = 0; i1 < 2; ++i1)
        for (int64_t i0 = 0; i0 < 3; ++i0)
            sum += valueAt(node, { i0, i1, 4, 0 });
    EXPECT_NEAR(sum, 0.0, 1e-5);

    // A row of minus infinities has no softmax: NaN, as the sum is zero.
    ggml_tensor* masked = newTensor(ctx.get(), GGML_TYPE_F32, { 2 });
    ggml_set_f32(masked, -INFINITY);
    ggml_tensor* sm = makeNode(ctx.get(), GGML_OP_SOFT_MAX, GGML_TYPE_F32, { 2, 1, 1, 1 }, { masked });
    compute(sm, 1);
    EXPECT_TRUE(std::isnan(valueAt(sm, { 0, 0, 0, 0 })));

    // Transposing 4 x 3 gives 3 x 4 whose neighbours in a row lie 16 bytes apart instead of 4, so
    // the rows are not packed.
    ggml_tensor* aT = ggml_transpose(ctx.get(), operand(ctx.get(), GGML_TYPE_F32, { 4, 3, 1, 1 }, Layout::contiguous, 1));
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_NORM, GGML_TYPE_F32, { 3, 4, 1, 1 }, { aT })), "src0->nb[0] == sizeof(float)");
    // The same source breaks the stride rule too, but the 3 x 3 result is reported first: the
    // shape check comes before the stride check.
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_RMS_NORM, GGML_TYPE_F32, { 3, 3, 1, 1 }, { aT })), "ggml_are_same_shape(src0, dst)");
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_SOFT_MAX, GGML_TYPE_F32, { 3, 4, 1, 1 }, { aT })), "ggml_is_contiguous(src0)");
    // The shape and layout are valid, so the half type itself is what fails, and the reported
    // check text is just "false".
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_NORM, GGML_TYPE_F16, { 3, 4, 1, 1 },
                                   { operand(ctx.get(), GGML_TYPE_F16, { 3, 4, 1, 1 }, Layout::contiguous, 1) })),
              "false");
}
