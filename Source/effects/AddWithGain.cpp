#include "Source/effects/AddWithGain.h"

namespace Ostrum
{

double addWithGain(double gain, const double* src, double* dst, int n) noexcept
{
    if (n < 1)
        return gain;
    for (int i = 0; i < n; ++i)
        dst[i] += gain * src[i];
    return dst[n - 1];
}

} // namespace Ostrum
