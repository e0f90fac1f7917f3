#include "Source/effects/SimpleCompressor.h"

#include "framework/dsp/BufferUtilities.h"

#include <cmath>

namespace Ostrum
{

SimpleCompressor::SimpleCompressor(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate), compressor(0.0, 10.0, 100.0, rate)
{
    compressor.setSlope(0.25);
    declareParameter(thresholdParameter, String::fromUTF8("Threshold"), 1.0f, ParameterRange(-24.0f, 6.0f));
    declareParameter(ratioParameter, String::fromUTF8("Ratio"), 0.5f, ParameterRange(1.0f, 4.0f));
    declareParameter(attackParameter, String::fromUTF8("Attack"), 1.0f, ParameterRange(1.0f, 20.0f));
    declareParameter(releaseParameter, String::fromUTF8("Release"), 1.0f, ParameterRange(50.0f, 500.0f));
    declareParameter(makeupGainParameter, String::fromUTF8("Makeup Gain"), 0.5f, ParameterRange(-18.0f, 18.0f));
    applyAllParameters();
    applySettingsNow();
}

void SimpleCompressor::parameterChanged(int index, float value)
{
    switch (index)
    {
        case statusParameter: setStatusFromSwitch(value); break;
        case thresholdParameter: write(&SimpleCompressorSettings::thresholdDb, realValue(index, value)); break;
        // The ratio's reciprocal and the makeup gain are formed in single precision.
        case ratioParameter: write(&SimpleCompressorSettings::slope, 1.0f / realValue(index, value)); break;
        case attackParameter: write(&SimpleCompressorSettings::attackMs, realValue(index, value)); break;
        case releaseParameter: write(&SimpleCompressorSettings::releaseMs, realValue(index, value)); break;
        case makeupGainParameter: write(&SimpleCompressorSettings::makeupGain, std::pow(10.0f, realValue(index, value) * 0.05f)); break;
        default: break;
    }
}

void SimpleCompressor::applySettings(const SimpleCompressorSettings& s) noexcept
{
    compressor.setThresholdDecibels(s.thresholdDb);
    compressor.setSlope(s.slope);
    compressor.setTimes(s.attackMs, s.releaseMs);
    makeupGain = s.makeupGain;
}

void SimpleCompressor::monoKernel(const double* in, double* out, int n) noexcept
{
    // The input is its own detector.
    compressor.process(in, out, n);
    multiplyInPlace(makeupGain, out, n);
}

} // namespace Ostrum
