#pragma once

// The DS-1 distortion: an input boost, a transistor stage as a biased rational clipper, a DC
// blocker, the op-amp gain stage with the "Drive" pot, the clipping diodes as a second clipper, a
// one-pole low-pass that the upper half of "Drive" opens towards 22 kHz, the tone and level
// network, and the output coupling (pedalOutputCouplingHz). Knob changes redesign the filters at
// once (no glide).
//
// The DC blocker and the low-pass start at 44.1 kHz whatever rate the pedal is built at, like
// every unit of the rig, which is built at 44.1 kHz and then moved to its rate; from then on they
// keep their cut-offs across rate changes.

#include "Source/effects/EffectUnit.h"
#include "Source/effects/PedalCircuit.h"
#include "Source/effects/RationalClipper.h"

namespace Ostrum
{

/** The fixed input boost (its one parameter stays 1: gain k = 100). */
class BossDS1InputBoostFilter : public ParametricIIRFilter<double, 2, 1, TDFII, 0>
{
public:
    explicit BossDS1InputBoostFilter(float rate);
    void updateCoefficients() override;
};

/** The non-inverting op-amp stage: parameter 0 is the "Drive" pot, split between the feedback
    and the ground leg. */
class BossDS1OpampStageFilter : public ParametricIIRFilter<double, 2, 1, TDFII, 0>
{
public:
    explicit BossDS1OpampStageFilter(float rate);
    void updateCoefficients() override;
};

/** The tone and level network: parameter 0 "Tone", 1 "Level". */
class BossDS1ToneLevelFilter : public ParametricIIRFilter<double, 2, 2, TDFII, 0>
{
public:
    enum Parameter
    {
        toneParameter = 0,
        levelParameter = 1
    };

    explicit BossDS1ToneLevelFilter(float rate);
    void updateCoefficients() override;
};

struct BossDS1Settings
{
    float drive = 0.0f;
    float tone = 0.5f;
    float level = 0.5f;
    float inputSaturation = 10.05f;
    float inputKnee = 0.5f;
    float inputBias = 0.0f;
    float diodeSaturation = 1.62f;
    float diodeKnee = 0.85f;
    float lowPassFrequency = 10500.0f;
};

class BossDS1Lite : public EffectUnit<BossDS1Lite, BossDS1Settings>
{
public:
    enum ParameterIndex
    {
        driveParameter = 1,
        toneParameter,
        levelParameter,
        inputSaturationParameter,
        inputKneeParameter,
        inputBiasParameter,
        diodeSaturationParameter,
        diodeKneeParameter,
        lowPassFrequencyParameter,
        parameterCount
    };

    explicit BossDS1Lite(const String& name, float rate = 44100.0f);

    /** Any thread: "Drive", "Tone" and "Level" store the normalised value, the others their real
        value. */
    void parameterChanged(int index, float value) override;

    /** The low-pass cut-off for a normalised drive and the "LPF Frequency": the frequency itself
        up to drive 0.5, then opening linearly to 22 kHz at drive 1 (single precision). */
    static float lowPassCutoff(float drive, float frequency) noexcept;

    // The derived state (read while the pedal does not process).
    const RationalClipper& getInputClipper() const noexcept { return inputClipper; }
    const RationalClipper& getDiodeClipper() const noexcept { return diodeClipper; }
    const OnePoleLowPassFilter& getLowPass() const noexcept { return lowPass; }
    const OnePoleHighPassFilter& getDcBlocker() const noexcept { return dcBlocker; }
    const OnePoleHighPassFilter& getOutputCoupling() const noexcept { return outputCoupling; }
    double getBias() const noexcept { return bias; }

private:
    friend Kit;

    void applySettings(const BossDS1Settings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);

    // In signal order.
    BossDS1InputBoostFilter inputBoost;
    double bias = 0.0;
    RationalClipper inputClipper;
    OnePoleHighPassFilter dcBlocker;
    BossDS1OpampStageFilter opampStage;
    RationalClipper diodeClipper;
    OnePoleLowPassFilter lowPass;
    BossDS1ToneLevelFilter toneLevel;
    OnePoleHighPassFilter outputCoupling;
};

} // namespace Ostrum
