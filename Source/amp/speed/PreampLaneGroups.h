#pragma once

// Two like elements of one channel's chain as one two-lane step, for the chain's pipelined loop
// (PreampChainPipeline.h). In an iteration of that loop every element works on a sample of its
// own and no step waits on another's, so two triode stages, two transfer stages or two networks
// of one order at different places of the chain are two independent lanes, and the pair kernels
// that run the left and the right channel's stages run them as well (as do two equaliser
// sections' registers as lanes): they take any two stages of their kind, each lane with its own
// constants and state. One such sample costs about what one stage's sample costs, and the one
// channel's loop, which is bound by the work of its elements rather than by their recurrences,
// does that work once for two elements.
//
// Each lane takes its element's scalar formulas in the same order (TriodePairKernel.h,
// TransferPairKernel.h, FilterStates.h), so it gives that element's bits. A group runs over the
// scalar steps of its two elements: it takes their state at construction and hands it back at
// finish (), after which the scalar steps go on; they run the iterations in which only one of the
// two works (the pipeline's fill and drain).

#include "Source/amp/speed/PreampChainSteps.h"

#include <cstddef>
#include <type_traits>

namespace Ostrum
{

// What an element of one channel's chain can share a two-lane kernel with: nothing, another
// first-order triode stage of its kernel, another transfer stage, another network (or knob
// network) of its order, or another equaliser section.
struct PreampLaneKind
{
    enum Kind
    {
        none,
        triode,
        transfer,
        network,
        section
    } kind = none;
    // A network's order; for a triode stage, which kernel it takes (triodeLaneKey).
    int order = 0;

    constexpr bool operator==(const PreampLaneKind&) const = default;
};

// First-order triode stages share the pair kernel of their grid law and plate form; stages of the
// second-order mean have no two-lane kernel.
constexpr int triodeLaneKey(GridLaw law, bool tableForm) noexcept { return 2 * (int)law + (tableForm ? 1 : 0); }

template <typename Element>
constexpr PreampLaneKind preampLaneKind() noexcept
{
    if constexpr (FirstOrderSteppedTriode<Element>)
        return { PreampLaneKind::triode, triodeLaneKey(PreampTriodeKernel<Element>::law, PreampTriodeKernel<Element>::tableForm) };
    else if constexpr (std::is_same_v<Element, TransferStage>)
        return { PreampLaneKind::transfer, 0 };
    else if constexpr (std::is_same_v<Element, VicanekFilter<double>>)
        return { PreampLaneKind::section, 0 };
    else if constexpr (requires { PreampStep<Element, 1>::order; })
        return { PreampLaneKind::network, PreampStep<Element, 1>::order };
    else
        return {};
}

// Which elements of a chain share a kernel: each element with the first like one after it that
// is not taken yet. groups of them, group g being elements first[g] and second[g].
template <std::size_t count>
struct PreampLanePairing
{
    std::size_t groups = 0;
    std::size_t first[count] = {};
    std::size_t second[count] = {};
    bool grouped[count] = {};
};

template <typename... Elements>
constexpr PreampLanePairing<sizeof...(Elements)> preampLanePairing() noexcept
{
    constexpr std::size_t count = sizeof...(Elements);
    const PreampLaneKind kinds[count] = { preampLaneKind<Elements>()... };
    PreampLanePairing<count> pairing;
    for (std::size_t k = 0; k < count; ++k)
    {
        if (kinds[k].kind == PreampLaneKind::none || pairing.grouped[k])
            continue;
        for (std::size_t j = k + 1; j < count; ++j)
            if (!pairing.grouped[j] && kinds[j] == kinds[k])
            {
                pairing.grouped[k] = pairing.grouped[j] = true;
                pairing.first[pairing.groups] = k;
                pairing.second[pairing.groups] = j;
                ++pairing.groups;
                break;
            }
    }
    return pairing;
}

// The scalar steps of a group's two elements, lane 0's first.
template <typename A, typename B>
struct PreampLaneSteps
{
    PreampStep<A, 1>& a;
    PreampStep<B, 1>& b;
};

template <typename A, typename B, PreampLaneKind::Kind = preampLaneKind<A>().kind>
struct PreampLaneGroup;

template <typename A, typename B>
struct PreampLaneGroup<A, B, PreampLaneKind::triode>
{
    using Kind = PreampTriodeKernel<A>;

    [[gnu::always_inline]] explicit PreampLaneGroup(PreampLaneSteps<A, B> steps) noexcept : lanes(steps.a.kernel, steps.b.kernel) {}

    [[gnu::always_inline]] DoubleLanes step(DoubleLanes x) noexcept { return lanes.template processSampleOf<Kind::law>(x); }
    [[gnu::always_inline]] void finish() noexcept { lanes.finish(); }

    TriodeStage::PairKernel<Kind::tableForm> lanes;
};

template <>
struct PreampLaneGroup<TransferStage, TransferStage, PreampLaneKind::transfer>
{
    [[gnu::always_inline]] explicit PreampLaneGroup(PreampLaneSteps<TransferStage, TransferStage> steps) noexcept
        : lanes(steps.a.kernel, steps.b.kernel)
    {
    }

    [[gnu::always_inline]] DoubleLanes step(DoubleLanes x) noexcept { return lanes.processSample(x); }
    [[gnu::always_inline]] void finish() noexcept { lanes.finish(); }

    TransferStage::PairKernel lanes;
};

template <>
struct PreampLaneGroup<VicanekFilter<double>, VicanekFilter<double>, PreampLaneKind::section>
{
    [[gnu::always_inline]] explicit PreampLaneGroup(PreampLaneSteps<VicanekFilter<double>, VicanekFilter<double>> steps) noexcept
        : lanes(steps.a.registers, steps.b.registers)
    {
    }

    [[gnu::always_inline]] DoubleLanes step(DoubleLanes x) noexcept { return lanes.step(x); }
    [[gnu::always_inline]] void finish() noexcept { lanes.finish(); }

    PreampSectionLanes lanes;
};

// Two networks of one order (either behind its smoother): their scalar kernels hand the state
// back to the filters, and the two-lane kernel takes it from there.
template <typename A, typename B>
struct PreampLaneGroup<A, B, PreampLaneKind::network>
{
    static constexpr int order = PreampStep<A, 1>::order;
    using Kernel = TDFII<double>::LaneKernel<order, 2>;

    [[gnu::always_inline]] explicit PreampLaneGroup(PreampLaneSteps<A, B> steps) noexcept
        : a(steps.a.networkStep()), b(steps.b.networkStep()), kernel(kernelOf(a, b))
    {
    }

    [[gnu::always_inline]] DoubleLanes step(DoubleLanes x) noexcept { return kernel.step(x); }

    [[gnu::always_inline]] void finish() noexcept
    {
        kernel.finish();
        a.restart();
        b.restart();
    }

    template <typename NetworkA, typename NetworkB>
    [[gnu::always_inline]] static Kernel kernelOf(NetworkA& a, NetworkB& b) noexcept
    {
        a.finish();
        b.finish();
        return laneKernelOf(*a.filters[0], *b.filters[0]);
    }

    std::remove_reference_t<decltype(std::declval<PreampStep<A, 1>&>().networkStep())>& a;
    std::remove_reference_t<decltype(std::declval<PreampStep<B, 1>&>().networkStep())>& b;
    Kernel kernel;
};

} // namespace Ostrum
