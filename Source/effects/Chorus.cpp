#include "Source/effects/Chorus.h"

namespace Ostrum
{

namespace
{
ModulatedDelayLine<double> chorusLine(float rate)
{
    return ModulatedDelayLine<double>(LowFrequencyOscillator::triangle, 5.0, 0.5, 0.0, 1.0, Chorus::lineMilliseconds, rate);
}
} // namespace

void Chorus::Channel::process(const double* in, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = processSample(in[i]);
}

Chorus::Chorus(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate, 2), channels{ { 0.25, chorusLine(rate) }, { 0.25, chorusLine(rate) } }
{
    setPhaseOffset(channels[1].line.oscillator, 0.5);
    declareParameter(waveformParameter, String::fromUTF8("Waveform"), 0.9f, ParameterRange());
    declareParameter(depthParameter, String::fromUTF8("Depth"), 0.5f, ParameterRange());
    declareParameter(rateParameter, String::fromUTF8("Rate"), 0.5f, ParameterRange(0.1f, 5.0f, slowStartCurve));
    declareParameter(mixParameter, String::fromUTF8("Mix"), 0.5f, ParameterRange(0.0f, 0.5f));
    applyAllParameters();
    applySettingsNow();
}

void Chorus::parameterChanged(int index, float value)
{
    switch (index)
    {
        case statusParameter: setStatusFromSwitch(value); break;
        case waveformParameter: write(&ChorusSettings::waveform, waveformFromNormalised(value)); break;
        case depthParameter: write(&ChorusSettings::depth, value); break;
        case rateParameter: write(&ChorusSettings::rateHz, realValue(index, value)); break;
        case mixParameter: write(&ChorusSettings::mix, realValue(index, value)); break;
        default: break;
    }
}

void Chorus::applySettings(const ChorusSettings& s) noexcept
{
    for (Channel& c : channels)
    {
        c.line.oscillator.waveform = s.waveform;
        c.line.oscillator.setFrequency(s.rateHz);
        c.line.depth = s.depth;
        c.unitMix = s.mix;
    }
}

void Chorus::monoKernel(const double* in, double* out, int n) noexcept { channels[0].process(in, out, n); }

void Chorus::monoToStereoKernel(const double* in, double* outL, double* outR, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const double x = in[i];
        outL[i] = channels[0].processSample(x);
        outR[i] = channels[1].processSample(x);
    }
}

void Chorus::stereoKernel(const double* inL, const double* inR, double* outL, double* outR, int n) noexcept
{
    channels[0].process(inL, outL, n);
    channels[1].process(inR, outR, n);
}

void Chorus::clearState() noexcept
{
    for (Channel& c : channels)
        c.line.clear();
}

void Chorus::rateChanged(float, float newRate)
{
    for (Channel& c : channels)
        c.line.setSampleRate(newRate, lineMilliseconds);
}

} // namespace Ostrum
