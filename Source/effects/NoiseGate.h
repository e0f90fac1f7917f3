#pragma once

// The noise gate: silences the signal while its level stays under a threshold and opens again
// when it rises above it. Its gain is a smooth 0..1 envelope of the open or closed decision: it
// rises with the "Attack" time while a sample is above the threshold and falls with the "Decay"
// time from the first sample at or below it (no hold, no hysteresis).
//
// Unlike the pedals, the gate does not apply its parameter defaults when it is built: it works
// with 0 dB, 10 ms and 100 ms (at 44.1 kHz coefficients until its first rate change) until its
// owner pushes values, as a program load does.

#include "Source/effects/EffectUnit.h"
#include "framework/dsp/Dynamics.h"

namespace Ostrum
{

struct NoiseGateSettings
{
    double thresholdDecibels = 0.0;
    double attackMs = 10.0;
    double decayMs = 100.0;
};

class NoiseGate : public EffectUnit<NoiseGate, NoiseGateSettings>
{
public:
    enum ParameterIndex
    {
        thresholdParameter = 1,
        attackParameter,
        decayParameter,
        parameterCount
    };

    explicit NoiseGate(const String& name, float rate = 44100.0f);

    /** Any thread: stores the real value (dB, ms). */
    void parameterChanged(int index, float value) override;

    /** The engine (read while the gate does not process): its gain is 0 closed, 1 open. */
    const Gate<double>& getGate() const noexcept { return gate; }

private:
    friend Kit;

    void applySettings(const NoiseGateSettings& s);
    void monoKernel(const double* in, double* out, int n) noexcept;
    void clearState() noexcept { gate.reset(); }
    void rateChanged(float, float newRate) { gate.setSampleRate(newRate); }

    Gate<double> gate;
};

} // namespace Ostrum
