/*
 * Carries the parts of the push-pull pairs that are not templates: the processor check, the
 * coupling coefficient, the stored state and the choice of a type. DefaultPowerStage owns one pair
 * for each valve type, keeps them all at the same rate and finds the active one through selected.
 * The plain process and processPair go through the same loops as the Beside forms, with the
 * samples as the grids' feed and a companion that does nothing.
 */
#include "Source/amp/PushPullStages.h"

#include "Source/amp/speed/LocalPiece.h"
#include "Source/amp/speed/PushPullPairBeside.h"

namespace Ostrum
{

bool pushPullQuadsSupported() noexcept
{
    // Asked where stages are built, not on the audio thread. __builtin_cpu_supports reports AVX2
    // only where the system saves its registers too.
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported;
}

// The state starts at the quiescent difference, so that a pair resting there gives 0 at once
// instead of a decaying thump: d - d + 0 = 0.
BasePushPullCoupledStages::BasePushPullCoupledStages(double rate, int valveType)
    : type(valveType)
    , curveA(getValveCurve(valveType, 0))
    , curveB(getValveCurve(valveType, 1))
    , previousDifference(getValveQuiescentDifference(valveType))
    , storedDifference(getValveQuiescentDifference(valveType))
{
    BasePushPullCoupledStages::setSampleRate(rate);
}

void BasePushPullCoupledStages::setSampleRate(double rate)
{
    sampleRate = rate;
    // A one-pole high-pass at 10 Hz: 62.831853 is 2 pi 10 to six decimals.
    const double r = rate / 62.831853;
    // At 48000 Hz r is about 763.94 and the coefficient about 0.99869.
    couplingCoefficient = r / (r + 1.0);
}

void BasePushPullCoupledStages::reset()
{
    previousDifference = storedDifference;
    previousOutput = storedOutput;
}

void BasePushPullCoupledStages::storeState(bool andReset)
{
    storedDifference = previousDifference;
    storedOutput = previousOutput;
    if (andReset)
        reset();
}

DefaultPowerStage::DefaultPowerStage(double rate) : sampleRate(rate)
{
    stages[valveEL34] = std::make_unique<DefaultPowerStageEL34>(rate);
    stages[valve6L6] = std::make_unique<DefaultPowerStage6L6>(rate);
    stages[valveKT88] = std::make_unique<DefaultPowerStageKT88>(rate);
    stages[valveKT77] = std::make_unique<DefaultPowerStageKT77>(rate);
    stages[valveEL84] = std::make_unique<DefaultPowerStageEL84>(rate);
}

void DefaultPowerStage::setSampleRate(double rate)
{
    sampleRate = rate;
    for (auto& s : stages)
        s->setSampleRate(rate);
}

void DefaultPowerStage::reset()
{
    for (auto& s : stages)
        s->reset();
}

void DefaultPowerStage::setTube(int index) noexcept
{
    // The range is checked here because selected indexes both arrays without a check.
    if (index >= 0 && index < valveTypeCount)
        tube.store(index, std::memory_order_relaxed);
}

BasePushPullCoupledStages& DefaultPowerStage::selected(double& gridBias) const noexcept
{
    // Read once, so that the offset and the pair belong to the same type even if setTube runs
    // meanwhile. At the default bias of -45 V, KT88 gets -45 - 12 = -57 V.
    const int type = tube.load(std::memory_order_relaxed);
    gridBias = bias.load(std::memory_order_relaxed) + tubeOffset[(size_t)type];
    return *stages[(size_t)type];
}

void DefaultPowerStage::process(double* samples, int n) noexcept
{
    GridsAsGiven grids;
    NothingBeside nothing;
    processBeside(samples, samples, n, grids, nothing);
}

void DefaultPowerStage::processPair(DefaultPowerStage& a, double* samplesA, DefaultPowerStage& b, double* samplesB, int n) noexcept
{
    GridsAsGiven grids;
    NothingBeside nothing;
    processPairBeside(a, samplesA, samplesA, b, samplesB, samplesB, n, grids, nothing);
}

} // namespace Ostrum
