#include "Source/amp/RigvaleEq.h"

#include "framework/dsp/BufferUtilities.h"
#include "framework/dsp/DoubleLanes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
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

using LaneRegisters = VicanekSectionRegisters<DoubleLanes>;

// The registers of section a in lane 0 and of b in lane 1, each lane as its own section's
// registers would hold it.
LaneRegisters laneRegisters(const Filter& a, const Filter& b) noexcept
{
    const VicanekSectionRegisters<double> ra(a), rb(b);
    LaneRegisters r;
    r.b0 = DoubleLanes::of(ra.b0, rb.b0);
    r.b1 = DoubleLanes::of(ra.b1, rb.b1);
    r.b2 = DoubleLanes::of(ra.b2, rb.b2);
    r.a1 = DoubleLanes::of(ra.a1, rb.a1);
    r.a2 = DoubleLanes::of(ra.a2, rb.a2);
    r.wet = DoubleLanes::of(ra.wet, rb.wet);
    r.dry = DoubleLanes::of(ra.dry, rb.dry);
    r.x1 = DoubleLanes::of(ra.x1, rb.x1);
    r.x2 = DoubleLanes::of(ra.x2, rb.x2);
    r.y1 = DoubleLanes::of(ra.y1, rb.y1);
    r.y2 = DoubleLanes::of(ra.y2, rb.y2);
    return r;
}

void storeLanes(const LaneRegisters& r, Filter& a, Filter& b) noexcept
{
    a.x1 = r.x1.lane0();
    a.x2 = r.x2.lane0();
    a.y1 = r.y1.lane0();
    a.y2 = r.y2.lane0();
    b.x1 = r.x1.lane1();
    b.x2 = r.x2.lane1();
    b.y1 = r.y1.lane1();
    b.y2 = r.y2.lane1();
}

// Two channels' cascades of K sections each, lane 0 the left's sections and level, lane 1 the
// right's: runCascade's loop over lanes, each step the sections' own.
template <int K>
void runCascadePair(Filter* const* left, Filter* const* right, const double* inL, double* outL, const double* inR, double* outR, int n,
                    double levelL, double levelR) noexcept
{
    LaneRegisters r[K];
    for (int k = 0; k < K; ++k)
        r[k] = laneRegisters(*left[k], *right[k]);
    const DoubleLanes level = DoubleLanes::of(levelL, levelR);
    for (int i = 0; i < n; ++i)
    {
        DoubleLanes x = DoubleLanes::of(inL[i], inR[i]);
        for (int k = 0; k < K; ++k)
            x = r[k].step(x);
        const DoubleLanes y = x * level;
        outL[i] = y.lane0();
        outR[i] = y.lane1();
    }
    for (int k = 0; k < K; ++k)
        storeLanes(r[k], *left[k], *right[k]);
}

// run(std::integral_constant<int, K>) for a count of running sections: two (the high-pass and
// the low-pass, which always run) to six.
template <typename Run>
void withSectionCount(int count, Run&& run) noexcept
{
    switch (count)
    {
        case 2: run(std::integral_constant<int, 2>{}); break;
        case 3: run(std::integral_constant<int, 3>{}); break;
        case 4: run(std::integral_constant<int, 4>{}); break;
        case 5: run(std::integral_constant<int, 5>{}); break;
        default: run(std::integral_constant<int, 6>{}); break;
    }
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
    runSections(in, out, n);
    finishBlock();
}

bool RigvaleEq::processMonoPair(PairedMonoProcessor& partner, const double* inL, double* outL, const double* inR, double* outR,
                                int n) noexcept
{
    // What processMono does for each: the unit base begins the block and runs the status-On
    // operation, which takes the record and runs monoKernel; here both records first, then the
    // kernels' halves for both channels in turn.
    auto& right = static_cast<RigvaleEq&>(partner);
    if (!beginWholeMonoBlockOn(n) || !right.beginWholeMonoBlockOn(n))
        return false;
    refreshSettings();
    right.refreshSettings();
    if (runningCount == right.runningCount)
        withSectionCount(runningCount, [&](auto count) {
            runCascadePair<count()>(running, right.running, inL, outL, inR, outR, n, levelGain, right.levelGain);
        });
    else
    {
        runSections(inL, outL, n);
        right.runSections(inR, outR, n);
    }
    finishBlock();
    right.finishBlock();
    return true;
}

void RigvaleEq::runSections(const double* in, double* out, int n) noexcept
{
    withSectionCount(runningCount, [&](auto count) { runCascade<count()>(running, in, out, n, levelGain); });
}

void RigvaleEq::finishBlock() noexcept
{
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
