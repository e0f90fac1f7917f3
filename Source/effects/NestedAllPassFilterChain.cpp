/*
 * Sets up the modulated all-pass element and carries it through a change of sample rate. The
 * constructor starts from a line of base plus excursion samples; setSampleRate rescales both
 * lengths first, because the resized line must reach the new deepest read.
 */
#include "Source/effects/NestedAllPassFilterChain.h"

#include <cmath>

namespace Ostrum
{

namespace
{

int scaledSamples(int samples, double factor) noexcept
{
    // A product that is negative, NaN or too large for an int gives 0; otherwise the fraction
    // drops: 1001 at factor 0.5 gives 500.
    const double scaled = std::trunc(static_cast<double>(samples) * factor);
    return scaled > 0.0 && scaled < 2147483647.0 ? static_cast<int>(scaled) : 0;
}

} // namespace

template <typename T>
NestedAllPassFilterChain<T>::ModulatedAllPassElement::ModulatedAllPassElement(int baseSamples, int excursionSamples, T a, T h, float rate)
    : AllPassFilter<T>(baseSamples + excursionSamples, a, h, rate), base(baseSamples), excursion(excursionSamples)
{
    reserveDelay(this->line, this->line.getDelay());
    lfo.waveform = LowFrequencyOscillator::sine;
    lfo.depth = 1.0;
    lfo.offset = 0.0;
    lfo.startPhase = 0.0;
    lfo.phase = 0.0;
    lfo.sampleRate = rate;
    lfo.setFrequency(0.1);
}

template <typename T>
void NestedAllPassFilterChain<T>::ModulatedAllPassElement::setSampleRate(float rate)
{
    // Taken before sampleRate is overwritten below.
    const double factor = static_cast<double>(rate) / static_cast<double>(this->sampleRate);
    base = scaledSamples(base, factor);
    excursion = scaledSamples(excursion, factor);
    this->sampleRate = rate;
    // The deepest read (base + excursion at depth 1) stays inside the line.
    rerateLine(this->line, rate, base + excursion);
    // A modulation speed is a frequency: it holds at every rate.
    lfo.setSampleRate(rate);
}

template class NestedAllPassFilterChain<double>;

} // namespace Ostrum
