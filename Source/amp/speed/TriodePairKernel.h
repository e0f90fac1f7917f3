#pragma once

// Two first-order triode stages of one grid law and plate form (the left and the right of a
// stereo chain) as one two-lane recurrence: each lane is one stage, and every step of the sample
// (the grid law, the cathode step, the plate curves' lookups and means, the table form's cathode
// shift, the DC blocker) runs for both lanes in one SSE2 operation; only the table lookups are
// per lane. A stage alone waits on the latency of its cathode recurrence; two stages interleaved
// overlap two such chains but issue every operation twice. Here both share one chain of half the
// operations.
//
// Each lane takes the scalar kernel's formulas (KernelCore's, the grid laws', the curves') in the
// same order, and packed arithmetic rounds as scalar arithmetic does, so each lane's outputs and
// the state it leaves are those of its stage's Kernel to the last bit. Where the scalar kernel
// branches, the lanes take the side both lanes take, or compute both sides and keep each lane's
// own; what is rare on a signal (a lookup outside the table or on a split interval, a step too
// short for a quotient) takes the scalar code for the lanes that need it.
//
// The pair runs over two scalar kernels of the stages: it takes their state and constants at
// construction and hands the state back at finish(), whose kernels then finish as usual.

#include "Source/amp/TriodeStage.h"
#include "Source/amp/speed/CurveLanes.h"
#include "framework/dsp/DoubleLanes.h"

#include <type_traits>

namespace Ostrum
{

template <bool TableForm>
class TriodeStage::PairKernel
{
public:
    [[gnu::always_inline]] PairKernel(Kernel& a, Kernel& b) noexcept
        : lanes{ &a, &b }
        , curves(curvesOf(a.stage, b.stage))
        , quadratic(DoubleLanes::of(a.quadratic.gs, b.quadratic.gs))
        , polynomial(DoubleLanes::of(a.polynomial.gs, b.polynomial.gs))
        , leak(DoubleLanes::of(a.leak, b.leak))
        , drive(DoubleLanes::of(a.drive, b.drive))
        , Vth(DoubleLanes::of(a.Vth, b.Vth))
        , Rth(DoubleLanes::of(a.Rth, b.Rth))
        , c(DoubleLanes::of(a.c, b.c))
        , scale(DoubleLanes::of(a.scale, b.scale))
    {
        eachState([](DoubleLanes& lanesValue, double& lane0, double& lane1) { lanesValue = DoubleLanes::of(lane0, lane1); });
    }

