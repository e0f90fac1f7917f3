#pragma once

// The output valves of the power stage: a push-pull pair of one valve type whose plate voltages
// are read from the type's two valve curves, their difference coupled to the output through a
// 10 Hz high-pass (the output transformer does not pass DC).
//
// One object per valve type; the power stage keeps all five and each keeps its own coupling state,
// so switching the type mid-stream continues the newly selected pair where it left off.

#include "Source/amp/ValveCurves.h"
#include "framework/dsp/DoubleLanes.h"

#include <array>
#include <atomic>
#include <memory>

namespace Ostrum
{

// Whether this processor runs AVX2 (and the system saves its registers), so that the push-pull
// loops may evaluate the curves four samples at a time; found on the first call.
bool pushPullQuadsSupported() noexcept;

// The grids' feed of the push-pull loops when it is the samples themselves; the power amplifier
// feeds them from its filter instead, stepped in the same loop (DefaultPoweramp.cpp).
struct GridsAsGiven
{
    double operator()(double x) const noexcept { return x; }
    DoubleLanes operator()(DoubleLanes x) const noexcept { return x; }
};

class BasePushPullCoupledStages
{
public:
    virtual ~BasePushPullCoupledStages() = default;

    BasePushPullCoupledStages(const BasePushPullCoupledStages&) = delete;
    BasePushPullCoupledStages& operator=(const BasePushPullCoupledStages&) = delete;

    // Recomputes the coupling coefficient; the state is kept.
    virtual void setSampleRate(double rate);

    // Plate voltage difference of the pair for the two grid voltages, through the coupling
    // high-pass: y = k (d - previous d + previous y).
    double process(double gridA, double gridB) noexcept
    {
        return couple(couplingCoefficient, curveA(gridA) - curveB(gridB), previousDifference, previousOutput);
    }

    // From in to out (the same buffer or apart), as process for each sample x with the grids at
    // bias + g and bias + phaseGain g, where g = grids(x) is what feeds the grids (GridsAsGiven,
    // or a filter the loop steps sample by sample), with a companion's work carried in the same
    // loop (NothingBeside in LocalPiece.h says what a companion does). With quads, on a processor
    // that has AVX2 (pushPullQuadsSupported), the curves run four samples at a time; otherwise
    // sample by sample. Defined in PushPullPairBeside.h.
    template <typename Grids, typename Companion>
    void processBeside(const double* in, double* out, int n, double bias, double phaseGain, bool quads, Grids& grids,
                       Companion& companion) noexcept;

    // Two pairs (of any types, each with its own bias and samples) in one loop, with the result of
    // a.processBeside followed by b.processBeside to the last bit; grids feeds both (two lanes,
    // a's sample in lane 0). Without quads one two-lane recurrence: the curves' arithmetic and the
    // coupling of both pairs in one SSE2 operation each, only the table reads per lane; with
    // quads each pair's curves four samples at a time and the two couplings as two lanes.
    // Defined in PushPullPairBeside.h.
    template <typename Grids, typename Companion>
    static void processPairBeside(BasePushPullCoupledStages& a, const double* inA, double* outA, double biasA, BasePushPullCoupledStages& b,
                                  const double* inB, double* outB, double biasB, int n, double phaseGain, bool quads, Grids& grids,
                                  Companion& companion) noexcept;

    // Back to the stored pair (the construction state: the quiescent difference and 0).
    virtual void reset();

    // Makes the current state the one reset returns to; with andReset, then resets.
    virtual void storeState(bool andReset);

