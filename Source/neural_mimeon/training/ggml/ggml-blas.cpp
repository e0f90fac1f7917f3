/*
 * Wraps BLIS behind a one-time setup and one column-major product call; every product runs the
 * setup check first, so callers need no set-up order.
 */
#include "Source/neural_mimeon/training/ggml/ggml-blas.h"

#include <blis.h>
#include <cblas.h>

#include <cstdlib>
#include <mutex>
#include <string>

void ggml_blas_prepare()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The variable has to be set before bli_init, which reads it while choosing kernels; the
        // final 0 keeps setenv from overwriting an existing value.
        if (std::getenv("BLIS_ARCH_TYPE") == nullptr && bli_cpuid_query_id() == BLIS_ARCH_GENERIC && __builtin_cpu_supports("avx2")
            && __builtin_cpu_supports("fma"))
            setenv("BLIS_ARCH_TYPE", std::to_string(static_cast<int>(BLIS_ARCH_HASWELL)).c_str(), 0);
        bli_init();
        bli_thread_set_num_threads(1);
    });
}

void ggml_blas_sgemm(bool transA, bool transB, int M, int N, int K, const float* A, int lda, const float* B, int ldb, float beta, float* C,
                     int ldc)
{
    ggml_blas_prepare();
    cblas_sgemm(CblasColMajor, transA ? CblasTrans : CblasNoTrans, transB ? CblasTrans : CblasNoTrans, M, N, K, 1.0f, A, lda, B, ldb, beta,
                C, ldc);
}
