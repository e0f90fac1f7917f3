#pragma once

// The M109 six-band graphic equaliser: a fixed first-order input stage, six slider-controlled
// boost and cut sections in series (100 Hz to 3.2 kHz, octaves apart), and a fixed first-order
// output stage. A slider redesigns its band at once (no glide). Each band's numerator and
// denominator swap when its slider is mirrored about the middle, so mirrored positions are
// exact inverses, the middle is flat, and the DC gain is always 1.

#include "Source/effects/EffectUnit.h"
#include "Source/effects/PedalCircuit.h"

#include <array>

namespace Ostrum
{

class MXRM109InputFilter final : public FixedCircuitFilter<1, TDFII>
{
public:
    explicit MXRM109InputFilter(float rate);
};

class MXRM109OutputFilter final : public FixedCircuitFilter<1, TDFII>
{
public:
    explicit MXRM109OutputFilter(float rate);
};

/** One band: parameter 0 is its slider (clamped to 0.01 .. 0.99); its ground resistor Rg,
    resistor R and capacitors C1, C2 set where it acts. */
class MXRM109SingleBandFilter final : public ParametricIIRFilter<double, 2, 1, TDFII, 0>
{
public:
    /** The middle position, designed. */
    MXRM109SingleBandFilter(double groundOhms, double ohms, double firstFarads, double secondFarads, float rate);
    void updateCoefficients() override;

    double Rg;
    double R;
    double C1;
    double C2;
};

struct MXRM109Settings
{
    // The slider positions of the bands, in processing order.
    float gain100 = 0.5f;
    float gain200 = 0.5f;
    float gain400 = 0.5f;
    float gain800 = 0.5f;
    float gain1600 = 0.5f;
    float gain3200 = 0.5f;
};

class MXRM109 : public EffectUnit<MXRM109, MXRM109Settings>
{
public:
    static constexpr int bandCount = 6;

    enum ParameterIndex
    {
        firstBandParameter = 1, // "Gain 100" .. "Gain 3200" are 1 .. 6
        parameterCount = firstBandParameter + bandCount
    };

    explicit MXRM109(const String& name, float rate = 44100.0f);

    void parameterChanged(int index, float value) override;

    const MXRM109SingleBandFilter& getBand(int band) const noexcept { return bands[(std::size_t)band]; }

private:
    friend Kit;

    static constexpr float MXRM109Settings::*sliders[bandCount] = { &MXRM109Settings::gain100,  &MXRM109Settings::gain200,
                                                                    &MXRM109Settings::gain400,  &MXRM109Settings::gain800,
                                                                    &MXRM109Settings::gain1600, &MXRM109Settings::gain3200 };

    void applySettings(const MXRM109Settings& s);
    void monoKernel(const double* in, double* out, int n) noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);

    MXRM109InputFilter inputFilter;
    std::array<MXRM109SingleBandFilter, bandCount> bands;
    MXRM109OutputFilter outputFilter;
};

} // namespace Ostrum
