#include "Source/effects/ShimmerPitchShifter.h"

#include <algorithm>

namespace Ostrum
{

ShimmerPitchShifter::ShimmerPitchShifter() : line(0, 44100.0f) { reserve(window); }

void ShimmerPitchShifter::reserve(int longestWindow) { reserveDelay(line, std::max(longestWindow, window)); }

void ShimmerPitchShifter::configure() noexcept
{
    line.clear();
    d1 = static_cast<double>(margin);
    span = std::max(1, window - 2 * margin);
    half = span / 2;
    d2 = static_cast<double>(window / 2);
    if (step == 0.0)
        d1 = static_cast<double>(half + margin);
}

void ShimmerPitchShifter::setWindow(int samples, int newMargin) noexcept
{
    newMargin = std::max(0, newMargin);
    samples = std::clamp(samples, 2 * newMargin + 2, line.getCapacity() - 2);
    if (samples == window && newMargin == margin)
        return;
    window = samples;
    margin = newMargin;
    configure();
}

void ShimmerPitchShifter::setRatio(double q) noexcept
{
    if (q != 1.0)
        step = 1.0 - q;
    else
    {
        step = 0.0;
        d1 = static_cast<double>(margin + half);
    }
}

} // namespace Ostrum
