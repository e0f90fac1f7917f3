// The general convolutions against direct double-precision sums (filters with padded and unpadded
// rows, strides, padding, dilation, batches), the two-stage forms against the one-stage ones, and
// the refusals.

#include "tests/tensor/KernelCheck.h"

#include <cmath>

using namespace tensor_test;

namespace
{

ggml_type otherFloat(bool f16) { return f16 ? GGML_TYPE_F16 : GGML_TYPE_F32; }

/** The input value the f16 kernels multiply: rounded to half. */
double inputAt(const ggml_tensor* node, const Index& i)
{
    const double v = valueAt(node->src[1], i);
    return node->src[0]->type == GGML_TYPE_F16 ? half(v) : v;
}

// One case: a filter of K elements by IC input by OC output channels over N inputs of length L,
// with stride s0, padding p0 at both ends and dilation d0.
struct Conv1d
{
    const char* name;
    bool f16;
    int64_t K, IC, OC, L, N;
    int s0, p0, d0;

    // The dilated filter spans d0 * (K - 1) + 1 inputs, and the integer division drops a last step
    // that does not fit. For K 8, stride 2 and L 19: (19 - 7 - 1) / 2 + 1 = 6.
    int64_t outLength() const { return (L + 2 * p0 - d0 * (K - 1) - 1) / s0 + 1; }
};

/** node (o, c, b) = sum over ic, k of filter (k, ic, c) input (o s0 + k d0 - p0, ic, b). */
double conv1d(const ggml_tensor* node, const Index& i, const Conv1d& p)
{
    double sum = 0;
    for (int64_t ic = 0; ic < p.IC; ++ic)
        for (int64_t k = 0; k < p.K; ++k)
        {
            const int64_t x = i[0] * p.s0 + k * p.d0 - p.p0;
            // Positions outside the input are padding and count as zero: with padding 1, output 0
            // and k 0 give x = -1, which is skipped.
            if (x >= 0 && x < p.L)
                sum += valueAt(node->src[0], { k, ic, i[1], 0 }) * inputAt(node, { x, ic, i[2], 0 });
        }
    return sum;
}

ggml_tensor* filter1d(ggml_context* ctx, const Conv1d& p)
{
    return operand(ctx, otherFloat(p.f16), { p.K, p.IC, p.OC, 1 }, Layout::contiguous, 51);
}

// The result has no batch dimension, so p.N has to be 1, as it is in every row of conv1dCases.
ggml_tensor* conv1dNode(ggml_context* ctx, const Conv1d& p, ggml_tensor* input)
{
    return makeNode(ctx, GGML_OP_CONV_1D, GGML_TYPE_F32, { p.outLength(), p.OC, 1, 1 }, { filter1d(ctx, p), input }, { p.s0, p.p0, p.d0 });
}

ggml_tensor* input1d(ggml_context* ctx, const Conv1d& p)
{
    return operand(ctx, GGML_TYPE_F32, { p.L, p.IC, p.N, 1 }, Layout::contiguous, 52);
}

// Copies each window out into a row of IC * K halves, one row per output position. The first case
// gives 6 values by 4 positions.
ggml_tensor* stage0Node(ggml_context* ctx, const Conv1d& p, ggml_tensor* filter, ggml_tensor* input)
{
    return makeNode(ctx, GGML_OP_CONV_1D_STAGE_0, GGML_TYPE_F16, { p.IC * p.K, p.outLength(), p.N, 1 }, { filter, input },
                    { p.s0, p.p0, p.d0 });
}

// Stride, padding and dilation are not passed: stage 0 has already applied them, and p only
// supplies the shape. What remains is a product of each filter with each unrolled row.
ggml_tensor* stage1Node(ggml_context* ctx, const Conv1d& p, ggml_tensor* filter, ggml_tensor* unrolled)
{
    return makeNode(ctx, GGML_OP_CONV_1D_STAGE_1, GGML_TYPE_F32, { p.outLength(), p.OC, p.N, 1 }, { filter, unrolled });
}

// Rows are padded to 16 bytes. A filter row of 3 halves is 6 bytes and gets padding, while 8
// halves or 4 floats fill the 16 exactly, so the table has both layouts for either filter type.
const Conv1d conv1dCases[] = {
    { "f16, K 3, padding 1", true, 3, 2, 3, 4, 1, 1, 1, 1 },
    { "f16, K 8 (unpadded filter rows), stride 2", true, 8, 3, 5, 19, 1, 2, 0, 1 },
    { "f16, dilation 2, padding 2", true, 3, 4, 2, 9, 1, 1, 2, 2 },
    { "f32, K 3, stride 2, dilation 2", false, 3, 2, 3, 11, 1, 2, 0, 2 },
    { "f32, K 4 (unpadded filter rows)", false, 4, 3, 6, 7, 1, 1, 1, 1 },
};

struct Conv2d
{
    const char* name;
    int64_t KW, KH, IC, OC, IW, IH, N;
    int s0, s1, p0, p1, d0, d1;

