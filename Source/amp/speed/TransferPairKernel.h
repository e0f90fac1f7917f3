#pragma once

// Two transfer stages (the left and the right of a stereo chain) as one two-lane recurrence: each
// lane is one stage, and every step of its sample (the curve's second antiderivative, the
// second-order mean, the DC blocker) runs for both lanes in one SSE2 operation; only the table
// lookups are per lane. A stage's sample is bounded by its work, not by the latency of its
// recurrence, so two stages interleaved only run every operation twice; here both share it.
//
// Each lane takes Kernel::processSample's formulas (the mean's and the output's, each written once
// over the lane type), and packed arithmetic rounds as scalar arithmetic does, so each lane's
// outputs and the state it leaves are those of its stage's Kernel to the last bit, whatever the
// forms the two lanes' samples take (CurveSecondAntiderivativeLanes.h, SecondOrderMean.h). A
// sample whose step is not finite in either lane (an infinity or a NaN reached a stage) runs each
// lane through its scalar kernel.
//
// The pair runs over two scalar kernels of the stages: it takes their state and constants at
// construction and hands the state back at finish(), whose kernels then finish as usual.

#include "Source/amp/TransferStage.h"
#include "Source/amp/speed/CurveSecondAntiderivativeLanes.h"
#include "framework/dsp/DoubleLanes.h"

namespace Ostrum
{

class TransferStage::PairKernel
{
public:
    [[gnu::always_inline]] PairKernel(Kernel& a, Kernel& b) noexcept
        : lanes{ &a, &b }
        , curves(a.integrals, b.integrals)
        , registers{ DoubleLanes::of(a.registers.c, b.registers.c), DoubleLanes::of(a.registers.scale, b.registers.scale), 0.0, 0.0 }
    {
        load();
    }

    // Kernel::processSample for both lanes.
    [[gnu::always_inline]] DoubleLanes processSample(DoubleLanes x) noexcept
    {
        DoubleLanes v;
        if (!mean.next(curves, x, v)) [[unlikely]]
            return throughKernels(x);
        return registers.output(v);
    }

    // The state back into the two scalar kernels, which finish() next.
    [[gnu::always_inline]] void finish() noexcept { store(); }

private:
    // Each lane's sample through its own kernel, from the state the lanes hold and back.
    DoubleLanes throughKernels(DoubleLanes x) noexcept
    {
        store();
        const double a = lanes[0]->processSample(x.lane0());
        const double b = lanes[1]->processSample(x.lane1());
        load();
        return DoubleLanes::of(a, b);
    }

    [[gnu::always_inline]] void load() noexcept
    {
        Kernel& a = *lanes[0];
        Kernel& b = *lanes[1];
        mean.load(a.mean, b.mean);
        registers.Uprev = DoubleLanes::of(a.registers.Uprev, b.registers.Uprev);
        registers.y = DoubleLanes::of(a.registers.y, b.registers.y);
    }

    [[gnu::always_inline]] void store() noexcept
    {
        Kernel& a = *lanes[0];
        Kernel& b = *lanes[1];
        mean.store(a.mean, b.mean);
        a.registers.Uprev = registers.Uprev.lane0(), b.registers.Uprev = registers.Uprev.lane1();
        a.registers.y = registers.y.lane0(), b.registers.y = registers.y.lane1();
    }

    Kernel* lanes[2];
    CurveSecondAntiderivativeLanes curves;
    SecondOrderAntialiaserOf<DoubleLanes> mean;
    OutputRegisters<DoubleLanes> registers;
};

} // namespace Ostrum
