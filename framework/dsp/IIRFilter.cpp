#include "framework/dsp/IIRFilter.h"

namespace Ostrum
{

namespace
{
constexpr double twoPi = 6.283185307179586;
}

void OnePoleLowPassFilter::setCutoff(double cutoff, float rate) noexcept
{
    sampleRate = rate;
    const double w = twoPi * cutoff / (double)rate;
    a = w / (1.0 + w);
    b = 1.0 - a;
}

void OnePoleLowPassFilter::setSampleRate(float rate) noexcept
{
    // A coefficient of 1 (or NaN) stands for no finite cut-off; take the nearest one that does.
    const double limited = a < 1.0 ? a : 0.999999;
    const float cutoff = (float)(limited / ((1.0 - limited) * twoPi / (double)sampleRate));
    sampleRate = rate;
    const double w = (twoPi / (double)rate) * (double)cutoff;
    a = w / (w + 1.0);
    b = 1.0 - a;
}

void OnePoleHighPassFilter::setCutoff(double cutoff, float rate) noexcept
{
    sampleRate = rate;
    a = 1.0 / ((twoPi / (double)rate) * cutoff + 1.0);
}

void OnePoleHighPassFilter::setSampleRate(float rate) noexcept
{
    const double limited = a > 0.0 ? a : 1e-6;
    const float cutoff = (float)((1.0 - limited) / (limited * twoPi / (double)sampleRate));
    sampleRate = rate;
    a = 1.0 / ((twoPi / (double)rate) * (double)cutoff + 1.0);
}

} // namespace Ostrum
