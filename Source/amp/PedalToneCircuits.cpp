#include "Source/amp/PedalToneCircuits.h"

#include "Source/amp/generated/CircuitPolynomials.h"
#include "framework/dsp/PotLaws.h"

namespace Ostrum
{

EarthQuakerDevicesPlumerToneLevelFilter::EarthQuakerDevicesPlumerToneLevelFilter(float rate)
    : ParametricIIRFilter<double, 1, 2, TDFII, 0>(rate)
{
    applyStoredParameters();
}

void EarthQuakerDevicesPlumerToneLevelFilter::updateCoefficients()
{
    const float tone = sCurveTaper<float>(parameters[toneParameter], 6.0f);
    const float level = clampPotFraction(parameters[levelParameter]);
    const double variables[4] = { potSegment(level, 100000.0), potRest(level, 100000.0), potSegment(tone, 20000.0),
                                  potRest(tone, 20000.0) };
    evaluateTransferFunction(generated::plumerToneLevelPolynomials, variables, analogNumerator, analogDenominator);
    updateDigitalCoefficients();
}

KlonCentaurToneFilter::KlonCentaurToneFilter(float rate) : ParametricIIRFilter<double, 1, 1, TDFII, 0>(rate) { applyStoredParameters(); }

void KlonCentaurToneFilter::updateCoefficients()
{
    const float tone = parameters[toneParameter];
    const double variables[2] = { potSegment(tone, 10000.0) + 4700.0, potRestSinglePrecision(tone, 10000.0) + 1800.0 };
    evaluateTransferFunction(generated::klonTonePolynomials, variables, analogNumerator, analogDenominator);
    updateDigitalCoefficients();
}

TCIntegratedPreampCompleteCircuitFilter::TCIntegratedPreampCompleteCircuitFilter(float rate)
    : ParametricIIRFilter<double, 4, 3, TDFII, 0>(rate)
{
    applyStoredParameters();
}

void TCIntegratedPreampCompleteCircuitFilter::updateCoefficients()
{
    const float bass = halfwayTaper(parameters[bassParameter], 0.9f);
    const float treble = halfwayTaper(parameters[trebleParameter], 0.9f);
    const float volume = halfwayTaper(parameters[volumeParameter], 0.1f);
    const double variables[4] = { potSegment(bass, 50000.0), potRest(bass, 50000.0), potSegment(treble, 50000.0),
                                  potRest(treble, 50000.0) + 470.0 };
    evaluateTransferFunction(generated::tcPreampBassTreblePolynomials, variables, analogNumerator, analogDenominator);

    // The volume pot divides in front of the network: V1 / (V1 + V2).
    const double v1 = potSegment(volume, 50000.0);
    const double v2 = potRest(volume, 50000.0) + 220.0;
    for (int k = 0; k <= 4; ++k)
    {
        analogNumerator[k] *= v1;
        analogDenominator[k] *= v1 + v2;
    }
    updateDigitalCoefficients();
}

Tech21BassDriverDIEqFilter::Tech21BassDriverDIEqFilter(float rate) : ParametricIIRFilter<double, 4, 2, TDFII, 0>(rate)
{
    applyStoredParameters();
}

void Tech21BassDriverDIEqFilter::updateCoefficients()
{
    const float bass = halfwayTaper(parameters[bassParameter], 0.3f);
    const float treble = parameters[trebleParameter];
    const double variables[4] = { potSegment(bass, 200000.0) + 1.0, potRestSinglePrecision(bass, 200000.0) + 1.0,
                                  potSegment(treble, 100000.0) + 1.0, potRestSinglePrecision(treble, 100000.0) + 10000.0 };
    evaluateTransferFunction(generated::bassDriverEqPolynomials, variables, analogNumerator, analogDenominator);
    updateDigitalCoefficients();
}

} // namespace Ostrum
