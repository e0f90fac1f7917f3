#include "Source/effects/Flanger.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

Flanger::Flanger(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate), line(LowFrequencyOscillator::sine, 10.0, 0.5, 0.0, 0.5, maxDelayMilliseconds, rate)
{
    declareParameter(waveformParameter, String::fromUTF8("Waveform"), 0.0f, ParameterRange());
    declareParameter(delayParameter, String::fromUTF8("Delay"), 0.5f, ParameterRange(0.1f, 10.0f));
    declareParameter(depthParameter, String::fromUTF8("Depth"), 0.5f, ParameterRange());
    declareParameter(rateParameter, String::fromUTF8("Rate"), 0.5f, ParameterRange(0.01f, 10.0f, slowStartCurve));
    declareParameter(feedbackParameter, String::fromUTF8("Feedback"), 0.5f, ParameterRange());
    declareParameter(mixParameter, String::fromUTF8("Mix"), 0.5f, ParameterRange(0.0f, 0.5f));
    applyAllParameters();
    applySettingsNow();
}

void Flanger::parameterChanged(int index, float value)
{
    switch (index)
    {
        case statusParameter: setStatusFromSwitch(value); break;
        case waveformParameter: write(&FlangerSettings::waveform, waveformFromNormalised(value)); break;
        case delayParameter: write(&FlangerSettings::delayMs, realValue(index, value)); break;
        case depthParameter: write(&FlangerSettings::depth, value); break;
        case rateParameter: write(&FlangerSettings::rateHz, realValue(index, value)); break;
        case feedbackParameter: write(&FlangerSettings::feedback, value); break;
        case mixParameter: write(&FlangerSettings::mix, realValue(index, value)); break;
        default: break;
    }
}

void Flanger::applySettings(const FlangerSettings& s) noexcept
{
    line.oscillator.waveform = s.waveform;
    line.oscillator.setFrequency(s.rateHz);
    line.depth = s.depth;
    line.feedback = s.feedback;
    line.mix = s.mix;
    // The delay in whole samples, rounded up in single precision as the delay time is given.
    const float samples = std::ceil(s.delayMs * line.getSampleRate() / 1000.0f);
    line.setDelayWithinCapacity(samples > 0.0f ? static_cast<int>(std::min(samples, 1.0e9f)) : 0);
}

void Flanger::monoKernel(const double* in, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = line.processSample(in[i]);
}

} // namespace Ostrum
