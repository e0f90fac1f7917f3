// One WaveNet layer's convolution, forward and backward, as the standard capture network has it
// (16 channels in and out, 3 taps, bias and tanh, a batch of 16 items of 8192 output samples),
// in GFLOP/s of its matrix products beside two references in the same run:
//   ConvLayer_ForwardBackward/T/D  the forward convolution and its input, filter and bias
//                                  gradients with the gradient of the tanh (five nodes) on T
//                                  executor threads, dilation D;
//   Sgemm_SameShapes               cblas_sgemm alone on one thread, the same products on
//                                  contiguous matrices: per item and tap 8192x16x16 twice
//                                  (forward, input gradient) and 16x16x8192 (filter gradient);
//   FmaPeak                        one thread's peak: independent AVX2 fused multiply-adds
//                                  (when the processor has them), 2 FLOP per lane.
// The FLOP count is that of the products, 3 x 2 x 8192 x 16 x 16 x 3 per item.

#include "Source/neural_mimeon/training/ggml/ggml-blas.h"
#include "Source/neural_mimeon/training/ggml/ggml.h"

#include <benchmark/benchmark.h>
#include <cblas.h>
#include <immintrin.h>

#include <memory>
#include <vector>

namespace
{

constexpr int channels = 16;
constexpr int taps = 3;
constexpr int batch = 16;
constexpr int outputLen = 8192;
constexpr double layerFlops = 3.0 * 2.0 * outputLen * channels * channels * taps * batch;

struct ContextDeleter
{
    void operator()(ggml_context* ctx) const { ggml_free(ctx); }
};

ggml_tensor* filled(ggml_context* ctx, std::initializer_list<int64_t> ne, float scale)
{
    const std::vector<int64_t> dims(ne);
    ggml_tensor* t = ggml_new_tensor_impl(ctx, GGML_TYPE_F32, static_cast<int>(dims.size()), dims.data(), nullptr, 0);
    float* data = static_cast<float*>(t->data);
    for (int64_t i = 0; i < ggml_nelements_padded(t); ++i)
        data[i] = scale * static_cast<float>((i * 7919) % 2001 - 1000) / 1000.0f;
    return t;
}

/** The layer's backward graph, computed once, and a graph of its five convolution nodes. */
struct Layer
{
    std::unique_ptr<ggml_context, ContextDeleter> ctx{ ggml_init({ size_t(512) << 20, nullptr, false }) };
    std::unique_ptr<ggml_cgraph> gf = std::make_unique<ggml_cgraph>();
    std::unique_ptr<ggml_cgraph> gb = std::make_unique<ggml_cgraph>();
    std::unique_ptr<ggml_cgraph> conv = std::make_unique<ggml_cgraph>();
    ggml_cplan plan{};
    std::vector<uint8_t> work;

    Layer(int dilation, int threads)
    {
        ggml_tensor* filter = filled(ctx.get(), { channels, channels, taps }, 0.2f);
        ggml_tensor* bias = filled(ctx.get(), { 1, channels, 1 }, 0.1f);
        ggml_tensor* signal = filled(ctx.get(), { outputLen + (taps - 1) * dilation, channels, batch }, 1.0f);
        ggml_set_param(ctx.get(), filter);
        ggml_set_param(ctx.get(), bias);
        ggml_set_param(ctx.get(), signal);
        ggml_tensor* y = ggml_conv_1d_small_kern(ctx.get(), filter, signal, bias, nullptr, true, 0, 0, dilation, 0);
        ggml_tensor* loss = ggml_sum(ctx.get(), y);
        ggml_build_forward(gf.get(), loss);
        *gb = *gf;
        ggml_build_backward(ctx.get(), gf.get(), gb.get());
        ggml_set_f32(loss->grad, 1.0f);
        run(gb.get(), threads);

        for (int i = 0; i < gb->n_nodes; ++i)
        {
            const ggml_op op = gb->nodes[i]->op;
            if (op == GGML_OP_CONV_1D_SMALL_KERN || op == GGML_OP_CONV_1D_SMALL_KERN_BACK_INPUT
                || op == GGML_OP_CONV_1D_SMALL_KERN_BACK_FILTER || op == GGML_OP_CONV_1D_SMALL_KERN_BACK_BIAS
                || op == GGML_OP_ADD_AND_TANH_BACK)
                conv->nodes[conv->n_nodes++] = gb->nodes[i];
        }
        plan = ggml_graph_plan(conv.get(), threads);
        work.resize(plan.work_size);
        plan.work_data = work.empty() ? nullptr : work.data();
    }