    template <GridLaw Law>
    [[gnu::always_inline]] DoubleLanes processSampleOf(DoubleLanes input) noexcept
    {
        u = input;
        VkBefore = Vk;
        const DoubleLanes d = u - Vk;
        if constexpr (Law == GridLaw::polynomial)
            grid = polynomial.relative(d);
        else
            grid = quadratic.relative(d);
        const DoubleLanes h = grid.h;
        const Previous before = last;
        // As in the scalar kernel: the cathode integrates the sample's own plate current; on the
        // load line the lookup of the antiderivative gives it as well.
        DoubleLanes Vp, plateCurrentArea = 0.0, plateVoltageArea = 0.0, plateVoltageValue = 0.0;
        if constexpr (TableForm)
        {
            Ip = curves.current(h);
            Vk = KernelCore::cathodeStep(Vk, leak, drive, grid.Ig, Ip);
            const CurveAntiderivativeLanes::WithCurve voltage = curves.voltage.withCurve(h);
            plateVoltageArea = voltage.antiderivative;
            plateVoltageValue = voltage.curve;
            const DoubleLanes move = Vk - VkBefore;
            const DoubleLanes dh = h - before.h;
            const CurveTableLanes& curve = curves.voltage.curves();
            const DoubleLanes shift =
                inLanesElse(quotientSteps(dh), KernelCore::cathodeShift(move, plateVoltageValue, before.plateVoltageValue, dh),
                            [&](int lane) { return curve.lane(lane)(h.lane(lane) - move.lane(lane)) - plateVoltageValue.lane(lane); });
            Vp = antialiasedValue(d - before.d, plateVoltageArea, before.plateVoltage,
                                  [&](int lane) { return midpoint(curve, lane, h, before.h); })
                 + shift;
        }
        else
        {
            const CurveAntiderivativeLanes::WithCurve current = curves.current.withCurve(h);
            Ip = current.curve;
            Vk = KernelCore::cathodeStep(Vk, leak, drive, grid.Ig, Ip);
            plateCurrentArea = current.antiderivative;
            const DoubleLanes mean = antialiasedValue(d - before.d, plateCurrentArea, before.plateCurrent,
                                                      [&](int lane) { return midpoint(curves.current.curves(), lane, h, before.h); });
            Vp = KernelCore::loadLinePlate(Vth, Rth, mean, Vk);
        }
        y = KernelCore::dcBlocked(c, y, Vp, Vprev);
        Vprev = Vp;
        last = { d, h, plateCurrentArea, plateVoltageArea, plateVoltageValue };
        return y * scale;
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
    // The lookups of the plate form: on the load line the plate current's antiderivative, in the
    // table form the plate-current curve and the plate voltage's antiderivative.
    struct LoadLineCurves
    {
        CurveAntiderivativeLanes current;
    };

    struct TableFormCurves
    {
        CurveTableLanes current;
        CurveAntiderivativeLanes voltage;
    };

    using Curves = std::conditional_t<TableForm, TableFormCurves, LoadLineCurves>;

    [[gnu::always_inline]] static Curves curvesOf(const TriodeStage& a, const TriodeStage& b) noexcept
    {
        if constexpr (TableForm)
            return { { *a.constants.plateCurrent, *b.constants.plateCurrent }, { *a.plateVoltageIntegral, *b.plateVoltageIntegral } };
        else
            return { { a.plateCurrentIntegral, b.plateCurrentIntegral } };
    }

    // A lane's curve at the midpoint of its step, for a step too short for the quotient.
    [[gnu::always_inline]] static double midpoint(const CurveTableLanes& curve, int lane, DoubleLanes h, DoubleLanes previousH) noexcept
    {
        return curve.lane(lane)(0.5 * (h.lane(lane) + previousH.lane(lane)));
    }

    // visit(lanes field, lane 0's scalar field, lane 1's) for every part of the running state.
    template <typename Visit>
    [[gnu::always_inline]] void eachState(Visit&& visit) noexcept
    {
        Kernel& a = *lanes[0];
        Kernel& b = *lanes[1];
        visit(Vk, a.Vk, b.Vk);
        visit(Vprev, a.Vprev, b.Vprev);
        visit(y, a.y, b.y);
        visit(Ip, a.Ip, b.Ip);
        visit(grid.Ig, a.grid.Ig, b.grid.Ig);
        visit(grid.h, a.grid.h, b.grid.h);
        visit(u, a.u, b.u);
        visit(VkBefore, a.VkBefore, b.VkBefore);
        visit(last.d, a.last.d, b.last.d);
        visit(last.h, a.last.h, b.last.h);
        visit(last.plateCurrent, a.last.plateCurrent, b.last.plateCurrent);
        visit(last.plateVoltage, a.last.plateVoltage, b.last.plateVoltage);
        visit(last.plateVoltageValue, a.last.plateVoltageValue, b.last.plateVoltageValue);
    }

    // The previous sample's Antialiasing, lane by lane.
    struct Previous
    {
        DoubleLanes d, h, plateCurrent, plateVoltage, plateVoltageValue;
    };

    Kernel* lanes[2];
    Curves curves;
    QuadraticGridLawOf<DoubleLanes> quadratic;
    PolynomialGridLawOf<DoubleLanes> polynomial;
    DoubleLanes leak, drive, Vth, Rth, c, scale;
    DoubleLanes Vk, Vprev, y, Ip;
    RelativeGridSolutionOf<DoubleLanes> grid;
    DoubleLanes u, VkBefore;
    Previous last;
};

} // namespace Ostrum
