#pragma once

// The memoryless transfer stage of the preamplifier models: a whole valve stage (a cathode
// follower, a cold-biased clipper, a gain stage driving a follower) reduced to the output voltage
// it gives for each input voltage, followed by the stages' 10 Hz DC blocker and an output scale.
// It starts with the blocker's memory at the output for silence, so silence gives silence.
//
// The curve is taken as its second-order mean over the last two steps of the input
// (CurveAntiderivative.h): the stages clip hard, a few of them from a swing of hundreds of volts,
// and their sampled edges would otherwise fold back into the audible band. The mean delays the
// stage's output by one sample.

#include "Source/amp/CurveAntiderivative.h"
#include "Source/amp/CurveTable.h"

namespace Ostrum
{

struct TransferStageConstants
{
    const CurveTable* transfer;
    double dcBlockerDivisor; // r = fs / divisor
    double outputScale;
    double quiescentOutput;  // T(0)
    double outputResistance; // Rout, the source of the next network
};

struct TransferStageRecord
{
    double fs;
    double dt;
    double Uprev; // table output of the previous sample
    double y;     // DC blocker output
    double c;     // DC blocker coefficient
    double Rout;
};

class TransferStage
{
public:
    // Allocates the antiderivatives of the curve.
    TransferStage(const TransferStageConstants& stageConstants, float sampleRate);

    // dt and the DC blocker follow the rate; the signal state stays.
    void setSampleRate(float sampleRate) noexcept;

    // Back to the state for silence; the rate stays.
    void reset() noexcept;

    // in and out may be the same buffer; n of 0 or less changes nothing.
    void process(const double* in, double* out, int n) noexcept;

    // a.process(inA, outA, n) and then b.process(inB, outB, n), to the last bit of output and
    // state, for any two stages (the left and the right of a stereo chain; two stages, never one
    // twice): the two run as one two-lane vector recurrence (TransferPairKernel.h), so that a
    // sample's work is done once for both. Each side may work in place; the two sides' buffers
    // must not overlap.
    static void processPair(TransferStage& a, TransferStage& b, const double* inA, double* outA, const double* inB, double* outB,
                            int n) noexcept;

    const TransferStageRecord& getRecord() const noexcept { return record; }
    const TransferStageConstants& getConstants() const noexcept { return constants; }
    double getOutputResistance() const noexcept { return record.Rout; }

    template <typename T>
    struct OutputRegisters;
    class Kernel;
    class PairKernel;

private:
    const TransferStageConstants& constants;
    TransferStageRecord record;
    CurveSecondAntiderivative transferIntegrals;
    SecondOrderAntialiaser antialiaser;
};

// The DC blocker and the output scale after the curve's mean, over a lane type T: one stage's
// (doubles) or two stages' at once (DoubleLanes, TransferPairKernel.h), each lane with its own.
template <typename T>
struct TransferStage::OutputRegisters
{
    // The stage's output for the curve's value v: the DC blocker's next output from its last, v
    // and the value before, scaled.
    [[gnu::always_inline]] T output(T v) noexcept
    {
        y = c * (y + v - Uprev);
        Uprev = v;
        return y * scale;
    }

    T c, scale;
    T Uprev, y;
};

// The stage sample by sample with its state in locals, written back by finish(), for callers that
// interleave elements sample by sample (as TriodeStage::Kernel); the block form runs on it too.
class TransferStage::Kernel
{
public:
    explicit Kernel(TransferStage& owner) noexcept
        : stage(owner)
        , integrals(owner.transferIntegrals)
        , registers{ owner.record.c, owner.constants.outputScale, owner.record.Uprev, owner.record.y }
        , mean(owner.antialiaser)
    {
    }

    [[gnu::always_inline]] double processSample(double x) noexcept { return registers.output(mean.next(integrals, x)); }

    void finish() noexcept
    {
        stage.record.Uprev = registers.Uprev;
        stage.record.y = registers.y;
        stage.antialiaser = mean;
    }

private:
    friend class TransferStage::PairKernel;

    TransferStage& stage;
    const CurveSecondAntiderivative& integrals;
    OutputRegisters<double> registers;
    SecondOrderAntialiaser mean;
};

} // namespace Ostrum
