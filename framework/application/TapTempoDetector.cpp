#include "framework/application/TapTempoDetector.h"

#include <algorithm>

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

} // namespace Ostrum
