// The CPU executor and the element-wise kernels, each beside a reference in the same run:
//   GraphOverhead_Executor/T   a chain of 200 small ADD nodes ({64, 4}, 1 KB each) computed by
//                              ggml_graph_compute on T threads (workers started and joined per
//                              computation, the nodes handed over by spinning);
//   GraphOverhead_Direct       the same 200 kernels called one after the other on this thread:
//                              what is left of Executor is the executor's own cost, per graph
//                              (the counter "per_node" divides it by the 200 nodes);
//   ElementWise_<Op>/T         one node over 2^24 elements (64 MB per tensor, beyond every
//                              cache) on T threads, as bytes moved per second (two reads and one
//                              write per element; SUB runs on one task by design);
//   CopyLoop/T                 a plain copy loop over the same 64 MB on T threads started per
//                              iteration: the memory bandwidth the element-wise rates compare to.

#include "Source/neural_mimeon/training/ggml/ggml.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{

struct ContextDeleter
{
    void operator()(ggml_context* ctx) const { ggml_free(ctx); }
};
using ContextPtr = std::unique_ptr<ggml_context, ContextDeleter>;

ggml_tensor* filled(ggml_context* ctx, const std::vector<int64_t>& ne, float value)
{
    ggml_tensor* t = ggml_new_tensor_impl(ctx, GGML_TYPE_F32, static_cast<int>(ne.size()), ne.data(), nullptr, 0);
    ggml_set_f32(t, value);
    return t;
}

/** A built graph with its plan and work buffer. */
struct Graph
{
    ContextPtr ctx;
    std::unique_ptr<ggml_cgraph> graph = std::make_unique<ggml_cgraph>();
    ggml_cplan plan{};
    std::vector<uint8_t> work;

    Graph(size_t memSize) : ctx(ggml_init({ memSize, nullptr, false })) {}

    void build(ggml_tensor* result, int threads)
    {
        ggml_build_forward(graph.get(), result);
        plan = ggml_graph_plan(graph.get(), threads);
        work.resize(plan.work_size);
        plan.work_data = work.empty() ? nullptr : work.data();
    }
};

constexpr int chainLength = 200;

std::unique_ptr<Graph> addChain(int threads)
{
    auto g = std::make_unique<Graph>(size_t(2) << 20);
    ggml_tensor* step = filled(g->ctx.get(), { 64, 4 }, 1e-3f);
    ggml_tensor* t = filled(g->ctx.get(), { 64, 4 }, 0.0f);
    for (int i = 0; i < chainLength; ++i)
        t = ggml_add(g->ctx.get(), t, step);
    g->build(t, threads);
    return g;
}

/** The time of one graph divided by its nodes. */
void perNode(benchmark::State& state)
{
    state.counters["per_node"] =
        benchmark::Counter(chainLength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void GraphOverhead_Executor(benchmark::State& state)
{
    const std::unique_ptr<Graph> g = addChain(static_cast<int>(state.range(0)));
    for (auto _ : state)
        ggml_graph_compute(g->graph.get(), &g->plan);
    perNode(state);
}

void GraphOverhead_Direct(benchmark::State& state)
{
    const std::unique_ptr<Graph> g = addChain(1);
    const ggml_compute_params params{ GGML_TASK_COMPUTE, 0, 1, 0, nullptr };
    for (auto _ : state)
        for (int i = 0; i < g->graph->n_nodes; ++i)
            ggml_compute_forward(&params, g->graph->nodes[i]);
    perNode(state);
}

constexpr int64_t largeElements = int64_t(1) << 24;

void bytesRate(benchmark::State& state, double bytesPerElement)
{
    state.counters["GB/s"] =
        benchmark::Counter(static_cast<double>(largeElements) * bytesPerElement * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

template <ggml_op Op>
void elementWise(benchmark::State& state)
{
    Graph g(size_t(208) << 20);
    ggml_tensor* a = filled(g.ctx.get(), { 1024, largeElements / 1024 }, 1.5f);
    ggml_tensor* b = filled(g.ctx.get(), { 1024, largeElements / 1024 }, 0.5f);
    g.build(Op == GGML_OP_ADD   ? ggml_add(g.ctx.get(), a, b)
            : Op == GGML_OP_MUL ? ggml_mul(g.ctx.get(), a, b)
                                : ggml_sub(g.ctx.get(), a, b),
            static_cast<int>(state.range(0)));
    // The first run maps the result's pages (hundreds of milliseconds on a virtual machine).
    ggml_graph_compute(g.graph.get(), &g.plan);
    for (auto _ : state)
        ggml_graph_compute(g.graph.get(), &g.plan);
    bytesRate(state, 12.0);
}

void ElementWise_Add(benchmark::State& state) { elementWise<GGML_OP_ADD>(state); }
void ElementWise_Mul(benchmark::State& state) { elementWise<GGML_OP_MUL>(state); }
void ElementWise_Sub(benchmark::State& state) { elementWise<GGML_OP_SUB>(state); }

void copyPart(const float* x, float* y, int64_t first, int64_t last)
{
    for (int64_t i = first; i < last; ++i)
        y[i] = x[i];
}

void CopyLoop(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    std::vector<float> x(static_cast<size_t>(largeElements), 1.5f), y(static_cast<size_t>(largeElements));
    const int64_t part = largeElements / threads;
    copyPart(x.data(), y.data(), 0, largeElements);
    for (auto _ : state)
    {
        std::vector<std::thread> workers;
        for (int t = 1; t < threads; ++t)
            workers.emplace_back(copyPart, x.data(), y.data(), t * part, t + 1 == threads ? largeElements : (t + 1) * part);
        copyPart(x.data(), y.data(), 0, threads == 1 ? largeElements : part);
        for (std::thread& w : workers)
            w.join();
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    bytesRate(state, 8.0);
}

} // namespace

BENCHMARK(GraphOverhead_Executor)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();
BENCHMARK(GraphOverhead_Direct)->UseRealTime();
BENCHMARK(ElementWise_Add)->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(ElementWise_Mul)->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(ElementWise_Sub)->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(CopyLoop)->Arg(1)->Arg(4)->UseRealTime();
