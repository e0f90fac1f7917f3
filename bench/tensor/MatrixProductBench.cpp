// MUL_MAT beside cblas_sgemm on the same operands in the same run:
//   MulMat_Graph/<shape>/T   one MUL_MAT node computed by ggml_graph_compute on T threads;
//   MulMat_Sgemm/<shape>     the same product as one cblas_sgemm call (serial BLIS), the
//                            reference: vs_sgemm is how many times longer the node takes.
// Shapes (M x N x K: src0 rows x src1 rows x row length):
//   0  512 x 512 x 512        a large square product (the BLAS strategy);
//   1  16 x 8192 x 16         a 16-channel layer's 1x1 mixing over 8192 frames (dot products:
//                             ne0 = 16 is under the BLAS threshold of 32);
//   2  32 x 8192 x 16         the same layer's gated 2 x 16 outputs (dot products: K = 16).
// GFLOP/s counts 2 M N K per iteration.

#include "Source/neural_mimeon/training/ggml/ggml.h"

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

struct ContextDeleter
{
    void operator()(ggml_context* ctx) const { ggml_free(ctx); }
};
using ContextPtr = std::unique_ptr<ggml_context, ContextDeleter>;

struct ProductShape
{
    int64_t M, N, K;
};

constexpr ProductShape shapes[] = { { 512, 512, 512 }, { 16, 8192, 16 }, { 32, 8192, 16 } };

/** A MUL_MAT node of deterministic operands with its plan. */
struct Product
{
    ContextPtr ctx;
    ggml_tensor* a = nullptr;
    ggml_tensor* b = nullptr;
    ggml_tensor* node = nullptr;
    std::unique_ptr<ggml_cgraph> graph = std::make_unique<ggml_cgraph>();
    ggml_cplan plan{};
    std::vector<uint8_t> work;

    Product(const ProductShape& s, int threads) : ctx(ggml_init({ size_t(64) << 20, nullptr, false }))
    {
        const int64_t ea[2] = { s.K, s.M }, eb[2] = { s.K, s.N };
        a = ggml_new_tensor_impl(ctx.get(), GGML_TYPE_F32, 2, ea, nullptr, 0);
        b = ggml_new_tensor_impl(ctx.get(), GGML_TYPE_F32, 2, eb, nullptr, 0);
        for (int i = 0; i < static_cast<int>(ggml_nbytes(a) / 4); ++i)
            ggml_set_f32_1d(a, i, static_cast<float>(i % 13) * 0.01f);
        for (int i = 0; i < static_cast<int>(ggml_nbytes(b) / 4); ++i)
            ggml_set_f32_1d(b, i, static_cast<float>(i % 7) * 0.02f);
        const int64_t en[2] = { s.M, s.N };
        node = ggml_new_tensor_impl(ctx.get(), GGML_TYPE_F32, 2, en, nullptr, 0);
        node->op = GGML_OP_MUL_MAT;
        node->src[0] = a;
        node->src[1] = b;
        ggml_build_forward(graph.get(), node);
        plan = ggml_graph_plan(graph.get(), threads);
        work.resize(plan.work_size);
        plan.work_data = work.empty() ? nullptr : work.data();
    }

    void sgemm() const
    {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(b->ne[1]), static_cast<int>(a->ne[1]),
                    static_cast<int>(a->ne[0]), 1.0f, static_cast<const float*>(b->data), static_cast<int>(b->nb[1] / 4),
                    static_cast<const float*>(a->data), static_cast<int>(a->nb[1] / 4), 0.0f, static_cast<float*>(node->data),
                    static_cast<int>(node->nb[1] / 4));
    }
};

void flops(benchmark::State& state, const ProductShape& s)
{
    state.counters["GFLOP/s"] =
        benchmark::Counter(2.0 * static_cast<double>(s.M * s.N * s.K) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

double secondsOf(const std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void MulMat_Graph(benchmark::State& state)
{
    const ProductShape& s = shapes[state.range(0)];
    Product p(s, static_cast<int>(state.range(1)));
    ggml_graph_compute(p.graph.get(), &p.plan);
    p.sgemm();
    double ours = 0, reference = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        ggml_graph_compute(p.graph.get(), &p.plan);
        ours += secondsOf(start);
        // The reference interleaved with the node, so both see the same machine load.
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        p.sgemm();
        reference += secondsOf(start);
        state.ResumeTiming();
    }
    flops(state, s);
    state.counters["vs_sgemm"] = ours / reference;
    state.counters["blas_path"] = ggml_compute_forward_mul_mat_use_blas(p.a, p.b, p.node) ? 1 : 0;
}

void MulMat_Sgemm(benchmark::State& state)
{
    const ProductShape& s = shapes[state.range(0)];
    Product p(s, 1);
    p.sgemm();
    for (auto _ : state)
    {
        p.sgemm();
        benchmark::ClobberMemory();
    }
    flops(state, s);
}

} // namespace

BENCHMARK(MulMat_Graph)->ArgsProduct({ { 0, 1, 2 }, { 1, 4 } })->Unit(benchmark::kMicrosecond);
BENCHMARK(MulMat_Sgemm)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
