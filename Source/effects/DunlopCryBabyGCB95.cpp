#include "Source/effects/DunlopCryBabyGCB95.h"

#include "Source/effects/generated/PedalCircuitPolynomials.h"

namespace Ostrum
{

namespace
{
// The rocker's law: pot fraction against position.
constexpr int rockerPoints = 9;
constexpr float rockerPositions[rockerPoints] = { 0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.825f, 1.0f };
constexpr float rockerFractions[rockerPoints] = { 1.0f, 0.981f, 0.688f, 0.27f, 0.105f, 0.059f, 0.026f, 0.002f, 0.0f };

constexpr double rockerPotOhms = 107500.0;

// The model's fixed output level.
constexpr double outputLevel = 0.9;
} // namespace

DunlopCryBabyGCB95CompleteCircuitFilter::DunlopCryBabyGCB95CompleteCircuitFilter(float rate) : ParametricIIRFilter(rate)
{
    applyStoredParameters();
}

float DunlopCryBabyGCB95CompleteCircuitFilter::rockerLaw(float position) noexcept
{
    if (!(position > rockerPositions[0]))
        return rockerFractions[0];
    if (position >= rockerPositions[rockerPoints - 1])
        return rockerFractions[rockerPoints - 1];
    int lo = 0;
    int hi = rockerPoints - 1;
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        if (rockerPositions[mid] <= position)
            lo = mid;
        else
            hi = mid;
    }
    const float t = (position - rockerPositions[lo]) / (rockerPositions[hi] - rockerPositions[lo]);
    return rockerFractions[lo] + t * (rockerFractions[hi] - rockerFractions[lo]);
}

void DunlopCryBabyGCB95CompleteCircuitFilter::updateCoefficients()
{
    // The wiper never reaches either end of the pot.
    const float fraction = rockerLaw(parameters[positionParameter]) * 0.99f + 0.005f;
    const double legs[2] = { potSegment(fraction, rockerPotOhms), potRest(fraction, rockerPotOhms) };
    evaluateTransferFunction(generated::cryBabyCompleteCircuitPolynomials, legs, analogNumerator, analogDenominator);
    for (double& b : analogNumerator)
        b *= outputLevel;
    updateDigitalCoefficients();
}

DunlopCryBabyGCB95::DunlopCryBabyGCB95(const String& name, float rate) : EffectUnit(name, parameterCount, rate), circuit(rate)
{
    declareParameter(levelParameter, String::fromUTF8("Level"), 0.5f, ParameterRange());
    declareParameter(autoBypassParameter, String::fromUTF8("Auto Bypass"), 0.0f, ParameterRange());
    applyAllParameters();
}

void DunlopCryBabyGCB95::parameterChanged(int index, float value)
{
    using S = DunlopCryBabyGCB95Settings;
    switch (index)
    {
        case statusParameter: write(&S::status, value); break;
        case levelParameter: write(&S::level, value); break;
        case autoBypassParameter: write(&S::autoBypass, value); break;
        default: return;
    }
    const S s = getWrittenSettings();
    const bool off = s.status < 0.5f || (s.autoBypass >= 0.5f && s.level >= autoBypassThreshold);
    setStatus(off ? UnitStatus::Bypassed : UnitStatus::On);
}

} // namespace Ostrum
