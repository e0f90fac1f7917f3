#pragma once

// Two first-order triode stages of one grid law and plate form (the left and the right of a
// stereo chain, or two of one channel's chain) as one two-lane recurrence: each lane is one stage,
// and every step of the sample (the grid law, the cathode step, the plate curves' lookups and
// means, the table form's cathode shift, the DC blocker) runs for both lanes in one SSE2
// operation; only the table lookups are per lane. A stage alone waits on the latency of its
// cathode recurrence; two stages interleaved overlap two such chains but issue every operation
// twice. Here both share one chain of half the operations.
//
// The sample is the scalar kernel's own formula (TriodeStage::firstOrderSample) over DoubleLanes,
// and packed arithmetic rounds as scalar arithmetic does, so each lane's outputs and the state it
// leaves are those of its stage's Kernel to the last bit. Where the formula chooses, the lanes
// take the side both lanes take, or compute both sides and keep each lane's own; what is rare on a
// signal (a lookup outside the table or on a split interval, a step too short for a quotient)
// takes the scalar code for the lanes that need it.
//
// The pair runs over two scalar kernels of the stages: it takes their state and constants at
// construction and hands the state back at finish(), whose kernels then finish as usual.

#include "Source/amp/TriodeStage.h"
#include "Source/amp/speed/CurveLanes.h"
#include "framework/dsp/DoubleLanes.h"

namespace Ostrum
{

template <bool TableForm>
class TriodeStage::PairKernel
{
public:
    [[gnu::always_inline]] PairKernel(Kernel& a, Kernel& b) noexcept
        : lanes{ &a, &b }
        , curves(curvesOf(a.stage, b.stage))
        , registers{ QuadraticGridLawOf<DoubleLanes>(DoubleLanes::of(a.quadratic.gs, b.quadratic.gs)),
                     PolynomialGridLawOf<DoubleLanes>(DoubleLanes::of(a.polynomial.gs, b.polynomial.gs)),
                     DoubleLanes::of(a.leak, b.leak),
                     DoubleLanes::of(a.drive, b.drive),
                     DoubleLanes::of(a.Vth, b.Vth),
                     DoubleLanes::of(a.Rth, b.Rth),
                     DoubleLanes::of(a.c, b.c),
                     DoubleLanes::of(a.scale, b.scale) }
    {
        eachState([](DoubleLanes& lanesValue, double& lane0, double& lane1) { lanesValue = DoubleLanes::of(lane0, lane1); });
    }

    template <GridLaw Law>
    [[gnu::always_inline]] DoubleLanes processSampleOf(DoubleLanes input) noexcept
    {
        return firstOrderSample<Law, TableForm>(registers, last, curves, input);
    }

    // The state back into the two scalar kernels, which finish() next.
    [[gnu::always_inline]] void finish() noexcept
    {
        eachState([](DoubleLanes& lanesValue, double& lane0, double& lane1) {
            lane0 = lanesValue.lane0();
            lane1 = lanesValue.lane1();
        });
    }

private:
    using Curves = TriodeCurvesOf<CurveTableLanes, CurveAntiderivativeLanes, TableForm>;

    [[gnu::always_inline]] static Curves curvesOf(const TriodeStage& a, const TriodeStage& b) noexcept
    {
        if constexpr (TableForm)
            return { { *a.constants.plateCurrent, *b.constants.plateCurrent }, { *a.plateVoltageIntegral, *b.plateVoltageIntegral } };
        else
            return { { a.plateCurrentIntegral, b.plateCurrentIntegral } };
    }

    // visit(lanes field, lane 0's scalar field, lane 1's) for every part of the running state.
    template <typename Visit>
    [[gnu::always_inline]] void eachState(Visit&& visit) noexcept
    {
        Kernel& a = *lanes[0];
        Kernel& b = *lanes[1];
        visit(registers.Vk, a.Vk, b.Vk);
        visit(registers.Vprev, a.Vprev, b.Vprev);
        visit(registers.y, a.y, b.y);
        visit(registers.Ip, a.Ip, b.Ip);
        visit(registers.grid.Ig, a.grid.Ig, b.grid.Ig);
        visit(registers.grid.h, a.grid.h, b.grid.h);
        visit(registers.u, a.u, b.u);
        visit(registers.VkBefore, a.VkBefore, b.VkBefore);
        visit(last.d, a.last.d, b.last.d);
        visit(last.h, a.last.h, b.last.h);
        visit(last.plateCurrent, a.last.plateCurrent, b.last.plateCurrent);
        visit(last.plateVoltage, a.last.plateVoltage, b.last.plateVoltage);
        visit(last.plateVoltageValue, a.last.plateVoltageValue, b.last.plateVoltageValue);
    }

    Kernel* lanes[2];
    Curves curves;
    KernelRegisters<DoubleLanes> registers;
    AntialiasingOf<DoubleLanes> last;
};

} // namespace Ostrum
