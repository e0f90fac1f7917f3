#include "Source/effects/BossHM2Lite.h"

#include "Source/effects/generated/PedalCircuitPolynomials.h"
#include "framework/dsp/BufferUtilities.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Ostrum
{

namespace
{
using Section = VicanekFilter<double>;

// The share of an extra section for the upper half of a knob: 0 up to the middle, 1 at the end.
float upperHalf(float x) noexcept { return std::min(std::max(2.0f * (x - 0.5f), 0.0f), 1.0f); }

// "Dist" as a pot fraction.
float distFraction(float x) noexcept { return clampPotFraction(halfwayTaper(x, 0.1f)); }
} // namespace

BossHM2PreClippingFilter::BossHM2PreClippingFilter(float rate) : SectionedParametricIIRFilter(rate) { applyStoredParameters(); }

void BossHM2PreClippingFilter::updateCoefficients()
{
    const float t = std::min(std::max(halfwayTaper(parameters[0], 0.1f), 0.001f), 1.0f);
    const double network = potSegment(t, 250000.0) + 150.0;
    designCircuit(*this, generated::hm2PreClippingPolynomials, &network);
}

BossHM2EqFilter::BossHM2EqFilter(float rate) : SectionedParametricIIRFilter(rate) { applyStoredParameters(); }

void BossHM2EqFilter::updateCoefficients()
{
    const float low = clampPotFraction(parameters[lowParameter]);
    const float high = clampPotFraction(parameters[highParameter]);
    const double legs[4] = { potSegment(high, 10000.0), potRestSinglePrecision(high, 10000.0), potSegment(low, 10000.0),
                             potRestSinglePrecision(low, 10000.0) };
    designCircuit(*this, generated::hm2EqPolynomials, legs);
}

BossHM2Lite::BossHM2Lite(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate)
    , cascadeA{ Section(Section::peak, 80.0f, 0.6f, 6.0f, 0.0f, rate), Section(Section::peak, 350.0f, 2.2f, 3.0f, 0.0f, rate) }
    , preClipping(rate)
    , clipper2(0.5, 0.5, 0.5, -0.5, std::pow(10.0, -0.15))
    , eq(rate)
    , cascadeB{ Section(Section::peak, 82.0f, 1.3f, 2.0f, 0.0f, rate),     Section(Section::highShelf, 820.0f, 1.3f, 3.0f, 0.0f, rate),
                Section(Section::peak, 2520.0f, 2.6f, 1.73f, 0.0f, rate),  Section(Section::peak, 960.0f, 2.6f, 1.3f, 0.0f, rate),
                Section(Section::peak, 1863.0f, 2.6f, -1.44f, 0.0f, rate), Section(Section::peak, 565.0f, 2.8f, 1.08f, 0.0f, rate),
                Section(Section::peak, 320.0f, 3.4f, -2.0f, 0.0f, rate) }
{
    lowPass2.setCutoff(22000.0, rate);
    lowPass3.setCutoff(192000.0, rate);
    outputCoupling.setCutoff(pedalOutputCouplingHz, rate);

    const auto declare = [this](int index, const char* parameterName, float start, float end) {
        declareParameter(index, String::fromUTF8(parameterName), 0.5f, ParameterRange(start, end));
    };
    declare(asymmetryNegativeParameter, "ASYN", 0.0f, 1.0f);
    declare(asymmetryPositiveParameter, "ASYP", 0.0f, 1.0f);
    declare(kneeNegativeParameter, "KneeN", 0.0f, 1.0f);
    declare(kneePositiveParameter, "KneeP", 0.0f, 1.0f);
    declare(scaleParameter, "Scale", 0.1f, 10.0f);
    declare(offsetParameter, "Offset", 0.0f, 5.0f);
    declare(levelParameter, "Level", 0.0f, 1.0f);
    declare(lowParameter, "Low", 0.0f, 1.0f);
    declare(highParameter, "High", 0.0f, 1.0f);
    declare(distParameter, "Dist", 0.0f, 1.0f);
    applyAllParameters();
    applySettingsNow();
}

void BossHM2Lite::parameterChanged(int index, float value)
{
    using S = BossHM2Settings;
    switch (index)
    {
        case statusParameter: setStatusFromSwitch(value); break;
        case levelParameter: write(&S::level, value); break;
        case lowParameter: write(&S::low, value); break;
        case highParameter: write(&S::high, value); break;
        case distParameter: write(&S::dist, value); break;
        default: break; // the inert parameters
    }
}

double BossHM2Lite::outputLevelOf(float level) noexcept
{
    const float v = level < 0.5f ? level : 0.5f + 0.6f * (level - 0.5f);
    return (double)halfwayTaper(v, 0.1f) * 0.5;
}

void BossHM2Lite::applySettings(const BossHM2Settings& s) noexcept
{
    // "Dist": the pre-clipping network, the clipper's drive, the filters around it (at their
    // stored rates), the input gain and the first cascade's mix.
    preClipping.glideTo(0, s.dist);
    const float t = distFraction(s.dist);
    const double feedback = 10.0 * (double)t + 220000.0;
    distortion.clipper.setShape(RationalClipper::driveShape, feedback / 297000.0);
    distortion.lowPass.setCutoff((float)(0.14 / (2.0 * std::numbers::pi * feedback * 10.0e-12)), distortion.lowPass.sampleRate);
    const double highPassOhms = ((double)((1.0f - t) * 250.0f) + 47.0) * 1000.0;
    distortion.highPass.setCutoff((float)(1.0 / (2.0 * std::numbers::pi * highPassOhms * 47.0e-9)), distortion.highPass.sampleRate);
    inputGain = s.dist < 0.5f ? 1.0 : 1.0 + ((double)s.dist - 0.5);
    for (Section& section : cascadeA)
        section.mix = s.dist;

    outputLevel = outputLevelOf(s.level);

    eq.glideTo(BossHM2EqFilter::lowParameter, s.low);
    cascadeB[0].mix = upperHalf(s.low);

    eq.glideTo(BossHM2EqFilter::highParameter, std::min(s.high, 0.985f));
    cascadeB[1].mix = upperHalf(s.high);
    lowPass3.setCutoff((1.0f - s.high) * 164000.0f + 28000.0f, lowPass3.sampleRate);
}

void BossHM2Lite::monoKernel(const double* in, double* out, int n) noexcept
{
    // Stage by stage over the block, in place: each filter runs its own block loop, and the
    // memoryless stages run between them; the samples are those of a per-sample chain.
    const double* source = in;
    for (Section& section : cascadeA)
    {
        section.process(source, out, n);
        source = out;
    }
    multiplyInPlace(inputGain, out, n);
    preClipping.process(out, out, n);
    for (int i = 0; i < n; ++i)
    {
        const double v = out[i];
        out[i] = lowPass2.processSample(clipper2.process(dryGain * v + distortion.process(v)));
    }
    eq.process(out, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = clipper4.process(clipper3.process(out[i]));
    for (Section& section : cascadeB)
        section.process(out, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = outputCoupling.processSample(lowPass3.processSample(out[i]) * outputLevel);
}

void BossHM2Lite::clearState() noexcept
{
    preClipping.reset();
    eq.reset();
    distortion.reset();
    lowPass2.reset();
    lowPass3.reset();
    outputCoupling.reset();
    for (Section& section : cascadeA)
        section.reset();
    for (Section& section : cascadeB)
        section.reset();
}

void BossHM2Lite::rateChanged(float, float newRate)
{
    preClipping.setSampleRate(newRate);
    eq.setSampleRate(newRate);
    distortion.setSampleRate(newRate);
    lowPass2.setSampleRate(newRate);
    lowPass3.setSampleRate(newRate);
    outputCoupling.setSampleRate(newRate);
    setVicanekFiltersSampleRate(cascadeA.data(), cascadeASections, newRate);
    setVicanekFiltersSampleRate(cascadeB.data(), cascadeBSections, newRate);
}

} // namespace Ostrum
