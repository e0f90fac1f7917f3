#pragma once

// The rig's parametric equaliser for one mono channel: a high-pass, a first-order low shelf, two
// peaks, a first-order high shelf and a low-pass, matched second-order sections in series, then
// an output level. It is the pre-equaliser of each amplifier channel and the post-equaliser of the
// amp chain. The high-pass and low-pass always run; at their defaults (10 Hz and 22 kHz) they are
// nearly transparent, and every other section is exactly transparent at 0 dB.
//
// The settings record holds what the sections are designed from (frequencies in hertz, Q, linear
// gains, formed on the parameter side); the audio thread redesigns only the sections whose values
// changed, and every section after a rate change, which keeps the frequencies in hertz.

#include "Source/effects/EffectUnit.h"
#include "framework/dsp/VicanekFilter.h"

namespace Ostrum
{

struct RigvaleEqSettings
{
    double levelGain = 1.0;
    float highPassFrequency = 10.0f;
    float lowShelfFrequency = 40.0f;
    float lowShelfGain = 1.0f;
    float peak1Frequency = 200.0f;
    float peak1Gain = 1.0f;
    float peak1Q = 0.70710677f;
    float peak2Frequency = 1000.0f;
    float peak2Gain = 1.0f;
    float peak2Q = 0.70710677f;
    float highShelfFrequency = 4000.0f;
    float highShelfGain = 1.0f;
    float lowPassFrequency = 22000.0f;
};

class RigvaleEq : public EffectUnit<RigvaleEq, RigvaleEqSettings>
{
public:
    enum ParameterIndex
    {
        highPassFrequencyParameter = 1,
        lowShelfFrequencyParameter,
        lowShelfGainParameter,
        peak1FrequencyParameter,
        peak1GainParameter,
        peak1QParameter,
        peak2FrequencyParameter,
        peak2GainParameter,
        peak2QParameter,
        highShelfFrequencyParameter,
        highShelfGainParameter,
        lowPassFrequencyParameter,
        levelParameter,
        parameterCount
    };

    explicit RigvaleEq(const String& name, float rate = 44100.0f);

    /** Any thread: stores the real value of the parameter. */
    void parameterChanged(int index, float value) override;

private:
    friend Kit;

    void applySettings(const RigvaleEqSettings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);

    static constexpr int sectionCount = 6;

    // In processing order.
    VicanekFilter<double> highPass;
    VicanekFilter<double> lowShelf;
    VicanekFilter<double> peak1;
    VicanekFilter<double> peak2;
    VicanekFilter<double> highShelf;
    VicanekFilter<double> lowPass;
    double levelGain = 1.0;

    VicanekFilter<double>* const sections[sectionCount] = { &highPass, &lowShelf, &peak1, &peak2, &highShelf, &lowPass };
};

} // namespace Ostrum
