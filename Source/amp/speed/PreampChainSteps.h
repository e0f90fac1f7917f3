#pragma once

// The elements of a preamplifier chain as per-sample steps, for the chain's pipelined loop
// (PreampChainPipeline.h), of one channel (Channels 1, a step on doubles) or of the left and the
// right channel at once (Channels 2, a step on DoubleLanes). PreampStep<Element, Channels> exists
// for the element types whose block form is one recurrence over the block: the networks, the knob
// networks behind their smoothers, the triode stages (each of the kernel its type states,
// TriodeKernelStage.h), the transfer stages, the fixed equaliser sections, the three-point means
// and the plain gains. For each:
//   - takesBlock (instances) says whether the element's block form (process, or processPair for
//     two) would run that recurrence over the whole of the coming block; where it would not (a
//     knob gliding, a stage of another kernel than its type states), the chain runs element by
//     element instead;
//   - the constructor takes the instances' state into locals, step (x) runs one sample, and
//     finish () hands the state back, as the block form's kernel does.
// Each step is the block form's own per-sample kernel (the scalar kernel for one channel, the pair
// form's two-lane kernel for two, or two scalar kernels where the pair form runs its two
// instances one after the other), so a chain run through the steps gives what it gives element by
// element, to the last bit, outputs and state.
//
// The instances of a pair must be two different ones (the left and the right channel's).

#include "Source/amp/PreampGain.h"
#include "Source/amp/ThreePointMean.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeKernelStage.h"
#include "Source/amp/TriodeSecondOrderKernel.h"
#include "Source/amp/TriodeStage.h"
#include "Source/amp/speed/TransferPairKernel.h"
#include "Source/amp/speed/TriodePairKernel.h"
#include "framework/dsp/DoubleLanes.h"
#include "framework/dsp/IIRFilter.h"
#include "framework/dsp/ParametricIIRFilter.h"
#include "framework/dsp/VicanekFilter.h"

#include <array>
#include <concepts>
#include <tuple>
#include <type_traits>

namespace Ostrum
{

// What a step of a chain of Channels channels takes and gives per sample.
template <int Channels>
using PreampLanes = std::conditional_t<Channels == 1, double, DoubleLanes>;

// An element's instances of the channels a step runs, the left channel's first.
template <typename Element, int Channels>
using PreampInstances = std::array<Element*, Channels>;

// No step: a chain that holds such an element always runs element by element.
template <typename Element, int Channels>
struct PreampStep
{
};

namespace detail
{
// The IIRFilter a filter type derives from, for a filter of the transposed direct form.
template <int N, int Variant>
IIRFilter<double, N, TDFII, Variant>& transposedFilterBase(IIRFilter<double, N, TDFII, Variant>&);

template <typename Filter>
using TransposedFilterBase = std::remove_reference_t<decltype(transposedFilterBase(std::declval<Filter&>()))>;

// A filter that processes as its IIRFilter does (no process of its own, which its pair form
// requires as well) and whose order has a block kernel of one and of two lanes.
template <typename Filter>
concept SteppedFilter = requires(Filter& x, const double* in, double* out)
{
    TransposedFilterBase<Filter>::processPair(x, x, in, out, in, out, 1);
}
&&TransposedFilterBase<Filter>::order <= 8;

// A knob network's smoother whose block form runs its network's block form while it rests.
template <typename Smoother>
concept SteppedSmoother = requires(Smoother& x, const double* in, double* out)
{
    Smoother::processPair(x, x, in, out, in, out, 1);
    {
        x.isActive()
        } -> std::same_as<bool>;
}
&&SteppedFilter<std::remove_reference_t<decltype(std::declval<Smoother&>().getFilter())>>;
} // namespace detail

// A network: the kernel of its state realisation at its order, in one lane or two.
template <detail::SteppedFilter Filter, int Channels>
struct PreampStep<Filter, Channels>
{
    using Base = detail::TransposedFilterBase<Filter>;
    static constexpr int order = Base::order;
    using Kernel = TDFII<double>::LaneKernel<order, Channels>;
    using Lanes = PreampLanes<Channels>;

    static bool takesBlock(PreampInstances<Filter, Channels> filters) noexcept
    {
        for (Filter* filter : filters)
            if (filter->getState().getOrder() != order)
                return false;
        return true;
    }

    [[gnu::always_inline]] explicit PreampStep(PreampInstances<Filter, Channels> instances) noexcept
        : filters(instances), kernel(kernelOf(instances))
    {
    }

    [[gnu::always_inline]] Lanes step(Lanes x) noexcept
    {
        if constexpr (Channels == 1)
            return kernel.step(x);
        else
            return kernel.step(x);
    }

