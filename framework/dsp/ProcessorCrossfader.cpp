#include "framework/dsp/ProcessorCrossfader.h"

namespace Ostrum
{

float crossfadeCurve(float t, int curveType) noexcept
{
    switch (curveType)
    {
        case 1: return t / (9.0f - 8.0f * t);
        case 2: return 9.0f * t / (8.0f * t + 1.0f);
        case 3:
        {
            if (t < 0.5f)
                return t / (9.0f - 16.0f * t);
            const float u = 2.0f * t - 1.0f;
            return 0.5f * (9.0f * u / (8.0f * u + 1.0f) + 1.0f);
        }
        case 4:
        {
            if (t < 0.5f)
            {
                const float u = 2.0f * t;
                return 0.5f * 9.0f * u / (8.0f * u + 1.0f);
            }
            const float u = 2.0f * t - 1.0f;
            return 0.5f * (u / (9.0f - 8.0f * u) + 1.0f);
        }
        case 5: return t <= 0.5f ? 0.2f * t : 0.1f + 1.8f * (t - 0.5f);
        case 6: return t <= 0.1f ? 5.0f * t : (0.5f * t + 0.4f) / 0.9f;
        case 7:
        {
            int j = static_cast<int>(9.0f * t);
            if (j >= 9)
                j -= 1;
            return (static_cast<float>(j) + 0.5f) / 9.0f;
        }
        default: return t;
    }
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
