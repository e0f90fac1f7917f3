#pragma once

// The tremolo: the signal's gain follows an oscillator between 1 (oscillator at 0) and
// 1 - depth (oscillator at 1).
//
// Unlike the other effects, the tremolo does not apply its parameters when it is built: until its
// owner pushes values it runs a 10 Hz sine at depth 0.5 (the engine's own start values).

#include "Source/effects/EffectUnit.h"
#include "Source/effects/ModulatedDelayLine.h"

namespace Ostrum
{

template <typename T>
class TremoloEffect
{
public:
    /** A 10 Hz sine (depth and offset 0.5) at the rate, depth 0.5. */
    explicit TremoloEffect(float sampleRate) noexcept;
    virtual ~TremoloEffect() = default;

    /** out[i] = (1 - m depth) in[i], m the oscillator's next value. in may equal out. */
    void process(const T* in, T* out, int n) noexcept;

    LowFrequencyOscillator oscillator;
    T depth = T(0.5);
};

struct TremoloSettings
{
    int waveform = LowFrequencyOscillator::sine;
    double depth = 0.5;
    double rateHz = 10.0;
};

class Tremolo : public EffectUnit<Tremolo, TremoloSettings>
{
public:
    enum ParameterIndex
    {
        waveformParameter = 1,
        depthParameter,
        rateParameter,
        parameterCount
    };

    explicit Tremolo(const String& name, float rate = 44100.0f);

    /** Any thread: 0 "Status", 1 "Waveform", 2 "Depth", 3 "Rate" (1 .. 10 Hz). */
    void parameterChanged(int index, float value) override;

    const TremoloEffect<double>& getEffect() const noexcept { return effect; }

private:
    friend Kit;

    void applySettings(const TremoloSettings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept { effect.process(in, out, n); }
    // The modulation restarts at the beginning of its cycle.
    void clearState() noexcept { effect.oscillator.resetPhase(); }
    void rateChanged(float, float newRate) { effect.oscillator.setSampleRate(newRate); }

    TremoloEffect<double> effect;
};

extern template class TremoloEffect<double>;

} // namespace Ostrum
