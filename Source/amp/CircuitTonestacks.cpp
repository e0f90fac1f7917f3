#include "Source/amp/CircuitTonestacks.h"

#include "Source/amp/generated/CircuitTonestackComponents.h"
#include "Source/amp/generated/CircuitTonestackPolynomials.h"
#include "framework/dsp/PotLaws.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace Ostrum
{

double RigvaleTonestackModel::outputGain(float knob) const noexcept { return std::pow(10.0, levelTaper.map(knob) * 0.05); }

float CircuitTonestack::fraction(int knob, std::int32_t curveKind) const noexcept
{
    return applyResponseCurveClamped(position(knob), curveKind, 5.5f, 0.005f, 0.995f);
}

void CircuitTonestack::designWithLevel(const PreparedCircuitPolynomialSet& set, const double* variables) noexcept
{
    double numerator[5] = {};
    double denominator[5] = {};
    set.evaluate(variables, numerator, denominator);
    const double gain = outputGain(position(outputLevelKnob));
    for (int k = 0; k <= 4; ++k)
    {
        analogNumerator[k] = numerator[k] * gain;
        analogDenominator[k] = denominator[k];
    }
    updateDigitalCoefficients();
}

namespace
{
// The three circuits' polynomial sets prepared once for the process, on the first construction of
// a tonestack (it allocates); the tonestacks keep pointers to them, so that a redesign on the
// audio thread only reads them.
struct PreparedSets
{
    PreparedCircuitPolynomialSet fmv[FMVTonestack::variantCount] = {
        PreparedCircuitPolynomialSet(generated::fmvVariant0Polynomials), PreparedCircuitPolynomialSet(generated::fmvVariant1Polynomials),
        PreparedCircuitPolynomialSet(generated::fmvVariant2Polynomials), PreparedCircuitPolynomialSet(generated::fmvVariant3Polynomials),
        PreparedCircuitPolynomialSet(generated::fmvVariant4Polynomials), PreparedCircuitPolynomialSet(generated::fmvVariant5Polynomials),
        PreparedCircuitPolynomialSet(generated::fmvVariant6Polynomials), PreparedCircuitPolynomialSet(generated::fmvVariant7Polynomials),
    };
    PreparedCircuitPolynomialSet baxandall{ generated::baxandallPolynomials };
    PreparedCircuitPolynomialSet pv{ generated::pvPolynomials };
};

const PreparedSets& preparedSets()
{
    static const PreparedSets sets;
    return sets;
}

// The generated rows list the fields in their declaration order.
template <typename Components>
Components componentsFrom(const double (&row)[12]) noexcept
{
    static_assert(sizeof(Components) == sizeof(row) && std::is_trivially_copyable_v<Components>, "twelve component values");
    Components c;
    std::memcpy(&c, row, sizeof(row));
    return c;
}
} // namespace

FMVTonestack::FMVTonestack(float rate) : CircuitTonestack(rate), polynomials(preparedSets().fmv)
{
    components = componentsFrom<FMVComponents>(generated::fmvComponentValues[0]);
    applyStoredParameters();
}

void FMVTonestack::setCircuitVariant(int variant)
{
    bassCurve = slowStartCurve;
    midCurve = linearCurve;
    trebleCurve = variant == 3 ? slowStartCurve : linearCurve;
    volumeCurve = slowStartCurve;
    if (variant >= 0 && variant < variantCount)
    {
        components = componentsFrom<FMVComponents>(generated::fmvComponentValues[variant]);
        componentSet = variant;
    }
    circuitVariant = variant;
    updateCoefficients();
}

void FMVTonestack::updateCoefficients()
{
    const FMVComponents& c = components;
    const float t = fraction(trebleKnob, trebleCurve);
    const float m = fraction(midKnob, midCurve);
    const float b = fraction(bassKnob, bassCurve);
    const float v = fraction(volumeKnob, volumeCurve);
    // T1 and T2 the treble segments below and above the wiper, then the middle leg to ground and
    // the bass leg between the bass and middle nodes, then the volume segments.
    double x[6] = { potSegment(t, c.treblePot), potRest(t, c.treblePot), 0.0, 0.0, potSegment(v, c.volumePot), potRest(v, c.volumePot) };
    if (componentSet == 2)
    {
        x[2] = potRest(b, c.bassPot) + potSegment(m, c.midPot);
        x[3] = potSegment(b, c.bassPot);
    }
    else
    {
        x[2] = potSegment(m, c.midPot);
        x[3] = potSegment(b, c.bassPot) + potRest(m, c.midPot);
    }
    designWithLevel(polynomials[componentSet], x);
}

BaxandallTonestack::BaxandallTonestack(float rate) : CircuitTonestack(rate), polynomials(&preparedSets().baxandall)
{
    components = componentsFrom<BaxandallComponents>(generated::baxandallComponentValues);
    applyStoredParameters();
}

void BaxandallTonestack::setCircuitVariant(int variant)
{
    if (variant == 0)
        components = componentsFrom<BaxandallComponents>(generated::baxandallComponentValues);
    circuitVariant = variant;
    updateCoefficients();
}

void BaxandallTonestack::updateCoefficients()
{
    const BaxandallComponents& c = components;
    const float b = fraction(bassKnob, slowStartCurve);
    const float m = fraction(midKnob, linearCurve);
    const float t = fraction(trebleKnob, slowStartCurve);
    const float v = fraction(volumeKnob, slowStartCurve);
    // The bass segments above and below the wiper, the middle resistance, the treble segments
    // above and below the wiper, the volume segments.
    const double x[7] = { potRest(b, c.bassPot),      potSegment(b, c.bassPot),   potSegment(m, c.midPot), potRest(t, c.treblePot),
                          potSegment(t, c.treblePot), potSegment(v, c.volumePot), potRest(v, c.volumePot) };
    designWithLevel(*polynomials, x);
}

PVTonestack::PVTonestack(float rate) : CircuitTonestack(rate), polynomials(&preparedSets().pv) { applyStoredParameters(); }

void PVTonestack::updateCoefficients()
{
    const float b = fraction(bassKnob, slowStartCurve);
    const float m = fraction(midKnob, linearCurve);
    const float t = fraction(trebleKnob, linearCurve);
    const float v = fraction(volumeKnob, slowStartCurve);
    // The bass resistance, the middle segments above and below the wiper, the treble segments
    // above and below the wiper, the volume segments (2.2 M across the lower one is in the
    // polynomials).
    const double x[7] = { potSegment(b, 1.0e6),    potRest(m, 51000.0),  potSegment(m, 51000.0), potRest(t, 240000.0),
                          potSegment(t, 240000.0), potSegment(v, 1.0e6), potRest(v, 1.0e6) };
    designWithLevel(*polynomials, x);
}

} // namespace Ostrum
