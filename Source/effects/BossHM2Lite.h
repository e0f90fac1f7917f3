#pragma once

// The HM-2 distortion: a voicing cascade of two peaks, the pre-clipping circuit filter ("Dist",
// glided), a clipper between a high-pass and a low-pass with the unclipped signal added back, a
// second clipper, the two-knob EQ circuit ("Low", "High", glided), two output clippers, a second
// voicing cascade of seven sections, a tone low-pass, the output level and the output coupling
// (pedalOutputCouplingHz), without which the pre-clipping network's slow pole (0.06 Hz at full
// "Dist") leaves a DC tail that takes seconds to die.
//
// The lower half of "Low" and "High" acts through the EQ circuit alone; the upper half also fades
// in the extra low peak and high shelf of the second cascade. "ASYP" to "Offset" are stored with
// programs like the others but shape nothing.
//
// The distortion's high-pass and first low-pass start at 44.1 kHz whatever rate the pedal is built
// at, like every unit of the rig, which is built at 44.1 kHz and then moved to its rate; from then
// on they keep their cut-offs across rate changes.

#include "Source/effects/BandLimitedClipper.h"
#include "Source/effects/EffectUnit.h"
#include "Source/effects/PedalCircuit.h"
#include "Source/effects/RationalClipper.h"
#include "framework/dsp/VicanekFilter.h"

#include <array>

namespace Ostrum
{

/** The pre-clipping network; parameter 0 is "Dist". */
class BossHM2PreClippingFilter final : public SectionedParametricIIRFilter<5, 1>
{
public:
    explicit BossHM2PreClippingFilter(float rate);
    void updateCoefficients() override;
};

/** The seventh-order EQ circuit: parameter 0 low, 1 high (both clamped). */
class BossHM2EqFilter : public SectionedParametricIIRFilter<7, 2>
{
public:
    enum Parameter
    {
        lowParameter = 0,
        highParameter = 1
    };

    /** Both knobs at 0.5, designed. */
    explicit BossHM2EqFilter(float rate);
    void updateCoefficients() override;
};

/** The EQ circuit as the neural player's tonestack: the same circuit. */
class BossHM2EqFilterNeuralMimeon final : public BossHM2EqFilter
{
public:
    using BossHM2EqFilter::BossHM2EqFilter;
};

struct BossHM2Settings
{
    float level = 0.5f;
    float low = 0.5f;
    float high = 0.5f;
    float dist = 0.5f;
};

class BossHM2Lite : public EffectUnit<BossHM2Lite, BossHM2Settings>
{
public:
    enum ParameterIndex
    {
        asymmetryPositiveParameter = 1, // "ASYP" .. "Offset": stored, inert
        asymmetryNegativeParameter,
        kneePositiveParameter,
        kneeNegativeParameter,
        scaleParameter,
        offsetParameter,
        levelParameter,
        lowParameter,
        highParameter,
        distParameter,
        parameterCount
    };

    static constexpr int cascadeASections = 2;
    static constexpr int cascadeBSections = 7;

    explicit BossHM2Lite(const String& name, float rate = 44100.0f);

    void parameterChanged(int index, float value) override;

    /** The output level of a normalised "Level": 0.05 at 0.5, 0.32 at 1. */
    static double outputLevelOf(float level) noexcept;

    // The derived state (read while the pedal does not process).
    const std::array<VicanekFilter<double>, cascadeASections>& getCascadeA() const noexcept { return cascadeA; }
    const std::array<VicanekFilter<double>, cascadeBSections>& getCascadeB() const noexcept { return cascadeB; }
    /** clipper 1 between the high-pass and the first low-pass. */
    const BandLimitedClipper& getDistortion() const noexcept { return distortion; }
    const OnePoleLowPassFilter& getLowPass3() const noexcept { return lowPass3; }
    const SmoothedCircuit<BossHM2PreClippingFilter>& getPreClipping() const noexcept { return preClipping; }
    const SmoothedCircuit<BossHM2EqFilter>& getEq() const noexcept { return eq; }
    double getInputGain() const noexcept { return inputGain; }
    double getOutputLevel() const noexcept { return outputLevel; }

private:
    friend Kit;

    void applySettings(const BossHM2Settings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);

    // In signal order.
    std::array<VicanekFilter<double>, cascadeASections> cascadeA;
    double inputGain = 1.0;
    SmoothedCircuit<BossHM2PreClippingFilter> preClipping;
    BandLimitedClipper distortion{ {}, { 0.8, 0.8, 0.9, -0.45 }, {} };
    double dryGain = 1.0;
    RationalClipper clipper2;
    OnePoleLowPassFilter lowPass2;
    SmoothedCircuit<BossHM2EqFilter> eq;
    RationalClipper clipper3{ 0.95, 0.95, 6.55, -6.65 };
    RationalClipper clipper4{ 0.95, 0.95, 3.4, -3.1 };
    std::array<VicanekFilter<double>, cascadeBSections> cascadeB;
    OnePoleLowPassFilter lowPass3;
    double outputLevel = 1.0;
    OnePoleHighPassFilter outputCoupling;
};

} // namespace Ostrum
