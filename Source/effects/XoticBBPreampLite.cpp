#include "Source/effects/XoticBBPreampLite.h"

#include "Source/effects/generated/PedalCircuitPolynomials.h"

namespace Ostrum
{

namespace
{
constexpr double feedbackSeriesOhms = 10000.0;
constexpr double driveScale = 0.8;
} // namespace

XoticBBPreampLinearizedInputBuffer::XoticBBPreampLinearizedInputBuffer(float rate)
    : FixedCircuitFilter(generated::bbInputBufferPolynomials, rate)
{
}

XoticBBPreampLinearizedOutputBuffer::XoticBBPreampLinearizedOutputBuffer(float rate)
    : FixedCircuitFilter(generated::bbOutputBufferPolynomials, rate)
{
}

XoticBBPreampPostClippingStage::XoticBBPreampPostClippingStage(float rate) : SectionedParametricIIRFilter(rate) { applyStoredParameters(); }

void XoticBBPreampPostClippingStage::updateCoefficients()
{
    // The volume pot's lower leg in parallel with 47 kohm, plus 1 kohm.
    const double lower = potSegment(clampPotFraction(parameters[0]), 100000.0);
    const double loading = lower * 47000.0 / (lower + 47000.0) + 1000.0;
    designCircuit(*this, generated::bbPostClippingPolynomials, &loading);
}

XoticBBPreampEqualizationStage::XoticBBPreampEqualizationStage(float rate) : SectionedParametricIIRFilter(rate) { applyStoredParameters(); }

void XoticBBPreampEqualizationStage::updateCoefficients()
{
    const float bass = clampPotFraction(parameters[bassParameter]);
    const float treble = clampPotFraction(parameters[trebleParameter]);
    const float volume = clampPotFraction(parameters[volumeParameter]);
    const double legs[6] = { potSegment(bass, 50000.0), potRest(bass, 50000.0),       potSegment(treble, 50000.0),
                             potRest(treble, 50000.0),  potSegment(volume, 100000.0), potRest(volume, 100000.0) };
    designCircuit(*this, generated::bbEqualizationPolynomials, legs);
}

XoticBBPreampLite::XoticBBPreampLite(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate)
    , inputBuffer(rate)
    , stage(rate, feedbackSeriesOhms)
    , postClipping(rate)
    , equalization(rate)
    , outputBuffer(rate)
{
    declareParameter(gainParameter, String::fromUTF8("Gain"), 0.0f, ParameterRange());
    declareParameter(bassParameter, String::fromUTF8("Bass"), 0.5f, ParameterRange());
    declareParameter(trebleParameter, String::fromUTF8("Treble"), 0.5f, ParameterRange());
    declareParameter(volumeParameter, String::fromUTF8("Volume"), 0.5f, ParameterRange());
    applyAllParameters();
    applySettingsNow();
}

void XoticBBPreampLite::parameterChanged(int index, float value)
{
    using S = XoticBBPreampSettings;
    switch (index)
    {
        case statusParameter: setStatusFromSwitch(value); break;
        case gainParameter: write(&S::gain, value); break;
        case bassParameter: write(&S::bass, value); break;
        case trebleParameter: write(&S::treble, value); break;
        case volumeParameter: write(&S::volume, value); break;
        default: break;
    }
}

void XoticBBPreampLite::applySettings(const XoticBBPreampSettings& s) noexcept
{
    using E = XoticBBPreampEqualizationStage;
    stage.setGain(s.gain, feedbackSeriesOhms, driveScale);
    postClipping.glideTo(0, s.volume);
    equalization.glideTo(E::bassParameter, s.bass);
    equalization.glideTo(E::trebleParameter, s.treble);
    equalization.glideTo(E::volumeParameter, s.volume);
}

void XoticBBPreampLite::monoKernel(const double* in, double* out, int n) noexcept
{
    inputBuffer.process(in, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = stage.process(out[i]);
    postClipping.process(out, out, n);
    equalization.process(out, out, n);
    outputBuffer.process(out, out, n);
}

void XoticBBPreampLite::clearState() noexcept
{
    inputBuffer.reset();
    stage.band.reset();
    postClipping.reset();
    equalization.reset();
    outputBuffer.reset();
}

void XoticBBPreampLite::rateChanged(float, float newRate)
{
    inputBuffer.setSampleRate(newRate);
    stage.band.setSampleRate(newRate);
    postClipping.setSampleRate(newRate);
    equalization.setSampleRate(newRate);
    outputBuffer.setSampleRate(newRate);
}

} // namespace Ostrum
