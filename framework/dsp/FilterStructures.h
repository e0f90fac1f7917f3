#pragma once

// The coefficient record with its printable transfer functions, and the second-order parametric
// wrapper and processing form on which designed biquads (such as the cookbook filters) stand.

#include "framework/core/Array.h"
#include "framework/core/String.h"
#include "framework/dsp/FilterStates.h"

#include <array>
#include <string>

namespace Ostrum
{

// Order N and four arrays of N + 1 coefficients: analog denominator, analog numerator (element i
// the coefficient of s^i), digital denominator, digital numerator (element i that of z^-i). The
// arrays live inside the record (it is never copied: the pointers lead into it).
template <typename T>
class TFilterCoefficients
{
public:
    explicit TFilterCoefficients(int filterOrder) : order(detail::checkedStateOrder(filterOrder)) {}

    TFilterCoefficients(const TFilterCoefficients&) = delete;
    TFilterCoefficients& operator=(const TFilterCoefficients&) = delete;

    // Sets all 4 (N + 1) coefficients to 0.
    virtual void reset();

    // The digital transfer function over three lines:
    //
    //                         b0 + b1*z^-1 + ...
    //     Digital Filter TF = ------------------
    //                         a0 + a1*z^-1 + ...
    //
    // with every coefficient as printf's "%f" ("C" locale), the fraction line as long as the
    // longer of the two polynomials, a line break before, between and after the lines.
    virtual String getDigitalTransferFunctionText() const;

    // The analog form ("Analog Filter TF = ", terms c, c*s, c*s^2, ...); a non-empty gain text is
    // shown after the fraction line as " Gain = " and the text.
    virtual String getAnalogTransferFunctionText(const String& gainText) const;
    virtual String getAnalogTransferFunctionText() const;

    virtual ~TFilterCoefficients() = default;

    int getOrder() const noexcept { return order; }

    const int order;

private:
    // The four arrays inline, each with room for the largest order.
    static constexpr int stride = maximumFilterStateOrder + 1;
    std::array<T, 4 * stride> storage{};

public:
    T* const analogDenominator = storage.data();
    T* const analogNumerator = storage.data() + stride;
    T* const digitalDenominator = storage.data() + 2 * stride;
    T* const digitalNumerator = storage.data() + 3 * stride;
};

// A coefficient record of order N with the signal state S that runs it.
template <typename T, int N, template <typename> class S>
class TStructuredFilter : public TFilterCoefficients<T>
{
public:
    TStructuredFilter() : TFilterCoefficients<T>(N), state(N) {}

    S<T> state;
};

// A second-order parametric wrapper: its coefficient record, P normalised parameter values (each
// 0.5 at construction) and the rate. The concrete design computes the digital coefficients in
// computeCoefficients.
template <typename T, int N, int P>
class FilterWrapper
{
public:
    explicit FilterWrapper(float rate) : sampleRate(rate)
    {
        for (int i = 0; i < P; ++i)
            parameters.add(0.5f);
    }

    FilterWrapper(const FilterWrapper&) = delete;
    FilterWrapper& operator=(const FilterWrapper&) = delete;

    virtual ~FilterWrapper() = default;

    // Stores the rate and recomputes.
    virtual void setSampleRate(float rate)
    {
        sampleRate = rate;
        computeCoefficients();
    }

    virtual void computeCoefficients() = 0;

    float getSampleRate() const noexcept { return sampleRate; }

protected:
    float sampleRate;

public:
    TStructuredFilter<T, N, DFI> coefficients;
    Array<float> parameters;
};

// The wrapper run by a state of its own: setSampleRate recomputes and returns the state to zero;
// processing runs the state with the record's digital coefficients.
template <typename T, int N, template <typename> class S, int P>
class FilterProcessor : public FilterWrapper<T, N, P>
{
public:
    explicit FilterProcessor(float rate) : FilterWrapper<T, N, P>(rate), state(N) {}

    void setSampleRate(float rate) override
    {
        this->sampleRate = rate;
        this->computeCoefficients();
        state.reset();
    }

    void reset() noexcept { state.reset(); }

    T processSample(T x) noexcept
    {
        return state.processSample(x, this->coefficients.digitalDenominator, this->coefficients.digitalNumerator);
    }

    // in and out may be the same buffer.
    void process(const T* in, T* out, int n) noexcept
    {
        state.process(in, out, n, this->coefficients.digitalDenominator, this->coefficients.digitalNumerator);
    }

    S<T> state;
};

extern template class TFilterCoefficients<double>;

} // namespace Ostrum
