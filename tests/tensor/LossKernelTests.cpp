// The cross-entropy loss and its gradient against double-precision references, their floor for
// logits of minus infinity, the work buffer the loss needs, and the order of its three phases.

#include "tests/tensor/KernelCheck.h"

#include <cmath>
#include <limits>
#include <set>

using namespace tensor_test;

namespace
{

/** q of row (i1, i2, i3): softmax (1 - 1e-9) + 1e-9, in double. */
std::vector<double> q(const ggml_tensor* logits, const Index& row)
{
    const int64_t nc = logits->ne[0];
    std::vector<double> e(static_cast<size_t>(nc));
    double max = -std::numeric_limits<double>::infinity(), sum = 0.0;
    for (int64_t c = 0; c < nc; ++c)
        max = std::max(max, valueAt(logits, { c, row[1], row[2], row[3] }));
    for (int64_t c = 0; c < nc; ++c)
        sum += e[static_cast<size_t>(c)] = std::exp(valueAt(logits, { c, row[1], row[2], row[3] }) - max);
    for (double& v : e)
        v = v / sum * (1.0 - 1e-9) + 1e-9;
    return e;
}

double rows(const ggml_tensor* t) { return static_cast<double>(t->ne[1] * t->ne[2] * t->ne[3]); }

double loss(const ggml_tensor* node, const Index&)
{
    const ggml_tensor* logits = node->src[0];
    double sum = 0.0;
    for (const Index& i : indicesOf(logits))
        if (i[0] == 0)
        {
            const std::vector<double> qs = q(logits, i);
            for (int64_t c = 0; c < logits->ne[0]; ++c)
                sum += valueAt(node->src[1], { c, i[1], i[2], i[3] }) * std::log(qs[static_cast<size_t>(c)]);
        }
    return -sum / rows(logits);
}

double lossGradient(const ggml_tensor* node, const Index& i)
{
    const double g = valueAt(node->src[2], { 0, 0, 0, 0 });
    return (q(node->src[0], i)[static_cast<size_t>(i[0])] - valueAt(node->src[1], i)) * g / rows(node->src[0]);
}

/** The loss of logits and targets of the shape (contiguous, at least two classes). */
ggml_tensor* lossNode(ggml_context* ctx, const Shape& shape, bool gradient)
{
    if (shape.layout != Layout::contiguous || shape.ne[0] < 2)
        return nullptr;
    ggml_tensor* logits = operand(ctx, GGML_TYPE_F32, shape.ne, Layout::contiguous, 15);
    ggml_tensor* targets = operand(ctx, GGML_TYPE_F32, shape.ne, Layout::contiguous, 16, Values::probabilities);
    if (gradient)
        return makeNode(ctx, GGML_OP_CROSS_ENTROPY_LOSS_BACK, GGML_TYPE_F32, shape.ne, { logits, targets, ggml_new_f32(ctx, 0.5f) });
    return makeNode(ctx, GGML_OP_CROSS_ENTROPY_LOSS, GGML_TYPE_F32, { 1, 1, 1, 1 }, { logits, targets });
}

} // namespace

TEST(LossKernelsConcurrency, MatchTheReference)
{
    KernelCase forward{ "CROSS_ENTROPY_LOSS", [](ggml_context* ctx, const Shape& shape) { return lossNode(ctx, shape, false); }, loss,
                        1e-5 };
    // The partial sums are per task, so the loss's last bits follow the task count.
    forward.dependsOnTaskCount = true;
    expectKernel(forward);
    expectKernel({ "CROSS_ENTROPY_LOSS_BACK", [](ggml_context* ctx, const Shape& shape) { return lossNode(ctx, shape, true); },
                   lossGradient, 1e-6 });
}

TEST(LossKernels, ALogitOfMinusInfinityHasTheFloorProbability)
{
    const ContextPtr ctx = makeContext();
    ggml_tensor* logits = newTensor(ctx.get(), GGML_TYPE_F32, { 3 });
    ggml_tensor* targets = newTensor(ctx.get(), GGML_TYPE_F32, { 3 });
    const float values[3] = { -std::numeric_limits<float>::infinity(), 0.0f, 1.0f };
    for (int i = 0; i < 3; ++i)
    {
        ggml_set_f32_1d(logits, i, values[i]);
        ggml_set_f32_1d(targets, i, i == 0 ? 1.0f : 0.0f);
    }
    ggml_tensor* lossOf = makeNode(ctx.get(), GGML_OP_CROSS_ENTROPY_LOSS, GGML_TYPE_F32, { 1, 1, 1, 1 }, { logits, targets });
    ggml_tensor* gradient = makeNode(ctx.get(), GGML_OP_CROSS_ENTROPY_LOSS_BACK, GGML_TYPE_F32, { 3, 1, 1, 1 },
                                     { logits, targets, ggml_new_f32(ctx.get(), 1.0f) });
    compute(lossOf, 2);
    compute(gradient, 2);
    // The one-hot target picks log q of class 0, q = 1e-9 (as a float).
    EXPECT_NEAR(ggml_get_f32_1d(lossOf, 0), -std::log(1e-9), 1e-4);
    EXPECT_FLOAT_EQ(ggml_get_f32_1d(gradient, 0), 1e-9f - 1.0f);
    EXPECT_TRUE(std::isfinite(ggml_get_f32_1d(gradient, 1)) && std::isfinite(ggml_get_f32_1d(gradient, 2)));
}

