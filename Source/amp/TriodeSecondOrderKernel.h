#pragma once

// The triode stage with its plate curve taken as the second-order mean (TriodeSecondOrderMean.h):
// the same grid law, cathode step and DC blocker as TriodeStage::Kernel, which the stages that
// pass with the first-order mean keep.
//
// The mean lags the stage's input by one sample, so the plate voltage is formed for the previous
// sample throughout: the load line adds that sample's cathode voltage, and the table form shifts
// the curve by that sample's move of the cathode, through the mean of the curve's slope over the
// two steps around it (the slope sampled where the grid crosses the steep working range would be
// a gate that folds back like the curve itself). The cathode integrates the plain plate current of
// each sample, as in the first-order kernel, so its recurrence takes no division.

#include "Source/amp/TriodeSecondOrderMean.h"
#include "Source/amp/TriodeStage.h"
#include "Source/amp/speed/LocalPiece.h"

namespace Ostrum
{

struct TriodeSecondOrderState
{
    // The antiderivatives of the curve the mean takes: the plate current on the load line, the
    // plate voltage in the table form.
    WeightedCurveSecondAntiderivative integrals;
    TriodeSecondOrderMean mean;
    double h = 0.0;     // the previous sample's effective grid voltage
    double value = 0.0; // the plate-voltage curve there
    double slope = 0.0; // the plate-voltage curve's mean slope over the previous step of h
    double move = 0.0;  // the previous sample's move of the cathode
};

class TriodeStage::SecondOrderKernel : private TriodeStage::KernelCore
{
public:
    [[gnu::always_inline]] explicit SecondOrderKernel(TriodeStage& owner) noexcept
        : KernelCore(owner)
        , state(*owner.secondOrder)
        , d(owner.previous.d)
        , h1(state.h)
        , value1(state.value)
        , slope1(state.slope)
        , move1(state.move)
    {
    }

    template <GridLaw Law, bool TableForm>
    [[gnu::always_inline]] double processSampleOf(double input) noexcept
    {
        u = input;
        VkBefore = Vk;
        d = u - Vk;
        grid = law<Law>(d);
        const double h = grid.h;
        const WeightedCurveSecondAntiderivative::Values at = state.integrals(h);
        Ip = TableForm ? plateCurrent(h) : at.curve;
        Vk = (Vk - leak * Vk) + drive * (Ip + grid.Ig);
        const double mean = state.mean.next(d, at.second, [this](double x) { return state.integrals(law<Law>(x).h); });
        double Vp;
        if constexpr (TableForm)
        {
            const double dh = h - h1;
            // The slope over the step; a step too short for the quotient takes the curve's
            // difference over a short interval around h.
            const double slope = dh > antialiasingMinimumStep || dh < -antialiasingMinimumStep
                                     ? (at.curve - value1) / dh
                                     : ((*plateVoltage)(h + slopeInterval) - (*plateVoltage)(h - slopeInterval)) / (2.0 * slopeInterval);
            Vp = mean - move1 * 0.5 * (slope + slope1);
            slope1 = slope;
            value1 = at.curve;
        }
        else
            Vp = loadLinePlate(Vth, Rth, mean, VkBefore);
        move1 = Vk - VkBefore;
        h1 = h;
        y = dcBlocked(c, y, Vp, Vprev);
        Vprev = Vp;
        return y * scale;
    }

    [[gnu::always_inline]] void finish() noexcept
    {
        state.h = h1;
        state.value = value1;
        state.slope = slope1;
        state.move = move1;
        stage.previous.d = d;
        stage.previous.h = h1;
        storeRecord(d);
    }

private:
    static constexpr double slopeInterval = 1e-4;

    TriodeSecondOrderState& state;
    double d;
    double h1, value1, slope1, move1;
};

} // namespace Ostrum
