#include "framework/dsp/MatrixProduct.h"

#include <blis.h>
#include <cblas.h>
#include <xmmintrin.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <string>

namespace Ostrum
{

namespace
{

// Four 4-lane registers holding one 16-row column.
struct Lanes16
{
    __m128 v[4];

    static Lanes16 fill(float x) noexcept
    {
        const __m128 s = _mm_set1_ps(x);
        return { { s, s, s, s } };
    }
    static Lanes16 load(const float* p) noexcept
    {
        return { { _mm_loadu_ps(p), _mm_loadu_ps(p + 4), _mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12) } };
    }
    void store(float* p) const noexcept
    {
        _mm_storeu_ps(p, v[0]);
        _mm_storeu_ps(p + 4, v[1]);
        _mm_storeu_ps(p + 8, v[2]);
        _mm_storeu_ps(p + 12, v[3]);
    }
    Lanes16 operator*(const Lanes16& o) const noexcept
    {
        return { { _mm_mul_ps(v[0], o.v[0]), _mm_mul_ps(v[1], o.v[1]), _mm_mul_ps(v[2], o.v[2]), _mm_mul_ps(v[3], o.v[3]) } };
    }
    Lanes16 operator+(const Lanes16& o) const noexcept
    {
        return { { _mm_add_ps(v[0], o.v[0]), _mm_add_ps(v[1], o.v[1]), _mm_add_ps(v[2], o.v[2]), _mm_add_ps(v[3], o.v[3]) } };
    }
};

inline void prefetchLines(const float* p) noexcept
{
    const char* c = reinterpret_cast<const char*>(p);
    _mm_prefetch(c, _MM_HINT_NTA);
    _mm_prefetch(c + 64, _MM_HINT_NTA);
    _mm_prefetch(c + 128, _MM_HINT_NTA);
    _mm_prefetch(c + 192, _MM_HINT_NTA);
}

// column(j) for j = 0 .. N - 1, four columns per turn and then the rest.
template <typename Column>
inline void forEachColumnFourPerTurn(std::size_t N, Column&& column) noexcept
{
    std::size_t j = 0;
    for (; j + 4 <= N; j += 4)
    {
        column(j);
        column(j + 1);
        column(j + 2);
        column(j + 3);
    }
    for (; j < N; ++j)
        column(j);
}

// M = 8, K = 1: C[:, j] = (alpha A) B[0, j] (+ beta C[:, j]); four columns per turn.
template <bool BetaZero>
void kernel8x1(std::size_t N, float alpha, const float* A, const float* B, float beta, float* C) noexcept
{
    const __m128 al = _mm_set1_ps(alpha);
    const __m128 a0 = _mm_mul_ps(al, _mm_loadu_ps(A));
    const __m128 a1 = _mm_mul_ps(al, _mm_loadu_ps(A + 4));
    const __m128 vb = _mm_set1_ps(beta);
    auto column = [&](std::size_t j) {
        const __m128 b = _mm_set1_ps(B[j]);
        float* c = C + 8 * j;
        __m128 r0 = _mm_mul_ps(a0, b);
        __m128 r1 = _mm_mul_ps(a1, b);
        if constexpr (!BetaZero)
        {
            r0 = _mm_add_ps(r0, _mm_mul_ps(vb, _mm_loadu_ps(c)));
            r1 = _mm_add_ps(r1, _mm_mul_ps(vb, _mm_loadu_ps(c + 4)));
        }
        _mm_storeu_ps(c, r0);
        _mm_storeu_ps(c + 4, r1);
    };
    forEachColumnFourPerTurn(N, column);
}

// M = 16, K = 1: four columns per turn when beta is zero, one otherwise.
template <bool BetaZero>
void kernel16x1(std::size_t N, float alpha, const float* A, const float* B, float beta, float* C) noexcept
{
    const Lanes16 a = Lanes16::fill(alpha) * Lanes16::load(A);
    const Lanes16 vb = Lanes16::fill(beta);
    auto column = [&](std::size_t j) {
        Lanes16 r = a * Lanes16::fill(B[j]);
        float* c = C + 16 * j;
        if constexpr (!BetaZero)
            r = r + vb * Lanes16::load(c);
        r.store(c);
    };
    if constexpr (BetaZero)
        forEachColumnFourPerTurn(N, column);
    else
        for (std::size_t j = 0; j < N; ++j)
            column(j);
}

// M = 8 or 16 rows, K = 8 or 16 inner columns: A held in registers (as far as they go) for the
// whole loop, one output column per turn, B (and C) prefetched one column ahead.
template <int M, int K, bool BetaZero>
void kernelWide(std::size_t N, float alpha, const float* A, const float* B, float beta, float* C) noexcept
{
    constexpr int V = M / 4;
    __m128 a[K][V];
    const __m128 al = _mm_set1_ps(alpha);
    for (int k = 0; k < K; ++k)
        for (int v = 0; v < V; ++v)
            a[k][v] = _mm_mul_ps(al, _mm_loadu_ps(A + k * M + 4 * v));
    const __m128 vb = _mm_set1_ps(beta);

    for (std::size_t j = 0; j < N; ++j)
    {
        const float* b = B + K * j;
        float* c = C + M * j;
        prefetchLines(b + K);
        if constexpr (!BetaZero)
            prefetchLines(c + M);

        __m128 acc[V];
        const __m128 b0 = _mm_set1_ps(b[0]);
        for (int v = 0; v < V; ++v)
            acc[v] = _mm_mul_ps(a[0][v], b0);
        for (int k = 1; k < K; ++k)
        {
            const __m128 bk = _mm_set1_ps(b[k]);
            for (int v = 0; v < V; ++v)
                acc[v] = _mm_add_ps(acc[v], _mm_mul_ps(a[k][v], bk));
        }
        for (int v = 0; v < V; ++v)
        {
            if constexpr (!BetaZero)
                acc[v] = _mm_add_ps(acc[v], _mm_mul_ps(vb, _mm_loadu_ps(c + 4 * v)));
            _mm_storeu_ps(c + 4 * v, acc[v]);
        }
    }
}

// The 16 x 16 kernel on 16-lane column values.
template <bool BetaZero>
void kernel16x16(std::size_t N, float alpha, const float* A, const float* B, float beta, float* C) noexcept
{
    Lanes16 a[16];
    const Lanes16 al = Lanes16::fill(alpha);
    for (int k = 0; k < 16; ++k)
        a[k] = al * Lanes16::load(A + 16 * k);
    const Lanes16 vb = Lanes16::fill(beta);

    for (std::size_t j = 0; j < N; ++j)
    {
        const float* b = B + 16 * j;
        float* c = C + 16 * j;
        prefetchLines(b + 16);
        if constexpr (!BetaZero)
            prefetchLines(c + 16);

        Lanes16 acc = a[0] * Lanes16::fill(b[0]);
        for (int k = 1; k < 16; ++k)
            acc = acc + a[k] * Lanes16::fill(b[k]);
        if constexpr (!BetaZero)
            acc = acc + vb * Lanes16::load(c);
        acc.store(c);
    }
}

// M = 1, K = 8: the eight products of a column in two vectors, added lane by lane, then the four
// lanes summed; four columns per turn.
template <bool BetaZero>
void kernel1x8(std::size_t N, float alpha, const float* A, const float* B, float beta, float* C) noexcept
{
    const __m128 al = _mm_set1_ps(alpha);
    const __m128 a0 = _mm_mul_ps(al, _mm_loadu_ps(A));
    const __m128 a1 = _mm_mul_ps(al, _mm_loadu_ps(A + 4));
    auto column = [&](std::size_t j) {
        const float* b = B + 8 * j;
        const __m128 p = _mm_add_ps(_mm_mul_ps(a0, _mm_loadu_ps(b)), _mm_mul_ps(a1, _mm_loadu_ps(b + 4)));
        __m128 t = _mm_add_ps(p, _mm_movehl_ps(p, p));
        t = _mm_add_ss(t, _mm_shuffle_ps(t, t, 0x55));
        float r = _mm_cvtss_f32(t);
        if constexpr (!BetaZero)
            r += beta * C[j];
        C[j] = r;
    };
    forEachColumnFourPerTurn(N, column);
}

using Kernel = void (*)(std::size_t, float, const float*, const float*, float, float*) noexcept;

Kernel findKernel(std::uint64_t M, std::uint64_t K, bool betaZero) noexcept
{
    if (M == 8 && K == 1)
        return betaZero ? kernel8x1<true> : kernel8x1<false>;
    if (M == 16 && K == 1)
        return betaZero ? kernel16x1<true> : kernel16x1<false>;
    if (M == 8 && K == 8)
        return betaZero ? kernelWide<8, 8, true> : kernelWide<8, 8, false>;
    if (M == 1 && K == 8)
        return betaZero ? kernel1x8<true> : kernel1x8<false>;
    if (M == 8 && K == 16)
        return betaZero ? kernelWide<8, 16, true> : kernelWide<8, 16, false>;
    if (M == 16 && K == 16)
        return betaZero ? kernel16x16<true> : kernel16x16<false>;
    return nullptr;
}

} // namespace

