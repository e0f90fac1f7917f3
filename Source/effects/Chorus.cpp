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
    : SweepUnit(name, rate, 2, SweepSettings{ LowFrequencyOscillator::triangle, 0.5, 5.0, 0.25 }, 0.9f, 0.1f, 5.0f)
    , channels{ { 0.25, chorusLine(rate) }, { 0.25, chorusLine(rate) } }
{
    setPhaseOffset(channels[1].line.oscillator, 0.5);
    applyAllParameters();
    applySettingsNow();
}

void Chorus::applySettings(const SweepSettings& s) noexcept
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
