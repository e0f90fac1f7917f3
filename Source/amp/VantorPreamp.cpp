#include "Source/amp/VantorPreamp.h"

#include "Source/amp/generated/PreampStages.h"

namespace Ostrum
{

VantorPreamp::VantorPreamp(float rate)
    : PreampChainModel(rate)
    , input(rate)
    , t1(PreampStages::vantorT1, rate)
    , gain(rate)
    , t2(PreampStages::vantorT2, rate, TriodeCurveMean::secondOrder)
    , coupling3(rate)
    , t3(PreampStages::vantorT3, rate, TriodeCurveMean::secondOrder)
    , coupling4(rate)
    , t4(PreampStages::vantorT4, rate, TriodeCurveMean::secondOrder)
    , s1(PreampStages::vantorS1, rate)
    , outputNetwork(rate)
    , t5(PreampStages::vantorT5, rate)
{
}

void VantorPreamp::processStages(const double* in, double* out, int n)
{
    runPreampChain(in, out, n, input, t1, gain, t2, coupling3, t3, coupling4, t4);
}

void VantorPreamp::processOutputStage(const double* in, double* out, int n) { runPreampChain(in, out, n, s1, outputNetwork, t5); }

void VantorPreamp::setParameter(int index, float value)
{
    if (index == 0)
        gain.setParameter(0, value);
}

} // namespace Ostrum
