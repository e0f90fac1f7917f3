// The CPU executor: which thread runs which node and phase, the order of the nodes, the counts
// of runs, its preconditions, and a failed check on a worker reaching the caller.

#include "tests/tensor/KernelCheck.h"

#include <atomic>
#include <map>
#include <set>

using namespace tensor_test;

namespace
{

/** A node of every task that writes nothing (MAP_CUSTOM1 asking for n_tasks). */
void touch(ggml_tensor*, const ggml_tensor*, int, int, void*) {}

ggml_tensor* custom(ggml_context* ctx, ggml_tensor* a, ggml_custom1_op_t f, int32_t n_tasks, void* userdata = nullptr)
{
    ggml_tensor* t = makeNode(ctx, GGML_OP_MAP_CUSTOM1, GGML_TYPE_F32, extentOf(a), { a });
    const ggml_map_custom_op_params p{ reinterpret_cast<void*>(f), n_tasks, userdata };
    std::memcpy(t->op_params, &p, sizeof(p));
    return t;
}

ggml_tensor* single(ggml_context* ctx, ggml_tensor* a) { return ggml_unary(ctx, a, GGML_UNARY_OP_NEG); }

/** Every call of the graph's nodes in order: all calls of one node before any of the next. */
void expectNodesOneAfterTheOther(const ggml_cgraph* graph, const std::vector<PhaseCall>& calls)
{
    std::map<const ggml_tensor*, int> position;
    for (int i = 0; i < graph->n_nodes; ++i)
        position[graph->nodes[i]] = i;
    int current = 0;
    for (const PhaseCall& call : calls)
    {
        EXPECT_GE(position.at(call.node), current) << "a call of an earlier node after a later one";
        current = position.at(call.node);
    }
}

} // namespace

// Runs of single-task nodes go back to back on one thread (the last to finish the node before
// them) while the others wait; a node of fewer tasks than threads leaves the others counting.
TEST(GraphComputeConcurrency, NodesRunInOrderAndSingleTaskRunsStayOnOneThread)
{
    const ContextPtr ctx = makeContext();
    ggml_tensor* x = newTensor(ctx.get(), GGML_TYPE_F32, { 8, 2 });
    ggml_tensor* wide1 = custom(ctx.get(), x, touch, -1);
    ggml_tensor* s1 = single(ctx.get(), wide1);
    ggml_tensor* s2 = single(ctx.get(), s1);
    ggml_tensor* wide2 = custom(ctx.get(), s2, touch, 3);
    ggml_tensor* s3 = single(ctx.get(), wide2);
    const std::unique_ptr<ggml_cgraph> graph = newGraph();
    ggml_build_forward(graph.get(), s3);

    for (int run = 1; run <= 3; ++run)
    {
        const std::vector<PhaseCall> calls = computeRecorded(graph.get(), 4);
        expectNodesOneAfterTheOther(graph.get(), calls);
        std::map<const ggml_tensor*, std::set<int>> tasks;
        std::map<const ggml_tensor*, std::thread::id> thread;
        for (const PhaseCall& call : calls)
        {
            EXPECT_EQ(call.phase, GGML_TASK_COMPUTE);
            tasks[call.node].insert(call.ith);
            thread[call.node] = call.thread;
        }
        EXPECT_EQ(tasks[wide1], (std::set<int>{ 0, 1, 2, 3 }));
        EXPECT_EQ(tasks[wide2], (std::set<int>{ 0, 1, 2 }));
        EXPECT_EQ(tasks[s1], (std::set<int>{ 0 }));
        EXPECT_EQ(thread[s1], thread[s2]);
        for (int i = 0; i < graph->n_nodes; ++i)
            EXPECT_EQ(graph->nodes[i]->perf_runs, run) << graph->nodes[i]->name;
        EXPECT_EQ(graph->perf_runs, run);
    }
}

