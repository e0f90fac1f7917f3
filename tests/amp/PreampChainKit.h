#pragma once

// Preamplifier chains built from their elements as the models list them, for the tests of the
// chains' pipelined loops: each names its elements in order, turns its knobs and says whether one
// of them glides (the output chains have no knob). Every element type of these chains has a
// per-sample step, so whether a chain runs through the pipeline is decided block by block.

#include "Source/amp/PreampChain.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/RigvalePreampModel.h"
#include "Source/amp/ThreePointMean.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeKernelStage.h"
#include "Source/amp/TriodeStage.h"
#include "Source/amp/generated/PreampStages.h"
#include "framework/dsp/VicanekFilter.h"

#include <tuple>

namespace PreampChainKit
{

using namespace Ostrum;

constexpr float rate = 192000.0f;

// The default high-gain stage chain of ten elements (model 3's).
struct HighGainChain
{
    Evh5153Filter1 input{ rate };
    TriodeStage t1{ PreampStages::evh5153T1, rate };
    PreampControl<Evh5153Filter2> gain{ rate };
    TriodeStage t2{ PreampStages::evh5153T2, rate };
    Evh5153Filter3 coupling3{ rate };
    TransferStage s1{ PreampStages::evh5153S1, rate };
    Evh5153Filter4 coupling4{ rate };
    TriodeStage t3{ PreampStages::evh5153T3, rate };
    Evh5153Filter5 coupling5{ rate };
    TransferStage s2{ PreampStages::evh5153S2, rate };

    auto elements() { return std::tie(input, t1, gain, t2, coupling3, s1, coupling4, t3, coupling5, s2); }
    void turnKnobs(float value) { gain.setParameter(0, value); }
    bool gliding() const { return gain.isActive(); }
};

// The default model's stage chain (model 5's): three triodes, two of whose networks and whose
// knob network differ in order, and a transfer stage.
struct DefaultStageChain
{
    UberFilter1 input{ rate };
    TriodeStage t1{ PreampStages::uberT1, rate };
    PreampControl<UberFilter2> gain{ rate };
    TriodeStage t2{ PreampStages::uberT2, rate };
    UberFilter3 coupling3{ rate };
    TriodeStage t3{ PreampStages::uberT3, rate };
    UberFilter4 coupling4{ rate };
    TransferStage s1{ PreampStages::uberS1, rate };

    auto elements() { return std::tie(input, t1, gain, t2, coupling3, t3, coupling4, s1); }
    void turnKnobs(float value) { gain.setParameter(0, value); }
    bool gliding() const { return gain.isActive(); }
};

// Four elements (model 0's stage chain): fewer than the samples of most blocks, more than some.
struct ShortChain
{
    BassmanFilter1 input{ rate };
    TriodeStage t1{ PreampStages::bassmanT1, rate };
    PreampControl<BassmanFilter2> gain{ rate };
    TransferStage s1{ PreampStages::bassmanS1, rate };

    auto elements() { return std::tie(input, t1, gain, s1); }
    void turnKnobs(float value) { gain.setParameter(0, value); }
    bool gliding() const { return gain.isActive(); }
};

// Model 4's stage chain, whose second triode takes its plate voltage from a table, with that stage
// of the type Stage.
template <typename Stage>
struct Ac30StageChain
{
    Ac30Filter1 input{ rate };
    TriodeStage t1{ PreampStages::ac30T1, rate };
    PreampControl<Ac30Filter2> gain{ rate };
    Stage t2{ PreampStages::ac30T2, rate };

    auto elements() { return std::tie(input, t1, gain, t2); }
    void turnKnobs(float value) { gain.setParameter(0, value); }
    bool gliding() const { return gain.isActive(); }
};

// As the model names it: a stage that says its kernel in its type, so that its step runs it.
using TableFormChain = Ac30StageChain<TriodeKernelStage<GridLaw::quadratic, true>>;

// A plain stage, whose step is the usual kernel's: a stage of another kernel than its type says,
// so the chain never runs through the pipeline.
using PlainTableFormChain = Ac30StageChain<TriodeStage>;

// Model 7's stage chain: stages of the second-order mean on the load line and in the table form
// among equaliser sections, networks, a first-order stage and a transfer stage.
struct SecondOrderChain
{
    VicanekFilter<double> presence = makePreampPeak(1000.0f, 0.9f, 4.0f, 9.0f, rate);
    VicanekFilter<double> lowCut = makePreampPeak(120.0f, 1.0f, -1.5f, 0.0f, rate);
    TCrownFilter1 input{ rate };
    TriodeStage t1{ PreampStages::tCrownT1, rate };
    PreampControl<TCrownFilter2> gain{ rate };
    TriodeKernelStage<GridLaw::quadratic, false, TriodeCurveMean::secondOrder> t2{ PreampStages::tCrownT2, rate };
    TCrownFilter3 coupling3{ rate };
    TransferStage s1{ PreampStages::tCrownS1, rate };
    TCrownFilter4 coupling4{ rate };
    TriodeKernelStage<GridLaw::quadratic, true, TriodeCurveMean::secondOrder> t3{ PreampStages::tCrownT3, rate };

