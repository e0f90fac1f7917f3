#pragma once

// The two kinds of interstage network of the preamplifier models, as circuit filters of the
// framework: analog transfer functions turned digital by the bilinear transform whenever the rate
// or the analog coefficients change.
//
// FixedPreampNetwork holds constant analog coefficients (coupling caps, input networks, loads).
// PotPreampNetwork recomputes its analog coefficients from its knob: the control law gives the pot
// fraction, the pot's wiring the two legs, and every coefficient is affine in the legs and their
// product (PreampNetworkDesign.h). The owning model reaches a pot network only through the
// smoother that glides its knob, so a redesign happens only while the knob moves.

#include "Source/amp/PreampNetworkDesign.h"
#include "framework/dsp/IIRFilter.h"
#include "framework/dsp/ParametricIIRFilter.h"

#include <cassert>

namespace Ostrum
{

namespace detail
{
inline void copyFixedNetworkDesign(const FixedNetworkDesign& design, double* denominator, double* numerator, int order) noexcept
{
    assert(design.order == order);
    for (int k = 0; k <= order; ++k)
    {
        denominator[k] = design.denominator[k];
        numerator[k] = design.numerator[k];
    }
}
} // namespace detail

template <int N>
class FixedPreampNetwork : public IIRFilter<double, N, TDFII, 0>
{
public:
    FixedPreampNetwork(float rate, const FixedNetworkDesign& design) : IIRFilter<double, N, TDFII, 0>(rate)
    {
        detail::copyFixedNetworkDesign(design, this->analogDenominator, this->analogNumerator, N);
        this->updateDigitalCoefficients();
    }
};

// A network with inert knobs: it keeps the parametric interface of its place in a chain, but every
// redesign writes the same constant coefficients.
template <int N, int M>
class ConstantParametricPreampNetwork : public ParametricIIRFilter<double, N, M, TDFII, 0>
{
public:
    ConstantParametricPreampNetwork(float rate, const FixedNetworkDesign& networkDesign)
        : ParametricIIRFilter<double, N, M, TDFII, 0>(rate), design(networkDesign)
    {
        this->applyStoredParameters();
    }

    void updateCoefficients() override
    {
        detail::copyFixedNetworkDesign(design, this->analogDenominator, this->analogNumerator, N);
        this->updateDigitalCoefficients();
    }

private:
    const FixedNetworkDesign& design;
};

// Knob 0 is the pot; any further knobs of a network are inert.
template <int N, int M>
class PotPreampNetwork : public ParametricIIRFilter<double, N, M, TDFII, 0>
{
public:
    // A network fitted for one source resistance is built for that source.
    PotPreampNetwork(float rate, const PotNetworkDesign& design) : PotPreampNetwork(rate, design, design.sources[0], 0.0) {}

    // A network fitted for two sources is built for any source: its coefficient terms are blended
    // affinely in the source resistance.
    PotPreampNetwork(float rate, const PotNetworkDesign& design, double source)
        : PotPreampNetwork(rate, design, source, (source - design.sources[0]) / (design.sources[1] - design.sources[0]))
    {
        assert(design.sourceCount == 2);
    }

    void updateCoefficients() override
    {
        const double t = potFraction(law, this->parameters[0]);
        double lower = t * wiring.resistance;
        double upper = (1.0 - t) * wiring.resistance;
        if (wiring.lowerParallel > 0.0)
            lower = lower * wiring.lowerParallel / (lower + wiring.lowerParallel);
        if (wiring.upperParallel > 0.0)
            upper = upper * wiring.upperParallel / (upper + wiring.upperParallel);
        upper = wiring.hasUpperLeg ? upper + wiring.upperSeries : 0.0;
        const double product = lower * upper;
        for (int k = 0; k <= N; ++k)
        {
            this->analogDenominator[k] = evaluate(denominatorTerms[k], lower, upper, product);
            this->analogNumerator[k] = evaluate(numeratorTerms[k], lower, upper, product);
        }
        this->updateDigitalCoefficients();
    }

    // The source resistance (ohms) the network was designed for.
    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    PotPreampNetwork(float rate, const PotNetworkDesign& design, double source, double weight)
        : ParametricIIRFilter<double, N, M, TDFII, 0>(rate), law(design.law), wiring(design.pot), sourceResistance(source)
    {
        assert(design.order == N);
        for (int k = 0; k <= N; ++k)
        {
            denominatorTerms[k] = blend(design.denominators[0][k], design.denominators[1][k], weight);
            numeratorTerms[k] = blend(design.numerators[0][k], design.numerators[1][k], weight);
        }
        this->applyStoredParameters();
    }

    static PotCoefficient blend(const PotCoefficient& a, const PotCoefficient& b, double w) noexcept
    {
        return { a.constant + w * (b.constant - a.constant), a.lowerLeg + w * (b.lowerLeg - a.lowerLeg),
                 a.upperLeg + w * (b.upperLeg - a.upperLeg), a.legProduct + w * (b.legProduct - a.legProduct) };
    }

    static double evaluate(const PotCoefficient& c, double lower, double upper, double product) noexcept
    {
        return c.constant + c.lowerLeg * lower + c.upperLeg * upper + c.legProduct * product;
    }

    PotLaw law;
    PotWiring wiring;
    double sourceResistance;
    PotCoefficient denominatorTerms[N + 1];
    PotCoefficient numeratorTerms[N + 1];
};

} // namespace Ostrum
