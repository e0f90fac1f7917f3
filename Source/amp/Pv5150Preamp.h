/*
 * Holds the twelve elements of one preamplifier chain by value and shows them to PreampChainModel,
 * which it befriends because both accessors are private.
 */
#pragma once

// A five-stage high-gain preamplifier: three triodes and three cold-biased clipping stages.

#include "Source/amp/PreampChainModel.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

class Pv5150Preamp : public PreampChainModel<Pv5150Preamp>
{
public:
    explicit Pv5150Preamp(float rate);
    ~Pv5150Preamp() override;

    // Index 0 moves the gain control; other indices are ignored.
    void setParameter(int index, float value) override;

private:
    friend PreampChainModel<Pv5150Preamp>;
    // std::tie makes a tuple of references, so work on it reaches the members themselves. A new
    // element has to be added here and in stageChain.
    auto chainElements() { return std::tie(input, t1, gain, t2, coupling3, s1, coupling4, t3, coupling5, s2, coupling6, s3); }

    template <typename Run>
    void stageChain(Run&& run)
    {
        run(input, t1, gain, t2, coupling3, s1, coupling4, t3, coupling5, s2, coupling6, s3);
    }

    Pv5150Filter1 input;
    TriodeStage t1;
    PreampControl<Pv5150Filter2> gain;
    TriodeStage t2;
    Pv5150Filter3 coupling3;
    TransferStage s1;
    Pv5150Filter4 coupling4;
    TriodeStage t3;
    Pv5150Filter5 coupling5;
    TransferStage s2;
    Pv5150Filter6 coupling6;
    TransferStage s3;
};

} // namespace Ostrum
