#include "framework/dsp/BilinearTransform.h"

#include <array>
#include <cstddef>

namespace Ostrum
{

namespace
{

// Substituting s = K (1 - x) / (1 + x), x = z^-1, and multiplying through by (1 + x)^n turns
// sum A_k s^k into P(x) = sum over k of A_k K^k (1 - x)^k (1 + x)^(n - k) (Q(x) the same with B).
// The coefficient of x^i is sum over k of A_k K^k c(n, k, i), where c(n, k, i) is the coefficient
// of x^i in (1 - x)^k (1 + x)^(n - k): a table of small integers built at compile time, so every
// order is one unrolled sum whose values stay in registers. P and Q are then divided by P(0),
// the sum of A_k K^k, so that a0 = 1.
template <int n>
struct ExpansionTable
{
    static constexpr std::array<std::array<int, n + 1>, n + 1> make()
    {
        std::array<std::array<int, n + 1>, n + 1> table{};
        for (int k = 0; k <= n; ++k)
        {
            std::array<int, n + 1> poly{};
            poly[0] = 1;
            for (int f = 0; f < n; ++f)
            {
                const int sign = f < k ? -1 : 1; // k factors (1 - x), then n - k factors (1 + x)
                for (int i = f + 1; i >= 1; --i)
                    poly[(std::size_t)i] += sign * poly[(std::size_t)i - 1];
            }
            table[(std::size_t)k] = poly;
        }
        return table;
    }

    static constexpr std::array<std::array<int, n + 1>, n + 1> c = make();
};

template <int n>
inline void designClosedForm(double K, const double* A, const double* B, double* a, double* b, int order) noexcept
{
    constexpr auto& c = ExpansionTable<n>::c;
    double tA[n + 1], tB[n + 1];
    double power = 1.0;
    for (int k = 0; k <= n; ++k)
    {
        tA[k] = A[k] * power;
        tB[k] = B[k] * power;
        power *= K;
    }
    double p[n + 1], q[n + 1];
    for (int i = 0; i <= n; ++i)
    {
        double sumA = 0.0, sumB = 0.0;
        for (int k = 0; k <= n; ++k)
        {
            sumA += (double)c[(std::size_t)k][(std::size_t)i] * tA[k];
            sumB += (double)c[(std::size_t)k][(std::size_t)i] * tB[k];
        }
        p[i] = sumA;
        q[i] = sumB;
    }
    const double g = 1.0 / p[0];
    a[0] = 1.0;
    b[0] = q[0] * g;
    for (int i = 1; i <= n; ++i)
    {
        a[i] = p[i] * g;
        b[i] = q[i] * g;
    }
    for (int i = n + 1; i <= order; ++i)
    {
        a[i] = 0.0;
        b[i] = 0.0;
    }
}

// Runs the closed form of order n (0 <= n <= N).
template <int N>
inline void dispatch(int n, double K, const double* A, const double* B, double* a, double* b, int order) noexcept
{
    if constexpr (N > 0)
    {
        if (n < N)
        {
            dispatch<N - 1>(n, K, A, B, a, b, order);
            return;
        }
    }
    designClosedForm<N>(K, A, B, a, b, order);
}

// Designs at the effective order n (top coefficients zero in both polynomials dropped), for
// orders up to N.
template <int N>
inline void design(float sampleRate, const double* A, const double* B, double* a, double* b, int order) noexcept
{
    const double K = (double)(sampleRate * 2.0f);
    int n = order;
    while (n > 0 && A[n] == 0.0 && B[n] == 0.0)
        --n;
    if (n == 0 && A[0] == 0.0 && B[0] == 0.0)
    {
        for (int i = 0; i <= order; ++i)
            a[i] = b[i] = 0.0;
        return;
    }
    dispatch<N>(n, K, A, B, a, b, order);
}

} // namespace

template <int N>
void bilinearTransform(float sampleRate, const double* A, const double* B, double* a, double* b) noexcept
{
    static_assert(N >= 1 && N <= 5, "fixed bilinear forms exist for orders 1 to 5");
    design<N>(sampleRate, A, B, a, b, N);
}

template void bilinearTransform<1>(float, const double*, const double*, double*, double*) noexcept;
template void bilinearTransform<2>(float, const double*, const double*, double*, double*) noexcept;
template void bilinearTransform<3>(float, const double*, const double*, double*, double*) noexcept;
template void bilinearTransform<4>(float, const double*, const double*, double*, double*) noexcept;
template void bilinearTransform<5>(float, const double*, const double*, double*, double*) noexcept;

void bilinearTransform(float sampleRate, const double* A, const double* B, double* a, double* b, int order) noexcept
{
    if (order < 0 || order > maximumBilinearOrder)
        return;
    design<maximumBilinearOrder>(sampleRate, A, B, a, b, order);
}

} // namespace Ostrum
