#pragma once

// Natural logarithms and exponentials of whole arrays, for per-sample laws (dynamics detectors)
// whose logarithm and exponential would otherwise be a library call per sample.
//
// Both are written as plain loops of separate multiplies and adds that the compiler turns into
// vector instructions (two lanes on every x86-64 machine, four where AVX2 is present, chosen when
// the library loads), with the same results whichever runs. Each result is within about one unit
// in the last place of std::log / std::exp; zero, negative, subnormal, infinite and NaN arguments
// give what the library functions give. Neither allocates; in and out may be the same array.

namespace Ostrum
{

void naturalLogarithms(const double* in, double* out, int n) noexcept;

void exponentials(const double* in, double* out, int n) noexcept;

// One value, the same result as the array forms give it (for a law that runs both a sample and a
// block form and must give the same samples either way).
double naturalLogarithm(double x) noexcept;

double exponential(double x) noexcept;

} // namespace Ostrum
