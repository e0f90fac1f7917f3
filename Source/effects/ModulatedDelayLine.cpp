#include "Source/effects/ModulatedDelayLine.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

LowFrequencyOscillator makeModulationOscillator(int waveform, double rateHz, float sampleRate) noexcept
{
    LowFrequencyOscillator o;
    o.waveform = waveform;
    o.sampleRate = sampleRate;
    o.depth = 0.5;
    o.offset = 0.5;
    o.startPhase = 0.0;
    o.phase = 0.0;
    o.setFrequency(rateHz);
    return o;
}

int waveformFromNormalised(float value) noexcept
{
    const int w = static_cast<int>(value * 5.0f);
    return w >= 5 ? LowFrequencyOscillator::triangle : w;
}

void setPhaseOffset(LowFrequencyOscillator& oscillator, double offset) noexcept
{
    double phase = oscillator.phase + (offset - oscillator.startPhase);
    phase -= std::floor(phase);
    oscillator.phase = phase;
    oscillator.startPhase = offset;
}

namespace
{
int delaySamplesFor(double ms, float rate) noexcept { return ceilToDelaySamples(static_cast<double>(rate) * ms / 1000.0); }
} // namespace

template <typename T>
ModulatedDelayLine<T>::ModulatedDelayLine(int waveform, double rateHz, T depth_, T feedback_, T mix_, double maxDelayMs, float sampleRate)
    : DelayLine<T>(delaySamplesFor(maxDelayMs, sampleRate), sampleRate)
    , oscillator(makeModulationOscillator(waveform, rateHz, sampleRate))
    , depth(depth_)
    , mix(mix_)
    , feedback(feedback_)
{
}

template <typename T>
void ModulatedDelayLine<T>::setSampleRate(float rate, double maxDelayMs)
{
    DelayLine<T>::setSampleRate(rate);
    oscillator.setSampleRate(rate);
    const int room = 2 * std::max(delaySamplesFor(maxDelayMs, rate), 1);
    if (this->capacity < room)
        this->setCapacity(room);
}

template class ModulatedDelayLine<double>;

} // namespace Ostrum
