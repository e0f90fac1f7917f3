#pragma once

// The 33 boost: the complete circuit as one fifth-order analog transfer function whose only
// control is the volume pot, glided by a smoother. The pot scales the fixed response by its upper
// leg's share, so "Volume" is a pure level control with an audio taper (0 is silence).

#include "Source/effects/EffectUnit.h"
#include "Source/effects/PedalCircuit.h"

namespace Ostrum
{

/** The complete circuit; parameter 0 is the volume position. */
class Fortin33CompleteCircuitFilter final : public SectionedParametricIIRFilter<5, 1>
{
public:
    explicit Fortin33CompleteCircuitFilter(float rate);
    void updateCoefficients() override;
};

struct Fortin33Settings
{
    float volume = 0.5f;
};

class Fortin33 : public EffectUnit<Fortin33, Fortin33Settings>
{
public:
    enum ParameterIndex
    {
        volumeParameter = 1,
        parameterCount
    };

    explicit Fortin33(const String& name, float rate = 44100.0f);

    void parameterChanged(int index, float value) override;

    const SmoothedCircuit<Fortin33CompleteCircuitFilter>& getCircuit() const noexcept { return circuit; }

private:
    friend Kit;

    void applySettings(const Fortin33Settings& s) { circuit.glideTo(0, s.volume); }
    void monoKernel(const double* in, double* out, int n) noexcept { circuit.process(in, out, n); }
    void clearState() noexcept { circuit.reset(); }
    void rateChanged(float, float newRate) { circuit.setSampleRate(newRate); }

    SmoothedCircuit<Fortin33CompleteCircuitFilter> circuit;
};

} // namespace Ostrum
