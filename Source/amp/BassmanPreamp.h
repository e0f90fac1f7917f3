#pragma once

// The tweed bass amplifier's preamplifier: one triode, the volume pot, and the gain stage driving the
// cathode follower of the tonestack.

#include "Source/amp/PreampChainModel.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

class BassmanPreamp : public PreampChainModel<BassmanPreamp>
{
public:
    explicit BassmanPreamp(float rate);
    ~BassmanPreamp() override;

    void setParameter(int index, float value) override;

private:
    friend PreampChainModel<BassmanPreamp>;
    auto chainElements() { return std::tie(input, t1, gain, s1); }

    template <typename Run>
    void stageChain(Run&& run)
    {
        run(input, t1, gain, s1);
    }

    BassmanFilter1 input;
    TriodeStage t1;
    PreampControl<BassmanFilter2> gain;
    TransferStage s1;
};

} // namespace Ostrum
