#pragma once

// A preamplifier chain as one per-sample loop over all of its elements, of one channel or of both
// channels at once, where every element has a step (PreampChainSteps.h) that takes the block. Run
// element by element, each element's block waits on its own recurrence sample after sample, one
// element at a time. Here the loop is software-pipelined: in iteration i element k works on sample
// i - k, so the steps of one iteration depend on nothing of each other's and the processor
// overlaps all the elements' recurrences. The first iterations fill the pipeline and the last
// ones drain it.
//
// Each element's samples pass through the same step in the same order as in its block form, so
// the outputs and the state left behind are those of running the chain element by element.
//
// Measured at 4x 48 kHz in blocks of 512, the default models' channel pairs ran some 11 % faster
// than with their elements paired one after another, and the high-gain chain alone (ChainPipeline
// against ChainElementPairs in PairBench.cpp) some 15 %, on a noisy machine. The gain is smaller
// than the elements' recurrences suggest: with every element's state live at once, most of it
// sits in memory instead of registers.
//
// One channel's loop is bound by the elements' work rather than by their recurrences: on its own
// it ran the default stage chain only some 15 % faster than element by element (its instructions
// fewer by some 6 %). Its like elements therefore run in pairs as two-lane steps
// (PreampLaneGroups.h), which do one element's work for two; so the chain ran some 30 % faster
// than element by element (OneChannelChainPipeline against OneChannelChainElements in
// PreampBench.cpp, minima of alternating runs on a loaded machine).
//
// The models whose stages take the other kernels (the plate-voltage table, the second-order mean,
// the polynomial grid law; TriodeKernelStage.h) ran alone some 17 to 30 % faster through the loop
// than element by element (PreampModel in PreampBench.cpp), their channels some 9 to 16 %. As
// pairs they gained less, up to some 10 %: two stages of the second-order mean step as two scalar
// kernels, bound by their work rather than by their recurrences.

