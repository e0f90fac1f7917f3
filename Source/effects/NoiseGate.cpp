/*
 * Runs each sample through one gate whose envelope carries over from block to block. Parameter
 * changes are only stored, in decibels and milliseconds, and applySettings later moves them into
 * the gate.
 */
#include "Source/effects/NoiseGate.h"

namespace Ostrum
{

NoiseGate::NoiseGate(const String& name, float rate) : EffectUnit(name, parameterCount, rate), gate(0.0, 10.0, 100.0, 44100.0f)
{
    // Readers see an open gate until the first sample says otherwise.
    gate.setLastGain(1.0);
    declareParameter(thresholdParameter, String::fromUTF8("Threshold"), 0.4f, ParameterRange(-90.0f, 0.0f));
    declareParameter(attackParameter, String::fromUTF8("Attack"), 0.1f, ParameterRange(0.01f, 50.0f));
    declareParameter(decayParameter, String::fromUTF8("Decay"), 0.25f, ParameterRange(1.0f, 200.0f));
}

void NoiseGate::parameterChanged(int index, float value)
{
    using S = NoiseGateSettings;
    switch (index)
    {
        case statusParameter: setStatusFromSwitch(value); break;
        // realValue converts before storing, so applySettings can compare the setting with the
        // gate's own value in the same unit.
        case thresholdParameter: write(&S::thresholdDecibels, realValue(index, value)); break;
        case attackParameter: write(&S::attackMs, realValue(index, value)); break;
        case decayParameter: write(&S::decayMs, realValue(index, value)); break;
        default: break;
    }
}

// The exact comparisons hold back a setter while its value stands, so moving one knob leaves the
// other two settings of the gate alone.
void NoiseGate::applySettings(const NoiseGateSettings& s)
{
    // Only what changed: a new time recomputes its coefficient (an exponential).
    if (gate.getThresholdDecibels() != s.thresholdDecibels)
        gate.setThresholdDecibels(s.thresholdDecibels);
    if (gate.getAttackTime() != s.attackMs)
        gate.setAttackTime(s.attackMs);
    if (gate.getReleaseTime() != s.decayMs)
        gate.setReleaseTime(s.decayMs);
}

void NoiseGate::monoKernel(const double* in, double* out, int n) noexcept
{
    // Samples must pass in order, since each gain follows from the one before.
    for (int i = 0; i < n; ++i)
        out[i] = gate.processSample(in[i]);
}

} // namespace Ostrum
