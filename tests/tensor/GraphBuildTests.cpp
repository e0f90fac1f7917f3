// Forward graphs: which tensors become leaves and which nodes, their names, their order, the
// limits of 4095 of each; the backward graph's frame around the gradient rules.

#include "tests/tensor/KernelCheck.h"

using namespace tensor_test;

namespace
{

// The caller passes the graph's own count, since only that many leading entries of its arrays are
// filled.
std::vector<std::string> namesOf(ggml_tensor* const* tensors, int n)
{
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back(tensors[i]->name);
    return names;
}

// Runs build and returns the text of the check that failed, or an empty string if none did.
// Callers can thus compare success and failure in the same way.
std::string failedBuild(const std::function<void()>& build)
{
    const ThrowingAssertions throwing;
    // GoogleTest allows one stderr capture at a time, so this one must be ended below before
    // another can start. The captured text is dropped.
    testing::internal::CaptureStderr();
    std::string expression;
    try
    {
        build();
    }
    catch (const ggml_assertion_failure& failure)
    {
        expression = failure.expression();
    }
    testing::internal::GetCapturedStderr();
    return expression;
}

} // namespace

TEST(GraphBuild, LeavesAndNodesAreNamedByTheirPositions)
{
    const ContextPtr ctx = makeContext();
    ggml_tensor* a = newTensor(ctx.get(), GGML_TYPE_F32, { 4 });
    ggml_tensor* b = newTensor(ctx.get(), GGML_TYPE_F32, { 4 });
    // A tensor that already has a name keeps it. As the third leaf it would otherwise follow
    // leaf_1 in the numbering.
    ggml_tensor* named = ggml_format_name(newTensor(ctx.get(), GGML_TYPE_F32, { 4 }), "weights");
    ggml_tensor* c = ggml_add(ctx.get(), a, b);
    ggml_tensor* d = ggml_mul(ctx.get(), c, c); // c used twice, listed once
    // The build lists sources before their users: e leads to d, d to c, and c to a and b. The
    // leaves are therefore a, b, named and the nodes c, d, e.
    ggml_tensor* e = ggml_sub(ctx.get(), d, named);

    const std::unique_ptr<ggml_cgraph> graph = newGraph();
    ggml_build_forward(graph.get(), e);
    EXPECT_EQ(namesOf(graph->leafs, graph->n_leafs), (std::vector<std::string>{ "leaf_0", "leaf_1", "weights" }));
    EXPECT_EQ(namesOf(graph->nodes, graph->n_nodes), (std::vector<std::string>{ "node_0", "node_1", "node_2" }));
    EXPECT_EQ(graph->nodes[0], c);
    EXPECT_EQ(graph->nodes[2], e);
    EXPECT_EQ(graph->leafs[0], a);

    // Building again resets the counts but keeps the visited set: nothing is added.
    ggml_build_forward(graph.get(), e);
    EXPECT_EQ(graph->n_nodes, 0);
    EXPECT_EQ(graph->n_leafs, 0);
}

TEST(GraphBuild, SourcesAreVisitedInTheGraphsOrder)
{
    const ContextPtr ctx = makeContext();
    ggml_tensor* a = newTensor(ctx.get(), GGML_TYPE_F32, { 4 });
    ggml_tensor* b = newTensor(ctx.get(), GGML_TYPE_F32, { 4 });
    ggml_tensor* left = ggml_unary(ctx.get(), a, GGML_UNARY_OP_NEG);
    ggml_tensor* right = ggml_unary(ctx.get(), b, GGML_UNARY_OP_ABS);
    ggml_tensor* sum = ggml_add(ctx.get(), left, right);
    const std::unique_ptr<ggml_cgraph> graph = newGraph();
    // The order is read while the graph is built, so it has to be set first.
    graph->order = GGML_CGRAPH_EVAL_ORDER_RIGHT_TO_LEFT;
    ggml_build_forward(graph.get(), sum);
    // Visiting the right operand first puts b before a and right before left. The sum still comes
    // last, because a node is added after its sources.
    EXPECT_EQ(std::vector<ggml_tensor*>(graph->leafs, graph->leafs + 2), (std::vector<ggml_tensor*>{ b, a }));
    EXPECT_EQ(std::vector<ggml_tensor*>(graph->nodes, graph->nodes + 3), (std::vector<ggml_tensor*>{ right, left, sum }));
}

