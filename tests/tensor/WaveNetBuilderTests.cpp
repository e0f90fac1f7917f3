// The builders of the WaveNet operations and of the Adam step: results, lengths, parameters and
// gradients, the preconditions in their order, the graph capacity the Adam step checks, and the
// gradient rules that refuse.

#include "tests/tensor/BuilderCheck.h"
#include "tests/tensor/KernelCheck.h"

#include "Source/neural_mimeon/training/ggml/ggml-alloc.h"

namespace tensor_test
{
namespace
{

// Supplies the context and two short makers of f32 tensors: t for plain operands and p for
// parameters. Using p for one operand is how a case makes a gradient due on the result.
class WaveNetBuilders : public ::testing::Test
{
protected:
    ContextPtr owner = makeContext(size_t(16) << 20, true);
    // Borrowed from owner, which must be declared first because members are initialised in that
    // order.
    ggml_context* ctx = owner.get();

    ggml_tensor* t(std::initializer_list<int64_t> ne) { return newTensor(ctx, GGML_TYPE_F32, ne); }
    ggml_tensor* p(std::initializer_list<int64_t> ne)
    {
        ggml_tensor* x = t(ne);
        ggml_set_param(ctx, x);
        return x;
    }
};

using WaveNetBuildersDeathTest = WaveNetBuilders;

// The length of a convolution is the signal's length less (taps - 1) times the dilation: 20 - 2 *
// 4 = 12 here. A requested length of zero or below means this full length.
TEST_F(WaveNetBuilders, ResultsAlignWithTheEndOfTheirInputs)
{
    ggml_tensor* filter = t({ 3, 2, 3 }); // 3 out, 2 in, 3 taps
    ggml_tensor* signal = t({ 20, 2, 4 });
    ggml_tensor* bias = p({ 1, 3, 1 });
    ggml_tensor* inject = t({ 15, 3, 4 });
    ggml_tensor* a = t({ 10, 3, 2 });
    ggml_tensor* b = p({ 7, 3, 2 });
    // In the third case dilation 2 allows 16 samples and 15 are asked for; the bias is the sole
    // parameter, and that is enough for a gradient. Slot 2 holds the dilation, and the last three
    // slots go from 0 to 1 once bias, injected signal and tanh are all given. The tanh gradient
    // expects none of its own even though b is a parameter.
    const std::vector<BuilderCase> cases = {
        { "convolution of the full length",
          [&] { return ggml_conv_1d_small_kern(ctx, filter, signal, nullptr, nullptr, false, 0, 0, 4, 0); },
          { GGML_OP_CONV_1D_SMALL_KERN,
            GGML_TYPE_F32,
            { 12, 3, 4 },
            { filter, signal, nullptr, nullptr },
            false,
            "",
            { 1, 0, 4, 0, 0, 0 } } },
        { "convolution of a negative length",
          [&] { return ggml_conv_1d_small_kern(ctx, filter, signal, nullptr, nullptr, false, 0, 0, 4, -3); },
          { GGML_OP_CONV_1D_SMALL_KERN, GGML_TYPE_F32, { 12, 3, 4 }, { filter, signal, nullptr, nullptr }, false } },
        { "shorter convolution with bias, injected signal and tanh",
          [&] { return ggml_conv_1d_small_kern(ctx, filter, signal, bias, inject, true, 0, 0, 2, 15); },
          { GGML_OP_CONV_1D_SMALL_KERN, GGML_TYPE_F32, { 15, 3, 4 }, { filter, signal, bias, inject }, true, "", { 1, 0, 2, 1, 1, 1 } } },
        { "trimmed sum",
          [&] { return ggml_add_and_trim(ctx, a, b, 5); },
          { GGML_OP_ADD_AND_TRIM, GGML_TYPE_F32, { 5, 3, 2 }, { a, b }, true } },
        { "tanh gradient",
          [&] { return ggml_add_and_tanh_back(ctx, b, b); },
          { GGML_OP_ADD_AND_TANH_BACK, GGML_TYPE_F32, { 7, 3, 2 }, { b, b }, false } },
    };
    for (const BuilderCase& c : cases)
        expectNode(c);
}

TEST_F(WaveNetBuildersDeathTest, Preconditions)
{
    ggml_tensor* filter = t({ 3, 2, 3 });
    ggml_tensor* signal = t({ 20, 2, 4 });
    // Keeps the filter and the signal fixed and valid, so a case varies just the bias, the
    // injected signal, the dilation and the length. The result is dropped, as the call is expected
    // to fail.
    const auto conv = [&](ggml_tensor* bias, ggml_tensor* inject, int d0, int len) {
        ggml_conv_1d_small_kern(ctx, filter, signal, bias, inject, false, 0, 0, d0, len);
    };
    // The operands are chosen to pass the checks that come before the one named. At dilation 4 the
    // signal allows 12 samples, so 13 is one too many and an injected signal of 11 is one too
    // short. The injected signals with wrong channels or batch are 12 long, so their length is not
    // at fault.
    expectPreconditions({
        { "channels that do not match",
          [&] {
              ggml_conv_1d_small_kern(ctx, filter, t({ 20, 3, 4 }), nullptr, nullptr, false, 0, 0, 1, 0);
          },
          "filter->ne[1] == signal->ne[1]" },
        { "a bias of two columns",
          [&] {
              conv(t({ 2, 3, 1 }), nullptr, 1, 0);
          },
          "bias->ne[0] == 1" },
        { "a bias of other channels",
          [&] {
              conv(t({ 1, 2, 1 }), nullptr, 1, 0);
          },
          "bias->ne[1] == filter->ne[0]" },
        { "an output longer than the signal allows", [&] { conv(nullptr, nullptr, 4, 13); }, "output_len <= OL" },
        { "an injected signal of other channels",
          [&] {
              conv(nullptr, t({ 12, 2, 4 }), 4, 0);
          },
          "inject_signal->ne[1] == filter->ne[0]" },
        { "an injected signal of another batch",
          [&] {
              conv(nullptr, t({ 12, 3, 2 }), 4, 0);
          },
          "inject_signal->ne[2] == signal->ne[2]" },
        { "an injected signal shorter than the output",
          [&] {
              conv(nullptr, t({ 11, 3, 4 }), 4, 0);
          },
          "inject_signal->ne[0] >= realOL" },
        { "a trimmed sum of other channels",
          [&] {
              ggml_add_and_trim(ctx, t({ 8, 2 }), t({ 8, 3 }), 4);
          },
          "a->ne[1] == b->ne[1]" },
        { "a trimmed sum longer than a",
          [&] {
              ggml_add_and_trim(ctx, t({ 8, 2 }), t({ 9, 2 }), 9);
          },
          "output_len <= a->ne[0]" },
        { "a trimmed sum longer than b",
          [&] {
              ggml_add_and_trim(ctx, t({ 9, 2 }), t({ 8, 2 }), 9);
          },
          "output_len <= b->ne[0]" },
    });
}

// Expanding the graph with the two parameters makes them nodes 0 and 1, and the builder then
// appends one step for each in the same order. Node 2 is thus the step of w and node 3 that of h.
TEST_F(WaveNetBuilders, AdamStepsFollowTheParametersWithTheirState)
{
    ggml_tensor* w = p({ 5, 3 });
    ggml_tensor* h = newTensor(ctx, GGML_TYPE_F16, { 8 });
    ggml_set_param(ctx, h);
    auto gf = newGraph();
    ggml_build_forward_expand(gf.get(), w);
    ggml_build_forward_expand(gf.get(), h);
    ggml_build_special_adam_step(ctx, gf.get());
    ASSERT_EQ(gf->n_nodes, 4);

    ggml_tensor* adam = gf->nodes[2];
    EXPECT_EQ(adam->op, GGML_OP_SPECIAL_ADAM_STEP);
    // The step is a view of the parameter, so its result shares the parameter's storage. It has no
    // gradient because it is not to be differentiated itself.
    EXPECT_EQ(adam->view_src, w);
    EXPECT_EQ(adam->grad, nullptr);
    EXPECT_EQ(adam->src[1], w->grad);
    // Sources 2 and 3 are the optimiser's state, one f32 value of each per parameter element.
    // Source 4 stays null for w, which is f32 already and needs no master copy.
    EXPECT_TRUE(ggml_are_same_shape(adam->src[2], w) && adam->src[2]->type == GGML_TYPE_F32);
    EXPECT_TRUE(ggml_are_same_shape(adam->src[3], w) && adam->src[3]->type == GGML_TYPE_F32);
    EXPECT_EQ(adam->src[4], nullptr);
    // Slots 2 and 3 are derived from slots 0 and 1 and come to about 0.04 and 1000. The comparison
    // is exact, so the values are written as the same single-precision expressions; rounded
    // decimals could differ in the last bit.
    const float expected[6] = { 0.9f, 0.999f, 0.004f / (1.0f - 0.9f), 1.0f / (1.0f - 0.999f), 1e-8f, 1.0f };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ggml_get_op_params_f32(adam, i), expected[i]) << "slot " << i;
    // The f16 parameter's master copy, in f32.
    ASSERT_NE(gf->nodes[3]->src[4], nullptr);
    EXPECT_EQ(gf->nodes[3]->src[4]->type, GGML_TYPE_F32);
}

TEST_F(WaveNetBuilders, AdamStepsAtTheGraphsCapacityFail)
{
    auto gf = newGraph();
    ggml_tensor* w = p({ 4 });
    ggml_build_forward_expand(gf.get(), w);
    // Sets the count by hand instead of building that many nodes. The loop then points every
    // remaining entry at the parameter, so code that walks the nodes never meets a stale pointer.
    gf->n_nodes = GGML_MAX_NODES; // a full graph whose first node is a parameter
    for (int i = 1; i < GGML_MAX_NODES; ++i)
        gf->nodes[i] = gf->nodes[0];
    gf->nodes[0] = w;
    std::string failure;
    {
        // While this object lives a failed assertion throws instead of ending the process, so the
        // graph can be examined afterwards. The block confines it to the one call under test.
        const ThrowingAssertions throwing;
        testing::internal::CaptureStderr();
        try
        {
            ggml_build_special_adam_step(ctx, gf.get());
        }
        catch (const ggml_assertion_failure& e)
        {
            failure = e.expression();
        }
        // Must run whether or not the call threw: googletest allows one capture of stderr at a
        // time, and the next one would fail if this were left open.
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(failure, "cgraph->n_nodes < GGML_MAX_NODES");
    // The count is unchanged, so the refusal came before any node was appended.
    EXPECT_EQ(gf->n_nodes, GGML_MAX_NODES);
}

// Node 0 is h and node 1 its step, so the master copy is source 4 of node 1. It has no values of
// its own until the training graphs are placed.
TEST_F(WaveNetBuilders, PlacementCopiesAHalfParameterIntoItsMasterCopy)
{
    ggml_tensor* h = newTensor(ctx, GGML_TYPE_F16, { 5 });
    ggml_set_param(ctx, h);
    auto gf = newGraph();
    ggml_build_forward_expand(gf.get(), h);
    ggml_build_special_adam_step(ctx, gf.get());
    ggml_tensor* master = gf->nodes[1]->src[4];

    alignas(256) static char storage[4096];
    ggml_allocr* alloc = ggml_allocr_new(storage, sizeof(storage), 256);
    // The order matters: h gets its memory and then its values before the graphs are placed,
    // because placement is what copies them into the master copy. The values -1, -0.5, 0, 0.5 and
    // 1 are exact in half precision, so the comparison can be exact as well.
    ggml_allocr_alloc(alloc, h);
    for (int i = 0; i < 5; ++i)
        ggml_set_f32_1d(h, i, 0.5f * static_cast<float>(i) - 1.0f);
    auto empty = newGraph();
    ggml_cgraph* graphs[2] = { empty.get(), gf.get() };
    ggml_allocr_alloc_training_graphs(alloc, graphs, 0, nullptr, nullptr);
    ASSERT_NE(master->data, nullptr);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(ggml_get_f32_1d(master, i), 0.5f * static_cast<float>(i) - 1.0f);
        // Placement also has to clear the state, since the step reads it before anything else has
        // written to it.
        EXPECT_EQ(ggml_get_f32_1d(gf->nodes[1]->src[2], i), 0.0f);
    }
    ggml_allocr_free(alloc);
}

TEST_F(WaveNetBuilders, GradientRulesThatRefuse)
{
    // Runs the backward pass for a loss and returns the text of the assertion that failed, or an
    // empty string if none did. The forward graph is copied first because the backward graph
    // starts from the forward nodes.
    const auto failedBackward = [&](ggml_tensor* loss) {
        auto gf = newGraph();
        auto gb = newGraph();
        ggml_build_forward(gf.get(), loss);
        *gb = *gf;
        const ThrowingAssertions throwing;
        testing::internal::CaptureStderr();
        std::string failure;
        try
        {
            ggml_build_backward(ctx, gf.get(), gb.get());
        }
        catch (const ggml_assertion_failure& e)
        {
            failure = e.expression();
        }
        testing::internal::GetCapturedStderr();
        return failure;
    };
    ggml_tensor* x = p({ 6, 2 });
    EXPECT_EQ(failedBackward(ggml_sum(ctx, ggml_unary(ctx, x, GGML_UNARY_OP_GELU))), "false");
    // The convolution's gradient nodes cannot be differentiated again.
    ggml_tensor* grad = ggml_add_and_tanh_back(ctx, x, x);
    // The builder gives this node no gradient, so the backward pass would pass it by. Attaching
    // one by hand, before ggml_sum looks at its operand, makes the pass reach the rule that
    // refuses.
    grad->grad = ggml_dup_tensor(ctx, grad);
    EXPECT_EQ(failedBackward(ggml_sum(ctx, grad)), "false");
}

} // namespace
} // namespace tensor_test
