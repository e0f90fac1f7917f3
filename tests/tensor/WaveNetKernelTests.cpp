// The WaveNet kernels on their own: the convolution overwrites whatever its output held, the
// input gradient accumulates into a given source, the bias gradient's single-precision order, the
// tanh gradient's fixed points, and the kernels' checks.

#include "tests/tensor/KernelCheck.h"
#include "tests/tensor/WaveNetKit.h"

#include <cmath>
#include <limits>

namespace tensor_test
{
namespace
{

// Makes an f32 tensor of the same extents as s and copies the values in, so a test can hand one
// series to both the library and the reference.
ggml_tensor* series(ggml_context* ctx, const Series& s)
{
    ggml_tensor* t = newTensor(ctx, GGML_TYPE_F32, { s.ne[0], s.ne[1], s.ne[2] });
    writeSeries(t, s);
    return t;
}

// Fills the padding as well as the elements. A NaN survives any addition, so a kernel that adds to
// old contents instead of overwriting them cannot hide it. The tensor must be contiguous f32, as
// the storage is written in one run.
void fillNaN(ggml_tensor* t)
{
    float* data = static_cast<float*>(t->data);
    for (int64_t i = 0; i < ggml_nelements_padded(t); ++i)
        data[i] = std::numeric_limits<float>::quiet_NaN();
}

TEST(WaveNetKernels, TheConvolutionOverwritesItsOutput)
{
    // Without bias and injected signal tap 0 starts the sums: NaNs the output held do not show.
    const ContextPtr ctx = makeContext(size_t(4) << 20);
    const Series filter = randomSeries(3, 2, 3, 1), signal = randomSeries(29, 2, 3, 2);
    // Of the 29 samples, dilation 4 leaves 29 - 2 * 4 = 21 possible outputs, and 19 are asked for.
    // The output lines up with the end of the signal, so the first two samples are never read.
    ggml_tensor* y =
        ggml_conv_1d_small_kern(ctx.get(), series(ctx.get(), filter), series(ctx.get(), signal), nullptr, nullptr, false, 0, 0, 4, 19);
    ReferenceOps ref;
    const auto expected = ref.conv(std::make_shared<Series>(filter), std::make_shared<Series>(signal), nullptr, nullptr, { false, 4, 19 });
    for (int threads : { 1, 4 })
    {
        // Refilled before every run, because the previous thread count leaves correct values
        // behind that would mask a kernel which writes nothing. A NaN left in the output fails
        // ASSERT_NEAR, since comparisons with NaN are false.
        fillNaN(y);
        compute(y, threads);
        const Series got = readSeries(y);
        for (size_t i = 0; i < got.v.size(); ++i)
            ASSERT_NEAR(got.v[i], expected->v[i], 1e-5) << "element " << i << " on " << threads << " threads";
    }
}

TEST(WaveNetKernels, TheInputGradientAccumulatesIntoItsSource)
{
    const ContextPtr ctx = makeContext(size_t(4) << 20);
    ggml_tensor* filter = series(ctx.get(), randomSeries(3, 2, 3, 3));
    ggml_tensor* gradient = series(ctx.get(), randomSeries(7, 3, 2, 4));
    // The gradient of the input is as long as the signal the convolution read: (3 taps - 1) *
    // dilation 2 + 7 outputs = 11 samples, with the filter's 2 input channels and a batch of 2.
    const Extent ne = { 2 * 2 + 7, 2, 2, 1 };
    ggml_tensor* source = series(ctx.get(), randomSeries(ne[0], 2, 2, 5));
    ggml_tensor* plain =
        makeNode(ctx.get(), GGML_OP_CONV_1D_SMALL_KERN_BACK_INPUT, GGML_TYPE_F32, ne, { filter, gradient }, { 1, 0, 2, 0 });
    // Slot 3 set to 1 announces the third operand, whose values are the starting point of the
    // sums. The two must agree, as the kernel checks.
    ggml_tensor* summed =
        makeNode(ctx.get(), GGML_OP_CONV_1D_SMALL_KERN_BACK_INPUT, GGML_TYPE_F32, ne, { filter, gradient, source }, { 1, 0, 2, 1 });
    fillNaN(plain);
    fillNaN(summed);
    compute(plain, 4);
    compute(summed, 4);
    const Series p = readSeries(plain), s = readSeries(summed), src = readSeries(source);
    // The summed node must equal the plain gradient plus the source. Additions in another order
    // round differently, hence a tolerance that grows with the value.
    for (size_t i = 0; i < p.v.size(); ++i)
        EXPECT_NEAR(s.v[i], p.v[i] + src.v[i], 1e-6 * (1 + std::fabs(s.v[i]))) << "element " << i;
}

TEST(WaveNetKernels, TheBiasGradientSumsInSampleOrderInSinglePrecision)
{
    const ContextPtr ctx = makeContext(size_t(4) << 20);
    // Values are laid out by batch, then channel, then sample, without padding: sample 1 of
    // channel 2 in batch 1 is at (1 * 3 + 2) * 37 + 1 = 186. The tensor's rows are padded to 40
    // floats, so they are filled by index.
    const std::vector<float> values = spreadValues(2 * 3 * 37, 9);
    ggml_tensor* g = newTensor(ctx.get(), GGML_TYPE_F32, { 37, 3, 2 });
    for (int n = 0; n < 2; ++n)
        for (int o = 0; o < 3; ++o)
            for (int j = 0; j < 37; ++j)
                ggml_set_f32_nd(g, j, o, n, 0, values[static_cast<size_t>((n * 3 + o) * 37 + j)]);
    ggml_tensor* b = makeNode(ctx.get(), GGML_OP_CONV_1D_SMALL_KERN_BACK_BIAS, GGML_TYPE_F32, { 1, 3, 1, 1 }, { g });
    poisonPadding(ctx.get());
    compute(b, 4);
    for (int o = 0; o < 3; ++o)
    {
        // Float addition is not associative, so bitwise equality holds only if the kernel adds in
        // this very order, batch by batch and sample by sample, in float throughout. Running on
        // four threads must not change it.
        float sum = 0.0f;
        for (int n = 0; n < 2; ++n)
            for (int j = 0; j < 37; ++j)
                sum += values[static_cast<size_t>((n * 3 + o) * 37 + j)];
        EXPECT_EQ(bitsOf(ggml_get_f32_nd(b, 0, o, 0, 0)), bitsOf(sum)) << "channel " << o;
    }
}

TEST(WaveNetKernels, TheTanhGradientVanishesAtPlusMinusOneAndPassesAtZero)
{
    const ContextPtr ctx = makeContext(size_t(4) << 20);
    ggml_tensor* y = newTensor(ctx.get(), GGML_TYPE_F32, { 3, 2 });
    ggml_tensor* g = newTensor(ctx.get(), GGML_TYPE_F32, { 3, 2 });
    const float ys[6] = { 1, -1, 0, 0.5f, 0, -1 };
    const float gs[6] = { 3, -2, 1.25f, 2, -7, 5 };
    for (int i = 0; i < 6; ++i)
    {
        ggml_set_f32_nd(y, i % 3, i / 3, 0, 0, ys[i]);
        ggml_set_f32_nd(g, i % 3, i / 3, 0, 0, gs[i]);
    }
    ggml_tensor* d = ggml_add_and_tanh_back(ctx.get(), y, g);
    compute(d, 2);
    // The gradient is g * (1 - y * y), where y is the output of tanh and not its argument. For y =
    // 0.5 and g = 2 that is 2 * 0.75 = 1.5. All the values are exact in binary, so no tolerance is
    // needed.
    const float expected[6] = { 0, 0, 1.25f, 1.5f, -7, 0 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ggml_get_f32_nd(d, i % 3, i / 3, 0, 0), expected[i]) << "element " << i;
}

// The nodes are made directly instead of by the builders, whose own preconditions would refuse
// several of these operands before a kernel ran.
TEST(WaveNetKernels, ChecksOfTypesStridesAndChannels)
{
    const ContextPtr owner = makeContext(size_t(4) << 20);
    ggml_context* ctx = owner.get();
    const auto f32 = [&](std::initializer_list<int64_t> ne) { return newTensor(ctx, GGML_TYPE_F32, ne); };
    ggml_tensor* filter = f32({ 3, 2, 3 });
    ggml_tensor* signal = f32({ 12, 2, 2 });
    ggml_tensor* gradient = f32({ 8, 3, 2 });
    // The output a valid node would have: 12 - 2 * 2 = 8 samples at dilation 2, the filter's 3
    // output channels and a batch of 2. Each convolution case departs from it, or from the
    // operands, in one respect.
    const Extent out = { 8, 3, 2, 1 };
    struct Case
    {
        const char* name;
        ggml_tensor* node;
        const char* expression;
    };
    // The parameter words are stride, padding, dilation and, for the input gradient, the
    // accumulate flag. Transposing a (3, 8) tensor gives an (8, 3) view whose first stride is 16
    // bytes instead of 4, which is what the last two cases rely on.
    const std::vector<Case> cases = {
        { "an f16 filter",
          makeNode(ctx, GGML_OP_CONV_1D_SMALL_KERN, GGML_TYPE_F32, out, { newTensor(ctx, GGML_TYPE_F16, { 3, 2, 3 }), signal },
                   { 1, 0, 2 }),
          "src0->type == GGML_TYPE_F32" },
        { "stride 2", makeNode(ctx, GGML_OP_CONV_1D_SMALL_KERN, GGML_TYPE_F32, out, { filter, signal }, { 2, 0, 2 }), "s0 == 1" },
        { "padding 1", makeNode(ctx, GGML_OP_CONV_1D_SMALL_KERN, GGML_TYPE_F32, out, { filter, signal }, { 1, 1, 2 }), "p0 == 0" },
        { "output channels that do not match",
          makeNode(ctx, GGML_OP_CONV_1D_SMALL_KERN, GGML_TYPE_F32, { 8, 2, 2, 1 }, { filter, signal }, { 1, 0, 2 }),
          "output_channels == ne1" },
        { "accumulating without a source",
          makeNode(ctx, GGML_OP_CONV_1D_SMALL_KERN_BACK_INPUT, GGML_TYPE_F32, { 12, 2, 2, 1 }, { filter, gradient }, { 1, 0, 2, 1 }),
          "(accumulate == (src2 != NULL))" },
        { "a filter gradient of another batch",
          makeNode(ctx, GGML_OP_CONV_1D_SMALL_KERN_BACK_FILTER, GGML_TYPE_F32, { 3, 2, 3, 1 }, { f32({ 12, 2, 3 }), gradient },
                   { 1, 0, 2 }),
          "nr == ne02" },
        { "a transposed bias gradient",
          makeNode(ctx, GGML_OP_CONV_1D_SMALL_KERN_BACK_BIAS, GGML_TYPE_F32, { 1, 3, 1, 1 }, { ggml_transpose(ctx, f32({ 3, 8 })) }),
          "nb00 == sizeof(float)" },
        { "a trimmed sum of a transposed operand",
          makeNode(ctx, GGML_OP_ADD_AND_TRIM, GGML_TYPE_F32, { 2, 3, 1, 1 }, { ggml_transpose(ctx, f32({ 3, 4 })), f32({ 4, 3 }) }),
          "ggml_is_contiguous(src0) && ggml_is_contiguous(src1) && ggml_is_contiguous(dst)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(failedCheck(c.node), c.expression) << c.name;
}

} // namespace
} // namespace tensor_test
