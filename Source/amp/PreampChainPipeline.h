#pragma once

// A preamplifier chain of both channels as one per-sample loop over all of its elements, where
// every element has a pair step (PreampPairSteps.h) that takes the block. Run element by element,
// each element's block waits on its own recurrence sample after sample, one element at a time.
// Here the loop is software-pipelined: in iteration i element k works on sample i - k, so the
// steps of one iteration depend on nothing of each other's and the processor overlaps all the
// elements' recurrences. The first iterations fill the pipeline and the last ones drain it.
//
// Each element's samples pass through the same step in the same order as in its pair form, so the
// outputs and the state left behind are those of running the chain element by element.
//
// Measured at 4x 48 kHz in blocks of 512, the default models' channel pairs ran some 11 % faster
// than with their elements paired one after another, and the high-gain chain alone (ChainPipeline
// against ChainElementPairs in PairBench.cpp) some 15 %, on a noisy machine. The gain is smaller
// than the elements' recurrences suggest: with every element's state live at once, most of it
// sits in memory instead of registers.

#include "Source/amp/DoubleLanes.h"
#include "Source/amp/PreampPairSteps.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>

namespace Ostrum
{

template <typename Element>
concept PreampPairStepped = requires(Element& x)
{
    {
        PreampPairStep<Element>::takesBlock(x, x)
        } -> std::same_as<bool>;
};

namespace detail
{
template <typename... Elements>
class PreampChainPipeline
{
public:
    static constexpr std::size_t count = sizeof...(Elements);

    [[gnu::always_inline]] PreampChainPipeline(std::tuple<Elements&...> left, std::tuple<Elements&...> right) noexcept
        : PreampChainPipeline(left, right, std::index_sequence_for<Elements...>{})
    {
    }

    // in[i] into the first element and the last one's output into out[i], for i below n.
    [[gnu::always_inline]] void run(const double* inL, double* outL, const double* inR, double* outR, int n) noexcept
    {
        const int last = (int)count - 1;
        // Filling: element k starts at iteration k. Outputs start at iteration `last`.
        const int filled = std::min(last, n);
        for (int i = 0; i < filled; ++i)
            partialIteration(i, n, inL, outL, inR, outR);
        // Every element works in every iteration from `last` to n - 1; the outputs go through a
        // piece of local memory, which aliases none of the steps' state and tables.
        constexpr int piece = 64;
        double local[2][piece];
        for (int i = last; i < n;)
        {
            const int m = std::min(piece, n - i);
            for (int t = 0; t < m; ++t)
            {
                const DoubleLanes y = fullIteration(DoubleLanes::of(inL[i + t], inR[i + t]), std::index_sequence_for<Elements...>{});
                local[0][t] = y.lane0();
                local[1][t] = y.lane1();
            }
            std::copy(local[0], local[0] + m, outL + (i - last));
            std::copy(local[1], local[1] + m, outR + (i - last));
            i += m;
        }
        // Draining: element k's last sample is at iteration n - 1 + k.
        for (int i = n; i < n + last; ++i)
            partialIteration(i, n, inL, outL, inR, outR);
        finishSteps(std::index_sequence_for<Elements...>{});
    }

private:
    template <std::size_t... k>
    [[gnu::always_inline]] PreampChainPipeline(std::tuple<Elements&...> left, std::tuple<Elements&...> right,
                                               std::index_sequence<k...>) noexcept
        : steps(PreampElementPair<Elements>{ std::get<k>(left), std::get<k>(right) }...)
    {
    }

    // Element k's sample of this iteration, from element k - 1's of the last (the chain's input
    // for the first element): the later elements go first, so each still finds its input of the
    // last iteration in carry. Returns the last element's output.
    template <std::size_t k>
    [[gnu::always_inline]] DoubleLanes stepOf(DoubleLanes input) noexcept
    {
        if constexpr (k == 0)
            return std::get<0>(steps).step(input);
        else
            return std::get<k>(steps).step(carry[k - 1]);
    }

    template <std::size_t... k>
    [[gnu::always_inline]] void finishSteps(std::index_sequence<k...>) noexcept
    {
        (std::get<k>(steps).finish(), ...);
    }

    template <std::size_t... k>
    [[gnu::always_inline]] DoubleLanes fullIteration(DoubleLanes input, std::index_sequence<k...>) noexcept
    {
        DoubleLanes y;
        (fullStep<count - 1 - k>(input, y), ...);
        return y;
    }

    template <std::size_t e>
    [[gnu::always_inline]] void fullStep(DoubleLanes input, DoubleLanes& y) noexcept
    {
        if constexpr (e == count - 1)
            y = stepOf<e>(input);
        else
            carry[e] = stepOf<e>(input);
    }

    // An iteration of the fill or the drain: element k runs where its sample i - k lies in the
    // block.
    [[gnu::always_inline]] void partialIteration(int i, int n, const double* inL, double* outL, const double* inR, double* outR) noexcept
    {
        const DoubleLanes input = i < n ? DoubleLanes::of(inL[i], inR[i]) : DoubleLanes(0.0);
        partialSteps(i, n, input, outL, outR, std::index_sequence_for<Elements...>{});
    }

    template <std::size_t... k>
    [[gnu::always_inline]] void partialSteps(int i, int n, DoubleLanes input, double* outL, double* outR,
                                             std::index_sequence<k...>) noexcept
    {
        (partialStep<count - 1 - k>(i, n, input, outL, outR), ...);
    }

    template <std::size_t e>
    [[gnu::always_inline]] void partialStep(int i, int n, DoubleLanes input, double* outL, double* outR) noexcept
    {
        const int sample = i - (int)e;
        if (sample < 0 || sample >= n)
            return;
        const DoubleLanes y = stepOf<e>(input);
        if constexpr (e == count - 1)
        {
            outL[sample] = y.lane0();
            outR[sample] = y.lane1();
        }
        else
            carry[e] = y;
    }

    std::tuple<PreampPairStep<Elements>...> steps;
    DoubleLanes carry[count - 1];
};
} // namespace detail

// Chains of these elements can run through the pipeline: there is more than one, and each has
// a pair step.
template <typename... Elements>
concept PreampChainPipelined = sizeof...(Elements) >= 2 && (PreampPairStepped<Elements> && ...);

// Whether both chains (of one type, two different instances) run through the pipeline this
// block: every element's pair step takes the block.
template <typename... Elements>
requires PreampChainPipelined<Elements...>
bool preampChainPipelineTakes(std::tuple<Elements&...> left, std::tuple<Elements&...> right, int n) noexcept
{
    if (n < 1)
        return false;
    return [&]<std::size_t... k>(std::index_sequence<k...>)
    {
        return ((&std::get<k>(left) != &std::get<k>(right) && PreampPairStep<Elements>::takesBlock(std::get<k>(left), std::get<k>(right)))
                && ...);
    }
    (std::index_sequence_for<Elements...>{});
}

// The two chains through the pipeline, for a block preampChainPipelineTakes. Everything is inlined
// (flatten): a call inside the loop would spill the steps' lanes, as no vector register survives
// a call.
template <typename... Elements>
requires PreampChainPipelined<Elements...>
[[gnu::flatten]] void runPreampChainPipeline(const double* inL, double* outL, const double* inR, double* outR, int n,
                                             std::tuple<Elements&...> left, std::tuple<Elements&...> right) noexcept
{
    detail::PreampChainPipeline<Elements...> pipeline(left, right);
    pipeline.run(inL, outL, inR, outR, n);
}

} // namespace Ostrum
