#include "Source/effects/HorizonDevicesPrecisionDriveLite.h"

#include "Source/effects/generated/PedalCircuitPolynomials.h"

#include <cmath>

namespace Ostrum
{

namespace
{
constexpr float attackCutoffs[6] = { 482.0f, 723.0f, 1592.0f, 2342.0f, 3388.0f, 4825.0f };
} // namespace

HorizonDevicesPrecisionDriveClippingStage::HorizonDevicesPrecisionDriveClippingStage() noexcept
{
    band.highPass.setCutoff(482.0, 44100.0f);
    band.lowPass.setCutoff(25000.0, 44100.0f);
    setValue(dryGainValue, 2.8f);
    band.clipper.setShape(RationalClipper::bothKnees, 0.8);
    setValue(positiveSaturationA, 0.7f);
    setValue(negativeSaturationA, -0.75f);
    setValue(driveA, 15.0f);
    setValue(kneesB, 0.95f);
    setValue(saturationB, 4.0f);
    setValue(driveB, std::pow(10.0f, -0.35f));
}

void HorizonDevicesPrecisionDriveClippingStage::setValue(int type, float x) noexcept
{
    switch (type)
    {
        case driveA: band.clipper.setShape(RationalClipper::driveShape, x); break;
        case lowPassCutoff: band.lowPass.setCutoff(x, band.lowPass.sampleRate); break;
        case highPassCutoff: band.highPass.setCutoff(x, band.highPass.sampleRate); break;
        case dryGainValue: dryGain = x; break;
        case positiveSaturationA: band.clipper.setShape(RationalClipper::positiveSaturation, x); break;
        case negativeSaturationA: band.clipper.setShape(RationalClipper::negativeSaturation, x); break;
        case positiveKneeA: band.clipper.setShape(RationalClipper::positiveKnee, x); break;
        case negativeKneeA: band.clipper.setShape(RationalClipper::negativeKnee, x); break;
        case driveB: clipperB.setShape(RationalClipper::driveShape, x); break;
        case saturationB: clipperB.setShape(RationalClipper::symmetricSaturation, x); break;
        case kneesB: clipperB.setShape(RationalClipper::bothKnees, x); break;
        default: break;
    }
}

HorizonDevicesPrecisionDriveToneLevelCircuit::HorizonDevicesPrecisionDriveToneLevelCircuit(float rate)
    : HorizonDevicesPrecisionDriveToneLevelCircuit(generated::precisionDriveToneLevelPolynomials, 0.0, rate)
{
}

HorizonDevicesPrecisionDriveToneLevelCircuit::HorizonDevicesPrecisionDriveToneLevelCircuit(const CircuitPolynomialSet& circuit,
                                                                                           double extraOhms, float rate)
    : SectionedParametricIIRFilter(rate), extraResistance(extraOhms), polynomials(circuit)
{
    applyStoredParameters();
}

void HorizonDevicesPrecisionDriveToneLevelCircuit::updateCoefficients()
{
    const float tone = clampPotFraction(parameters[toneParameter]);
    const float level = clampPotFraction(parameters[levelParameter]);
    const double variables[5] = { potSegment(tone, 5000.0), potRest(tone, 5000.0), potSegment(level, 100000.0), potRest(level, 100000.0),
                                  extraResistance };
    designCircuit(*this, polynomials, variables);
}

HorizonDevicesPrecisionDriveToneLevelCircuitNeuralMimeon::HorizonDevicesPrecisionDriveToneLevelCircuitNeuralMimeon(double extraOhms,
                                                                                                                   float rate)
    : HorizonDevicesPrecisionDriveToneLevelCircuit(generated::precisionDriveToneLevelNeuralMimeonPolynomials, extraOhms, rate)
{
}

HorizonDevicesPrecisionDriveLite::HorizonDevicesPrecisionDriveLite(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate), tone(rate)
{
    declareParameter(driveParameter, String::fromUTF8("Drive"), 0.0f, ParameterRange());
    declareParameter(toneParameter, String::fromUTF8("Tone"), 0.5f, ParameterRange());
    declareParameter(levelParameter, String::fromUTF8("Level"), 0.5f, ParameterRange());
    declareParameter(attackParameter, String::fromUTF8("Attack"), 0.0f, ParameterRange());
    applyAllParameters();
    applySettingsNow();
}

void HorizonDevicesPrecisionDriveLite::parameterChanged(int index, float value)
{
    using S = HorizonDevicesPrecisionDriveSettings;
    switch (index)
    {
        case statusParameter: setStatusFromSwitch(value); break;
        case driveParameter: write(&S::drive, value); break;
        case toneParameter: write(&S::tone, value); break;
        case levelParameter: write(&S::level, value); break;
        case attackParameter: write(&S::attack, value); break;
        default: break;
    }
}

float HorizonDevicesPrecisionDriveLite::attackCutoff(float v) noexcept
{
    const int position = (int)(6.0f * v);
    return attackCutoffs[position < 0 ? 0 : (position > 5 ? 5 : position)];
}

void HorizonDevicesPrecisionDriveLite::applySettings(const HorizonDevicesPrecisionDriveSettings& s) noexcept
{
    using C = HorizonDevicesPrecisionDriveClippingStage;
    using T = HorizonDevicesPrecisionDriveToneLevelCircuit;
    stage.setValue(C::driveA, s.drive * 495.0f + 15.0f);
    stage.setValue(C::lowPassCutoff, (1.0f - s.drive) * 15500.0f + 9500.0f);
    stage.setValue(C::highPassCutoff, attackCutoff(s.attack));
    tone.glideTo(T::toneParameter, s.tone);
    tone.glideTo(T::levelParameter, s.level);
}

void HorizonDevicesPrecisionDriveLite::monoKernel(const double* in, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = stage.process(in[i]);
    tone.process(out, out, n);
}

void HorizonDevicesPrecisionDriveLite::clearState() noexcept
{
    stage.band.reset();
    tone.reset();
}

void HorizonDevicesPrecisionDriveLite::rateChanged(float, float newRate)
{
    stage.band.setSampleRate(newRate);
    tone.setSampleRate(newRate);
}

} // namespace Ostrum