    [[gnu::always_inline]] void finish() noexcept { kernel.finish(); }

    // The kernel anew from the filters' state, after another kernel ran them since finish ().
    [[gnu::always_inline]] void restart() noexcept { kernel = kernelOf(filters); }
    [[gnu::always_inline]] PreampStep& networkStep() noexcept { return *this; }

    [[gnu::always_inline]] static Kernel kernelOf(PreampInstances<Filter, Channels> filters) noexcept
    {
        return std::apply([](auto*... each) { return laneKernelOf(*each...); }, filters);
    }

    PreampInstances<Filter, Channels> filters;
    Kernel kernel;
};

// A knob network behind its smoother: while the knob neither glides nor has a new target waiting,
// the smoother runs its network's kernel over the block, so the step is the network's.
template <detail::SteppedSmoother Smoother, int Channels>
struct PreampStep<Smoother, Channels>
{
    using Network = std::remove_reference_t<decltype(std::declval<Smoother&>().getFilter())>;
    using Lanes = PreampLanes<Channels>;

    static bool takesBlock(PreampInstances<Smoother, Channels> smoothers) noexcept
    {
        for (Smoother* smoother : smoothers)
            if (smoother->isActive())
                return false;
        return PreampStep<Network, Channels>::takesBlock(networksOf(smoothers));
    }

    [[gnu::always_inline]] explicit PreampStep(PreampInstances<Smoother, Channels> smoothers) noexcept : network(networksOf(smoothers)) {}

    static constexpr int order = PreampStep<Network, Channels>::order;

    [[gnu::always_inline]] Lanes step(Lanes x) noexcept { return network.step(x); }
    [[gnu::always_inline]] void finish() noexcept { network.finish(); }
    [[gnu::always_inline]] PreampStep<Network, Channels>& networkStep() noexcept { return network; }

    [[gnu::always_inline]] static PreampInstances<Network, Channels> networksOf(PreampInstances<Smoother, Channels> smoothers) noexcept
    {
        PreampInstances<Network, Channels> networks;
        for (int c = 0; c < Channels; ++c)
            networks[c] = &smoothers[c]->getFilter();
        return networks;
    }

    PreampStep<Network, Channels> network;
};

// The kernel a triode stage's step runs: the one a TriodeKernelStage states, and for a plain
// TriodeStage the usual one (the first-order mean, the quadratic grid law, the load line), the
// kernel of every plain stage but a few. A stage whose constants give another kernel than its type
// says makes its chain run element by element.
template <typename Stage>
struct PreampTriodeKernel
{
    static constexpr GridLaw law = GridLaw::quadratic;
    static constexpr bool tableForm = false;
    static constexpr TriodeCurveMean mean = TriodeCurveMean::firstOrder;
};

template <GridLaw Law, bool TableForm, TriodeCurveMean Mean>
struct PreampTriodeKernel<TriodeKernelStage<Law, TableForm, Mean>>
{
    static constexpr GridLaw law = Law;
    static constexpr bool tableForm = TableForm;
    static constexpr TriodeCurveMean mean = Mean;
};

template <typename Stage>
concept SteppedTriode = std::is_base_of_v<TriodeStage, Stage>;

template <typename Stage>
concept FirstOrderSteppedTriode = SteppedTriode<Stage> && PreampTriodeKernel<Stage>::mean == TriodeCurveMean::firstOrder;

template <typename Stage>
concept SecondOrderSteppedTriode = SteppedTriode<Stage> && PreampTriodeKernel<Stage>::mean == TriodeCurveMean::secondOrder;

// One stage: its scalar kernel of the first-order or the second-order mean, as process runs it.
template <SteppedTriode Stage>
struct PreampStep<Stage, 1> : PreampTriodeKernel<Stage>
{
    using Kind = PreampTriodeKernel<Stage>;

    static bool takesBlock(PreampInstances<Stage, 1> stage) noexcept
    {
        return TriodeStage::runsKernel<Kind::law, Kind::tableForm, Kind::mean>(*stage[0]);
    }

    [[gnu::always_inline]] explicit PreampStep(PreampInstances<Stage, 1> stage) noexcept : kernel(*stage[0]) {}

    [[gnu::always_inline]] double step(double x) noexcept { return kernel.template processSampleOf<Kind::law, Kind::tableForm>(x); }
    [[gnu::always_inline]] void finish() noexcept { kernel.finish(); }

