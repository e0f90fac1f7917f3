/*
 * Holds eleven chain elements by value and lists them in signal order as two runs, one on each
 * side of the tonestack. The base class takes this class as its template argument, reaches the
 * private lists as a friend and passes in the callable that runs them.
 */
#pragma once

// A five-triode preamplifier with the polynomial grid law of its valves; its last triode belongs to
// the output stage after the tonestack.

#include "Source/amp/PreampChainModel.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeKernelStage.h"
#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

class VantorPreamp : public PreampChainModel<VantorPreamp>
{
public:
    explicit VantorPreamp(float rate);
    ~VantorPreamp() override;

    // Index 0 goes to the gain element unchanged; other indices are ignored.
    void setParameter(int index, float value) override;

private:
    friend PreampChainModel<VantorPreamp>;
    // References to the members themselves: stageChain's elements, then outputChain's, so keep
    // this order in step with both.
    auto chainElements() { return std::tie(input, t1, gain, t2, coupling3, t3, coupling4, t4, s1, outputNetwork, t5); }

    template <typename Run>
    void stageChain(Run&& run)
    {
        run(input, t1, gain, t2, coupling3, t3, coupling4, t4);
    }

    template <typename Run>
    void outputChain(Run&& run)
    {
        run(s1, outputNetwork, t5);
    }

    // Members are built in this order, whatever the constructor's initializer list says.
    VantorFilter1 input;
    TriodeKernelStage<GridLaw::polynomial, false> t1;
    PreampControl<VantorFilter2> gain;
    TriodeKernelStage<GridLaw::polynomial, false, TriodeCurveMean::secondOrder> t2;
    VantorFilter3 coupling3;
    TriodeKernelStage<GridLaw::polynomial, false, TriodeCurveMean::secondOrder> t3;
    VantorFilter4 coupling4;
    TriodeKernelStage<GridLaw::polynomial, true, TriodeCurveMean::secondOrder> t4;
    TransferStage s1;
    VantorFilter5 outputNetwork;
    TriodeKernelStage<GridLaw::polynomial, false> t5;
};

} // namespace Ostrum
