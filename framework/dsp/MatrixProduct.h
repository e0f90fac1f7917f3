#pragma once

#include <cstdint>

namespace Ostrum
{

/*
    Single-precision matrix product C = alpha * A * B + beta * C, column-major, no transposes:
    A is M x K, B is K x N, C is M x N; element (r, c) of A lies at A[r + c * lda].

    The layer shapes of the neural players (M x K = 8x1, 16x1, 8x8, 1x8, 8x16 and 16x16) run on
    4-lane SSE kernels that assume packed operands (lda = M, ldb = K, ldc = M; the leading
    dimensions are then not read). Every other shape goes to BLIS's serial cblas_sgemm with the
    caller's leading dimensions. A beta that compares equal to 0 (including -0.0) means C is not
    read, so whatever it held (NaN included) does not reach the result. N may be 0 (nothing is
    written). Reentrant; the kernels allocate nothing and take no lock.
*/
void sgemm(std::uint64_t M, std::uint64_t N, std::uint64_t K, float alpha, const float* A, int lda, const float* B, int ldb, float beta,
           float* C, int ldc);

/*
    Prepares the BLIS path once per process: BLIS's own one-time set-up allocates, so owners call
    this while preparing (model loading), not on the audio thread; sgemm calls it itself the first
    time a shape needs BLIS. When the BLIS_ARCH_TYPE environment variable is not set and BLIS does
    not recognise the processor (it would fall back to its slow generic kernels), the set-up picks
    its AVX2/FMA kernels on processors that have those instructions.
*/
void prepareMatrixProduct();

} // namespace Ostrum