TEST(LossKernels, TheLossNeedsAPartialSumAndAScratchRowPerTask)
{
    const ContextPtr ctx = makeContext();
    ggml_tensor* node = lossNode(ctx.get(), { "", { 5, 3, 1, 1 }, Layout::contiguous }, false);
    const std::unique_ptr<ggml_cgraph> graph = newGraph();
    ggml_build_forward(graph.get(), node);
    for (int threads : { 1, 4 })
    {
        ggml_cplan plan = ggml_graph_plan(graph.get(), threads);
        // nth + nth nc floats, plus one cache line per further thread.
        EXPECT_EQ(plan.work_size, sizeof(float) * static_cast<size_t>(threads + threads * 5) + 64u * static_cast<size_t>(threads - 1));
        plan.work_size = sizeof(float) * static_cast<size_t>(threads + threads * 5) - sizeof(float);
        std::vector<uint8_t> work(plan.work_size);
        plan.work_data = work.data();
        const ThrowingAssertions throwing;
        testing::internal::CaptureStderr();
        try
        {
            ggml_graph_compute(graph.get(), &plan);
            ADD_FAILURE() << "a buffer one float short was taken";
        }
        catch (const ggml_assertion_failure& failure)
        {
            EXPECT_STREQ(failure.expression(), "params->wsize >= sizeof(float) * (nth + nth * nc)");
        }
        testing::internal::GetCapturedStderr();
    }
}

// INIT on task 0 before any task computes, COMPUTE once on every task, FINALIZE on task 0 after
// every task has finished: each exactly once per computation, and the nodes one after the other.
TEST(LossKernelsConcurrency, PhasesRunInitComputeOnEveryTaskThenFinalize)
{
    for (int threads : { 1, 2, 3, 4 })
    {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const ContextPtr ctx = makeContext();
        const Shape shape{ "", { 6, 7, 1, 1 }, Layout::contiguous };
        ggml_tensor* x = operand(ctx.get(), GGML_TYPE_F32, shape.ne, Layout::contiguous, 17);
        ggml_tensor* y = operand(ctx.get(), GGML_TYPE_F32, shape.ne, Layout::contiguous, 18);
        ggml_tensor* logits = ggml_add(ctx.get(), x, y);
        ggml_tensor* targets = operand(ctx.get(), GGML_TYPE_F32, shape.ne, Layout::contiguous, 19, Values::probabilities);
        ggml_tensor* lossOf = makeNode(ctx.get(), GGML_OP_CROSS_ENTROPY_LOSS, GGML_TYPE_F32, { 1, 1, 1, 1 }, { logits, targets });
        ggml_tensor* scaled = ggml_scale(ctx.get(), lossOf, ggml_new_f32(ctx.get(), 2.0f), false);
        const std::unique_ptr<ggml_cgraph> graph = newGraph();
        ggml_build_forward(graph.get(), scaled);
        const std::vector<PhaseCall> calls = computeRecorded(graph.get(), threads);

        std::vector<std::string> phases;
        std::set<int> computedTasks;
        int serialCalls[3] = {}; // the starts of INIT and FINALIZE calls
        int position = 0, lossStart = -1, lossEnd = -1;
        for (const PhaseCall& call : calls)
        {
            if (call.node == lossOf)
            {
                EXPECT_EQ(call.nth, threads);
                if (call.phase != GGML_TASK_COMPUTE)
                {
                    EXPECT_EQ(call.ith, 0);
                    serialCalls[call.phase] += call.end ? 0 : 1;
                }
                else if (!call.end)
                {
                    EXPECT_TRUE(computedTasks.insert(call.ith).second) << "task " << call.ith << " computed twice";
                }
                if (phases.empty() || phases.back() != std::to_string(call.phase))
                    phases.push_back(std::to_string(call.phase));
                lossStart = lossStart < 0 ? position : lossStart;
                lossEnd = position;
            }
            ++position;
        }
        // The starts and ends of the calls in blocks: INIT (0), the COMPUTE calls (1), FINALIZE
        // (2); a phase overlapping another would split a block.
        EXPECT_EQ(phases, (std::vector<std::string>{ "0", "1", "2" }));
        EXPECT_EQ(serialCalls[GGML_TASK_INIT], 1);
        EXPECT_EQ(serialCalls[GGML_TASK_FINALIZE], 1);
        EXPECT_EQ(computedTasks.size(), static_cast<size_t>(threads));
        for (int k = 0; k < position; ++k)
        {
            if (calls[static_cast<size_t>(k)].node == logits)
            {
                EXPECT_LT(k, lossStart) << "the loss started before its input was computed";
            }
            else if (calls[static_cast<size_t>(k)].node == scaled)
            {
                EXPECT_GT(k, lossEnd) << "the next node started before the loss had finished";
            }
        }
        ASSERT_TRUE(!calls.empty() && calls.back().node == scaled && calls.back().end);
        // The recorded run computed the real loss.
        EXPECT_NEAR(ggml_get_f32_1d(scaled, 0), 2.0 * loss(lossOf, {}), 1e-5);
    }
}
