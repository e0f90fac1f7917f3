#pragma once

// The loops of the push-pull stages with a companion's work inside them. A push-pull pair
// waits on its coupling recursion only briefly and spends most of a sample on its valve curves;
// an owner whose next step is a recursion of its own over these samples (the power amplifier's
// sag detector) runs it a piece behind, beside the curves, instead of in a pass that waits on
// each of its samples alone.

#include "Source/amp/LocalPiece.h"
#include "Source/amp/PushPullStages.h"
#include "Source/amp/ValveCurveLanes.h"

namespace Ostrum
{

template <typename Companion>
void BasePushPullCoupledStages::processBeside(double* samples, int n, double bias, double phaseGain, Companion& companion) noexcept
{
    // The coupling recursion runs in the same loop as the plate voltages, so that its chain of
    // dependent operations overlaps their evaluation instead of waiting for a pass of its own.
    double lastDifference = previousDifference;
    double lastOutput = previousOutput;
    runThroughLocalPiece(
        samples, samples, n,
        [&](double x) { return step(x, bias, phaseGain, couplingCoefficient, curveA, curveB, lastDifference, lastOutput); }, companion);
    previousDifference = lastDifference;
    previousOutput = lastOutput;
}

template <typename Companion>
void BasePushPullCoupledStages::processPairBeside(BasePushPullCoupledStages& a, double* samplesA, double biasA,
                                                  BasePushPullCoupledStages& b, double* samplesB, double biasB, int n, double phaseGain,
                                                  Companion& companion) noexcept
{
    const ValveCurveLanes curvesA(a.curveA, b.curveA), curvesB(a.curveB, b.curveB);
    const DoubleLanes bias = DoubleLanes::of(biasA, biasB), coefficient = DoubleLanes::of(a.couplingCoefficient, b.couplingCoefficient);
    DoubleLanes lastDifference = DoubleLanes::of(a.previousDifference, b.previousDifference);
    DoubleLanes lastOutput = DoubleLanes::of(a.previousOutput, b.previousOutput);
    runLanePairThroughLocalPiece(
        n, samplesA, samplesA, samplesB, samplesB,
        [&](DoubleLanes x) { return step(x, bias, DoubleLanes(phaseGain), coefficient, curvesA, curvesB, lastDifference, lastOutput); },
        companion);
    a.previousDifference = lastDifference.lane0();
    a.previousOutput = lastOutput.lane0();
    b.previousDifference = lastDifference.lane1();
    b.previousOutput = lastOutput.lane1();
}

template <typename Companion>
void DefaultPowerStage::processBeside(double* samples, int n, Companion& companion) noexcept
{
    double g0 = 0.0;
    selected(g0).processBeside(samples, n, g0, phaseGain, companion);
}

template <typename Companion>
void DefaultPowerStage::processPairBeside(DefaultPowerStage& a, double* samplesA, DefaultPowerStage& b, double* samplesB, int n,
                                          Companion& companion) noexcept
{
    double biasA = 0.0, biasB = 0.0;
    BasePushPullCoupledStages& stagesA = a.selected(biasA);
    BasePushPullCoupledStages& stagesB = b.selected(biasB);
    BasePushPullCoupledStages::processPairBeside(stagesA, samplesA, biasA, stagesB, samplesB, biasB, n, phaseGain, companion);
}

} // namespace Ostrum
