#pragma once

// A knob-driven circuit filter (ParametricIIRFilter) that runs its design as second-order
// sections (SectionCascade.h) rather than as one polynomial of order N. For the circuits whose
// order and oversampled rate leave one polynomial too few digits: the digital polynomial is still
// designed beside the sections (for inspection and the coefficient listeners), but the filter
// processes, resets and measures its impulse response through the sections.
//
// A subclass writes the analog arrays and calls updateDigitalCoefficients as every circuit
// filter does; this class's own updateDigitalCoefficients hides the base's, so the callers that
// name the circuit's type (designCircuit) redesign the sections too, and a rate change goes
// through it as well.

#include "framework/dsp/ParametricIIRFilter.h"
#include "framework/dsp/SectionCascade.h"

namespace Ostrum
{

template <int N, int M>
class SectionedParametricIIRFilter : public ParametricIIRFilter<double, N, M, TDFII, 0>
{
    static_assert(N <= SectionCascade::maximumOrder, "more sections than a cascade holds");
    using Base = ParametricIIRFilter<double, N, M, TDFII, 0>;

public:
    using Base::Base;

    /** The polynomial design, then the sections; the sections keep their state. A design the
        sections cannot take (non-finite) leaves them as they were. */
    void updateDigitalCoefficients()
    {
        Base::updateDigitalCoefficients();
        cascade.design(this->analogDenominator, this->analogNumerator, N, this->getSampleRate());
    }

    void setSampleRate(float rate) override
    {
        if (rate == this->getSampleRate())
            return;
        this->sampleRate = rate;
        updateDigitalCoefficients();
    }

    void reset() override { cascade.reset(); }
    void process(const double* in, double* out, int n) override { cascade.process(in, out, n); }
    double processSample(double x) override { return cascade.processSample(x); }

    void getImpulseResponse(double* out, int n, float rate) override
    {
        if (n < 1)
            return;
        SectionCascade copy = cascade;
        if (!(rate == this->getSampleRate()))
            copy.design(this->analogDenominator, this->analogNumerator, N, rate);
        copy.reset();
        out[0] = copy.processSample(1.0);
        for (int i = 1; i < n; ++i)
            out[i] = copy.processSample(0.0);
    }

    const SectionCascade& getSections() const noexcept { return cascade; }

private:
    SectionCascade cascade;
};

} // namespace Ostrum
