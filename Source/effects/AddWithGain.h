#pragma once

namespace Ostrum
{

/** dst[i] += gain * src[i] for i < n: mixes a scaled signal into another (the amplifier core's dry
    path, the reverbs' wet paths). Returns the last value written, or gain itself when n < 1. src
    and dst may be the same buffer. */
double addWithGain(double gain, const double* src, double* dst, int n) noexcept;

} // namespace Ostrum
