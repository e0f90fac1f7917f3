// sgemm at the neural players' layer shapes (16x16 and 8x8 weights, 32 to 512 frames): the
// layer kernels of Ostrum::sgemm against BLIS's cblas_sgemm and a plain loop, same process.

#include "framework/dsp/MatrixProduct.h"

#include <benchmark/benchmark.h>
#include <blis.h>
#include <cblas.h>

#include <random>
#include <vector>

namespace
{

struct Operands
{
    Operands(int M, int K, int N)
        : A(static_cast<std::size_t>(M * K)), B(static_cast<std::size_t>(K * N)), C(static_cast<std::size_t>(M * N))
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        for (auto& v : A)
            v = dist(rng);
        for (auto& v : B)
            v = dist(rng);
    }
    std::vector<float> A, B, C;
};

// Shapes are encoded as {M (= K), N}; beta 1 as in the dilated convolution taps.
void BM_Sgemm_Layer(benchmark::State& state)
{
    const int M = static_cast<int>(state.range(0)), N = static_cast<int>(state.range(1));
    Operands o(M, M, N);
    for (auto _ : state)
    {
        Ostrum::sgemm(M, N, M, 1.0f, o.A.data(), M, o.B.data(), M, 1.0f, o.C.data(), M);
        benchmark::DoNotOptimize(o.C.data());
        benchmark::ClobberMemory();
    }
}

void BM_Sgemm_BLIS(benchmark::State& state)
{
    Ostrum::prepareMatrixProduct(); // picks BLIS's kernels for this processor, as sgemm does
    const int M = static_cast<int>(state.range(0)), N = static_cast<int>(state.range(1));
    Operands o(M, M, N);
    for (auto _ : state)
    {
        cblas_sgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, M, N, M, 1.0f, o.A.data(), M, o.B.data(), M, 1.0f, o.C.data(), M);
        benchmark::DoNotOptimize(o.C.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(bli_arch_string(bli_arch_query_id()));
}

void BM_Sgemm_PlainLoop(benchmark::State& state)
{
    const int M = static_cast<int>(state.range(0)), N = static_cast<int>(state.range(1));
    Operands o(M, M, N);
    for (auto _ : state)
    {
        const float* A = o.A.data();
        const float* B = o.B.data();
        float* C = o.C.data();
        for (int j = 0; j < N; ++j)
            for (int r = 0; r < M; ++r)
            {
                float sum = 0.0f;
                for (int k = 0; k < M; ++k)
                    sum += A[r + k * M] * B[k + j * M];
                C[r + j * M] = sum + C[r + j * M];
            }
        benchmark::DoNotOptimize(o.C.data());
        benchmark::ClobberMemory();
    }
}

void layerShapes(benchmark::internal::Benchmark* b)
{
    for (int m : { 8, 16 })
        for (int n = 32; n <= 512; n *= 2)
            b->Args({ m, n });
}

} // namespace

BENCHMARK(BM_Sgemm_Layer)->Apply(layerShapes);
BENCHMARK(BM_Sgemm_BLIS)->Apply(layerShapes);
BENCHMARK(BM_Sgemm_PlainLoop)->Apply(layerShapes);
