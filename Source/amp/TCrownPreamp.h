#pragma once

// A high-gain preamplifier voiced by two peak sections at its input, ending in a gain valve on a
// stacked upper valve (its last stage blocks below 80 Hz).

#include "Source/amp/PreampChain.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/RigvalePreampModel.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

class TCrownPreamp : public RigvalePreampModel
{
public:
    explicit TCrownPreamp(float rate);

    void processStages(const double* in, double* out, int n) override;
    void setParameter(int index, float value) override;

protected:
    void onSampleRate(float rate) override;
    void onReset() override;

private:
    VicanekFilter<double> presence;
    VicanekFilter<double> lowCut;
    TCrownFilter1 input;
    TriodeStage t1;
    PreampControl<TCrownFilter2> gain;
    TriodeStage t2;
    TCrownFilter3 coupling3;
    TransferStage s1;
    TCrownFilter4 coupling4;
    TriodeStage t3;
};

} // namespace Ostrum
