#pragma once

// The nested diffusion chains of the hall and space reverbs: elements that each hold a delay line
// and pass what enters their line through the element inside them first, so that an all-pass
// around an all-pass around a comb forms one element. The chain owns its elements; entry 0 is the
// outermost, the last entry the identity element at the centre.
//
// Building a chain: start from the identity element and wrap it from the inside out; each new
// element's inner is the previous outermost, so the element built last is the outermost:
//
//     NestedAllPassFilterChain<double> chain;
//     chain.wrap<NestedAllPassFilterChain<double>::AllPassElement>(1944, 0.25, 0.938, rate);
//     chain.wrap<NestedAllPassFilterChain<double>::AllPassElement>(612, 0.406, 0.844, rate);
//     y = chain.process(x);

#include "Source/effects/ReverbDelayLines.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Ostrum
{

template <typename T>
class NestedAllPassFilterChain
{
public:
    /** One element; inner is the element it wraps (owned by the chain, never by the element). */
    class Element
    {
    public:
        virtual ~Element() = default;
        /** in and out may be the same buffer. */
        virtual void processBlock(const T* in, T* out, int n)
        {
            for (int i = 0; i < n; ++i)
                out[i] = process(in[i]);
        }
        virtual T process(T x) = 0;
        /** Configuration: the element's lines keep their time in milliseconds. */
        virtual void setSampleRate(float) {}
        virtual void reset() {}
        /** Configuration: appends the element's own lines, for an owner that zeroes them over
            several blocks itself (StagedLineClear). */
        virtual void listLines(std::vector<DelayLine<T>*>&) {}
        /** What reset sets besides those lines. */
        virtual void resetExceptLines() {}

        Element* inner = nullptr;
    };

    /** The identity at the centre of every chain. */
    class DummyElement : public Element
    {
    public:
        T process(T x) override { return x; }
    };

    /** d = line output, w = x - A d, the line takes inner (w), y = h d + A w. */
    class AllPassElement : public Element, public AllPassFilter<T>
    {
    public:
        AllPassElement(int lengthSamples, T a, T h, float rate) : AllPassFilter<T>(lengthSamples, a, h, rate)
        {
            reserveDelay(this->line, this->line.getDelay());
        }

        T process(T x) override
        {
            return processAround(x, [this](T w) { return this->inner->process(w); });
        }

        /** The same with `inner` (w) standing for the inner element: an owner that built the
            nesting itself runs it without a virtual call per element. */
        template <typename Inner>
        T processAround(T x, Inner&& inner) noexcept
        {
            const T d = this->line.readDelayed();
            const T w = x - this->coefficientA * d;
            this->line.write(inner(w));
            this->line.advance();
            return this->h * d + this->coefficientA * w;
        }

        void setSampleRate(float rate) override
        {
            this->sampleRate = rate;
            rerateLine(this->line, rate, 0);
        }

        void reset() override { this->line.clear(); }
        void listLines(std::vector<DelayLine<T>*>& lines) override { lines.push_back(&this->line); }
    };

    /** The all-pass element read at base + excursion x lfo samples (before the write), the
        oscillator a 0.1 Hz sine of depth 1 at first, so the read moves between base - excursion
        and base + excursion. */
    class ModulatedAllPassElement : public Element, public AllPassFilter<T>
    {
    public:
        ModulatedAllPassElement(int baseSamples, int excursionSamples, T a, T h, float rate);

        T process(T x) override
        {
            return processAround(x, lfo.nextValue(), [this](T w) { return this->inner->process(w); });
        }

        /** The same at the oscillator value m (its owner advanced the oscillator), with `inner`
            (w) standing for the inner element. */
        template <typename Inner>
        T processAround(T x, double m, Inner&& inner) noexcept
        {
            const double q = static_cast<double>(base) + static_cast<double>(excursion) * m;
            const T d = tapRead(this->line, q);
            const T w = x - this->coefficientA * d;
            this->line.write(inner(w));
            this->line.advance();
            return this->h * d + this->coefficientA * w;
        }

        /** n samples at the oscillator values m (at most enginePieceLength and at most
            longestPiece()), as n calls of processAround, with inner (w, v, n) for the inner
            element. x and y may be the same buffer. */
        template <typename Inner>
        void processPieceAround(const T* x, const double* m, T* y, int n, Inner&& inner) noexcept
        {
            T w[enginePieceLength];
            const T a = this->coefficientA, g = this->h;
            const DelayLine<T>& l = this->line;
            const int capacity = l.getCapacity();
            int write = l.getWriteIndex();
            for (int i = 0; i < n; ++i)
            {
                const double q = static_cast<double>(base) + static_cast<double>(excursion) * m[i];
                const T d = tapReadAt(l, write, tapPointOf(l, q));
                if (++write == capacity)
                    write = 0;
                w[i] = x[i] - a * d;
                y[i] = g * d + a * w[i];
            }
            this->writeInner(w, n, inner);
        }

        /** The longest piece whose reads all lie before it: the nearest read, at base less the
            excursion at the oscillator's largest value, in whole samples (1 when that is below 1
            or not finite). */
        int longestPiece() const noexcept
        {
            const double nearest =
                static_cast<double>(base) - static_cast<double>(excursion) * (std::abs(lfo.depth) + std::abs(lfo.offset));
            if (!(nearest >= 1.0))
                return 1;
            return nearest < static_cast<double>(enginePieceLength) ? static_cast<int>(nearest) : enginePieceLength;
        }

        /** Base and excursion scale with the rate (truncated), the line keeps its milliseconds and
            the oscillator its frequency. */
        void setSampleRate(float rate) override;

        /** The line cleared, the oscillator back at its start phase. */
        void reset() override
        {
            this->line.clear();
            resetExceptLines();
        }
        void listLines(std::vector<DelayLine<T>*>& lines) override { lines.push_back(&this->line); }
        void resetExceptLines() override { lfo.resetPhase(); }

        int getBase() const noexcept { return base; }
        int getExcursion() const noexcept { return excursion; }

        /** The engines set its depth and frequency. */
        LowFrequencyOscillator lfo;

    private:
        int base;
        int excursion;
    };

    /** The line (one sample) takes inner (x); y = A d + B x with d the line's output. */
    class FeedforwardCombElement : public Element, public FeedforwardCombFilter<T>
    {
    public:
        FeedforwardCombElement(T a, T b, float rate) : FeedforwardCombFilter<T>(1, a, b, rate) {}

        T process(T x) override
        {
            return processAround(x, [this](T w) { return this->inner->process(w); });
        }

        /** The same with `inner` (x) standing for the inner element. */
        template <typename Inner>
        T processAround(T x, Inner&& inner) noexcept
        {
            const T d = this->line.readDelayed();
            this->line.write(inner(x));
            this->line.advance();
            return this->coefficientA * d + this->coefficientB * x;
        }

        /** n samples as n calls of processAround with the identity inside (the comb is the
            centre of its chain). x and y may be the same buffer. */
        void processPiece(const T* x, T* y, int n) noexcept
        {
            T d[enginePieceLength];
            delayPiece(this->line, x, d, n);
            const T a = this->coefficientA, b = this->coefficientB;
            for (int i = 0; i < n; ++i)
                y[i] = a * d[i] + b * x[i];
        }

        void setSampleRate(float rate) override
        {
            this->sampleRate = rate;
            rerateLine(this->line, rate, 0);
        }

        void reset() override { this->line.clear(); }
        void listLines(std::vector<DelayLine<T>*>& lines) override { lines.push_back(&this->line); }
    };

    /** A chain of only its identity element (room for 16 without reallocating). */
    NestedAllPassFilterChain()
    {
        elements.reserve(16);
        elements.push_back(std::make_unique<DummyElement>());
    }

    NestedAllPassFilterChain(const NestedAllPassFilterChain&) = delete;
    NestedAllPassFilterChain& operator=(const NestedAllPassFilterChain&) = delete;

    /** Configuration: builds an E around the current outermost element; it becomes entry 0. */
    template <typename E, typename... Arguments>
    E& wrap(Arguments&&... arguments)
    {
        auto element = std::make_unique<E>(std::forward<Arguments>(arguments)...);
        element->inner = elements.front().get();
        E& built = *element;
        elements.insert(elements.begin(), std::move(element));
        return built;
    }

    /** One sample through the outermost element. */
    T process(T x) { return elements.front()->process(x); }

    void setSampleRate(float rate)
    {
        for (auto& element : elements)
            element->setSampleRate(rate);
    }

    void reset()
    {
        for (auto& element : elements)
            element->reset();
    }

    /** Configuration: every element's lines, outermost first (Element::listLines). */
    void listLines(std::vector<DelayLine<T>*>& lines)
    {
        for (auto& element : elements)
            element->listLines(lines);
    }

    /** A reset of all but the lines, which the owner zeroes itself. */
    void resetExceptLines() noexcept
    {
        for (auto& element : elements)
            element->resetExceptLines();
    }

    int size() const noexcept { return static_cast<int>(elements.size()); }
    Element& operator[](int i) noexcept { return *elements[static_cast<std::size_t>(i)]; }

    /** Entry i (0 the outermost) as the kind it was built as. */
    template <typename E>
    E& get(int i) noexcept
    {
        return static_cast<E&>(*elements[static_cast<std::size_t>(i)]);
    }
    template <typename E>
    const E& get(int i) const noexcept
    {
        return static_cast<const E&>(*elements[static_cast<std::size_t>(i)]);
    }

private:
    std::vector<std::unique_ptr<Element>> elements;
};

extern template class NestedAllPassFilterChain<double>;

} // namespace Ostrum
