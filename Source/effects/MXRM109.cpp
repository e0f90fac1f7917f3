#include "Source/effects/MXRM109.h"

#include "Source/effects/generated/PedalCircuitPolynomials.h"

#include <algorithm>
#include <cstddef>

namespace Ostrum
{

namespace
{
static_assert(generated::m109BandCount == MXRM109::bandCount);

MXRM109SingleBandFilter band(int index, float rate)
{
    const double* c = generated::m109BandComponents[index];
    return MXRM109SingleBandFilter(c[0], c[1], c[2], c[3], rate);
}
} // namespace

MXRM109InputFilter::MXRM109InputFilter(float rate) : FixedCircuitFilter(generated::m109InputFilterPolynomials, rate) {}

MXRM109OutputFilter::MXRM109OutputFilter(float rate) : FixedCircuitFilter(generated::m109OutputFilterPolynomials, rate) {}

MXRM109SingleBandFilter::MXRM109SingleBandFilter(double groundOhms, double ohms, double firstFarads, double secondFarads, float rate)
    : ParametricIIRFilter(rate), Rg(groundOhms), R(ohms), C1(firstFarads), C2(secondFarads)
{
    applyStoredParameters();
}

void MXRM109SingleBandFilter::updateCoefficients()
{
    const float slider = std::min(std::max(parameters[0], 0.01f), 0.99f);
    const double variables[6] = { potSegment(slider, 50000.0), potRest(slider, 50000.0), Rg, R, C1, C2 };
    designCircuit(*this, generated::m109BandPolynomials, variables);
}

MXRM109::MXRM109(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate)
    , inputFilter(rate)
    , bands{ band(0, rate), band(1, rate), band(2, rate), band(3, rate), band(4, rate), band(5, rate) }
    , outputFilter(rate)
{
    static const char* const names[bandCount] = { "Gain 100", "Gain 200", "Gain 400", "Gain 800", "Gain 1600", "Gain 3200" };
    for (int b = 0; b < bandCount; ++b)
        declareParameter(firstBandParameter + b, String::fromUTF8(names[b]), 0.5f, ParameterRange());
    applyAllParameters();
    applySettingsNow();
}

void MXRM109::parameterChanged(int index, float value)
{
    if (index == statusParameter)
        setStatusFromSwitch(value);
    else if (index >= firstBandParameter && index < parameterCount)
        write(sliders[index - firstBandParameter], value);
}

void MXRM109::applySettings(const MXRM109Settings& s)
{
    for (int b = 0; b < bandCount; ++b)
        setKnob(bands[(std::size_t)b], 0, s.*sliders[b]);
}

void MXRM109::monoKernel(const double* in, double* out, int n) noexcept
{
    inputFilter.process(in, out, n);
    for (MXRM109SingleBandFilter& band : bands)
        band.process(out, out, n);
    outputFilter.process(out, out, n);
}

void MXRM109::clearState() noexcept
{
    inputFilter.reset();
    for (MXRM109SingleBandFilter& band : bands)
        band.reset();
    outputFilter.reset();
}

void MXRM109::rateChanged(float, float newRate)
{
    inputFilter.setSampleRate(newRate);
    for (MXRM109SingleBandFilter& band : bands)
        band.setSampleRate(newRate);
    outputFilter.setSampleRate(newRate);
}

} // namespace Ostrum
