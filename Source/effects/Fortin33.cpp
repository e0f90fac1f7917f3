#include "Source/effects/Fortin33.h"

#include "Source/effects/generated/PedalCircuitPolynomials.h"

namespace Ostrum
{

Fortin33CompleteCircuitFilter::Fortin33CompleteCircuitFilter(float rate) : SectionedParametricIIRFilter(rate) { applyStoredParameters(); }

void Fortin33CompleteCircuitFilter::updateCoefficients()
{
    // The audio taper: the middle of the travel is a tenth of the pot.
    const float t = halfwayTaper(parameters[0], 0.1f);
    const double legs[2] = { potSegment(t, 5000.0), potRest(t, 5000.0) + 220.0 };
    designCircuit(*this, generated::fortin33CompleteCircuitPolynomials, legs);
}

Fortin33::Fortin33(const String& name, float rate) : EffectUnit(name, parameterCount, rate), circuit(rate)
{
    declareParameter(volumeParameter, String::fromUTF8("Volume"), 0.5f, ParameterRange());
    applyAllParameters();
}

void Fortin33::parameterChanged(int index, float value)
{
    if (index == statusParameter)
        setStatusFromSwitch(value);
    else if (index == volumeParameter)
        write(&Fortin33Settings::volume, value);
}

} // namespace Ostrum
