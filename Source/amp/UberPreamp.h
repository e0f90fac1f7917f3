#pragma once

// A three-triode high-gain preamplifier whose output stage is a cathode follower after the tonestack.

#include "Source/amp/PreampChainModel.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

class UberPreamp : public PreampChainModel<UberPreamp>
{
public:
    explicit UberPreamp(float rate);
    ~UberPreamp() override;

    void setParameter(int index, float value) override;

private:
    friend PreampChainModel<UberPreamp>;
    auto chainElements() { return std::tie(input, t1, gain, t2, coupling3, t3, coupling4, s1, s2); }

    template <typename Run>
    void stageChain(Run&& run)
    {
        run(input, t1, gain, t2, coupling3, t3, coupling4, s1);
    }

    template <typename Run>
    void outputChain(Run&& run)
    {
        run(s2);
    }

    UberFilter1 input;
    TriodeStage t1;
    PreampControl<UberFilter2> gain;
    TriodeStage t2;
    UberFilter3 coupling3;
    TriodeStage t3;
    UberFilter4 coupling4;
    TransferStage s1;
    TransferStage s2;
};

} // namespace Ostrum