TEST(GraphComputeConcurrency, AGraphOfSingleTaskNodesRunsOnOneThread)
{
    const ContextPtr ctx = makeContext();
    ggml_tensor* t = newTensor(ctx.get(), GGML_TYPE_F32, { 5, 3 });
    ggml_set_f32(t, 2.0f);
    for (int i = 0; i < 6; ++i)
        t = single(ctx.get(), t);
    const std::unique_ptr<ggml_cgraph> graph = newGraph();
    ggml_build_forward(graph.get(), t);
    const std::vector<PhaseCall> calls = computeRecorded(graph.get(), 4);
    expectNodesOneAfterTheOther(graph.get(), calls);
    std::set<std::thread::id> threads;
    for (const PhaseCall& call : calls)
        threads.insert(call.thread);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(calls.size(), 12u);
    EXPECT_EQ(ggml_get_f32_1d(t, 0), 2.0f);
}

namespace
{

std::atomic<int> laterCalls{ 0 };

void failOnLastTask(ggml_tensor*, const ggml_tensor*, int ith, int nth, void*) { GGML_ASSERT(ith != nth - 1); }
void countCall(ggml_tensor*, const ggml_tensor*, int, int, void*) { laterCalls.fetch_add(1); }

} // namespace

// In the throwing mode a check that fails on a worker thread is thrown on the calling thread,
// after every worker has been joined, and no later node runs.
TEST(GraphComputeConcurrency, AFailedCheckOnAWorkerIsThrownOnTheCaller)
{
    const ContextPtr ctx = makeContext();
    ggml_tensor* x = newTensor(ctx.get(), GGML_TYPE_F32, { 8, 2 });
    for (const bool failOnWorker : { true, false })
    {
        ggml_tensor* failing = failOnWorker ? custom(ctx.get(), x, failOnLastTask, -1)
                                            : makeNode(ctx.get(), GGML_OP_LOG, GGML_TYPE_F32, { 8, 3, 1, 1 }, { x }); // a single-task node
        ggml_tensor* later = custom(ctx.get(), single(ctx.get(), failing), countCall, -1);
        laterCalls = 0;
        const std::string failure = failedCheck(later, 4);
        EXPECT_EQ(failure, failOnWorker ? "ith != nth - 1" : "ggml_are_same_shape(src0, dst)");
        EXPECT_EQ(laterCalls.load(), 0);
    }
    // The library works on afterwards.
    ggml_tensor* fine = custom(ctx.get(), x, countCall, -1);
    laterCalls = 0;
    compute(fine, 4);
    EXPECT_EQ(laterCalls.load(), 4);
}

TEST(GraphCompute, PlansMustFitTheGraph)
{
    const ContextPtr ctx = makeContext();
    ggml_tensor* logits = newTensor(ctx.get(), GGML_TYPE_F32, { 4, 2 });
    ggml_tensor* loss = makeNode(ctx.get(), GGML_OP_CROSS_ENTROPY_LOSS, GGML_TYPE_F32, { 1, 1, 1, 1 }, { logits, logits });
    const std::unique_ptr<ggml_cgraph> graph = newGraph();
    ggml_build_forward(graph.get(), loss);
    std::vector<uint8_t> work(1024);
    struct Broken
    {
        const char* failure;
        std::function<void(ggml_cplan&)> breakPlan;
    };
    const Broken broken[] = {
        { "cplan->n_threads > 0", [](ggml_cplan& p) { p.n_threads = 0; } },
        { "cplan->work_data", [](ggml_cplan& p) { p.work_data = nullptr; } },
        { "cplan->n_tasks[i] > 0", [](ggml_cplan& p) { p.n_tasks[0] = 0; } },
    };
    for (const Broken& b : broken)
    {
        ggml_cplan plan = ggml_graph_plan(graph.get(), 2);
        plan.work_data = work.data();
        b.breakPlan(plan);
        const ThrowingAssertions throwing;
        testing::internal::CaptureStderr();
        std::string failure;
        try
        {
            ggml_graph_compute(graph.get(), &plan);
        }
        catch (const ggml_assertion_failure& e)
        {
            failure = e.expression();
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(failure, b.failure);
    }

    // A trainable parameter is a node of op NONE: it may have no tasks.
    ggml_tensor* p = newTensor(ctx.get(), GGML_TYPE_F32, { 2 });
    ggml_set_param(ctx.get(), p);
    const std::unique_ptr<ggml_cgraph> params = newGraph();
    ggml_build_forward(params.get(), p);
    ggml_cplan plan = ggml_graph_plan(params.get(), 3);
    plan.n_tasks[0] = 0;
    EXPECT_EQ(ggml_graph_compute(params.get(), &plan), 0);
}
