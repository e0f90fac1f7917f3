// Compiled for AVX2 with FMA (see CMakeLists.txt); called only when the processor has both.

#include "Source/neural_mimeon/training/ggml/ggml-conv-avx2.h"

#include <immintrin.h>

#include <cmath>

namespace
{

// The arguments of one call, passed by reference so that the vector blocks and the single samples
// address the same elements. The pointers are borrowed; lda, ldb, ldc, shiftA and strideB count
// floats, not bytes.
struct Operands
{
    int K;
    int taps;
    const float* A;
    int64_t shiftA;
    int lda;
    const float* B;
    size_t strideB;
    int ldb;
    bool transB;
    bool accumulate;
    float* C;
    int ldc;

    // Element (k, n) of op(B_t). With ldb = 4, k = 2 and n = 1 it is Bt[9] when transB, else
    // Bt[6].
    float b(int t, int k, int n) const
    {
        const float* Bt = B + t * strideB;
        return transB ? Bt[n + static_cast<int64_t>(k) * ldb] : Bt[k + static_cast<int64_t>(n) * ldb];
    }
};

/** Samples [j, j + 8) of the NB channels from n0. */
template <int NB>
void block8(const Operands& o, int64_t j, int n0)
{
    // One accumulator per channel stays live across all taps, so C is read at most once and
    // written once per element.
    __m256 acc[NB];
    for (int n = 0; n < NB; ++n)
        acc[n] = o.accumulate ? _mm256_loadu_ps(o.C + j + static_cast<int64_t>(n0 + n) * o.ldc) : _mm256_setzero_ps();
    for (int t = 0; t < o.taps; ++t)
    {
        const float* At = o.A + t * o.shiftA + j;
        for (int k = 0; k < o.K; ++k)
        {
            // One load of A serves all NB channels. It is unaligned because j, t shiftA and k lda
            // may start it at any float.
            const __m256 a = _mm256_loadu_ps(At + static_cast<int64_t>(k) * o.lda);
            for (int n = 0; n < NB; ++n)
                acc[n] = _mm256_fmadd_ps(a, _mm256_set1_ps(o.b(t, k, n0 + n)), acc[n]);
        }
    }
    for (int n = 0; n < NB; ++n)
        _mm256_storeu_ps(o.C + j + static_cast<int64_t>(n0 + n) * o.ldc, acc[n]);
}

/** One sample of one channel, in the order of the vector blocks. */
void single(const Operands& o, int64_t j, int n)
{
    // std::fma rounds once, as the vector instruction does, so a sample gets the same value here
    // as in a block.
    float* c = o.C + j + static_cast<int64_t>(n) * o.ldc;
    float acc = o.accumulate ? *c : 0.0f;
    for (int t = 0; t < o.taps; ++t)
        for (int k = 0; k < o.K; ++k)
            acc = std::fma(o.A[t * o.shiftA + j + static_cast<int64_t>(k) * o.lda], o.b(t, k, n), acc);
    *c = acc;
}

// M = 19 gives blocks at j = 0 and 8, then samples 16 to 18 one by one.
template <int NB>
void channels(const Operands& o, int M, int n0)
{
    int64_t j = 0;
    for (; j + 8 <= M; j += 8)
        block8<NB>(o, j, n0);
    for (; j < M; ++j)
        for (int n = 0; n < NB; ++n)
            single(o, j, n0 + n);
}

} // namespace

void ggml_conv_avx2_products(int M, int N, int K, int taps, const float* A, int64_t shiftA, int lda, const float* B, size_t strideB,
                             int ldb, bool transB, bool accumulate, float* C, int ldc)
{
    const Operands o{ K, taps, A, shiftA, lda, B, strideB, ldb, transB, accumulate, C, ldc };
    for (int n0 = 0; n0 < N; n0 += 8)
    {
        // The channel count must be a compile-time constant, hence the switch: N = 11 runs
        // channels<8> from 0, then channels<3> from 8.
        switch (N - n0 < 8 ? N - n0 : 8)
        {
            case 1: channels<1>(o, M, n0); break;
            case 2: channels<2>(o, M, n0); break;
            case 3: channels<3>(o, M, n0); break;
            case 4: channels<4>(o, M, n0); break;
            case 5: channels<5>(o, M, n0); break;
            case 6: channels<6>(o, M, n0); break;
            case 7: channels<7>(o, M, n0); break;
            default: channels<8>(o, M, n0); break;
        }
    }
}
