#pragma once

// A five-stage high-gain preamplifier: three triodes and three cold-biased clipping stages.

#include "Source/amp/PreampChain.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/RigvalePreampModel.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

class Pv5150Preamp : public RigvalePreampModel
{
public:
    explicit Pv5150Preamp(float rate);

    void processStages(const double* in, double* out, int n) override;
    void setParameter(int index, float value) override;

protected:
    void onSampleRate(float rate) override;
    void onReset() override;

private:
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