    static void run(ggml_cgraph* graph, int threads)
    {
        ggml_cplan p = ggml_graph_plan(graph, threads);
        std::vector<uint8_t> w(p.work_size);
        p.work_data = w.empty() ? nullptr : w.data();
        ggml_graph_compute(graph, &p);
    }
};

void ConvLayer_ForwardBackward(benchmark::State& state)
{
    Layer layer(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
    if (layer.conv->n_nodes != 5)
        state.SkipWithError("the layer's backward graph has not the five convolution nodes");
    for (auto _ : state)
        ggml_graph_compute(layer.conv.get(), &layer.plan);
    state.counters["GFLOP/s"] = benchmark::Counter(layerFlops / 1e9, benchmark::Counter::kIsIterationInvariantRate);
}

void Sgemm_SameShapes(benchmark::State& state)
{
    ggml_blas_prepare();
    std::vector<float> signal(static_cast<size_t>(outputLen) * channels, 0.5f);
    std::vector<float> filter(channels * channels, 0.25f);
    std::vector<float> out(static_cast<size_t>(outputLen) * channels);
    std::vector<float> filterGradient(channels * channels);
    for (auto _ : state)
        for (int n = 0; n < batch; ++n)
            for (int i = 0; i < taps; ++i)
            {
                cblas_sgemm(CblasColMajor, CblasNoTrans, CblasTrans, outputLen, channels, channels, 1.0f, signal.data(), outputLen,
                            filter.data(), channels, 1.0f, out.data(), outputLen);
                cblas_sgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, outputLen, channels, channels, 1.0f, out.data(), outputLen,
                            filter.data(), channels, 1.0f, signal.data(), outputLen);
                cblas_sgemm(CblasColMajor, CblasTrans, CblasNoTrans, channels, channels, outputLen, 1.0f, out.data(), outputLen,
                            signal.data(), outputLen, 1.0f, filterGradient.data(), channels);
                benchmark::ClobberMemory();
            }
    state.counters["GFLOP/s"] = benchmark::Counter(layerFlops / 1e9, benchmark::Counter::kIsIterationInvariantRate);
}

__attribute__((target("avx2,fma"))) float fmaLoop(int64_t iterations, float x, float y)
{
    __m256 acc[10];
    for (int k = 0; k < 10; ++k)
        acc[k] = _mm256_set1_ps(static_cast<float>(k) * x);
    const __m256 a = _mm256_set1_ps(x);
    const __m256 b = _mm256_set1_ps(y);
    for (int64_t i = 0; i < iterations; ++i)
        for (int k = 0; k < 10; ++k)
            acc[k] = _mm256_fmadd_ps(acc[k], a, b);
    __m256 sum = acc[0];
    for (int k = 1; k < 10; ++k)
        sum = _mm256_add_ps(sum, acc[k]);
    return _mm256_cvtss_f32(sum);
}

void FmaPeak(benchmark::State& state)
{
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
    {
        state.SkipWithError("no AVX2 with FMA on this processor");
        return;
    }
    // Opaque inputs, so the compiler cannot evaluate the loop itself.
    int64_t iterations = 1 << 22;
    float x = 0.999999f, y = 1e-7f;
    benchmark::DoNotOptimize(iterations);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(x); // and not hoist the call out of this loop
        benchmark::DoNotOptimize(fmaLoop(iterations, x, y));
    }
    state.counters["GFLOP/s"] = benchmark::Counter(iterations * 10.0 * 8 * 2 / 1e9, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(ConvLayer_ForwardBackward)
    ->ArgsProduct({ { 1, 4 }, { 1, 2, 4, 8, 16, 32, 64, 128, 256, 512 } })
    ->ArgNames({ "threads", "dilation" })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Sgemm_SameShapes)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FmaPeak)->UseRealTime()->Unit(benchmark::kMillisecond);