    double getPreviousDifference() const noexcept { return previousDifference; }
    double getPreviousOutput() const noexcept { return previousOutput; }
    double getCouplingCoefficient() const noexcept { return couplingCoefficient; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getValveType() const noexcept { return type; }

protected:
    BasePushPullCoupledStages(double rate, int valveType);

private:
    // The loops of processBeside and processPairBeside with the curves four samples at a time,
    // compiled for AVX2 (PushPullPairBeside.h).
    template <typename Grids, typename Companion>
    void processQuadsBeside(const double* in, double* out, int n, double bias, double phaseGain, Grids& grids,
                            Companion& companion) noexcept;
    template <typename Grids, typename Companion>
    static void processPairQuadsBeside(BasePushPullCoupledStages& a, const double* inA, double* outA, double biasA,
                                       BasePushPullCoupledStages& b, const double* inB, double* outB, double biasB, int n, double phaseGain,
                                       Grids& grids, Companion& companion) noexcept;

    // One sample of a block: the grids' plate voltages and their coupled difference, with the
    // coupling state in the caller's locals for the block. One pair runs it on doubles with its
    // own curves, two pairs on lanes (DoubleLanes.h) with both pairs' curves (ValveCurveLanes.h):
    // one formula, so that each lane of the pair gives the bits of its pair alone. The loops that
    // run four samples at a time (PushPullPairBeside.h) take its operations in its order.
    template <typename T, typename Curve>
    [[gnu::always_inline]] static T step(T x, T bias, T phaseGain, T coefficient, const Curve& a, const Curve& b, T& lastDifference,
                                         T& lastOutput) noexcept
    {
        return couple(coefficient, a(bias + x) - b(bias + phaseGain * x), lastDifference, lastOutput);
    }

    // Two pairs' coupling state as lanes (a's in lane 0), and back into the pairs.
    static DoubleLanes pairDifference(const BasePushPullCoupledStages& a, const BasePushPullCoupledStages& b) noexcept
    {
        return DoubleLanes::of(a.previousDifference, b.previousDifference);
    }
    static DoubleLanes pairOutput(const BasePushPullCoupledStages& a, const BasePushPullCoupledStages& b) noexcept
    {
        return DoubleLanes::of(a.previousOutput, b.previousOutput);
    }
    static void keepPairState(BasePushPullCoupledStages& a, BasePushPullCoupledStages& b, DoubleLanes lastDifference,
                              DoubleLanes lastOutput) noexcept
    {
        a.previousDifference = lastDifference.lane0();
        a.previousOutput = lastOutput.lane0();
        b.previousDifference = lastDifference.lane1();
        b.previousOutput = lastOutput.lane1();
    }

    template <typename T>
    [[gnu::always_inline]] static T couple(T coefficient, T difference, T& lastDifference, T& lastOutput) noexcept
    {
        const T y = coefficient * (difference - lastDifference + lastOutput);
        lastDifference = difference;
        lastOutput = y;
        return y;
    }

    const int type;
    const ValveCurve& curveA;
    const ValveCurve& curveB;
    double sampleRate = 0.0;
    double previousDifference;
    double previousOutput = 0.0;
    double couplingCoefficient = 0.0;
    double storedDifference;
    double storedOutput = 0.0;
};

// The five types differ only in their curves.
class DefaultPowerStageEL34 final : public BasePushPullCoupledStages
{
public:
    explicit DefaultPowerStageEL34(double rate) : BasePushPullCoupledStages(rate, valveEL34) {}
};

class DefaultPowerStage6L6 final : public BasePushPullCoupledStages
{
public:
    explicit DefaultPowerStage6L6(double rate) : BasePushPullCoupledStages(rate, valve6L6) {}
};

class DefaultPowerStageKT88 final : public BasePushPullCoupledStages
{
public:
    explicit DefaultPowerStageKT88(double rate) : BasePushPullCoupledStages(rate, valveKT88) {}
};

class DefaultPowerStageKT77 final : public BasePushPullCoupledStages
{
public:
    explicit DefaultPowerStageKT77(double rate) : BasePushPullCoupledStages(rate, valveKT77) {}
};

class DefaultPowerStageEL84 final : public BasePushPullCoupledStages
{
public:
    explicit DefaultPowerStageEL84(double rate) : BasePushPullCoupledStages(rate, valveEL84) {}
};

// The valve section: the bias, the phase splitter's gain on the second grid, the selected type
// with its grid offset, and the five pairs.
//
// Threads: the bias and the selected type may be set on the thread that routes parameter changes
// while the audio thread processes (relaxed atomics); the audio thread reads them once per block.
class DefaultPowerStage
{
public:
    // Bias -45 V, 6L6 selected.
    explicit DefaultPowerStage(double rate);
    virtual ~DefaultPowerStage() = default;

    DefaultPowerStage(const DefaultPowerStage&) = delete;
    DefaultPowerStage& operator=(const DefaultPowerStage&) = delete;

    void setSampleRate(double rate);
    void reset();

    // In place: each sample x drives the first grid with bias + offset + x and the second with
    // bias + offset - 1.06 x.
    void process(double* samples, int n) noexcept;

    // From in to out (the same buffer or apart), as process for g = grids(x) of each sample x
    // (see BasePushPullCoupledStages::processBeside), with a companion's work carried in the same
    // loop; defined in PushPullPairBeside.h.
    template <typename Grids, typename Companion>
    void processBeside(const double* in, double* out, int n, Grids& grids, Companion& companion) noexcept;

    // The left and the right channel's stages in one loop, with the result of a.process followed
    // by b.process; each keeps its own type and bias.
    static void processPair(DefaultPowerStage& a, double* samplesA, DefaultPowerStage& b, double* samplesB, int n) noexcept;

    // As processPair from in to out, for the grids' feed of both (two lanes, a's sample in lane
    // 0), with a companion's work carried in the same loop; defined in PushPullPairBeside.h.
    template <typename Grids, typename Companion>
    static void processPairBeside(DefaultPowerStage& a, const double* inA, double* outA, DefaultPowerStage& b, const double* inB,
                                  double* outB, int n, Grids& grids, Companion& companion) noexcept;

    // Whether the loops run the curves four samples at a time (AVX2): on from construction where
    // the processor has it, and never on where it does not. Off, they run a sample at a time (two
    // stages as two lanes), as every x86-64 processor can, with the same results (tests compare
    // the two). Configuration, not for the audio thread; a pair of stages runs the quads only when
    // both do.
    void setQuads(bool on) noexcept { quads = on && pushPullQuadsSupported(); }
    bool getQuads() const noexcept { return quads; }

    // 0..4 selects a type; anything else is ignored.
    void setTube(int index) noexcept;
    int getTube() const noexcept { return tube.load(std::memory_order_relaxed); }

    void setBias(double volts) noexcept { bias.store(volts, std::memory_order_relaxed); }
    double getBias() const noexcept { return bias.load(std::memory_order_relaxed); }

    static constexpr double phaseGain = -1.06;

    // The grid offset of each type added to the bias: EL34 0, 6L6 0, KT88 -12, KT77 +8, EL84 +45 V.
    static constexpr std::array<double, valveTypeCount> tubeOffset = { 0.0, 0.0, -12.0, 8.0, 45.0 };

    BasePushPullCoupledStages& getStages(int type) noexcept { return *stages[(size_t)type]; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    // The selected pair and its first grid's operating point (bias plus the type's offset).
    BasePushPullCoupledStages& selected(double& gridBias) const noexcept;

    double sampleRate;
    std::atomic<double> bias{ -45.0 };
    std::atomic<int> tube{ valve6L6 };
    std::array<std::unique_ptr<BasePushPullCoupledStages>, valveTypeCount> stages;
    bool quads = pushPullQuadsSupported();
};

} // namespace Ostrum
