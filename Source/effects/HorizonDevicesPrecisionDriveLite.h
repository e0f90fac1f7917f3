#pragma once

// The Precision Drive: a switchable input high-pass ("Attack"), a high-gain clipper, a low-pass
// that closes as "Drive" rises, the clean input added back, a second gentle clipper, and the tone
// and level network as one fourth-order circuit filter glided by a smoother. "Drive" and "Attack"
// act at once; "Tone" and "Level" glide.
//
// The clipping stage's one-pole filters start at 44.1 kHz whatever rate the pedal is built at,
// like every unit of the rig, which is built at 44.1 kHz and then moved to its rate; from then on
// they keep their cut-offs across rate changes.

#include "Source/effects/BandLimitedClipper.h"
#include "Source/effects/EffectUnit.h"
#include "Source/effects/PedalCircuit.h"

namespace Ostrum
{

/** out = clipperB(dryGain x + band(x)), the band being clipper A between the high-pass and the
    low-pass. */
struct HorizonDevicesPrecisionDriveClippingStage
{
    /** What setValue changes. */
    enum Value
    {
        driveA = 0,
        lowPassCutoff = 1,
        highPassCutoff = 2,
        dryGainValue = 3,
        positiveSaturationA = 4,
        negativeSaturationA = 5,
        positiveKneeA = 6,
        negativeKneeA = 7,
        driveB = 8,
        saturationB = 9, // symmetric
        kneesB = 10      // both
    };

    BandLimitedClipper band;
    double dryGain = 1.0;
    RationalClipper clipperB;

    /** High-pass 482 Hz and low-pass 25 kHz at 44.1 kHz; dry gain 2.8; clipper A knees 0.8,
        saturations +0.7 and -0.75, drive 15; clipper B knees 0.95, saturations +-4, drive
        10^-0.35. */
    HorizonDevicesPrecisionDriveClippingStage() noexcept;

    /** Sets one value (Value) to x; the cut-offs use the filters' stored rates, the clipper
        values keep the clipper's caches and thresholds consistent. */
    void setValue(int type, float x) noexcept;

    double process(double x) noexcept { return clipperB.process(dryGain * x + band.process(x)); }
};

/** The tone and level network: parameter 0 tone, 1 level (both clamped). A resistance in series
    with the output (extraResistance, 0 in the pedal) lets the neural player match a captured
    pedal. */
class HorizonDevicesPrecisionDriveToneLevelCircuit : public SectionedParametricIIRFilter<4, 2>
{
public:
    enum Parameter
    {
        toneParameter = 0,
        levelParameter = 1
    };

    /** The pedal's circuit, both knobs at 0.5, designed. */
    explicit HorizonDevicesPrecisionDriveToneLevelCircuit(float rate);

    void updateCoefficients() override;

    double extraResistance = 0.0;

protected:
    HorizonDevicesPrecisionDriveToneLevelCircuit(const CircuitPolynomialSet& circuit, double extraOhms, float rate);

private:
    const CircuitPolynomialSet& polynomials;
};

/** The network of the neural player's tonestack: one of the two 0.22 uF capacitors is 1e-18 F.
    Both knobs at 0.5, designed at construction. */
class HorizonDevicesPrecisionDriveToneLevelCircuitNeuralMimeon final : public HorizonDevicesPrecisionDriveToneLevelCircuit
{
public:
    HorizonDevicesPrecisionDriveToneLevelCircuitNeuralMimeon(double extraOhms, float rate);
};

struct HorizonDevicesPrecisionDriveSettings
{
    float drive = 0.0f;
    float tone = 0.5f;
    float level = 0.5f;
    float attack = 0.0f;
};

class HorizonDevicesPrecisionDriveLite : public EffectUnit<HorizonDevicesPrecisionDriveLite, HorizonDevicesPrecisionDriveSettings>
{
public:
    enum ParameterIndex
    {
        driveParameter = 1,
        toneParameter,
        levelParameter,
        attackParameter,
        parameterCount
    };

    explicit HorizonDevicesPrecisionDriveLite(const String& name, float rate = 44100.0f);

    void parameterChanged(int index, float value) override;

    /** The input high-pass of the six-position "Attack" switch (position trunc(6 v), at most 5). */
    static float attackCutoff(float v) noexcept;

    // The derived state (read while the pedal does not process).
    const HorizonDevicesPrecisionDriveClippingStage& getClippingStage() const noexcept { return stage; }
    const SmoothedCircuit<HorizonDevicesPrecisionDriveToneLevelCircuit>& getTone() const noexcept { return tone; }

private:
    friend Kit;

    void applySettings(const HorizonDevicesPrecisionDriveSettings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);

    HorizonDevicesPrecisionDriveClippingStage stage;
    SmoothedCircuit<HorizonDevicesPrecisionDriveToneLevelCircuit> tone;
};

} // namespace Ostrum
