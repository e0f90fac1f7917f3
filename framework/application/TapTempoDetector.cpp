#include "framework/application/TapTempoDetector.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Ostrum
{

bool TapTempoDetector::addTap(int64_t t)
{
    const int32_t size = std::clamp(tapTimesSize, 1, maximumTapCount);
    for (int32_t i = size - 1; i > 0; --i)
        tapTimes[i] = tapTimes[i - 1];
    tapTimes[0] = t;

    const int32_t taps = std::clamp(tapCount, 2, size);
    int64_t sum = 0;
    for (int32_t i = 0; i + 1 < taps; ++i)
    {
        const int64_t gap = tapTimes[i] - tapTimes[i + 1];
        if (gap > maxIntervalMs)
            return false;
        sum += gap;
    }

    averageIntervalMs = static_cast<double>(sum) / static_cast<double>(taps - 1);
    return true;
}

std::optional<float> TapTempoDetector::intervalValue(float min, float max) const
{
    const double interval = averageIntervalMs;
    double value = 0.0;
    if (interval > max)
        value = 1.0;
    else if (interval < min)
        value = 0.0;
    else if (max > min)
        value = (interval - min) / (static_cast<double>(max) - min);
    // min equal to max (with the interval on it) has no span to divide: the bottom of the range.
    if (!std::isfinite(value))
        return std::nullopt;
    return std::clamp(static_cast<float>(value), 0.0f, 1.0f);
}

double TapTempoDetector::tempoBpm() const
{
    double bpm = 60000.0 / averageIntervalMs;
    if (bpm > minBpm)
        bpm = std::min(bpm, maxBpm);
    else
        bpm = minBpm;
    if (!std::isfinite(bpm))
        bpm = maxBpm;

    // Rounded to one decimal through its text, in the "C" form whatever the locale.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof(text), bpm, std::chars_format::fixed, 1);
    double rounded = bpm;
    std::from_chars(text, written.ptr, rounded);
    return rounded;
}

} // namespace Ostrum
