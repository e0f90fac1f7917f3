#pragma once

// Knob-driven circuit filters and the glide that moves their knobs.
//
// ParametricIIRFilter<T, N, M, S, 0> adds M knob positions to the order-N filter; a circuit
// subclass overrides updateCoefficients to rebuild its analog transfer function from them and
// then calls updateDigitalCoefficients.
//
// FilterParameterChangeSmoother<T, F> owns such a filter and glides its positions towards
// targets on the processing thread: every updateInterval samples each position covers the
// fraction `coefficient` of its remaining distance, followed by one redesign, until every
// position is within `threshold` of its target. Targets may be set from another thread.

#include "framework/dsp/IIRFilter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

namespace Ostrum
{

template <typename T, int N, int M, template <typename> class S = TDFII, int Variant = 0>
class ParametricIIRFilter : public IIRFilter<T, N, S, Variant>
{
public:
    static constexpr int numParameters = M;

    // Every position 0.5; no design yet.
    explicit ParametricIIRFilter(float rate) : IIRFilter<T, N, S, Variant>(rate) { parameters.fill(0.5f); }

    // Stores the position; with update true the hook runs first and the filter is redesigned.
    virtual void setParameter(int index, float value, bool update)
    {
        if (update)
        {
            parameterWillChange(index, value);
            parameters[(size_t)index] = value;
            updateCoefficients();
        }
        else
        {
            parameters[(size_t)index] = value;
        }
    }

    virtual void parameterWillChange(int /*index*/, float /*value*/) {}

    // Circuit subclasses compute the analog arrays from the positions, then the digital ones.
    virtual void updateCoefficients() {}

    // The first design of a circuit after its initial positions are set.
    void applyStoredParameters()
    {
        for (int i = 0; i < M; ++i)
            parameterWillChange(i, parameters[(size_t)i]);
        updateCoefficients();
    }

    float getParameter(int index) const noexcept { return parameters[(size_t)index]; }

    std::array<float, (size_t)M> parameters;
};

// max(1, trunc(rate / 44100)), the division in single precision: 1 at 44.1 and 48 kHz, 2 at 88.2
// and 96 kHz, 4 at 176.4 and 192 kHz.
inline int smootherUpdateInterval(float rate) noexcept
{
    const float ratio = rate / 44100.0f;
    if (!(ratio >= 2.0f))
        return 1;
    if (ratio >= 1.0e9f)
        return 1000000000;
    return (int)ratio;
}

template <typename T, typename F>
class FilterParameterChangeSmoother : public BaseIIRFilter<T>
{
public:
    static constexpr int numParameters = F::numParameters;

    // Takes ownership of the filter. Every owner passes threshold 0.001 and coefficient 0.01.
    FilterParameterChangeSmoother(std::unique_ptr<F> wrappedFilter, float stopThreshold, float glideCoefficient)
        : BaseIIRFilter<T>(44100.0f)
        , filter(std::move(wrappedFilter))
        , updateInterval(smootherUpdateInterval(filter->getSampleRate()))
        , threshold(stopThreshold)
        , coefficient(glideCoefficient)
    {
        for (int i = 0; i < numParameters; ++i)
            targets[(size_t)i].store(filter->parameters[(size_t)i], std::memory_order_relaxed);
    }

    float getSampleRate() const override { return filter->getSampleRate(); }

    // The filter redesigns on a real change; a glide in progress carries on at the new interval.
    void setSampleRate(float rate) override
    {
        filter->setSampleRate(rate);
        updateInterval = smootherUpdateInterval(filter->getSampleRate());
        counterPhase = (int)(sampleCounter % (std::uint64_t)updateInterval);
    }

    // Clears the filter's signal state only; a glide in progress carries on.
    void reset() override { filter->reset(); }

    // The samples of processSample, one after another, with the filter's block kernel (which
    // gives the same samples) run over every stretch in which the coefficients stay: the rest of
    // the block once idle, and while a glide runs the samples from one step to the next.
    void process(const T* in, T* out, int n) override
    {
        int i = 0;
        while (i < n)
        {
            takeNewTargets();
            if (!active)
            {
                filter->process(in + i, out + i, n - i);
                return;
            }
            if (counterPhase == 0)
                glideStep();
            // A step that ends the glide still counts its own sample; the next one finds the
            // smoother idle (or a new target).
            const int stretch = active ? std::min(n - i, updateInterval - counterPhase) : 1;
            sampleCounter += (std::uint64_t)stretch;
            counterPhase += stretch;
            if (counterPhase == updateInterval)
                counterPhase = 0;
            filter->process(in + i, out + i, stretch);
            i += stretch;
        }
    }

