#include "Source/effects/MaxonOD808Lite.h"

#include "Source/effects/generated/PedalCircuitPolynomials.h"

namespace Ostrum
{

namespace
{
constexpr double feedbackSeriesOhms = 51000.0;
} // namespace

MaxonOD808InputBuffer::MaxonOD808InputBuffer(float rate) : FixedCircuitFilter(generated::od808InputBufferPolynomials, rate) {}

MaxonOD808ToneLevelOutputBuffer::MaxonOD808ToneLevelOutputBuffer(float rate)
    : MaxonOD808ToneLevelOutputBuffer(generated::od808ToneLevelOutputBufferPolynomials, 0.0, rate)
{
}

MaxonOD808ToneLevelOutputBuffer::MaxonOD808ToneLevelOutputBuffer(const CircuitPolynomialSet& circuit, double extraOhms, float rate)
    : ParametricIIRFilter(rate), extraResistance(extraOhms), polynomials(circuit)
{
    applyStoredParameters();
}

void MaxonOD808ToneLevelOutputBuffer::updateCoefficients()
{
    const float tone = sCurveTaper<float>(parameters[toneParameter], 6.0f);
    const float balance = clampPotFraction(parameters[balanceParameter]);
    const double lower = potSegment(balance, 100000.0);
    const double variables[5] = { lower * 100000.0 / (lower + 100000.0), potRest(balance, 100000.0) + 1000.0, potSegment(tone, 20000.0),
                                  potRest(tone, 20000.0), extraResistance };
    designCircuit(*this, polynomials, variables);
}

MaxonOD808ToneLevelOutputBufferNeuralMimeon::MaxonOD808ToneLevelOutputBufferNeuralMimeon(double extraOhms, float rate)
    : MaxonOD808ToneLevelOutputBuffer(generated::od808ToneLevelOutputBufferNeuralMimeonPolynomials, extraOhms, rate)
{
}

MaxonOD808Lite::MaxonOD808Lite(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate), inputBuffer(rate), stage(rate, feedbackSeriesOhms), tone(rate)
{
    outputCoupling.setCutoff(pedalOutputCouplingHz, rate);
    declareParameter(overdriveParameter, String::fromUTF8("Overdrive"), 0.0f, ParameterRange());
    declareParameter(toneParameter, String::fromUTF8("Tone"), 0.5f, ParameterRange());
    declareParameter(balanceParameter, String::fromUTF8("Balance"), 0.5f, ParameterRange());
    applyAllParameters();
    applySettingsNow();
}

void MaxonOD808Lite::parameterChanged(int index, float value)
{
    using S = MaxonOD808Settings;
    switch (index)
    {
        case statusParameter: setStatusFromSwitch(value); break;
        case overdriveParameter: write(&S::overdrive, value); break;
        case toneParameter: write(&S::tone, value); break;
        case balanceParameter: write(&S::balance, value); break;
        default: break;
    }
}

void MaxonOD808Lite::applySettings(const MaxonOD808Settings& s) noexcept
{
    stage.setGain(s.overdrive, feedbackSeriesOhms, 1.0);
    tone.glideTo(MaxonOD808ToneLevelOutputBuffer::toneParameter, s.tone);
    tone.glideTo(MaxonOD808ToneLevelOutputBuffer::balanceParameter, s.balance);
}

void MaxonOD808Lite::monoKernel(const double* in, double* out, int n) noexcept
{
    // Stage by stage over the block, in place (the samples of a per-sample chain).
    inputBuffer.process(in, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = stage.process(out[i]);
    tone.process(out, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = outputCoupling.processSample(out[i]);
}

void MaxonOD808Lite::clearState() noexcept
{
    inputBuffer.reset();
    stage.band.reset();
    tone.reset();
    outputCoupling.reset();
}

void MaxonOD808Lite::rateChanged(float, float newRate)
{
    inputBuffer.setSampleRate(newRate);
    stage.band.setSampleRate(newRate);
    tone.setSampleRate(newRate);
    outputCoupling.setSampleRate(newRate);
}

} // namespace Ostrum
