#pragma once

// What the circuit-modelled pedals share. Their filters are analog transfer functions whose
// coefficients are polynomials in the pot segments (generated term tables, CircuitPolynomial.h),
// turned digital by the bilinear transform; those of fourth order and above run as second-order
// sections (SectionedIIRFilter.h), which keep their precision at the amplifier core's oversampled
// rates. A knob either redesigns its filter at once (the DS-1, the M109) or glides it through a
// smoother with the pedals' common glide (SmoothedCircuit).
//
// Everything here runs on the audio thread, where a pedal derives its settings: nothing
// allocates, and a knob that did not move costs no redesign.

#include "framework/dsp/CircuitPolynomial.h"
#include "framework/dsp/ParametricIIRFilter.h"
#include "framework/dsp/PotLaws.h"
#include "framework/dsp/SectionedIIRFilter.h"

#include <memory>

namespace Ostrum
{

/** The cut-off of a pedal's output coupling, a one-pole high-pass that takes away the DC its
    clippers make of a lopsided signal, as the output capacitor of the circuit does, with the pole
    well below the audio band (0.07 dB down at 40 Hz). */
inline constexpr double pedalOutputCouplingHz = 5.0;

/** Both analog arrays of a circuit filter from its term tables at the given variables, then the
    digital design at the filter's rate. */
template <typename F>
void designCircuit(F& filter, const CircuitPolynomialSet& polynomials, const double* variables) noexcept
{
    evaluateTransferFunction(polynomials, variables, filter.analogNumerator, filter.analogDenominator);
    filter.updateDigitalCoefficients();
}

/** A circuit filter without controls (a buffer, a fixed input or output network), designed once
    from its term tables and again at every rate change. */
template <int N, template <typename> class S>
class FixedCircuitFilter : public IIRFilter<double, N, S, 0>
{
public:
    FixedCircuitFilter(const CircuitPolynomialSet& polynomials, float rate) : IIRFilter<double, N, S, 0>(rate)
    {
        designCircuit(*this, polynomials, nullptr);
    }
};

/** Moves one knob of a filter that redesigns at once; the same position again changes nothing. */
template <typename F>
void setKnob(F& filter, int index, float position)
{
    if (filter.getParameter(index) != position)
        filter.setParameter(index, position, true);
}

/** A circuit filter F owned by a smoother with the glide every pedal uses: each step covers 1 %
    of the remaining distance of every knob, until all are within 0.001 of their targets. */
template <typename F>
class SmoothedCircuit final : public FilterParameterChangeSmoother<double, F>
{
public:
    /** The filter is built from the arguments (its rate last, as every circuit filter takes it). */
    template <typename... Arguments>
    explicit SmoothedCircuit(Arguments... arguments)
        : FilterParameterChangeSmoother<double, F>(std::make_unique<F>(arguments...), 0.001f, 0.01f)
    {
    }

    /** A new target for one knob; the same target again starts no glide. */
    void glideTo(int index, float target)
    {
        if (this->getTarget(index) != target)
            this->setParameter(index, target);
    }
};

} // namespace Ostrum
