#pragma once

// The elements of a preamplifier chain as per-sample steps over both channels at once, for the
// chain's pipelined pair loop (PreampChainPipeline.h). PreampPairStep<Element> exists for the
// element types whose pair form is a two-lane recurrence: the networks, the knob networks behind
// their smoothers, the first-order triode stages and the transfer stages. For each:
//   - takesBlock (left, right) says whether the pair form would run that recurrence over the
//     whole of the coming block, as the element's processPair decides it; where it would not (a
//     knob gliding, a stage of another kernel), the chain runs element by element instead;
//   - the constructor takes both elements' state into locals, step (x) runs one sample of both
//     channels, and finish () hands the state back, as the pair form's kernel does.
// Each step is the pair form's own per-sample kernel, so a chain run through the steps gives what
// its pair form gives, to the last bit, outputs and state.
//
// The elements must be two different instances (the left and the right channel's).

#include "Source/amp/DoubleLanes.h"
#include "Source/amp/TransferPairKernel.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodePairKernel.h"
#include "Source/amp/TriodeStage.h"
#include "framework/dsp/IIRFilter.h"
#include "framework/dsp/ParametricIIRFilter.h"

#include <concepts>
#include <type_traits>

namespace Ostrum
{

// No step: a chain that holds such an element always runs element by element.
template <typename Element>
struct PreampPairStep
{
};

// The left and the right channel's instance of an element, as a step takes them.
template <typename Element>
struct PreampElementPair
{
    Element& left;
    Element& right;
};

namespace detail
{
// The IIRFilter a filter type derives from, for a filter of the transposed direct form.
template <int N, int Variant>
IIRFilter<double, N, TDFII, Variant>& transposedFilterBase(IIRFilter<double, N, TDFII, Variant>&);

template <typename Filter>
using TransposedFilterBase = std::remove_reference_t<decltype(transposedFilterBase(std::declval<Filter&>()))>;

// A filter that processes as its IIRFilter does (no process of its own, which its pair form
// requires as well) and whose order has a two-lane block kernel.
template <typename Filter>
concept PairSteppedFilter = requires(Filter& x, const double* in, double* out)
{
    TransposedFilterBase<Filter>::processPair(x, x, in, out, in, out, 1);
}
&&TransposedFilterBase<Filter>::order <= 8;

// A knob network's smoother whose pair form runs its networks' pair form while both rest.
template <typename Smoother>
concept PairSteppedSmoother = requires(Smoother& x, const double* in, double* out)
{
    Smoother::processPair(x, x, in, out, in, out, 1);
    {
        x.isActive()
        } -> std::same_as<bool>;
}
&&PairSteppedFilter<std::remove_reference_t<decltype(std::declval<Smoother&>().getFilter())>>;
} // namespace detail

// A network: the two-lane kernel of its state realisation at its order.
template <detail::PairSteppedFilter Filter>
struct PreampPairStep<Filter>
{
    using Base = detail::TransposedFilterBase<Filter>;
    static constexpr int order = Base::order;
    using Lanes = detail::TwoLanes<double>;

    static bool takesBlock(Filter& left, Filter& right) noexcept
    {
        return left.getState().getOrder() == order && right.getState().getOrder() == order;
    }

    [[gnu::always_inline]] explicit PreampPairStep(PreampElementPair<Filter> pair) noexcept : kernel(kernelOf(pair)) {}

    [[gnu::always_inline]] DoubleLanes step(DoubleLanes x) noexcept { return DoubleLanes(__m128d(kernel.step(Lanes(x.v)))); }
    [[gnu::always_inline]] void finish() noexcept { kernel.finish(); }

    using Kernel = TDFII<double>::LaneKernel<order, 2>;

    [[gnu::always_inline]] static Kernel kernelOf(PreampElementPair<Filter> pair) noexcept
    {
        TDFII<double>* const states[2] = { &pair.left.getState(), &pair.right.getState() };
        const double* const a[2] = { pair.left.digitalDenominator, pair.right.digitalDenominator };
        const double* const b[2] = { pair.left.digitalNumerator, pair.right.digitalNumerator };
        return Kernel(states, a, b);
    }

    Kernel kernel;
};

// A knob network behind its smoother: while neither knob glides (nor has a new target waiting),
// the pair form runs the two networks' kernel over the block, so the step is the network's.
template <detail::PairSteppedSmoother Smoother>
struct PreampPairStep<Smoother>
{
    using Network = std::remove_reference_t<decltype(std::declval<Smoother&>().getFilter())>;

    static bool takesBlock(Smoother& left, Smoother& right) noexcept
    {
        return !left.isActive() && !right.isActive() && PreampPairStep<Network>::takesBlock(left.getFilter(), right.getFilter());
    }

    [[gnu::always_inline]] explicit PreampPairStep(PreampElementPair<Smoother> pair) noexcept
        : network(PreampElementPair<Network>{ pair.left.getFilter(), pair.right.getFilter() })
    {
    }

    [[gnu::always_inline]] DoubleLanes step(DoubleLanes x) noexcept { return network.step(x); }
    [[gnu::always_inline]] void finish() noexcept { network.finish(); }

    PreampPairStep<Network> network;
};

// A triode stage pair on the pair form's usual kernel: the first-order mean, the quadratic grid
// law and the load line, the kernel of every first-order stage but a few (stages of other kernels
// make the chain run element by element).
template <>
struct PreampPairStep<TriodeStage>
{
    static constexpr GridLaw law = GridLaw::quadratic;
    static constexpr bool tableForm = false;

    static bool takesBlock(TriodeStage& left, TriodeStage& right) noexcept
    {
        return TriodeStage::pairsWithKernel<law, tableForm>(left, right);
    }

    [[gnu::always_inline]] explicit PreampPairStep(PreampElementPair<TriodeStage> pair) noexcept
        : left(pair.left), right(pair.right), lanes(left, right)
    {
    }

    [[gnu::always_inline]] DoubleLanes step(DoubleLanes x) noexcept { return lanes.template processSampleOf<law>(x); }

    [[gnu::always_inline]] void finish() noexcept
    {
        lanes.finish();
        left.finish();
        right.finish();
    }

    TriodeStage::Kernel left, right;
    TriodeStage::PairKernel<tableForm> lanes;
};

// A transfer stage pair: its pair form takes any two stages.
template <>
struct PreampPairStep<TransferStage>
{
    static bool takesBlock(TransferStage&, TransferStage&) noexcept { return true; }

    [[gnu::always_inline]] explicit PreampPairStep(PreampElementPair<TransferStage> pair) noexcept
        : left(pair.left), right(pair.right), lanes(left, right)
    {
    }

    [[gnu::always_inline]] DoubleLanes step(DoubleLanes x) noexcept { return lanes.processSample(x); }

    [[gnu::always_inline]] void finish() noexcept
    {
        lanes.finish();
        left.finish();
        right.finish();
    }

    TransferStage::Kernel left, right;
    TransferStage::PairKernel lanes;
};

} // namespace Ostrum
