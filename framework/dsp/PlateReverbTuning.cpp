#include "framework/dsp/PlateReverbTuning.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

namespace
{

int scaledLength(double ms, double scale, float rate) noexcept
{
    return ceilToDelaySamples(ms * scale * static_cast<double>(rate) / 1000.0);
}

} // namespace

template <typename T>
ScaledDelayLine<T>::ScaledDelayLine(double base, T coefficient, float rate)
    : DelayLine<T>(scaledLength(base, 1.0, rate), rate, scaledLength(base, 1.0, rate) + 2), gain(coefficient), baseMs(base)
{
    // Sized at once for scale 1: the second half a line's own constructor gives is never used,
    // as sizes only shorten the line.
}

template <typename T>
void ScaledDelayLine<T>::setScale(double newScale) noexcept
{
    scale = newScale;
    this->setDelaySamples(std::clamp(scaledLength(baseMs, newScale, this->getSampleRate()), 0, this->getCapacity() - 2));
}

template <typename T>
void ScaledDelayLine<T>::rerate(float rate)
{
    // A new capacity is a new, zeroed buffer: only the buffer kept must be zeroed here.
    const int before = this->getCapacity();
    this->setSampleRateAndCapacity(rate, std::max(scaledLength(baseMs, 1.0, rate), this->delayAtRate(rate)) + 2);
    setScale(scale);
    if (this->getCapacity() == before)
        this->clear();
}

void PlateOutputTaps::update(double size, float rate, const double* ms, double excursionAtSizeOne) noexcept
{
    const double perMs = static_cast<double>(rate) / 1000.0;
    for (int i = 0; i < count; ++i)
        offsets[i] = std::max(0.0, size * ms[i] * perMs);
    excursion = ceilToDelaySamples(size * excursionAtSizeOne * perMs);
}

double plateSecondDecayDiffusion(double decay) noexcept { return std::min(0.5, std::max(0.25, decay + 0.15)); }

double plateSmoothingCoefficient(double bandwidth) noexcept { return 9.0 * bandwidth / (8.0 * bandwidth + 1.0); }

template class ScaledDelayLine<double>;

} // namespace Ostrum
