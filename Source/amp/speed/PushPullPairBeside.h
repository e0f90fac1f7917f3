#pragma once

// The loops of the push-pull stages, with what feeds their grids and a companion's work inside
// them. A push-pull pair waits on its coupling recursion only briefly and spends most of a sample
// on its valve curves; an owner whose steps before and after the stages are recursions of their
// own over these samples (the power amplifier's filter, and its sag detector a piece behind) runs
// them beside the curves, instead of in passes that wait on each of their samples alone.
//
// The curves have no memory: with quads (AVX2) a loop evaluates each curve at four successive
// samples in one register and runs the coupling recursion through the four differences; the
// samples of a piece that fill no group of four, and every sample without quads, take the step
// of one sample (for two pairs, the two-lane step). Each sample's plate voltages come from the
// same operations either way.

#include "Source/amp/PushPullStages.h"
#include "Source/amp/speed/LocalPiece.h"
#include "Source/amp/speed/ValveCurveLanes.h"
#include "Source/amp/speed/ValveCurveQuads.h"

#include <immintrin.h>

#include <type_traits>

namespace Ostrum
{

namespace PushPullQuadDetail
{
// The grid feed of four successive samples of one pair from x on.
template <typename Grids>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d gridsOfFour(Grids& grids, const double* x) noexcept
{
    if constexpr (std::is_same_v<Grids, GridsAsGiven>)
        return _mm256_loadu_pd(x);
    else
    {
        alignas(32) double g[4];
        for (int j = 0; j < 4; ++j)
            g[j] = grids(x[j]);
        return _mm256_load_pd(g);
    }
}

// The same for two pairs whose feed runs as two lanes (a's sample in lane 0).
template <typename Grids>
[[gnu::target("avx2"), gnu::always_inline]] inline void gridsOfFour(Grids& grids, const double* xA, const double* xB, __m256d& gA,
                                                                    __m256d& gB) noexcept
{
    if constexpr (std::is_same_v<Grids, GridsAsGiven>)
    {
        gA = _mm256_loadu_pd(xA);
        gB = _mm256_loadu_pd(xB);
    }
    else
    {
        alignas(32) double a[4], b[4];
        for (int j = 0; j < 4; ++j)
        {
            const DoubleLanes g = grids(DoubleLanes::of(xA[j], xB[j]));
            a[j] = g.lane0();
            b[j] = g.lane1();
        }
        gA = _mm256_load_pd(a);
        gB = _mm256_load_pd(b);
    }
}

// The plate-voltage differences of one pair at four samples' grids g: curve a at bias + g minus
// curve b at bias + phaseGain g, the scalar step's operations.
[[gnu::target("avx2"), gnu::always_inline]] inline void differencesOfFour(const ValveCurveQuad& a, const ValveCurveQuad& b, __m256d bias,
                                                                          __m256d phaseGain, __m256d g, double* difference) noexcept
{
    _mm256_store_pd(difference, _mm256_sub_pd(a(_mm256_add_pd(bias, g)), b(_mm256_add_pd(bias, _mm256_mul_pd(phaseGain, g)))));
}
} // namespace PushPullQuadDetail

template <typename Grids, typename Companion>
void BasePushPullCoupledStages::processBeside(const double* in, double* out, int n, double bias, double phaseGain, bool quads, Grids& grids,
                                              Companion& companion) noexcept
{
    if (quads)
    {
        processQuadsBeside(in, out, n, bias, phaseGain, grids, companion);
        return;
    }
    // The coupling recursion runs in the same loop as the plate voltages, so that its chain of
    // dependent operations overlaps their evaluation instead of waiting for a pass of its own.
    Grids feed = grids;
    double lastDifference = previousDifference;
    double lastOutput = previousOutput;
    runThroughLocalPiece(
        in, out, n,
        [&](double x) { return step(feed(x), bias, phaseGain, couplingCoefficient, curveA, curveB, lastDifference, lastOutput); },
        companion);
    grids = feed;
    previousDifference = lastDifference;
    previousOutput = lastOutput;
}

template <typename Grids, typename Companion>
[[gnu::target("avx2"), gnu::flatten]] void BasePushPullCoupledStages::processQuadsBeside(const double* in, double* out, int n, double bias,
                                                                                         double phaseGain, Grids& grids,
                                                                                         Companion& companion) noexcept
{
    // The feed (a filter's state, say) in locals of this loop: the companion's stores cannot
    // reach them, so they stay in registers.
    Grids feed = grids;
    const ValveCurveQuad quadA(curveA), quadB(curveB);
    const double coefficient = couplingCoefficient;
    const __m256d biasQuad = _mm256_set1_pd(bias), phaseGainQuad = _mm256_set1_pd(phaseGain);
    double lastDifference = previousDifference;
    double lastOutput = previousOutput;
    runGroupsThroughLocalPiece<4, 1>(
        n, { in }, { out },
        [&](const double* const* x, double* const* y) __attribute__((target("avx2"))) {
            alignas(32) double difference[4];
            PushPullQuadDetail::differencesOfFour(quadA, quadB, biasQuad, phaseGainQuad, PushPullQuadDetail::gridsOfFour(feed, x[0]),
                                                  difference);
            for (int j = 0; j < 4; ++j)
                y[0][j] = couple(coefficient, difference[j], lastDifference, lastOutput);
        },
        [&](const double* const* x, double* const* y) {
            y[0][0] = step(feed(x[0][0]), bias, phaseGain, coefficient, curveA, curveB, lastDifference, lastOutput);
        },
        companion);
    grids = feed;
    previousDifference = lastDifference;
    previousOutput = lastOutput;
}

template <typename Grids, typename Companion>
void BasePushPullCoupledStages::processPairBeside(BasePushPullCoupledStages& a, const double* inA, double* outA, double biasA,
                                                  BasePushPullCoupledStages& b, const double* inB, double* outB, double biasB, int n,
                                                  double phaseGain, bool quads, Grids& grids, Companion& companion) noexcept
{
    if (quads)
    {
        processPairQuadsBeside(a, inA, outA, biasA, b, inB, outB, biasB, n, phaseGain, grids, companion);
        return;
    }
    Grids feed = grids;
    const ValveCurveLanes curvesA(a.curveA, b.curveA), curvesB(a.curveB, b.curveB);
    const DoubleLanes bias = DoubleLanes::of(biasA, biasB), coefficient = DoubleLanes::of(a.couplingCoefficient, b.couplingCoefficient);
    DoubleLanes lastDifference = pairDifference(a, b), lastOutput = pairOutput(a, b);
    runLanePairThroughLocalPiece(
        n, inA, outA, inB, outB,
        [&](DoubleLanes x) {
            return step(feed(x), bias, DoubleLanes(phaseGain), coefficient, curvesA, curvesB, lastDifference, lastOutput);
        },
        companion);
    grids = feed;
    keepPairState(a, b, lastDifference, lastOutput);
}

template <typename Grids, typename Companion>
[[gnu::target("avx2"), gnu::flatten]] void
BasePushPullCoupledStages::processPairQuadsBeside(BasePushPullCoupledStages& a, const double* inA, double* outA, double biasA,
                                                  BasePushPullCoupledStages& b, const double* inB, double* outB, double biasB, int n,
                                                  double phaseGain, Grids& grids, Companion& companion) noexcept
{
    Grids feed = grids;
    const ValveCurveQuad quadAA(a.curveA), quadAB(a.curveB), quadBA(b.curveA), quadBB(b.curveB);
    const ValveCurveLanes curvesA(a.curveA, b.curveA), curvesB(a.curveB, b.curveB);
    const DoubleLanes bias = DoubleLanes::of(biasA, biasB), coefficient = DoubleLanes::of(a.couplingCoefficient, b.couplingCoefficient);
    const __m256d biasQuadA = _mm256_set1_pd(biasA), biasQuadB = _mm256_set1_pd(biasB), phaseGainQuad = _mm256_set1_pd(phaseGain);
    DoubleLanes lastDifference = pairDifference(a, b), lastOutput = pairOutput(a, b);
    runGroupsThroughLocalPiece<4, 2>(
        n, { inA, inB }, { outA, outB },
        [&](const double* const* x, double* const* y) __attribute__((target("avx2"))) {
            __m256d gA, gB;
            PushPullQuadDetail::gridsOfFour(feed, x[0], x[1], gA, gB);
            alignas(32) double differenceA[4], differenceB[4];
            PushPullQuadDetail::differencesOfFour(quadAA, quadAB, biasQuadA, phaseGainQuad, gA, differenceA);
            PushPullQuadDetail::differencesOfFour(quadBA, quadBB, biasQuadB, phaseGainQuad, gB, differenceB);
            for (int j = 0; j < 4; ++j)
            {
                const DoubleLanes coupled =
                    couple(coefficient, DoubleLanes::of(differenceA[j], differenceB[j]), lastDifference, lastOutput);
                y[0][j] = coupled.lane0();
                y[1][j] = coupled.lane1();
            }
        },
        [&](const double* const* x, double* const* y) {
            const DoubleLanes coupled = step(feed(DoubleLanes::of(x[0][0], x[1][0])), bias, DoubleLanes(phaseGain), coefficient, curvesA,
                                             curvesB, lastDifference, lastOutput);
            y[0][0] = coupled.lane0();
            y[1][0] = coupled.lane1();
        },
        companion);
    grids = feed;
    keepPairState(a, b, lastDifference, lastOutput);
}

template <typename Grids, typename Companion>
void DefaultPowerStage::processBeside(const double* in, double* out, int n, Grids& grids, Companion& companion) noexcept
{
    double g0 = 0.0;
    selected(g0).processBeside(in, out, n, g0, phaseGain, quads, grids, companion);
}

template <typename Grids, typename Companion>
void DefaultPowerStage::processPairBeside(DefaultPowerStage& a, const double* inA, double* outA, DefaultPowerStage& b, const double* inB,
                                          double* outB, int n, Grids& grids, Companion& companion) noexcept
{
    double biasA = 0.0, biasB = 0.0;
    BasePushPullCoupledStages& stagesA = a.selected(biasA);
    BasePushPullCoupledStages& stagesB = b.selected(biasB);
    BasePushPullCoupledStages::processPairBeside(stagesA, inA, outA, biasA, stagesB, inB, outB, biasB, n, phaseGain, a.quads && b.quads,
                                                 grids, companion);
}

} // namespace Ostrum
