#pragma once

#include <cstddef>
#include <cstdint>

/*
    The products of the small-kernel convolution and of its input gradient in AVX2 with fused
    multiply-adds, for processors that have them (chosen at run time; ggml-cpu-wavenet.cpp falls
    back to BLIS otherwise). The matrices are skinny, M samples by a few channels: BLIS packs the
    long operand for every tap, this kernel streams it once and keeps eight samples of up to
    eight channels in registers across all taps.

    Column-major, one call per batch item:
        C[j, n] (+)= sum over taps t, then k of A[j + t shiftA + k lda] op(B_t)[k, n]
    with B_t = B + t strideB and op(B_t)[k, n] = B_t[n + k ldb] when transB, else B_t[k + n ldb].
    C starts from its contents when accumulate, else from 0. Every element sums its taps in
    ascending order and k ascending within a tap, so results do not depend on the thread count.
*/

/** Precondition: the processor has AVX2 and FMA. */
void ggml_conv_avx2_products(int M, int N, int K, int taps, const float* A, int64_t shiftA, int lda, const float* B, size_t strideB,
                             int ldb, bool transB, bool accumulate, float* C, int ldc);
