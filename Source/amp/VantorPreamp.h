#pragma once

// A five-triode preamplifier with the polynomial grid law of its valves; its last triode belongs to
// the output stage after the tonestack.

#include "Source/amp/PreampChain.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/RigvalePreampModel.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

class VantorPreamp : public RigvalePreampModel
{
public:
    explicit VantorPreamp(float rate);

    void processStages(const double* in, double* out, int n) override;
    void processOutputStage(const double* in, double* out, int n) override;
    void setParameter(int index, float value) override;

protected:
    void onSampleRate(float rate) override;
    void onReset() override;

private:
    VantorFilter1 input;
    TriodeStage t1;
    PreampControl<VantorFilter2> gain;
    TriodeStage t2;
    VantorFilter3 coupling3;
    TriodeStage t3;
    VantorFilter4 coupling4;
    TriodeStage t4;
    TransferStage s1;
    VantorFilter5 outputNetwork;
    TriodeStage t5;
};

} // namespace Ostrum