#include "Source/amp/speed/PreampChainSteps.h"
#include "Source/amp/speed/PreampLaneGroups.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Ostrum
{

template <typename Element, int Channels>
concept PreampStepped = requires(PreampInstances<Element, Channels> x)
{
    {
        PreampStep<Element, Channels>::takesBlock(x)
        } -> std::same_as<bool>;
};

namespace detail
{
template <int Channels, typename... Elements>
class PreampChainPipeline
{
public:
    static constexpr std::size_t count = sizeof...(Elements);
    using Lanes = PreampLanes<Channels>;
    using Chain = std::tuple<Elements&...>;

    // The chains of the channels, the left channel's first.
    template <typename... Chains>
    [[gnu::always_inline]] explicit PreampChainPipeline(Chains... chains) noexcept
        : PreampChainPipeline(std::index_sequence_for<Elements...>{}, chains...)
    {
    }

    // Element k's instances in the chains.
    template <std::size_t k, typename... Chains>
    [[gnu::always_inline]] static auto instancesOf(Chains... chains) noexcept
    {
        return PreampInstances<std::tuple_element_t<k, std::tuple<Elements...>>, Channels>{ &std::get<k>(chains)... };
    }

    // in[c][i] of each channel c into the first element and the last one's output into out[c][i],
    // for i below n.
    [[gnu::always_inline]] void run(const double* const* in, double* const* out, int n) noexcept
    {
        const int last = (int)count - 1;
        // Filling: element k starts at iteration k. Outputs start at iteration `last`.
        const int filled = std::min(last, n);
        for (int i = 0; i < filled; ++i)
            partialIteration(i, n, in, out);
        // Every element works in every iteration from `last` to n - 1; the outputs go through a
        // piece of local memory, which aliases none of the steps' state and tables.
        if (last < n)
        {
            Groups groups = makeGroups(std::make_index_sequence<pairing.groups>{});
            constexpr int piece = 64;
            double local[Channels][piece];
            for (int i = last; i < n;)
            {
                const int m = std::min(piece, n - i);
                for (int t = 0; t < m; ++t)
                {
                    const Lanes y = fullIteration(input(in, i + t), groups, std::index_sequence_for<Elements...>{});
                    for (int c = 0; c < Channels; ++c)
                        local[c][t] = lane(y, c);
                }
                for (int c = 0; c < Channels; ++c)
                    std::copy(local[c], local[c] + m, out[c] + (i - last));
                i += m;
            }
            finishGroups(groups, std::make_index_sequence<pairing.groups>{});
        }
        // Draining: element k's last sample is at iteration n - 1 + k.
        for (int i = n; i < n + last; ++i)
            partialIteration(i, n, in, out);
        finishSteps(std::index_sequence_for<Elements...>{});
    }

private:
    // Each step built in its place: a pair's lanes point into the step itself.
    template <std::size_t... k, typename... Chains>
    [[gnu::always_inline]] PreampChainPipeline(std::index_sequence<k...>, Chains... chains) noexcept : steps(instancesOf<k>(chains...)...)
    {
    }

    [[gnu::always_inline]] static Lanes input(const double* const* in, int i) noexcept
    {
        if constexpr (Channels == 1)
            return in[0][i];
        else
            return DoubleLanes::of(in[0][i], in[1][i]);
    }

    [[gnu::always_inline]] static double lane(Lanes y, int c) noexcept
    {
        if constexpr (Channels == 1)
            return (void)c, y;
        else
            return c == 0 ? y.lane0() : y.lane1();
    }

    // One channel's like elements run in pairs as two-lane steps in the full iterations
    // (PreampLaneGroups.h); two channels fill the lanes already.
    static constexpr PreampLanePairing<count> pairing = Channels == 1 ? preampLanePairing<Elements...>() : PreampLanePairing<count>{};
    using ElementList = std::tuple<Elements...>;
    template <std::size_t g>
    using GroupOf =
        PreampLaneGroup<std::tuple_element_t<pairing.first[g], ElementList>, std::tuple_element_t<pairing.second[g], ElementList>>;

    template <std::size_t... g>
    static std::tuple<GroupOf<g>...> groupsOf(std::index_sequence<g...>);
    using Groups = decltype(groupsOf(std::make_index_sequence<pairing.groups>{}));

    // Built in place from the scalar steps, whose state they take.
    template <std::size_t... g>
    [[gnu::always_inline]] Groups makeGroups(std::index_sequence<g...>) noexcept
    {
        return Groups(
            PreampLaneSteps<std::tuple_element_t<pairing.first[g], ElementList>, std::tuple_element_t<pairing.second[g], ElementList>>{
                std::get<pairing.first[g]>(steps), std::get<pairing.second[g]>(steps) }...);
    }

    template <std::size_t... g>
    [[gnu::always_inline]] static void finishGroups(Groups& groups, std::index_sequence<g...>) noexcept
    {
        (std::get<g>(groups).finish(), ...);
    }

    // The group that holds element k.
    template <std::size_t k>
    static constexpr std::size_t groupOf() noexcept
    {
        for (std::size_t g = 0; g < pairing.groups; ++g)
            if (pairing.first[g] == k || pairing.second[g] == k)
                return g;
        return 0;
    }

    // Element k's sample, from element k - 1's of the last iteration (the chain's input for the
    // first element).
    template <std::size_t k>
    [[gnu::always_inline]] Lanes stepOf(Lanes x) noexcept
    {
        return std::get<k>(steps).step(inputOf<k>(x));
    }

    template <std::size_t... k>
    [[gnu::always_inline]] void finishSteps(std::index_sequence<k...>) noexcept
    {
        (std::get<k>(steps).finish(), ...);
    }

    // An iteration in which every element works, each on the output of the one before it in the
    // last iteration (the chain's input for the first): the later elements go first, so each
    // still finds its input of the last iteration in carry. A group runs at its second element's
    // turn and leaves its first element's output pending until that element's turn. Returns the
    // last element's output.
    template <std::size_t... k>
    [[gnu::always_inline]] Lanes fullIteration(Lanes x, Groups& groups, std::index_sequence<k...>) noexcept
    {
        Lanes y;
        Lanes pending[pairing.groups + 1];
        (fullStep<count - 1 - k>(x, y, pending, groups), ...);
        return y;
    }

    template <std::size_t e>
    [[gnu::always_inline]] void fullStep(Lanes x, Lanes& y, Lanes* pending, Groups& groups) noexcept
    {
        Lanes output;
        if constexpr (!pairing.grouped[e])
            output = stepOf<e>(x);
        else if constexpr (pairing.second[groupOf<e>()] == e)
        {
            constexpr std::size_t g = groupOf<e>();
            constexpr std::size_t first = pairing.first[g];
            const DoubleLanes both = std::get<g>(groups).step(DoubleLanes::of(inputOf<first>(x), inputOf<e>(x)));
            pending[g] = both.lane0();
            output = both.lane1();
        }
        else
            output = pending[groupOf<e>()];
        if constexpr (e == count - 1)
            y = output;
        else
            carry[e] = output;
    }

    template <std::size_t k>
    [[gnu::always_inline]] Lanes inputOf(Lanes x) const noexcept
    {
        if constexpr (k == 0)
            return x;
        else
            return carry[k - 1];
    }

    // An iteration of the fill or the drain: element k runs where its sample i - k lies in the
    // block, each element alone, the later ones first.
    [[gnu::always_inline]] void partialIteration(int i, int n, const double* const* in, double* const* out) noexcept
    {
        const Lanes x = i < n ? input(in, i) : Lanes(0.0);
        partialSteps(i, n, x, out, std::index_sequence_for<Elements...>{});
    }

    template <std::size_t... k>
    [[gnu::always_inline]] void partialSteps(int i, int n, Lanes x, double* const* out, std::index_sequence<k...>) noexcept
    {
        (partialStep<count - 1 - k>(i, n, x, out), ...);
    }

    template <std::size_t e>
    [[gnu::always_inline]] void partialStep(int i, int n, Lanes x, double* const* out) noexcept
    {
        const int sample = i - (int)e;
        if (sample < 0 || sample >= n)
            return;
        const Lanes y = stepOf<e>(x);
        if constexpr (e == count - 1)
        {
            for (int c = 0; c < Channels; ++c)
                out[c][sample] = lane(y, c);
        }
        else
            carry[e] = y;
    }

    std::tuple<PreampStep<Elements, Channels>...> steps;
    Lanes carry[count - 1]{};
};

// Whether the chains (of one type, Channels different instances) run through the pipeline this
// block: every element's step takes the block.
template <int Channels, typename... Elements, typename... Chains>
bool preampChainPipelineTakes(int n, Chains... chains) noexcept
{
    using Pipeline = PreampChainPipeline<Channels, Elements...>;
    if (n < 1)
        return false;
    return [&]<std::size_t... k>(std::index_sequence<k...>)
    {
        return (PreampStep<Elements, Channels>::takesBlock(Pipeline::template instancesOf<k>(chains...)) && ...);
    }
    (std::index_sequence_for<Elements...>{});
}
} // namespace detail

// Chains of these elements can run through the pipeline of Channels channels: there is more than
// one element, and each has a step.
template <int Channels, typename... Elements>
concept PreampChainPipelined = sizeof...(Elements) >= 2 && (PreampStepped<Elements, Channels> && ...);

// Whether one channel's chain runs through the pipeline this block.
template <typename... Elements>
requires PreampChainPipelined<1, Elements...>
bool preampChainPipelineTakes(std::tuple<Elements&...> chain, int n) noexcept
{
    return detail::preampChainPipelineTakes<1, Elements...>(n, chain);
}

// Whether both chains (of one type, two different instances) run through the pipeline this block.
template <typename... Elements>
requires PreampChainPipelined<2, Elements...>
bool preampChainPipelineTakes(std::tuple<Elements&...> left, std::tuple<Elements&...> right, int n) noexcept
{
    assert(&std::get<0>(left) != &std::get<0>(right));
    return detail::preampChainPipelineTakes<2, Elements...>(n, left, right);
}

// The chain through the pipeline, for a block preampChainPipelineTakes, one channel's or both.
// Everything is inlined (flatten): a call inside the loop would spill the steps' state, as no
// vector register survives a call.
template <typename... Elements>
requires PreampChainPipelined<1, Elements...>
[[gnu::flatten]] void runPreampChainPipeline(const double* in, double* out, int n, std::tuple<Elements&...> chain) noexcept
{
    detail::PreampChainPipeline<1, Elements...> pipeline(chain);
    pipeline.run(&in, &out, n);
}

template <typename... Elements>
requires PreampChainPipelined<2, Elements...>
[[gnu::flatten]] void runPreampChainPipeline(const double* inL, double* outL, const double* inR, double* outR, int n,
                                             std::tuple<Elements&...> left, std::tuple<Elements&...> right) noexcept
{
    const double* const in[2] = { inL, inR };
    double* const out[2] = { outL, outR };
    detail::PreampChainPipeline<2, Elements...> pipeline(left, right);
    pipeline.run(in, out, n);
}

// The chain through the pipeline where it takes the block: true if it ran, false (nothing done)
// where it does not or where its elements have no steps.
template <typename... Elements>
bool runPreampChainPipelineIfTaken(const double* in, double* out, int n, std::tuple<Elements&...> chain) noexcept
{
    if constexpr (PreampChainPipelined<1, Elements...>)
    {
        if (preampChainPipelineTakes(chain, n))
        {
            runPreampChainPipeline(in, out, n, chain);
            return true;
        }
    }
    return false;
}

// For two chains: chains of different element types (two paths of a model) never run through it.
template <typename... Left, typename... Right>
bool runPreampChainPipelineIfTaken(const double* inL, double* outL, const double* inR, double* outR, int n, std::tuple<Left&...> left,
                                   std::tuple<Right&...> right) noexcept
{
    if constexpr (std::is_same_v<std::tuple<Left...>, std::tuple<Right...>> && PreampChainPipelined<2, Left...>)
    {
        if (preampChainPipelineTakes(left, right, n))
        {
            runPreampChainPipeline(inL, outL, inR, outR, n, left, right);
            return true;
        }
    }
    return false;
}

} // namespace Ostrum
