#include "Source/effects/BossDS1Lite.h"

#include "Source/effects/generated/PedalCircuitPolynomials.h"

namespace Ostrum
{

namespace
{
constexpr double dcBlockerCutoff = 23.0;
constexpr double initialLowPassCutoff = 7270.0;
constexpr float openLowPassCutoff = 22000.0f;

// A symmetric clipper's saturation and knees, with every cache and threshold.
void shapeClipper(RationalClipper& clipper, float saturation, float knee) noexcept
{
    clipper.setShape(RationalClipper::symmetricSaturation, saturation);
    clipper.setShape(RationalClipper::bothKnees, knee);
}
} // namespace

BossDS1InputBoostFilter::BossDS1InputBoostFilter(float rate) : ParametricIIRFilter(rate)
{
    parameters[0] = 1.0f;
    applyStoredParameters();
}

void BossDS1InputBoostFilter::updateCoefficients()
{
    const double k = 1.0 + 99.0 * (double)parameters[0];
    designCircuit(*this, generated::ds1InputBoostPolynomials, &k);
}

BossDS1OpampStageFilter::BossDS1OpampStageFilter(float rate) : ParametricIIRFilter(rate) { applyStoredParameters(); }

void BossDS1OpampStageFilter::updateCoefficients()
{
    const float drive = clampPotFraction(parameters[0]);
    const double legs[2] = { potSegment(drive, 100000.0), potRest(drive, 100000.0) + 4700.0 };
    designCircuit(*this, generated::ds1OpampStagePolynomials, legs);
}

BossDS1ToneLevelFilter::BossDS1ToneLevelFilter(float rate) : ParametricIIRFilter(rate) { applyStoredParameters(); }

void BossDS1ToneLevelFilter::updateCoefficients()
{
    const float tone = clampPotFraction(parameters[toneParameter]);
    const float level = clampPotFraction(parameters[levelParameter]);
    const double legs[4] = { potSegment(tone, 20000.0), potRest(tone, 20000.0), potSegment(level, 100000.0), potRest(level, 100000.0) };
    designCircuit(*this, generated::ds1ToneLevelPolynomials, legs);
}

BossDS1Lite::BossDS1Lite(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate), inputBoost(rate), opampStage(rate), lowPass(), toneLevel(rate)
{
    dcBlocker.setCutoff(dcBlockerCutoff, 44100.0f);
    lowPass.setCutoff(initialLowPassCutoff, 44100.0f);
    outputCoupling.setCutoff(pedalOutputCouplingHz, rate);

    const auto declare = [this](int index, const char* parameterName, float defaultValue, float start, float end) {
        declareParameter(index, String::fromUTF8(parameterName), defaultValue, ParameterRange(start, end));
    };
    declare(driveParameter, "Drive", 0.0f, 0.0f, 1.0f);
    declare(toneParameter, "Tone", 0.5f, 0.0f, 1.0f);
    declare(levelParameter, "Level", 0.5f, 0.0f, 1.0f);
    declare(inputSaturationParameter, "In Saturation", 0.5f, 0.1f, 20.0f);
    declare(inputKneeParameter, "In Knee", 0.5f, 0.0f, 1.0f);
    declare(inputBiasParameter, "In Bias", 0.5f, -4.0f, 4.0f);
    declare(diodeSaturationParameter, "Diode Saturation", 0.8f, 0.1f, 2.0f);
    declare(diodeKneeParameter, "Diode Knee", 0.85f, 0.0f, 1.0f);
    declare(lowPassFrequencyParameter, "LPF Frequency", 0.5f, 1000.0f, 20000.0f);
    applyAllParameters();
    applySettingsNow();
}

void BossDS1Lite::parameterChanged(int index, float value)
{
    using S = BossDS1Settings;
    switch (index)
    {
        case statusParameter: setStatusFromSwitch(value); break;
        case driveParameter: write(&S::drive, value); break;
        case toneParameter: write(&S::tone, value); break;
        case levelParameter: write(&S::level, value); break;
        case inputSaturationParameter: write(&S::inputSaturation, realValue(index, value)); break;
        case inputKneeParameter: write(&S::inputKnee, realValue(index, value)); break;
        case inputBiasParameter: write(&S::inputBias, realValue(index, value)); break;
        case diodeSaturationParameter: write(&S::diodeSaturation, realValue(index, value)); break;
        case diodeKneeParameter: write(&S::diodeKnee, realValue(index, value)); break;
        case lowPassFrequencyParameter: write(&S::lowPassFrequency, realValue(index, value)); break;
        default: break;
    }
}

float BossDS1Lite::lowPassCutoff(float drive, float frequency) noexcept
{
    if (drive <= 0.5f)
        return frequency;
    const float opening = 2.0f * drive - 1.0f;
    return (float)((double)frequency + (double)opening * (double)(openLowPassCutoff - frequency));
}

void BossDS1Lite::applySettings(const BossDS1Settings& s) noexcept
{
    setKnob(opampStage, 0, s.drive);
    setKnob(toneLevel, BossDS1ToneLevelFilter::toneParameter, s.tone);
    setKnob(toneLevel, BossDS1ToneLevelFilter::levelParameter, s.level);
    shapeClipper(inputClipper, s.inputSaturation, s.inputKnee);
    shapeClipper(diodeClipper, s.diodeSaturation, s.diodeKnee);
    bias = s.inputBias;
    // The low-pass keeps the rate it was last given.
    lowPass.setCutoff(lowPassCutoff(s.drive, s.lowPassFrequency), lowPass.sampleRate);
}

void BossDS1Lite::monoKernel(const double* in, double* out, int n) noexcept
{
    // Stage by stage over the block, in place (the samples of a per-sample chain).
    inputBoost.process(in, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = dcBlocker.processSample(inputClipper.process(out[i] + bias));
    opampStage.process(out, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = lowPass.processSample(diodeClipper.process(out[i]));
    toneLevel.process(out, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = outputCoupling.processSample(out[i]);
}

void BossDS1Lite::clearState() noexcept
{
    inputBoost.reset();
    opampStage.reset();
    toneLevel.reset();
    dcBlocker.reset();
    lowPass.reset();
    outputCoupling.reset();
}

void BossDS1Lite::rateChanged(float, float newRate)
{
    inputBoost.setSampleRate(newRate);
    opampStage.setSampleRate(newRate);
    toneLevel.setSampleRate(newRate);
    dcBlocker.setSampleRate(newRate);
    lowPass.setSampleRate(newRate);
    outputCoupling.setSampleRate(newRate);
}

} // namespace Ostrum