void prepareMatrixProduct()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("BLIS_ARCH_TYPE") == nullptr && bli_cpuid_query_id() == BLIS_ARCH_GENERIC && __builtin_cpu_supports("avx2")
            && __builtin_cpu_supports("fma"))
        {
            const std::string id = std::to_string(static_cast<int>(BLIS_ARCH_HASWELL));
            setenv("BLIS_ARCH_TYPE", id.c_str(), 0);
        }
        bli_init();
        // One small product lets BLIS set up its packing buffers here rather than in the first
        // audio block that needs them.
        float a[12 * 12] = {}, b[12 * 12] = {}, c[12 * 12] = {};
        cblas_sgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, 12, 12, 12, 1.0f, a, 12, b, 12, 0.0f, c, 12);
    });
}

void sgemm(std::uint64_t M, std::uint64_t N, std::uint64_t K, float alpha, const float* A, int lda, const float* B, int ldb, float beta,
           float* C, int ldc)
{
    const bool betaZero = beta == 0.0f;
    if (Kernel kernel = findKernel(M, K, betaZero))
    {
        kernel(static_cast<std::size_t>(N), alpha, A, B, beta, C);
        return;
    }
    if (N == 0)
        return;
    prepareMatrixProduct();
    cblas_sgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(M), static_cast<int>(N), static_cast<int>(K), alpha, A, lda, B,
                ldb, beta, C, ldc);
}

} // namespace Ostrum
