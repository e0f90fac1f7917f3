#include "Source/amp/VantorPreamp.h"

#include "Source/amp/generated/PreampStages.h"

namespace Ostrum
{

VantorPreamp::VantorPreamp(float rate)
    : PreampChainModel(rate)
    , input(rate)
    , t1(PreampStages::vantorT1, rate)
    , gain(rate)
    , t2(PreampStages::vantorT2, rate)
    , coupling3(rate)
    , t3(PreampStages::vantorT3, rate)
    , coupling4(rate)
    , t4(PreampStages::vantorT4, rate)
    , s1(PreampStages::vantorS1, rate)
    , outputNetwork(rate)
    , t5(PreampStages::vantorT5, rate)
{
}

// Out of line, as the constructor is: were either inline, every file that makes the model would
// compile all of its chains' loops again.
VantorPreamp::~VantorPreamp() = default;

void VantorPreamp::setParameter(int index, float value)
{
    if (index == 0)
        gain.setParameter(0, value);
}

} // namespace Ostrum