    // Two smoothers of one filter type, with the result of x.process followed by y.process. While
    // both rest, their filters run in one loop (where the filter type has a paired kernel); while
    // either glides, its redesigns split the block, and the two run one after the other. As the
    // filters' pair form, only for a type that does not declare a process of its own.
    template <typename Smoother>
    requires std::is_same_v<decltype(&Smoother::process), decltype(&FilterParameterChangeSmoother::process)>
    static void processPair(Smoother& x, Smoother& y, const T* inX, T* outX, const T* inY, T* outY, int n)
    {
        if constexpr (requires { F::processPair(*x.filter, *y.filter, inX, outX, inY, outY, n); })
        {
            if (n < 1)
                return;
            x.takeNewTargets();
            y.takeNewTargets();
            if (!x.active && !y.active)
            {
                F::processPair(*x.filter, *y.filter, inX, outX, inY, outY, n);
                return;
            }
        }
        x.process(inX, outX, n);
        y.process(inY, outY, n);
    }

    T processSample(T x) override
    {
        takeNewTargets();

        if (active)
        {
            // A step whenever the counter is a multiple of the interval; counterPhase is the
            // counter modulo the interval, kept without a division per sample.
            if (counterPhase == 0)
                glideStep();
            ++sampleCounter;
            if (++counterPhase == updateInterval)
                counterPhase = 0;
        }
        return filter->processSample(x);
    }

    // Reflects the positions reached so far.
    void getImpulseResponse(T* out, int n, float rate) override { filter->getImpulseResponse(out, n, rate); }

    // Sets the target of one position and starts (or redirects) the glide; the sample counter
    // keeps running. Safe to call from a thread other than the processing one.
    void setParameter(int index, float value)
    {
        targets[(size_t)index].store(value, std::memory_order_relaxed);
        targetsChanged.store(true, std::memory_order_release);
    }

    float getTarget(int index) const { return targets[(size_t)index].load(std::memory_order_relaxed); }

    // True while a glide runs or a new target waits for the next sample.
    bool isActive() const { return active || targetsChanged.load(std::memory_order_relaxed); }

    int getUpdateInterval() const noexcept { return updateInterval; }
    std::uint64_t getSampleCounter() const noexcept { return sampleCounter; }
    float getThreshold() const noexcept { return threshold; }
    float getCoefficient() const noexcept { return coefficient; }

    F& getFilter() noexcept { return *filter; }
    const F& getFilter() const noexcept { return *filter; }

private:
    // A target set since the last look starts (or redirects) the glide.
    void takeNewTargets() noexcept
    {
        if (targetsChanged.load(std::memory_order_relaxed) && targetsChanged.exchange(false, std::memory_order_acquire))
            active = true;
    }

    // Moves every position 1 - c of the way it is plus c of its target (single precision), then
    // redesigns once; stops when every value just stored is within the threshold. That last step
    // lands on the targets: a glide that stopped short would leave a pot at 0 just open (a volume
    // at 0 never silent).
    void glideStep()
    {
        bool converged = true;
        std::array<float, (size_t)numParameters> goal;
        for (int i = 0; i < numParameters; ++i)
        {
            goal[(size_t)i] = targets[(size_t)i].load(std::memory_order_relaxed);
            const float current = filter->parameters[(size_t)i];
            const float value = (1.0f - coefficient) * current + coefficient * goal[(size_t)i];
            filter->setParameter(i, value, false);
            if (converged && std::fabs(value - goal[(size_t)i]) > threshold)
                converged = false;
        }
        if (converged)
            for (int i = 0; i < numParameters; ++i)
                filter->setParameter(i, goal[(size_t)i], false);
        filter->updateCoefficients();
        if (converged)
            active = false;
    }

    std::unique_ptr<F> filter;
    bool active = false;
    std::uint64_t sampleCounter = 0;
    int updateInterval;
    int counterPhase = 0;
    float threshold;
    float coefficient;
    alignas(16) std::array<std::atomic<float>, (size_t)numParameters> targets{};
    std::atomic<bool> targetsChanged{ false };
};

} // namespace Ostrum