    auto elements() { return std::tie(presence, lowCut, input, t1, gain, t2, coupling3, s1, coupling4, t3); }
    void turnKnobs(float value) { gain.setParameter(0, value); }
    bool gliding() const { return gain.isActive(); }
};

// Model 10's stage chain: the polynomial grid law, with the first-order mean and with the
// second-order mean on the load line and in the table form.
struct PolynomialChain
{
    VantorFilter1 input{ rate };
    TriodeKernelStage<GridLaw::polynomial, false> t1{ PreampStages::vantorT1, rate };
    PreampControl<VantorFilter2> gain{ rate };
    TriodeKernelStage<GridLaw::polynomial, false, TriodeCurveMean::secondOrder> t2{ PreampStages::vantorT2, rate };
    VantorFilter3 coupling3{ rate };
    TriodeKernelStage<GridLaw::polynomial, false, TriodeCurveMean::secondOrder> t3{ PreampStages::vantorT3, rate };
    VantorFilter4 coupling4{ rate };
    TriodeKernelStage<GridLaw::polynomial, true, TriodeCurveMean::secondOrder> t4{ PreampStages::vantorT4, rate };

    auto elements() { return std::tie(input, t1, gain, t2, coupling3, t3, coupling4, t4); }
    void turnKnobs(float value) { gain.setParameter(0, value); }
    bool gliding() const { return gain.isActive(); }
};

// Model 10's output chain, which has no knob: a transfer stage, a network of inert knobs and a
// first-order stage of the polynomial law.
struct PolynomialOutputChain
{
    TransferStage s1{ PreampStages::vantorS1, rate };
    VantorFilter5 outputNetwork{ rate };
    TriodeKernelStage<GridLaw::polynomial, false> t5{ PreampStages::vantorT5, rate };

    auto elements() { return std::tie(s1, outputNetwork, t5); }
    void turnKnobs(float) {}
    bool gliding() const { return false; }
};

// Model 8's output chain, which has no knob: a three-point mean ahead of a transfer stage and an
// equaliser section.
struct ThreePointChain
{
    ThreePointMean s1Input;
    TransferStage s1{ PreampStages::vh4S1, rate };
    VicanekFilter<double> air = makePreampPeak(22000.0f, 0.07f, 4.5f, 0.0f, rate);

    auto elements() { return std::tie(s1Input, s1, air); }
    void turnKnobs(float) {}
    bool gliding() const { return false; }
};

// Model 9's stage chain and two of its output sections: equaliser sections (three of them, so
// one runs alone beside a pair) and plain gains around the transfer stages.
struct SectionsAndGainsChain
{
    VicanekFilter<double> lowMid = makePreampPeak(270.0f, 2.3f, 8.5f, 3.0f, rate);
    VicanekFilter<double> upperCut = makePreampPeak(4000.0f, 0.55f, -6.0f, 0.0f, rate);
    SvtFilter1 input{ rate };
    TransferStage s1{ PreampStages::svtS1, rate };
    PreampControl<SvtFilter2> gain{ rate };
    PreampGain doubling{ 2.0 };
    TransferStage s2{ PreampStages::svtS2, rate };
    PreampGain halving{ 0.5 };
    VicanekFilter<double> growl = makePreampPeak(400.0f, 4.2f, 6.8f, 0.0f, rate);

    auto elements() { return std::tie(lowMid, upperCut, input, s1, gain, doubling, s2, halving, growl); }
    void turnKnobs(float value) { gain.setParameter(0, value); }
    bool gliding() const { return gain.isActive(); }
};

// The chain as the models run it (through the pipeline where it takes the block), and element
// by element.
template <typename Chain>
void run(Chain& chain, const double* in, double* out, int n)
{
    std::apply([&](auto&... e) { runPreampChain(in, out, n, e...); }, chain.elements());
}

template <typename Chain>
void runElements(Chain& chain, const double* in, double* out, int n)
{
    std::apply([&](auto&... e) { runPreampChainElements(in, out, n, e...); }, chain.elements());
}

} // namespace PreampChainKit
