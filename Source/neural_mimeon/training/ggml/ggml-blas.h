#pragma once

/*
    The library's use of BLIS (Debian's serial build) for the single-precision matrix products of
    the convolution kernels. BLIS runs on the calling library thread only: the executor's tasks
    split the work themselves, so BLIS never starts threads of its own.

    BLIS does not recognise every processor and then falls back to slow generic kernels; before the
    first product ggml_blas_prepare picks its AVX2 kernels on a processor that has AVX2 and FMA
    (unless BLIS_ARCH_TYPE already names a choice), once per process, so every product of a run
    uses the same kernels and gives the same bits.
*/

void ggml_blas_prepare();

/** Column-major C = A op(B) + beta C (alpha 1), op transposes B when transB; K = 0 is allowed. */
void ggml_blas_sgemm(bool transA, bool transB, int M, int N, int K, const float* A, int lda, const float* B, int ldb, float beta, float* C,
                     int ldc);
