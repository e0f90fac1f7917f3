#include "framework/dsp/ProcessorCrossfader.h"

#include "framework/application/units/ResponseCurves.h"

namespace Ostrum
{

float crossfadeCurve(float t, int curveType) noexcept
{
    // The framework's response curves with shape 9 and the two-segment pivot (0.5, 0.1).
    return applyResponseCurve<float>(t, curveType, 9.0f, 0.1f);
}

int crossfadeSamples(double ms, double rate) noexcept
{
    const double samples = ms * rate / 1000.0;
    if (!std::isfinite(samples) || samples < 0.0)
        return 0;
    const double nearest = std::round(samples);
    const double whole = std::fabs(samples - nearest) < 1e-4 ? nearest : std::ceil(samples);
    if (whole > 2147483647.0)
        return 0;
    return static_cast<int>(whole);
}

} // namespace Ostrum
