#pragma once

// The framework's double-precision recursive filters.
//
// BaseIIRFilter is the abstract root every filter, circuit model and smoother derives from.
// IIRFilter<T, N, S, 0> is a filter of order N defined by the coefficients of an analog transfer
// function (ascending powers of s) and turned digital by the bilinear transform at the current
// sample rate; S is the state realisation (TDFII or DFI). Circuit subclasses write
// analogDenominator and analogNumerator and call updateDigitalCoefficients.

#include "framework/core/PointersArray.h"
#include "framework/dsp/BilinearTransform.h"
#include "framework/dsp/FilterStates.h"

#include <type_traits>

namespace Ostrum
{

template <typename T>
class BaseIIRFilter
{
public:
    // Told after every redesign of a filter's digital coefficients. The arrays are the filter's
    // own (order + 1 values each). The filter does not own its listeners.
    class CoefficentsChangeListener
    {
    public:
        virtual ~CoefficentsChangeListener() = default;
        virtual void coefficientsChanged(BaseIIRFilter* filter, const T* analogDenominator, const T* analogNumerator,
                                         const T* digitalDenominator, const T* digitalNumerator, int order) = 0;
    };

    // The listener list starts with storage for 16 pointers.
    explicit BaseIIRFilter(float rate) : sampleRate(rate) {}
    BaseIIRFilter(const BaseIIRFilter&) = delete;
    BaseIIRFilter& operator=(const BaseIIRFilter&) = delete;

    // Frees the list storage, never the listeners.
    virtual ~BaseIIRFilter() = default;

    virtual float getSampleRate() const { return sampleRate; }
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    // Nothing in the base; owners pass their block size through it.
    virtual void setBlockSize(int /*blockSize*/) {}
    virtual void reset() = 0;
    virtual void process(const T* in, T* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSample(in[i]);
    }
    virtual T processSample(T x) = 0;
    // n samples of the impulse response at the given rate; the running state is untouched.
    virtual void getImpulseResponse(T* out, int n, float rate) = 0;

    // Listeners are told in the order they were added. Adding one twice adds it once.
    void addCoefficientsChangeListener(CoefficentsChangeListener* listener)
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere(listener);
    }

    void removeCoefficientsChangeListener(CoefficentsChangeListener* listener) { listeners.removeFirstMatchingValue(listener); }

protected:
    void notifyCoefficientsChanged(const T* analogDenominator, const T* analogNumerator, const T* digitalDenominator,
                                   const T* digitalNumerator, int order)
    {
        for (int i = 0; i < listeners.getCount(); ++i)
            listeners[i]->coefficientsChanged(this, analogDenominator, analogNumerator, digitalDenominator, digitalNumerator, order);
    }

    PointersArray<CoefficentsChangeListener> listeners;
    float sampleRate;
};

namespace detail
{
template <int N>
inline void designDigital(float rate, const double* A, const double* B, double* a, double* b) noexcept
{
    if constexpr (N >= 1 && N <= 5)
        bilinearTransform<N>(rate, A, B, a, b);
    else
        bilinearTransform(rate, A, B, a, b, N);
}
} // namespace detail

template <typename T, int N, template <typename> class S, int Variant = 0>
class IIRFilter : public BaseIIRFilter<T>
{
    static_assert(N >= 1 && N <= maximumBilinearOrder, "unsupported filter order");

public:
    static constexpr int order = N;
    using State = S<T>;

    // Zero coefficients (the filter outputs silence until designed) and a zero state.
    explicit IIRFilter(float rate) : BaseIIRFilter<T>(rate), state(N) {}

    // Stores a different rate and redesigns; the running state is kept.
    void setSampleRate(float rate) override
    {
        if (rate == this->getSampleRate())
            return;
        this->sampleRate = rate;
        updateDigitalCoefficients();
    }

    void reset() override { state.reset(); }

    void process(const T* in, T* out, int n) override { state.process(in, out, n, digitalDenominator, digitalNumerator); }

