/*
 * Keeps ten elements by value and splits them into two runs, presence to t3 and s1Input to air,
 * which the base class executes through its friend access.
 */
#pragma once

// A three-triode high-gain preamplifier whose output stage (a follower and a broad top-end lift)
// comes after the tonestack.

#include "Source/amp/PreampChainModel.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/ThreePointMean.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeKernelStage.h"
#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

class Vh4Preamp : public PreampChainModel<Vh4Preamp>
{
public:
    explicit Vh4Preamp(float rate);
    ~Vh4Preamp() override;

    // Acts on index 0 alone, which sets the gain.
    void setParameter(int index, float value) override;

private:
    friend PreampChainModel<Vh4Preamp>;
    auto chainElements() { return std::tie(presence, input, t1, gain, t2, coupling3, t3, s1Input, s1, air); }

    template <typename Run>
    void stageChain(Run&& run)
    {
        // The presence peak comes ahead of the triodes, so it shapes what drives them; as they are
        // nonlinear, moving it behind them would give a different sound.
        run(presence, input, t1, gain, t2, coupling3, t3);
    }

    template <typename Run>
    void outputChain(Run&& run)
    {
        run(s1Input, s1, air);
    }

    VicanekFilter<double> presence;
    Vh4Filter1 input;
    TriodeStage t1;
    PreampControl<Vh4Filter2> gain;
    TriodeKernelStage<GridLaw::quadratic, false, TriodeCurveMean::secondOrder> t2;
    Vh4Filter3 coupling3;
    TriodeKernelStage<GridLaw::quadratic, true, TriodeCurveMean::secondOrder> t3;
    // Default-constructed: unlike the other elements, it gets no rate from the constructor.
    ThreePointMean s1Input;
    TransferStage s1;
    VicanekFilter<double> air;
};

} // namespace Ostrum