TEST(GraphBuild, TrainableParametersAreNodesWithTheirGradients)
{
    const ContextPtr ctx = makeContext();
    ggml_tensor* p = newTensor(ctx.get(), GGML_TYPE_F32, { 3 });
    // Marking p before the multiplication is what gives y a gradient.
    ggml_set_param(ctx.get(), p);
    ggml_tensor* x = newTensor(ctx.get(), GGML_TYPE_F32, { 3 });
    ggml_tensor* y = ggml_mul(ctx.get(), p, x);
    const std::unique_ptr<ggml_cgraph> graph = newGraph();
    ggml_build_forward(graph.get(), y);
    // p has no operation but has a gradient, which makes it a node; x has neither and becomes the
    // only leaf.
    ASSERT_EQ(graph->n_nodes, 2);
    EXPECT_EQ(graph->nodes[0], p);
    // grads runs parallel to nodes: entry i is the gradient of node i.
    EXPECT_EQ(graph->grads[0], p->grad);
    EXPECT_EQ(graph->grads[1], y->grad);
    EXPECT_NE(y->grad, nullptr);
    EXPECT_EQ(graph->n_leafs, 1);

    // The backward frame: every parameter's final gradient joins the copy of the forward graph
    // (a parameter alone has no rule to apply; its gradient is a leaf of the copy).
    ggml_tensor* q = newTensor(ctx.get(), GGML_TYPE_F32, { 2 });
    ggml_set_param(ctx.get(), q);
    const std::unique_ptr<ggml_cgraph> gf = newGraph();
    ggml_build_forward(gf.get(), q);
    const std::unique_ptr<ggml_cgraph> gb = std::make_unique<ggml_cgraph>(*gf);
    ggml_build_backward(ctx.get(), gf.get(), gb.get());
    // q itself is a node, so the copied graph starts without leaves and the one counted here was
    // added by the backward build.
    ASSERT_EQ(gb->n_leafs, 1);
    EXPECT_EQ(gb->leafs[0], q->grad);

    // x is no parameter and has no operation, so this graph has a leaf but no node, and the
    // backward build refuses it.
    const std::unique_ptr<ggml_cgraph> empty = newGraph();
    ggml_build_forward(empty.get(), x);
    EXPECT_EQ(failedBuild([&] { ggml_build_backward(ctx.get(), empty.get(), gb.get()); }), "gf->n_nodes > 0");
}

TEST(GraphBuild, AGraphHoldsAtMost4095NodesAnd4095Leaves)
{
    // An empty failure means that the build must succeed, which matches what failedBuild returns
    // when no check fails.
    struct Limit
    {
        int count;
        bool leaves;
        const char* failure;
    };
    const Limit limits[] = {
        { 4095, false, "" },
        { 4096, false, "cgraph->n_nodes < GGML_MAX_NODES" },
        { 4095, true, "" },
        { 4096, true, "cgraph->n_leafs < GGML_MAX_NODES" },
    };
    for (const Limit& limit : limits)
    {
        const ContextPtr ctx = makeContext(size_t(4) << 20, true);
        // A chain of negations (nodes), or a chain of sums each adding one more input (leaves).
        ggml_tensor* t = newTensor(ctx.get(), GGML_TYPE_F32, { 1 });
        // For leaves, the loop adds count - 1 inputs to the first one. With 4096 leaves there are
        // only 4095 sums, so the node limit is not reached and the leaf check is the one that
        // fails.
        for (int i = 1; i < limit.count; ++i)
            t = limit.leaves ? ggml_add(ctx.get(), t, newTensor(ctx.get(), GGML_TYPE_F32, { 1 }))
                             : ggml_unary(ctx.get(), t, GGML_UNARY_OP_NEG);
        // The loop made count - 1 negations because it starts at 1. This one completes the count,
        // over a single leaf.
        if (!limit.leaves)
            t = ggml_unary(ctx.get(), t, GGML_UNARY_OP_NEG);
        const std::unique_ptr<ggml_cgraph> graph = newGraph();
        EXPECT_EQ(failedBuild([&] { ggml_build_forward(graph.get(), t); }), limit.failure)
            << limit.count << (limit.leaves ? " leaves" : " nodes");
    }
}