    // The same rule as outLength, for each axis. In the second case the width is (17 - 7 - 1) / 2
    // + 1 = 5 and the height (6 - 1 - 1) / 1 + 1 = 5.
    int64_t outWidth() const { return (IW + 2 * p0 - d0 * (KW - 1) - 1) / s0 + 1; }
    int64_t outHeight() const { return (IH + 2 * p1 - d1 * (KH - 1) - 1) / s1 + 1; }
};

// Serves the one-stage node and the stage-1 node alike, since both have the filter as src[0] and
// the same result shape.
double conv2d(const ggml_tensor* node, const Index& i, const Conv2d& p)
{
    // A stage-1 node's input is its unrolled source's.
    const ggml_tensor* input = node->op == GGML_OP_CONV_2D_STAGE_1 ? node->src[1]->src[1] : node->src[1];
    double sum = 0;
    for (int64_t ic = 0; ic < p.IC; ++ic)
        for (int64_t kh = 0; kh < p.KH; ++kh)
            for (int64_t kx = 0; kx < p.KW; ++kx)
            {
                const int64_t ix = i[0] * p.s0 + kx * p.d0 - p.p0, iy = i[1] * p.s1 + kh * p.d1 - p.p1;
                // Outside the image the input is zero. The input is rounded to half without a look
                // at the filter's type, because filter2d makes f16 filters only.
                if (ix >= 0 && ix < p.IW && iy >= 0 && iy < p.IH)
                    sum += valueAt(node->src[0], { kx, kh, ic, i[2] }) * half(valueAt(input, { ix, iy, ic, i[3] }));
            }
    return sum;
}

ggml_tensor* filter2d(ggml_context* ctx, const Conv2d& p)
{
    return operand(ctx, GGML_TYPE_F16, { p.KW, p.KH, p.IC, p.OC }, Layout::contiguous, 53);
}
ggml_tensor* input2d(ggml_context* ctx, const Conv2d& p)
{
    return operand(ctx, GGML_TYPE_F32, { p.IW, p.IH, p.IC, p.N }, Layout::contiguous, 54);
}

ggml_tensor* conv2dNode(ggml_context* ctx, const Conv2d& p, ggml_tensor* filter, ggml_tensor* input)
{
    return makeNode(ctx, GGML_OP_CONV_2D, GGML_TYPE_F32, { p.outWidth(), p.outHeight(), p.OC, p.N }, { filter, input },
                    { p.s0, p.s1, p.p0, p.p1, p.d0, p.d1 });
}

// Returns the second node only; the first stays reachable as its src[1], which conv2d relies on to
// find the original input.
ggml_tensor* conv2dTwoStages(ggml_context* ctx, const Conv2d& p, ggml_tensor* filter, ggml_tensor* input)
{
    ggml_tensor* unrolled = makeNode(ctx, GGML_OP_CONV_2D_STAGE_0, GGML_TYPE_F16, { p.IC * p.KH * p.KW, p.outWidth(), p.outHeight(), p.N },
                                     { filter, input }, { p.s0, p.s1, p.p0, p.p1, p.d0, p.d1 });
    return makeNode(ctx, GGML_OP_CONV_2D_STAGE_1, GGML_TYPE_F32, { p.outWidth(), p.outHeight(), p.OC, p.N }, { filter, unrolled });
}

// Filter rows of 3 or 2 halves are padded, rows of 8 are not. The third case has different strides
// and paddings on the two axes, so mixing up width and height shows.
const Conv2d conv2dCases[] = {
    { "3 x 3, padding 1", 3, 3, 2, 3, 6, 5, 1, 1, 1, 1, 1, 1, 1 },
    { "8 x 2 (unpadded filter rows), stride 2, batch 2", 8, 2, 3, 2, 17, 6, 2, 2, 1, 0, 0, 1, 1 },
    { "2 x 3, dilation 2, batch 2", 2, 3, 2, 5, 7, 9, 2, 1, 2, 1, 2, 2, 1 },
};

Shape shapeOf(const char* name) { return { name, { 1, 1, 1, 1 }, Layout::contiguous }; }

/** Every value of two nodes equal bit for bit. */
void expectSameValues(const ggml_tensor* a, const ggml_tensor* b, const std::string& what)
{
    // Compares bits rather than values, so 0 and -0 differ and equal NaN patterns match. The
    // indices come from a alone, so b has to cover a's shape.
    for (const Index& i : indicesOf(a))
        ASSERT_EQ(bitsOf(static_cast<float>(valueAt(a, i))), bitsOf(static_cast<float>(valueAt(b, i))))
            << what << " at (" << i[0] << ", " << i[1] << ", " << i[2] << ", " << i[3] << ")";
}

} // namespace