    std::conditional_t<Kind::mean == TriodeCurveMean::secondOrder, TriodeStage::SecondOrderKernel, TriodeStage::Kernel> kernel;
};

// A pair of first-order stages: the pair form's two-lane kernel.
template <FirstOrderSteppedTriode Stage>
struct PreampStep<Stage, 2> : PreampTriodeKernel<Stage>
{
    using Kind = PreampTriodeKernel<Stage>;

    static bool takesBlock(PreampInstances<Stage, 2> stages) noexcept
    {
        return TriodeStage::pairsWithKernel<Kind::law, Kind::tableForm>(*stages[0], *stages[1]);
    }

    [[gnu::always_inline]] explicit PreampStep(PreampInstances<Stage, 2> stages) noexcept
        : left(*stages[0]), right(*stages[1]), lanes(left, right)
    {
    }

    [[gnu::always_inline]] DoubleLanes step(DoubleLanes x) noexcept { return lanes.template processSampleOf<Kind::law>(x); }

    [[gnu::always_inline]] void finish() noexcept
    {
        lanes.finish();
        left.finish();
        right.finish();
    }

    TriodeStage::Kernel left, right;
    TriodeStage::PairKernel<Kind::tableForm> lanes;
};

// A pair of stages of the second-order mean: the pair form runs the two stages one after the
// other, each on its own scalar kernel, so each lane is its stage's scalar step.
template <SecondOrderSteppedTriode Stage>
struct PreampStep<Stage, 2>
{
    using Single = PreampStep<Stage, 1>;

    static bool takesBlock(PreampInstances<Stage, 2> stages) noexcept
    {
        return Single::takesBlock({ stages[0] }) && Single::takesBlock({ stages[1] });
    }

    [[gnu::always_inline]] explicit PreampStep(PreampInstances<Stage, 2> stages) noexcept : left({ stages[0] }), right({ stages[1] }) {}

    [[gnu::always_inline]] DoubleLanes step(DoubleLanes x) noexcept
    {
        const double y0 = left.step(x.lane0());
        return DoubleLanes::of(y0, right.step(x.lane1()));
    }

    [[gnu::always_inline]] void finish() noexcept
    {
        left.finish();
        right.finish();
    }

    Single left, right;
};

// A transfer stage: its scalar kernel, which its process runs on.
template <>
struct PreampStep<TransferStage, 1>
{
    static bool takesBlock(PreampInstances<TransferStage, 1>) noexcept { return true; }

    [[gnu::always_inline]] explicit PreampStep(PreampInstances<TransferStage, 1> stage) noexcept : kernel(*stage[0]) {}

    [[gnu::always_inline]] double step(double x) noexcept { return kernel.processSample(x); }
    [[gnu::always_inline]] void finish() noexcept { kernel.finish(); }

    TransferStage::Kernel kernel;
};

// A pair of transfer stages: the pair form takes any two stages.
template <>
struct PreampStep<TransferStage, 2>
{
    static bool takesBlock(PreampInstances<TransferStage, 2>) noexcept { return true; }

    [[gnu::always_inline]] explicit PreampStep(PreampInstances<TransferStage, 2> stages) noexcept
        : left(*stages[0]), right(*stages[1]), lanes(left, right)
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

// A fixed equaliser section: the registers its block form runs on.
template <>
struct PreampStep<VicanekFilter<double>, 1>
{
    using Registers = VicanekSectionRegisters<double>;

    static bool takesBlock(PreampInstances<VicanekFilter<double>, 1>) noexcept { return true; }

    [[gnu::always_inline]] explicit PreampStep(PreampInstances<VicanekFilter<double>, 1> section) noexcept
        : owner(*section[0]), registers(owner)
    {
    }

    [[gnu::always_inline]] double step(double x) noexcept { return registers.step(x); }
    [[gnu::always_inline]] void finish() noexcept { registers.storeTo(owner); }

    VicanekFilter<double>& owner;
    Registers registers;
};

// Two sections' registers as the lanes of one, each lane with its own coefficients, mix and
// state: the section's step is one formula over its lane type, so each lane gives its section's
// bits. The state goes back into the two registers at finish ().
class PreampSectionLanes
{
public:
    [[gnu::always_inline]] PreampSectionLanes(VicanekSectionRegisters<double>& a, VicanekSectionRegisters<double>& b) noexcept
        : lanes{ &a, &b }
    {
        eachField([](DoubleLanes& both, double& lane0, double& lane1) { both = DoubleLanes::of(lane0, lane1); });
    }

    [[gnu::always_inline]] DoubleLanes step(DoubleLanes x) noexcept { return registers.step(x); }

