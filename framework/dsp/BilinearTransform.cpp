#include "framework/dsp/BilinearTransform.h"

namespace Ostrum
{

namespace
{

// Capacity is the fixed storage of the working polynomials (order + 1 coefficients at most).
template <int Capacity>
inline void designBilinear (float sampleRate, const double* A, const double* B, double* a, double* b,
                            int order) noexcept
{
    // The single-precision rate doubled, then widened.
    const double K = (double) (sampleRate * 2.0f);

    int n = order;
    while (n > 0 && A[n] == 0.0 && B[n] == 0.0)
        --n;

    if (n == 0 && A[0] == 0.0 && B[0] == 0.0)
    {
        for (int i = 0; i <= order; ++i)
        {
            a[i] = 0.0;
            b[i] = 0.0;
        }
        return;
    }

    // P(z) = sum A_k K^k (z - 1)^k (z + 1)^(n - k), Q(z) the same with B, built incrementally in
    // ascending powers of z; W = (K (z - 1))^k.
    double P[Capacity] = {};
    double Q[Capacity] = {};
    double W[Capacity] = {};
    P[0] = A[0];
    Q[0] = B[0];
    W[0] = 1.0;

    for (int k = 1; k <= n; ++k)
    {
        // W <- K (z - 1) W
        W[k] = K * W[k - 1];
        for (int i = k - 1; i >= 1; --i)
            W[i] = K * (W[i - 1] - W[i]);
        W[0] = K * (-W[0]);

        // P <- (z + 1) P + A_k W, Q <- (z + 1) Q + B_k W
        P[k] = P[k - 1];
        Q[k] = Q[k - 1];
        for (int i = k - 1; i >= 1; --i)
        {
            P[i] = P[i] + P[i - 1];
            Q[i] = Q[i] + Q[i - 1];
        }
        for (int i = 0; i <= k; ++i)
        {
            P[i] = P[i] + A[k] * W[i];
            Q[i] = Q[i] + B[k] * W[i];
        }
    }

    // Reversed lists hold the coefficients of z^0 .. z^-n after division by z^n; normalise so
    // that a0 = 1.
    const double g = 1.0 / P[n];
    for (int i = 0; i <= n; ++i)
    {
        a[i] = P[n - i] * g;
        b[i] = Q[n - i] * g;
    }
    a[0] = 1.0;
    for (int i = n + 1; i <= order; ++i)
    {
        a[i] = 0.0;
        b[i] = 0.0;
    }
}

} // namespace

template <int N>
void bilinearTransform (float sampleRate, const double* A, const double* B, double* a, double* b) noexcept
{
    static_assert (N >= 1 && N <= 5, "fixed bilinear forms exist for orders 1 to 5");
    designBilinear<N + 1> (sampleRate, A, B, a, b, N);
}

template void bilinearTransform<1> (float, const double*, const double*, double*, double*) noexcept;
template void bilinearTransform<2> (float, const double*, const double*, double*, double*) noexcept;
template void bilinearTransform<3> (float, const double*, const double*, double*, double*) noexcept;
template void bilinearTransform<4> (float, const double*, const double*, double*, double*) noexcept;
template void bilinearTransform<5> (float, const double*, const double*, double*, double*) noexcept;

void bilinearTransform (float sampleRate, const double* A, const double* B, double* a, double* b, int order) noexcept
{
    if (order < 0 || order > maximumBilinearOrder)
        return;
    designBilinear<maximumBilinearOrder + 1> (sampleRate, A, B, a, b, order);
}

} // namespace Ostrum