TEST(ConvolutionKernelsConcurrency, OneDimensionalMatchTheReference)
{
    for (const Conv1d& p : conv1dCases)
    {
        expectKernelOn({ std::string("CONV_1D ") + p.name,
                         [p](ggml_context* ctx, const Shape&) { return conv1dNode(ctx, p, input1d(ctx, p)); },
                         [p](const ggml_tensor* node, const Index& i) { return conv1d(node, i, p); }, 1e-5 },
                       shapeOf(p.name));
        // The last input starts at (L - 1) * s0 and reaches K outputs: 18 * 2 + 8 = 44 in the
        // second case. The case's padding and dilation play no part in the transposed form.
        const int64_t OL = (p.L - 1) * p.s0 + p.K;
        expectKernelOn(
            { std::string("CONV_TRANSPOSE_1D ") + p.name,
              [p, OL](ggml_context* ctx, const Shape&) {
                  ggml_tensor* filter = operand(ctx, otherFloat(p.f16), { p.K, p.OC, p.IC, 1 }, Layout::contiguous, 55);
                  return makeNode(ctx, GGML_OP_CONV_TRANSPOSE_1D, GGML_TYPE_F32, { OL, p.OC, 1, 1 }, { filter, input1d(ctx, p) }, { p.s0 });
              },
              [p](const ggml_tensor* node, const Index& i) {
                  // A transposed convolution spreads each input over K outputs; the reference
                  // turns this round and gathers the pairs that land on i[0]. With stride 2 and K
                  // 8, output 9 gets (x, k) = (1, 7), (2, 5), (3, 3) and (4, 1).
                  double sum = 0;
                  for (int64_t x = 0; x < p.L; ++x)
                      for (int64_t k = 0; k < p.K; ++k)
                          if (x * p.s0 + k == i[0])
                              for (int64_t ic = 0; ic < p.IC; ++ic)
                                  sum += valueAt(node->src[0], { k, i[1], ic, 0 }) * inputAt(node, { x, ic, 0, 0 });
                  return sum;
              },
              1e-5, always },
            shapeOf(p.name));
        // The staged form unrolls to halves and is tested with f16 filters only.
        if (!p.f16)
            continue;
        // The table has single inputs; a copy with N = 2 brings in the batch dimension that the
        // stages have and CONV_1D lacks.
        Conv1d batched = p;
        batched.N = 2;
        expectKernelOn({ std::string("CONV_1D_STAGE_0 ") + p.name,
                         [batched](ggml_context* ctx, const Shape&) {
                             return stage0Node(ctx, batched, filter1d(ctx, batched), input1d(ctx, batched));
                         },
                         [batched](const ggml_tensor* node, const Index& i) {
                             // The row index is ic * K + k: with K 3, element 4 is channel 1, k 1.
                             const int64_t ic = i[0] / batched.K, k = i[0] % batched.K;
                             const int64_t x = i[1] * batched.s0 + k * batched.d0 - batched.p0;
                             // Padding has to be written as zero, and a copied value is only
                             // rounded to half, with no sum to lose precision in, so the bound
                             // below is 0.
                             return x >= 0 && x < batched.L ? half(valueAt(node->src[1], { x, ic, i[2], 0 })) : 0.0;
                         },
                         0, always },
                       shapeOf(p.name));
        expectKernelOn(
            { std::string("CONV_1D_STAGE_1 ") + p.name,
              [batched](ggml_context* ctx, const Shape&) {
                  ggml_tensor* unrolled =
                      operand(ctx, GGML_TYPE_F16, { batched.IC * batched.K, batched.outLength(), 2, 1 }, Layout::contiguous, 56);
                  return stage1Node(ctx, batched, filter1d(ctx, batched), unrolled);
              },
              [batched](const ggml_tensor* node, const Index& i) {
                  double sum = 0;
                  for (int64_t ic = 0; ic < batched.IC; ++ic)
                      for (int64_t k = 0; k < batched.K; ++k)
                          sum += valueAt(node->src[0], { k, ic, i[1], 0 }) * valueAt(node->src[1], { ic * batched.K + k, i[0], i[2], 0 });
                  return sum;
              },
              1e-5 },
            shapeOf(p.name));
    }
}

