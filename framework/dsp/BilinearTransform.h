#pragma once

// Digital design of an analog transfer function
//
//     H(s) = (B0 + B1 s + ... + BN s^N) / (A0 + A1 s + ... + AN s^N)
//
// by the bilinear substitution s = K (1 - z^-1) / (1 + z^-1) with K = 2 fs and no frequency
// prewarping, into
//
//     H(z) = (b0 + b1 z^-1 + ... + bN z^-N) / (a0 + a1 z^-1 + ... + aN z^-N),  a0 = 1.
//
// A and B are read (N + 1 values each), a and b written (N + 1 values each). Top coefficients
// that are zero in both polynomials are dropped, so an order-N design whose top coefficients
// are zero equals the lower-order design followed by zeros. When every coefficient is zero
// both digital arrays become zero. A zero sum of A_k K^k gives non-finite coefficients.

namespace Ostrum
{

// The largest order of the general form (its working polynomials hold 16 coefficients).
constexpr int maximumBilinearOrder = 15;

// Fixed-order forms, N = 1 .. 5.
template <int N>
void bilinearTransform(float sampleRate, const double* A, const double* B, double* a, double* b) noexcept;

// General form for orders 0 .. 15; an order outside that range writes nothing.
void bilinearTransform(float sampleRate, const double* A, const double* B, double* a, double* b, int order) noexcept;

} // namespace Ostrum