    [[gnu::always_inline]] void finish() noexcept
    {
        eachField([](DoubleLanes& both, double& lane0, double& lane1) {
            lane0 = both.lane0();
            lane1 = both.lane1();
        });
    }

private:
    template <typename Visit>
    [[gnu::always_inline]] void eachField(Visit&& visit) noexcept
    {
        VicanekSectionRegisters<double>& a = *lanes[0];
        VicanekSectionRegisters<double>& b = *lanes[1];
        visit(registers.b0, a.b0, b.b0);
        visit(registers.b1, a.b1, b.b1);
        visit(registers.b2, a.b2, b.b2);
        visit(registers.a1, a.a1, b.a1);
        visit(registers.a2, a.a2, b.a2);
        visit(registers.wet, a.wet, b.wet);
        visit(registers.dry, a.dry, b.dry);
        visit(registers.x1, a.x1, b.x1);
        visit(registers.x2, a.x2, b.x2);
        visit(registers.y1, a.y1, b.y1);
        visit(registers.y2, a.y2, b.y2);
    }

    VicanekSectionRegisters<double>* lanes[2];
    VicanekSectionRegisters<DoubleLanes> registers;
};

// A pair of sections: each one's registers, run as lanes.
template <>
struct PreampStep<VicanekFilter<double>, 2>
{
    using Single = PreampStep<VicanekFilter<double>, 1>;

    static bool takesBlock(PreampInstances<VicanekFilter<double>, 2>) noexcept { return true; }

    [[gnu::always_inline]] explicit PreampStep(PreampInstances<VicanekFilter<double>, 2> sections) noexcept
        : left({ sections[0] }), right({ sections[1] }), lanes(left.registers, right.registers)
    {
    }

    [[gnu::always_inline]] DoubleLanes step(DoubleLanes x) noexcept { return lanes.step(x); }

    [[gnu::always_inline]] void finish() noexcept
    {
        lanes.finish();
        left.finish();
        right.finish();
    }

    Single left, right;
    PreampSectionLanes lanes;
};

// A three-point mean, of one channel or two: its registers over the step's lanes.
template <int Channels>
struct PreampStep<ThreePointMean, Channels>
{
    using Lanes = PreampLanes<Channels>;

    static bool takesBlock(PreampInstances<ThreePointMean, Channels>) noexcept { return true; }

    [[gnu::always_inline]] explicit PreampStep(PreampInstances<ThreePointMean, Channels> instances) noexcept
        : means(instances), registers(registersOf(instances))
    {
    }

    [[gnu::always_inline]] Lanes step(Lanes x) noexcept { return registers.step(x); }

    [[gnu::always_inline]] void finish() noexcept
    {
        for (int c = 0; c < Channels; ++c)
            means[c]->getRegisters() = { lane(registers.x1, c), lane(registers.x2, c) };
    }

    [[gnu::always_inline]] static ThreePointMean::Registers<Lanes> registersOf(PreampInstances<ThreePointMean, Channels> means) noexcept
    {
        if constexpr (Channels == 1)
            return means[0]->getRegisters();
        else
        {
            const ThreePointMean::Registers<double>& a = means[0]->getRegisters();
            const ThreePointMean::Registers<double>& b = means[1]->getRegisters();
            return { DoubleLanes::of(a.x1, b.x1), DoubleLanes::of(a.x2, b.x2) };
        }
    }

    [[gnu::always_inline]] static double lane(Lanes x, int c) noexcept
    {
        if constexpr (Channels == 1)
            return (void)c, x;
        else
            return c == 0 ? x.lane0() : x.lane1();
    }

    PreampInstances<ThreePointMean, Channels> means;
    ThreePointMean::Registers<Lanes> registers;
};

// A plain gain, of one channel or two.
template <int Channels>
struct PreampStep<PreampGain, Channels>
{
    using Lanes = PreampLanes<Channels>;

    static bool takesBlock(PreampInstances<PreampGain, Channels>) noexcept { return true; }

    [[gnu::always_inline]] explicit PreampStep(PreampInstances<PreampGain, Channels> gains) noexcept : factor(factorOf(gains)) {}

    [[gnu::always_inline]] Lanes step(Lanes x) noexcept { return x * factor; }
    [[gnu::always_inline]] void finish() noexcept {}

    [[gnu::always_inline]] static Lanes factorOf(PreampInstances<PreampGain, Channels> gains) noexcept
    {
        if constexpr (Channels == 1)
            return gains[0]->factor;
        else
            return DoubleLanes::of(gains[0]->factor, gains[1]->factor);
    }

    Lanes factor;
};

} // namespace Ostrum
