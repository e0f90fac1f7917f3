#pragma once

// A high-gain preamplifier voiced by two peak sections at its input, ending in a gain valve on a
// stacked upper valve (its last stage blocks below 80 Hz).

#include "Source/amp/PreampChainModel.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeKernelStage.h"
#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

class TCrownPreamp : public PreampChainModel<TCrownPreamp>
{
public:
    explicit TCrownPreamp(float rate);
    ~TCrownPreamp() override;

    void setParameter(int index, float value) override;

private:
    friend PreampChainModel<TCrownPreamp>;
    auto chainElements() { return std::tie(presence, lowCut, input, t1, gain, t2, coupling3, s1, coupling4, t3); }

    template <typename Run>
    void stageChain(Run&& run)
    {
        run(presence, lowCut, input, t1, gain, t2, coupling3, s1, coupling4, t3);
    }

    VicanekFilter<double> presence;
    VicanekFilter<double> lowCut;
    TCrownFilter1 input;
    TriodeStage t1;
    PreampControl<TCrownFilter2> gain;
    TriodeKernelStage<GridLaw::quadratic, false, TriodeCurveMean::secondOrder> t2;
    TCrownFilter3 coupling3;
    TransferStage s1;
    TCrownFilter4 coupling4;
    TriodeKernelStage<GridLaw::quadratic, true, TriodeCurveMean::secondOrder> t3;
};

} // namespace Ostrum
