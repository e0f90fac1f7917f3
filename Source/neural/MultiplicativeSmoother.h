#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace Ostrum
{

/*
    A gain that moves to a new target by a constant factor per sample over a fixed number of
    samples (the same law as the toolkit's multiplicative smoothed value): a new target that
    equals the current one within rounding changes nothing; otherwise the ramp restarts from the
    current value and ends exactly on the target. A ramp cannot pass through zero, so a target or
    a current value that is not positive is taken at once instead of ramping.
*/
class MultiplicativeSmoother
{
public:
    explicit MultiplicativeSmoother(float initial) noexcept : current(initial), target(initial) {}

    /** Ramp length in samples; the value stops where it is. */
    void setRampLength(int samples) noexcept
    {
        rampLength = samples;
        current = target;
        countdown = 0;
    }

    void setTargetValue(float value) noexcept
    {
        const float tolerance = std::numeric_limits<float>::epsilon() * std::max(std::fabs(value), std::fabs(target));
        if (std::fabs(value - target) <= tolerance)
            return;
        if (rampLength <= 0 || !(value > 0.0f) || !(current > 0.0f))
        {
            current = target = value;
            countdown = 0;
            return;
        }
        target = value;
        countdown = rampLength;
        step = std::exp((std::log(target) - std::log(current)) / static_cast<float>(countdown));
    }

    bool isSmoothing() const noexcept { return countdown > 0; }
    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return target; }

    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;
        --countdown;
        current = countdown > 0 ? current * step : target;
        return current;
    }

    /** samples[i] *= the next value, for n samples. */
    void applyGain(float* samples, int n) noexcept
    {
        if (isSmoothing())
        {
            for (int i = 0; i < n; ++i)
                samples[i] *= getNextValue();
            return;
        }
        for (int i = 0; i < n; ++i)
            samples[i] *= target;
    }

private:
    float current;
    float target;
    float step = 1.0f;
    int rampLength = 0;
    int countdown = 0;
};

} // namespace Ostrum
