#pragma once

// Frequency responses from coefficients, for the filter tests.

#include <cmath>
#include <complex>
#include <vector>

namespace FilterTestKit
{

constexpr double pi = 3.141592653589793;

// H(z) = sum b_i z^-i / sum a_i z^-i at the normalised angular frequency omega (radians/sample).
inline std::complex<double> digitalResponse(const double* a, const double* b, int order, double omega)
{
    std::complex<double> numerator = 0.0, denominator = 0.0;
    for (int i = 0; i <= order; ++i)
    {
        const auto zi = std::polar(1.0, -omega * i);
        numerator += b[i] * zi;
        denominator += a[i] * zi;
    }
    return numerator / denominator;
}

// H(s) = sum B_k s^k / sum A_k s^k at s = j Omega.
inline std::complex<double> analogResponse(const double* A, const double* B, int order, double Omega)
{
    std::complex<double> numerator = 0.0, denominator = 0.0, s = { 0.0, Omega }, power = 1.0;
    for (int k = 0; k <= order; ++k)
    {
        numerator += B[k] * power;
        denominator += A[k] * power;
        power *= s;
    }
    return numerator / denominator;
}

inline double decibels(double magnitude) { return 20.0 * std::log10(magnitude); }

// Distance between two phases, wrapped into [-pi, pi].
inline double phaseDistance(double p, double q) { return std::remainder(p - q, 2.0 * pi); }

} // namespace FilterTestKit
