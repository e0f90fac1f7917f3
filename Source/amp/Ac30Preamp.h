#pragma once

// The top-boost preamplifier: one triode, the volume pot, and a gain valve driving a DC-coupled
// follower. The gain valve takes its curves' mean over two steps (TriodeCurveMean::secondOrder):
// driven to full gain by a full-scale input it swings hardest of all the models' stages, and with
// the one-step mean its aliases stood at -50 dB (now -69 dB at worst for 1 to 5 kHz tones, for
// about a quarter more of the model's time).

#include "Source/amp/PreampChainModel.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeKernelStage.h"
#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

class Ac30Preamp : public PreampChainModel<Ac30Preamp>
{
public:
    explicit Ac30Preamp(float rate);
    ~Ac30Preamp() override;

    void setParameter(int index, float value) override;

private:
    friend PreampChainModel<Ac30Preamp>;
    auto chainElements() { return std::tie(input, t1, gain, t2); }

    template <typename Run>
    void stageChain(Run&& run)
    {
        run(input, t1, gain, t2);
    }

    Ac30Filter1 input;
    TriodeStage t1;
    PreampControl<Ac30Filter2> gain;
    TriodeKernelStage<GridLaw::quadratic, true, TriodeCurveMean::secondOrder> t2;
};

} // namespace Ostrum
