#pragma once

// What the chorus and the phaser share: one oscillator-swept effect with four parameters after
// "Status": 1 "Waveform", 2 "Depth" (0 .. 1), 3 "Rate" (Hz, on the slow-start curve) and 4 "Mix"
// (0 .. 0.5), mapped into one settings record. The unit derives its lines or stages from the
// record in its applySettings.

#include "Source/effects/EffectUnit.h"
#include "Source/effects/ModulatedDelayLine.h"

namespace Ostrum
{

struct SweepSettings
{
    int waveform = LowFrequencyOscillator::sine;
    double depth = 0.5;
    double rateHz = 1.0;
    double mix = 0.5;
};

template <typename Derived>
class SweepUnit : public EffectUnit<Derived, SweepSettings>
{
public:
    enum ParameterIndex
    {
        waveformParameter = 1,
        depthParameter,
        rateParameter,
        mixParameter,
        parameterCount
    };

    /** Any thread: stores the mapped value. */
    void parameterChanged(int index, float value) override
    {
        switch (index)
        {
            case EffectUnit<Derived, SweepSettings>::statusParameter: this->setStatusFromSwitch(value); break;
            case waveformParameter: this->write(&SweepSettings::waveform, waveformFromNormalised(value)); break;
            case depthParameter: this->write(&SweepSettings::depth, value); break;
            case rateParameter: this->write(&SweepSettings::rateHz, this->realValue(index, value)); break;
            case mixParameter: this->write(&SweepSettings::mix, this->realValue(index, value)); break;
            default: break;
        }
    }

protected:
    /** The unit base with the record's start values, then the four parameters declared (the
        derived unit builds its members and then applies them). */
    SweepUnit(const String& name, float rate, int channels, const SweepSettings& initial, float waveformDefault, float minRateHz,
              float maxRateHz)
        : EffectUnit<Derived, SweepSettings>(name, parameterCount, rate, channels, initial)
    {
        this->declareParameter(waveformParameter, String::fromUTF8("Waveform"), waveformDefault, ParameterRange());
        this->declareParameter(depthParameter, String::fromUTF8("Depth"), 0.5f, ParameterRange());
        this->declareParameter(rateParameter, String::fromUTF8("Rate"), 0.5f, ParameterRange(minRateHz, maxRateHz, slowStartCurve));
        this->declareParameter(mixParameter, String::fromUTF8("Mix"), 0.5f, ParameterRange(0.0f, 0.5f));
    }
};

} // namespace Ostrum