TEST(ConvolutionKernelsConcurrency, TwoDimensionalMatchTheReference)
{
    for (const Conv2d& p : conv2dCases)
    {
        const auto reference = [p](const ggml_tensor* node, const Index& i) { return conv2d(node, i, p); };
        expectKernelOn({ std::string("CONV_2D ") + p.name,
                         [p](ggml_context* ctx, const Shape&) { return conv2dNode(ctx, p, filter2d(ctx, p), input2d(ctx, p)); }, reference,
                         1e-5 },
                       shapeOf(p.name));
        // The two stages through the unrolled tensor, whose rows are padded for most windows.
        expectKernelOn({ std::string("CONV_2D in two stages ") + p.name,
                         [p](ggml_context* ctx, const Shape&) { return conv2dTwoStages(ctx, p, filter2d(ctx, p), input2d(ctx, p)); },
                         reference, 1e-5 },
                       shapeOf(p.name));
        // This form takes a single stride for both axes, so the case's s1 is left out.
        const int t = p.s0;
        const int64_t OW = (p.IW - 1) * t + p.KW, OH = (p.IH - 1) * t + p.KH;
        expectKernelOn(
            { std::string("CONV_TRANSPOSE_2D ") + p.name,
              [p, OW, OH, t](ggml_context* ctx, const Shape&) {
                  ggml_tensor* filter = operand(ctx, GGML_TYPE_F16, { p.KW, p.KH, p.OC, p.IC }, Layout::contiguous, 57);
                  ggml_tensor* input = operand(ctx, GGML_TYPE_F32, { p.IW, p.IH, p.IC, 1 }, Layout::contiguous, 58);
                  return makeNode(ctx, GGML_OP_CONV_TRANSPOSE_2D, GGML_TYPE_F32, { OW, OH, p.OC, 1 }, { filter, input }, { t });
              },
              [p, t](const ggml_tensor* node, const Index& i) {
                  double sum = 0;
                  for (int64_t iy = 0; iy < p.IH; ++iy)
                      for (int64_t ix = 0; ix < p.IW; ++ix)
                      {
                          // Solves for the filter element that carries input (ix, iy) to this
                          // output; outside the filter the input does not reach it. With t 2 and
                          // KW 8, output 9 takes nothing from ix 0 (kx 9) and uses kx 7 from ix 1.
                          const int64_t kx = i[0] - ix * t, kh = i[1] - iy * t;
                          if (kx < 0 || kx >= p.KW || kh < 0 || kh >= p.KH)
                              continue;
                          for (int64_t ic = 0; ic < p.IC; ++ic)
                              sum += valueAt(node->src[0], { kx, kh, i[2], ic }) * half(valueAt(node->src[1], { ix, iy, ic, 0 }));
                      }
                  return sum;
              },
              1e-5, always },
            shapeOf(p.name));
    }
}

