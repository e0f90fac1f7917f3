#include "Source/effects/Tremolo.h"

namespace Ostrum
{

template <typename T>
TremoloEffect<T>::TremoloEffect(float sampleRate) noexcept
    : oscillator(makeModulationOscillator(LowFrequencyOscillator::sine, 10.0, sampleRate))
{
}

template <typename T>
void TremoloEffect<T>::process(const T* in, T* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const T m = static_cast<T>(oscillator.nextValue());
        out[i] = (T(1) - m * depth) * in[i];
    }
}

template class TremoloEffect<double>;

Tremolo::Tremolo(const String& name, float rate) : EffectUnit(name, parameterCount, rate), effect(rate)
{
    declareParameter(waveformParameter, String::fromUTF8("Waveform"), 0.0f, ParameterRange());
    declareParameter(depthParameter, String::fromUTF8("Depth"), 0.5f, ParameterRange());
    declareParameter(rateParameter, String::fromUTF8("Rate"), 0.5f, ParameterRange(1.0f, 10.0f));
}

void Tremolo::parameterChanged(int index, float value)
{
    switch (index)
    {
        case statusParameter: setStatusFromSwitch(value); break;
        case waveformParameter: write(&TremoloSettings::waveform, waveformFromNormalised(value)); break;
        case depthParameter: write(&TremoloSettings::depth, value); break;
        case rateParameter: write(&TremoloSettings::rateHz, realValue(index, value)); break;
        default: break;
    }
}

void Tremolo::applySettings(const TremoloSettings& s) noexcept
{
    effect.oscillator.waveform = s.waveform;
    effect.oscillator.setFrequency(s.rateHz);
    effect.depth = s.depth;
}

} // namespace Ostrum
