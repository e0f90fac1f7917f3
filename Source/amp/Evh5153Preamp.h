#pragma once

// A three-triode high-gain preamplifier with a cold-biased clipping stage after the gain pot and a
// second one at its end.

#include "Source/amp/PreampChainModel.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

class Evh5153Preamp : public PreampChainModel<Evh5153Preamp>
{
public:
    explicit Evh5153Preamp(float rate);
    ~Evh5153Preamp() override;

    void setParameter(int index, float value) override;

private:
    friend PreampChainModel<Evh5153Preamp>;
    auto chainElements() { return std::tie(input, t1, gain, t2, coupling3, s1, coupling4, t3, coupling5, s2); }

    template <typename Run>
    void stageChain(Run&& run)
    {
        run(input, t1, gain, t2, coupling3, s1, coupling4, t3, coupling5, s2);
    }

    Evh5153Filter1 input;
    TriodeStage t1;
    PreampControl<Evh5153Filter2> gain;
    TriodeStage t2;
    Evh5153Filter3 coupling3;
    TransferStage s1;
    Evh5153Filter4 coupling4;
    TriodeStage t3;
    Evh5153Filter5 coupling5;
    TransferStage s2;
};

} // namespace Ostrum
