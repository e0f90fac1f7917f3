#pragma once

// The linear network of a valve power amplifier with its resonance and presence controls: a
// fourth-order analog transfer function whose coefficients are polynomials in the two pot
// resistances, turned digital by the bilinear transform. The non-linear power stage runs it in
// front of its valves; the power-filter-only unit runs it alone after captured amplifiers.
//
// Parameters (positions 0..1, 0.5 at construction): 0 resonance, 1 presence.

#include "framework/dsp/ParametricIIRFilter.h"

namespace Ostrum
{

class DefaultPowerFilter : public ParametricIIRFilter<double, 4, 2, TDFII, 0>
{
public:
    enum Parameter
    {
        resonanceParameter = 0,
        presenceParameter = 1
    };

    // Both controls at 0.5, designed once.
    explicit DefaultPowerFilter(float rate);

    void updateCoefficients() override;

    // Resonance: a rational audio taper on a 1 Mohm pot (153846.16 ohms at 0.5).
    static double resonanceResistance(float position) noexcept;

    // Presence: a reversed linear 10 kohm pot (9950 ohms at 0, 50 ohms at 1).
    static double presenceResistance(float position) noexcept;
};

} // namespace Ostrum
