#pragma once

// The wah pedal: the whole circuit as one fourth-order analog transfer function whose
// coefficients depend on the rocker pot, discretised by the bilinear transform. "Level" is the
// rocker position (an expression pedal or the user); its motion glides through a smoother, so the
// resonance sweeps without zipper steps. With "Auto Bypass" on, the pedal switches itself out
// while the rocker rests at its toe end.

#include "Source/effects/EffectUnit.h"
#include "Source/effects/PedalCircuit.h"

namespace Ostrum
{

/** The complete circuit at rocker position 0 (heel, the lowest resonance) to 1 (toe). */
class DunlopCryBabyGCB95CompleteCircuitFilter : public ParametricIIRFilter<double, 4, 1, TDFII, 0>
{
public:
    enum Parameter
    {
        positionParameter = 0
    };

    /** Position 0.5, designed. */
    explicit DunlopCryBabyGCB95CompleteCircuitFilter(float rate);

    void updateCoefficients() override;

    /** The pot fraction of the rocker's mechanical law: 1 at the heel, 0 at the toe, linear
        between nine measured points (a position outside 0..1 takes the nearest end). */
    static float rockerLaw(float position) noexcept;
};

struct DunlopCryBabyGCB95Settings
{
    float status = 1.0f;
    float level = 0.5f;
    float autoBypass = 0.0f;
};

class DunlopCryBabyGCB95 : public EffectUnit<DunlopCryBabyGCB95, DunlopCryBabyGCB95Settings>
{
public:
    enum ParameterIndex
    {
        levelParameter = 1,
        autoBypassParameter,
        parameterCount
    };

    /** With Auto Bypass on, a rocker at or beyond this position bypasses the pedal. */
    static constexpr float autoBypassThreshold = 0.99f;

    explicit DunlopCryBabyGCB95(const String& name, float rate = 44100.0f);

    /** Any thread: stores the value, then sets the status from all three: off when "Status" is
        below 0.5, else off when "Auto Bypass" is on and the rocker at the threshold, else on. */
    void parameterChanged(int index, float value) override;

    const SmoothedCircuit<DunlopCryBabyGCB95CompleteCircuitFilter>& getCircuit() const noexcept { return circuit; }

private:
    friend Kit;

    void applySettings(const DunlopCryBabyGCB95Settings& s) { circuit.glideTo(0, s.level); }
    void monoKernel(const double* in, double* out, int n) noexcept { circuit.process(in, out, n); }
    void clearState() noexcept { circuit.reset(); }
    void rateChanged(float, float newRate) { circuit.setSampleRate(newRate); }

    SmoothedCircuit<DunlopCryBabyGCB95CompleteCircuitFilter> circuit;
};

} // namespace Ostrum