    // Two filters of one type, each with its own state and coefficients, with the result of
    // x.process followed by y.process: the two recurrences share one loop where the state
    // realisation has a two-lane kernel. Only for a type that processes as this class does: a
    // subclass that declares its own process would otherwise be run as a plain filter, so for it
    // the constraint fails and callers that look for a pair form run the two one after the other.
    template <typename Filter>
    requires std::is_same_v<decltype(&Filter::process), decltype(&IIRFilter::process)>
    static void processPair(Filter& x, Filter& y, const T* inX, T* outX, const T* inY, T* outY, int n) noexcept
    {
        State::processPair(x.state, y.state, inX, outX, inY, outY, n, x.digitalDenominator, x.digitalNumerator, y.digitalDenominator,
                           y.digitalNumerator);
    }

    T processSample(T x) override { return state.processSample(x, digitalDenominator, digitalNumerator); }

    void getImpulseResponse(T* out, int n, float rate) override
    {
        if (n < 1)
            return;
        State temporaryState(N);
        T a[N + 1];
        T b[N + 1];
        const T* denominator = digitalDenominator;
        const T* numerator = digitalNumerator;
        if (!(rate == this->getSampleRate()))
        {
            detail::designDigital<N>(rate, analogDenominator, analogNumerator, a, b);
            denominator = a;
            numerator = b;
        }
        out[0] = temporaryState.processSample(T(1), denominator, numerator);
        for (int i = 1; i < n; ++i)
            out[i] = temporaryState.processSample(T(0), denominator, numerator);
    }

    // Bilinear design of the analog arrays at the current rate, then every listener is told.
    void updateDigitalCoefficients()
    {
        detail::designDigital<N>(this->getSampleRate(), analogDenominator, analogNumerator, digitalDenominator, digitalNumerator);
        this->notifyCoefficientsChanged(analogDenominator, analogNumerator, digitalDenominator, digitalNumerator, N);
    }

    State& getState() noexcept { return state; }

    // A0 .. AN and B0 .. BN, ascending powers of s; written by subclasses.
    T analogDenominator[N + 1] = {};
    T analogNumerator[N + 1] = {};
    // a0 .. aN and b0 .. bN, ascending powers of z^-1; written only by the design.
    T digitalDenominator[N + 1] = {};
    T digitalNumerator[N + 1] = {};

protected:
    State state;
};

// The lane kernel (FilterStates.h) of one or two filters of one order, lane l being the l-th
// filter with its current coefficients and state, for a caller that steps them sample by sample
// among other work; the filters may be of different types, and finish () hands their state back.
template <typename First, typename... Rest>
typename First::State::template LaneKernel<First::order, 1 + sizeof...(Rest)> laneKernelOf(First& first, Rest&... rest) noexcept
{
    static_assert(((Rest::order == First::order) && ...), "the lanes of a kernel have one order");
    using T = std::remove_cvref_t<decltype(first.digitalDenominator[0])>;
    typename First::State* const states[] = { &first.getState(), &rest.getState()... };
    const T* const denominators[] = { first.digitalDenominator, rest.digitalDenominator... };
    const T* const numerators[] = { first.digitalNumerator, rest.digitalNumerator... };
    return { states, denominators, numerators };
}

// One-pole records embedded by value in pedals, reverbs and the tuner. A rate change keeps the
// cut-off that the current coefficient stands for.
struct OnePoleLowPassFilter
{
    double a = 0.0;     // input weight
    double b = 1.0;     // feedback weight, 1 - a
    double state = 0.0; // last output
    float sampleRate = 44100.0f;

    // w = 2 pi fc / fs, a = w / (1 + w), b = 1 - a.
    void setCutoff(double cutoff, float rate) noexcept;
    double processSample(double x) noexcept
    {
        const double y = a * x + b * state;
        state = y;
        return y;
    }
    void reset() noexcept { state = 0.0; }
    void setSampleRate(float rate) noexcept;
};

struct OnePoleHighPassFilter
{
    double a = 1.0;
    double previousInput = 0.0;
    double previousOutput = 0.0;
    float sampleRate = 44100.0f;

    // a = 1 / ((2 pi / fs) fc + 1).
    void setCutoff(double cutoff, float rate) noexcept;
    double processSample(double x) noexcept
    {
        const double y = (x + previousOutput - previousInput) * a;
        previousInput = x;
        previousOutput = y;
        return y;
    }
    void reset() noexcept
    {
        previousInput = 0.0;
        previousOutput = 0.0;
    }
    void setSampleRate(float rate) noexcept;
};

} // namespace Ostrum
