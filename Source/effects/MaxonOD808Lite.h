#pragma once

// The OD808 overdrive: a fixed input buffer, the op-amp gain stage with its feedback clipping
// (OpAmpClippingStage, "Overdrive" as its gain), then the tone, balance and output-buffer network
// as one circuit filter glided by a smoother, and the output coupling (pedalOutputCouplingHz).
// "Overdrive" acts at once; "Tone" and "Balance" glide.

#include "Source/effects/EffectUnit.h"
#include "Source/effects/OpAmpClippingStage.h"
#include "Source/effects/PedalCircuit.h"

namespace Ostrum
{

/** The input buffer, a fixed third-order network. */
class MaxonOD808InputBuffer final : public FixedCircuitFilter<3, DFI>
{
public:
    explicit MaxonOD808InputBuffer(float rate);
};

/** The tone, balance and output-buffer network: parameter 0 "Tone" (S-curve taper, not clamped),
    1 "Balance" (the balance pot's lower leg loaded by 100 kohm). A resistance in series with the
    output (extraResistance, 0 in the pedal) lets the neural player match a captured pedal. */
class MaxonOD808ToneLevelOutputBuffer : public ParametricIIRFilter<double, 2, 2, TDFII, 0>
{
public:
    enum Parameter
    {
        toneParameter = 0,
        balanceParameter = 1
    };

    /** The pedal's circuit, both knobs at 0.5, designed. */
    explicit MaxonOD808ToneLevelOutputBuffer(float rate);

    void updateCoefficients() override;

    double extraResistance = 0.0;

protected:
    MaxonOD808ToneLevelOutputBuffer(const CircuitPolynomialSet& circuit, double extraOhms, float rate);

private:
    const CircuitPolynomialSet& polynomials;
};

/** The network of the neural player's tonestack: one of the two 0.22 uF capacitors is 1e-18 F, so
    only one treble path remains. Both knobs at 0.5, designed at construction. */
class MaxonOD808ToneLevelOutputBufferNeuralMimeon final : public MaxonOD808ToneLevelOutputBuffer
{
public:
    MaxonOD808ToneLevelOutputBufferNeuralMimeon(double extraOhms, float rate);
};

struct MaxonOD808Settings
{
    float overdrive = 0.0f;
    float tone = 0.5f;
    float balance = 0.5f;
};

class MaxonOD808Lite : public EffectUnit<MaxonOD808Lite, MaxonOD808Settings>
{
public:
    enum ParameterIndex
    {
        overdriveParameter = 1,
        toneParameter,
        balanceParameter,
        parameterCount
    };

    explicit MaxonOD808Lite(const String& name, float rate = 44100.0f);

    void parameterChanged(int index, float value) override;

    // The derived state (read while the pedal does not process).
    const OpAmpClippingStage& getClippingStage() const noexcept { return stage; }
    const SmoothedCircuit<MaxonOD808ToneLevelOutputBuffer>& getTone() const noexcept { return tone; }

private:
    friend Kit;

    void applySettings(const MaxonOD808Settings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);

    MaxonOD808InputBuffer inputBuffer;
    OpAmpClippingStage stage;
    SmoothedCircuit<MaxonOD808ToneLevelOutputBuffer> tone;
    OnePoleHighPassFilter outputCoupling;
};

} // namespace Ostrum
