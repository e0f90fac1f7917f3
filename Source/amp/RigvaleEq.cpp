#include "Source/amp/RigvaleEq.h"

#include "framework/dsp/BufferUtilities.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// A shelf or a peak at unit gain is the identity by design: its analog prototype is 1, and the
// matched section only rounds its input.
bool passesInput(const Filter& section) noexcept
{
    const bool shelfOrPeak = section.type == Filter::peak || section.type == Filter::proportionalPeak || section.type == Filter::lowShelf
                             || section.type == Filter::highShelf;
    return shelfOrPeak && section.gain == 1.0f && section.outputGain == 1.0f && section.mix == 1.0f;
}

// A section that has just become an identity still rings with what it held at its old gain: it
// keeps running until its last outputs equal its last inputs to rounding (or both are negligible),
// and only then is it left out, so that leaving it out changes nothing audible.
bool hasSettled(const Filter& section) noexcept
{
    const double scale = std::max(std::abs(section.x1), std::abs(section.x2));
    const double tolerance = std::max(scale * 1.0e-14, 1.0e-30);
    return std::abs(section.y1 - section.x1) <= tolerance && std::abs(section.y2 - section.x2) <= tolerance;
}

// K sections in series, sample by sample, each with the arithmetic of its own processSample (so
// the samples are those of running the sections one after another over the block), then the
// level.
template <int K>
void runCascade(Filter* const* sections, const double* in, double* out, int n, double level) noexcept
{
    VicanekSectionRegisters<double> r[K];
    for (int k = 0; k < K; ++k)
        r[k] = VicanekSectionRegisters<double>(*sections[k]);
    for (int i = 0; i < n; ++i)
    {
        double x = in[i];
        for (int k = 0; k < K; ++k)
            x = r[k].step(x);
        out[i] = x * level;
    }
    for (int k = 0; k < K; ++k)
        r[k].storeTo(*sections[k]);
}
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
    collectRunningSections();
}

void RigvaleEq::collectRunningSections() noexcept
{
    runningCount = 0;
    passingCount = 0;
    settlingCount = 0;
    // A section left out takes its input from the running section after it, whose memory holds
    // that input; the low-pass, last, always runs.
    Filter* next = nullptr;
    for (int i = sectionCount - 1; i >= 0; --i)
    {
        Filter* section = sections[i];
        const bool identity = passesInput(*section) && next != nullptr;
        if (identity && hasSettled(*section))
        {
            passing[passingCount] = section;
            passingInputOf[passingCount++] = next;
        }
        else
        {
            settlingCount += identity ? 1 : 0;
            running[runningCount++] = section;
            next = section;
        }
    }
    // Collected from the end: put the running ones back in processing order.
    for (int a = 0, b = runningCount - 1; a < b; ++a, --b)
        std::swap(running[a], running[b]);
}

void RigvaleEq::monoKernel(const double* in, double* out, int n) noexcept
{
    switch (runningCount)
    {
        case 2: runCascade<2>(running, in, out, n, levelGain); break;
        case 3: runCascade<3>(running, in, out, n, levelGain); break;
        case 4: runCascade<4>(running, in, out, n, levelGain); break;
        case 5: runCascade<5>(running, in, out, n, levelGain); break;
        default: runCascade<6>(running, in, out, n, levelGain); break;
    }
    // Identity sections remember their input as both their last inputs and their last outputs.
    for (int p = 0; p < passingCount; ++p)
    {
        Filter& section = *passing[p];
        const Filter& next = *passingInputOf[p];
        section.x1 = section.y1 = next.x1;
        section.x2 = section.y2 = next.x2;
    }
    if (settlingCount > 0)
        collectRunningSections();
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
    collectRunningSections();
}

} // namespace Ostrum
