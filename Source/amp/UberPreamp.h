#pragma once

// A three-triode high-gain preamplifier whose output stage is a cathode follower after the tonestack.

#include "Source/amp/PreampChain.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/RigvalePreampModel.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

class UberPreamp : public RigvalePreampModel
{
public:
    explicit UberPreamp(float rate);

    void processStages(const double* in, double* out, int n) override;
    void processOutputStage(const double* in, double* out, int n) override;
    void setParameter(int index, float value) override;

protected:
    void onSampleRate(float rate) override;
    void onReset() override;

private:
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
