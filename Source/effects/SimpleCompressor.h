#pragma once

// The compressor pedal: a hard-knee compressor whose detector is its own input, followed by a
// makeup gain. The rig builds it as a chain unit and the amplifier core holds one as a stomp.
//
// Parameters (see EffectUnit.h for the pattern): 0 "Status", 1 "Threshold" (-24 .. 6 dB),
// 2 "Ratio" (1 .. 4), 3 "Attack" (1 .. 20 ms), 4 "Release" (50 .. 500 ms), 5 "Makeup Gain"
// (-18 .. 18 dB). At the defaults (6 dB, 2.5:1, 20 ms, 500 ms, 0 dB) a full-scale signal is not
// compressed.

#include "Source/effects/EffectUnit.h"
#include "framework/dsp/Dynamics.h"

namespace Ostrum
{

struct SimpleCompressorSettings
{
    double thresholdDb = 0.0;
    double slope = 0.25; // 1 / ratio
    double attackMs = 10.0;
    double releaseMs = 100.0;
    double makeupGain = 1.0; // linear
};

class SimpleCompressor : public EffectUnit<SimpleCompressor, SimpleCompressorSettings>
{
public:
    enum ParameterIndex
    {
        thresholdParameter = 1,
        ratioParameter,
        attackParameter,
        releaseParameter,
        makeupGainParameter,
        parameterCount
    };

    explicit SimpleCompressor(const String& name, float rate = 44100.0f);

    /** Any thread: stores the mapped value into the settings record. */
    void parameterChanged(int index, float value) override;

    Compressor<double>& getCompressor() noexcept { return compressor; }
    double getMakeupGain() const noexcept { return makeupGain; }

private:
    friend Kit;

    void applySettings(const SimpleCompressorSettings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept;
    void clearState() noexcept { compressor.reset(); }
    void rateChanged(float, float newRate) { compressor.setSampleRate(newRate); }

    Compressor<double> compressor;
    double makeupGain = 1.0;
};

} // namespace Ostrum
