#pragma once

// The flanger: one modulated delay line of 0.1 .. 10 ms with feedback at that delay, its tap swept
// over 0 .. depth * delay and mixed with the input inside the line.

#include "Source/effects/EffectUnit.h"
#include "Source/effects/ModulatedDelayLine.h"

namespace Ostrum
{

struct FlangerSettings
{
    int waveform = LowFrequencyOscillator::sine;
    float delayMs = 10.0f;
    double depth = 0.5;
    double rateHz = 10.0;
    double feedback = 0.0;
    double mix = 0.5;
};

class Flanger : public EffectUnit<Flanger, FlangerSettings>
{
public:
    enum ParameterIndex
    {
        waveformParameter = 1,
        delayParameter,
        depthParameter,
        rateParameter,
        feedbackParameter,
        mixParameter,
        parameterCount
    };

    /** The longest "Delay"; the line always has room for it, so a delay change never
        reallocates. */
    static constexpr double maxDelayMilliseconds = 10.0;

    explicit Flanger(const String& name, float rate = 44100.0f);

    /** Any thread: 0 "Status", 1 "Waveform", 2 "Delay" (0.1 .. 10 ms), 3 "Depth", 4 "Rate" (0.01
        .. 10 Hz), 5 "Feedback", 6 "Mix" (0 .. 0.5). */
    void parameterChanged(int index, float value) override;

    const ModulatedDelayLine<double>& getLine() const noexcept { return line; }

private:
    friend Kit;

    void applySettings(const FlangerSettings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept;
    void clearState() noexcept { line.clear(); }
    void rateChanged(float, float newRate) { line.setSampleRate(newRate, maxDelayMilliseconds); }

    ModulatedDelayLine<double> line;
};

} // namespace Ostrum
