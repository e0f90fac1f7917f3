#include "Source/amp/RigvaleEq.h"

#include "framework/dsp/BufferUtilities.h"

#include <cmath>

namespace Ostrum
{

namespace
{
// sqrt(2) * 0.5 in single precision.
constexpr float butterworthQ = 0.70710677f;

using Filter = VicanekFilter<double>;

// Redesigns a section only when its frequency, Q or linear gain differs from its design.
void retune(Filter& section, float frequency, float Q, float gain) noexcept
{
    if (section.frequency == frequency && section.Q == Q && section.gain == gain)
        return;
    section.frequency = frequency;
    section.Q = Q;
    section.gain = gain;
    section.updateCoefficients();
}

// The section's linear gain for a gain in dB, exactly as the section's own setGainDecibels.
float gainOf(float decibels) noexcept { return std::pow(10.0f, 0.05f * decibels); }
} // namespace

RigvaleEq::RigvaleEq(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate)
    , highPass(Filter::highPass, 10.0f, butterworthQ, 0.0f, 0.0f, rate)
    , lowShelf(Filter::lowShelf, 40.0f, butterworthQ, 0.0f, 0.0f, rate)
    , peak1(Filter::peak, 200.0f, butterworthQ, 0.0f, 0.0f, rate)
    , peak2(Filter::peak, 1000.0f, butterworthQ, 0.0f, 0.0f, rate)
    , highShelf(Filter::highShelf, 4000.0f, butterworthQ, 0.0f, 0.0f, rate)
    , lowPass(Filter::lowPass, 22000.0f, butterworthQ, 0.0f, 0.0f, rate)
{
    const auto declare = [this](int index, const char* parameterName, float defaultValue, float start, float end) {
        declareParameter(index, String::fromUTF8(parameterName), defaultValue, ParameterRange(start, end));
    };
    declare(highPassFrequencyParameter, "HPF Freq", 0.0f, 10.0f, 400.0f);
    declare(lowShelfFrequencyParameter, "LSF Freq", 0.0f, 40.0f, 1000.0f);
    declare(lowShelfGainParameter, "LSF Gain", 0.5f, -18.0f, 18.0f);
    declare(peak1FrequencyParameter, "Peak 1 Freq", 0.5f, 40.0f, 4000.0f);
    declare(peak1GainParameter, "Peak 1 Gain", 0.5f, -18.0f, 18.0f);
    declare(peak1QParameter, "Peak 1 Q", 0.5f, 0.1f, 5.0f);
    declare(peak2FrequencyParameter, "Peak 2 Freq", 0.5f, 1000.0f, 22000.0f);
    declare(peak2GainParameter, "Peak 2 Gain", 0.5f, -18.0f, 18.0f);
    declare(peak2QParameter, "Peak 2 Q", 0.5f, 0.1f, 5.0f);
    declare(highShelfFrequencyParameter, "HSF Freq", 1.0f, 800.0f, 22000.0f);
    declare(highShelfGainParameter, "HSF Gain", 0.5f, -18.0f, 18.0f);
    declare(lowPassFrequencyParameter, "LPF Freq", 1.0f, 2000.0f, 22000.0f);
    declare(levelParameter, "Level", 0.5f, -18.0f, 18.0f);
    applyAllParameters();
    // The sections are designed for the defaults before the first block.
    applySettingsNow();
}

void RigvaleEq::parameterChanged(int index, float value)
{
    using S = RigvaleEqSettings;
    if (index == statusParameter)
    {
        setStatusFromSwitch(value);
        return;
    }
    if (index < highPassFrequencyParameter || index > levelParameter)
        return;

    const float v = realValue(index, value);
    switch (index)
    {
        case highPassFrequencyParameter: write(&S::highPassFrequency, v); break;
        case lowShelfFrequencyParameter: write(&S::lowShelfFrequency, v); break;
        case lowShelfGainParameter: write(&S::lowShelfGain, gainOf(v)); break;
        case peak1FrequencyParameter: write(&S::peak1Frequency, v); break;
        case peak1GainParameter: write(&S::peak1Gain, gainOf(v)); break;
        case peak1QParameter: write(&S::peak1Q, v); break;
        case peak2FrequencyParameter: write(&S::peak2Frequency, v); break;
        case peak2GainParameter: write(&S::peak2Gain, gainOf(v)); break;
        case peak2QParameter: write(&S::peak2Q, v); break;
        case highShelfFrequencyParameter: write(&S::highShelfFrequency, v); break;
        case highShelfGainParameter: write(&S::highShelfGain, gainOf(v)); break;
        case lowPassFrequencyParameter: write(&S::lowPassFrequency, v); break;
        // The level factor is formed in single precision and kept in double.
        case levelParameter: write(&S::levelGain, static_cast<double>(std::pow(10.0f, v * 0.05f))); break;
        default: break;
    }
}

void RigvaleEq::applySettings(const RigvaleEqSettings& s) noexcept
{
    retune(highPass, s.highPassFrequency, highPass.Q, highPass.gain);
    retune(lowShelf, s.lowShelfFrequency, lowShelf.Q, s.lowShelfGain);
    retune(peak1, s.peak1Frequency, s.peak1Q, s.peak1Gain);
    retune(peak2, s.peak2Frequency, s.peak2Q, s.peak2Gain);
    retune(highShelf, s.highShelfFrequency, highShelf.Q, s.highShelfGain);
    retune(lowPass, s.lowPassFrequency, lowPass.Q, lowPass.gain);
    levelGain = s.levelGain;
}

void RigvaleEq::monoKernel(const double* in, double* out, int n) noexcept
{
    highPass.process(in, out, n);
    for (int i = 1; i < sectionCount; ++i)
        sections[i]->process(out, out, n);
    multiplyInPlace(levelGain, out, n);
}

void RigvaleEq::clearState() noexcept
{
    for (Filter* section : sections)
        section->reset();
}

void RigvaleEq::rateChanged(float, float newRate)
{
    for (Filter* section : sections)
    {
        section->sampleRate = newRate;
        section->updateCoefficients();
    }
}

} // namespace Ostrum