TEST(ConvolutionKernels, TwoStagesEqualOneStage)
{
    for (const Conv1d& one : conv1dCases)
    {
        if (!one.f16)
            continue;
        // N = 1 against CONV_1D, and each item of N = 2 against CONV_1D of its own input.
        const ContextPtr ctx = makeContext(size_t(4) << 20);
        // Same filter and sizes, two inputs: the stages handle both in one node, CONV_1D takes
        // them one at a time.
        Conv1d two = one;
        two.N = 2;
        ggml_tensor* filter = filter1d(ctx.get(), one);
        ggml_tensor* input = input1d(ctx.get(), two);
        ggml_tensor* staged = stage1Node(ctx.get(), two, filter, stage0Node(ctx.get(), two, filter, input));
        // Called once the operands and stage nodes exist and before the first compute, so that it
        // covers their padding when the kernels run.
        poisonPadding(ctx.get());
        compute(staged, 4);
        for (int64_t b = 0; b < 2; ++b)
        {
            ggml_tensor* item =
                ggml_view_4d(ctx.get(), input, one.L, one.IC, 1, 1, input->nb[1], input->nb[2], input->nb[3], b * input->nb[2]);
            ggml_tensor* direct = makeNode(ctx.get(), GGML_OP_CONV_1D, GGML_TYPE_F32, { one.outLength(), one.OC, 1, 1 }, { filter, item },
                                           { one.s0, one.p0, one.d0 });
            compute(direct, 3);
            // Taken as a view so that item b is addressed from index 0, as direct is.
            ggml_tensor* itemResult = ggml_view_4d(ctx.get(), staged, one.outLength(), one.OC, 1, 1, staged->nb[1], staged->nb[2],
                                                   staged->nb[3], b * staged->nb[2]);
            expectSameValues(itemResult, direct, std::string(one.name) + ", item " + std::to_string(b));
        }
    }
    for (const Conv2d& p : conv2dCases)
    {
        const ContextPtr ctx = makeContext(size_t(4) << 20);
        ggml_tensor* filter = filter2d(ctx.get(), p);
        ggml_tensor* input = input2d(ctx.get(), p);
        ggml_tensor* direct = conv2dNode(ctx.get(), p, filter, input);
        ggml_tensor* staged = conv2dTwoStages(ctx.get(), p, filter, input);
        poisonPadding(ctx.get());
        compute(direct, 4);
        compute(staged, 2);
        expectSameValues(staged, direct, p.name);
    }
}

TEST(ConvolutionKernels, RepeatedRunsAndRefusals)
{
    const ContextPtr ctx = makeContext();
    const Conv1d& p = conv1dCases[0];
    // The transposed convolution clears its node before it accumulates.
    ggml_tensor* filter = operand(ctx.get(), GGML_TYPE_F16, { p.K, p.OC, p.IC, 1 }, Layout::contiguous, 61);
    ggml_tensor* t = makeNode(ctx.get(), GGML_OP_CONV_TRANSPOSE_1D, GGML_TYPE_F32, { (p.L - 1) + p.K, p.OC, 1, 1 },
                              { filter, input1d(ctx.get(), p) }, { 1 });
    compute(t, 2);
    std::vector<double> first;
    for (const Index& i : indicesOf(t))
        first.push_back(valueAt(t, i));
    // Without the clearing the second run would add onto the first and double the values.
    compute(t, 2);
    std::vector<double> second;
    for (const Index& i : indicesOf(t))
        second.push_back(valueAt(t, i));
    EXPECT_EQ(first, second);
    // Too short for its last products.
    ggml_tensor* shortNode =
        makeNode(ctx.get(), GGML_OP_CONV_TRANSPOSE_1D, GGML_TYPE_F32, { p.L, p.OC, 1, 1 }, { filter, input1d(ctx.get(), p) }, { 1 });
    // The node is 4 long where (4 - 1) * 1 + 3 = 6 are needed.
    EXPECT_EQ(failedCheck(shortNode), "dst->ne[0] >= (L - 1) * s0 + K");

    ggml_tensor* f16Filter = filter1d(ctx.get(), p);
    ggml_tensor* f32Unrolled = operand(ctx.get(), GGML_TYPE_F32, { p.IC * p.K, p.outLength(), 1, 1 }, Layout::contiguous, 62);
    // The unrolled tensor has the right shape, 6 by 4, so only its type is refused.
    EXPECT_EQ(failedCheck(stage1Node(ctx.get(), p, f16Filter, f32Unrolled)), "src1->type == GGML_TYPE_F16");
    const Conv2d& q = conv2dCases[0];
    ggml_tensor* f32Filter = operand(ctx.get(), GGML_TYPE_F32, { q.KW, q.KH, q.IC, q.OC }, Layout::contiguous, 63);
    // The failing expression is the literal false, so the text does not name the f32 filter as the
    // reason.
    EXPECT_EQ(failedCheck(conv2dNode(ctx.get(), q, f32Filter, input2d(ctx.get(), q))), "false");
    // Q8_0 stores blocks of 32 elements, hence a filter row of 32; the channel counts 2 and 3 fit
    // the case, which leaves the type to be refused.
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_CONV_1D, GGML_TYPE_F32, { 4, 3, 1, 1 },
                                   { operand(ctx.get(), GGML_TYPE_Q8_0, { 32, 2, 3, 1 }, Layout::contiguous, 1), input1d(ctx.get(), p) })),
              "false");
}
