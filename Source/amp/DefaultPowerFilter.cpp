#include "Source/amp/DefaultPowerFilter.h"

#include "Source/amp/generated/CircuitPolynomials.h"
#include "framework/dsp/PotLaws.h"

namespace Ostrum
{

DefaultPowerFilter::DefaultPowerFilter(float rate) : ParametricIIRFilter<double, 4, 2, TDFII, 0>(rate) { applyStoredParameters(); }

double DefaultPowerFilter::resonanceResistance(float position) noexcept
{
    return potSegment(clampPotFraction(rationalAudioTaper(position)), 1000000.0);
}

double DefaultPowerFilter::presenceResistance(float position) noexcept { return potRest(clampPotFraction(position), 10000.0); }

void DefaultPowerFilter::updateCoefficients()
{
    const double variables[2] = { resonanceResistance(parameters[resonanceParameter]), presenceResistance(parameters[presenceParameter]) };
    evaluateTransferFunction(generated::defaultPowerFilterPolynomials, variables, analogNumerator, analogDenominator);
    updateDigitalCoefficients();
}

} // namespace Ostrum
