#include "Source/amp/Evh5153Preamp.h"

#include "Source/amp/generated/PreampStages.h"

namespace Ostrum
{

Evh5153Preamp::Evh5153Preamp(float rate)
    : PreampChainModel(rate)
    , input(rate)
    , t1(PreampStages::evh5153T1, rate)
    , gain(rate)
    , t2(PreampStages::evh5153T2, rate)
    , coupling3(rate)
    , s1(PreampStages::evh5153S1, rate)
    , coupling4(rate)
    , t3(PreampStages::evh5153T3, rate)
    , coupling5(rate)
    , s2(PreampStages::evh5153S2, rate)
{
}

// Out of line, as the constructor is: were either inline, every file that makes the model would
// compile all of its chains' loops again.
Evh5153Preamp::~Evh5153Preamp() = default;

void Evh5153Preamp::setParameter(int index, float value)
{
    if (index == 0)
        gain.setParameter(0, value);
}

} // namespace Ostrum
