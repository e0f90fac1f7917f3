#include "Source/amp/Pv5150Preamp.h"

#include "Source/amp/generated/PreampStages.h"

namespace Ostrum
{

Pv5150Preamp::Pv5150Preamp(float rate)
    : PreampChainModel(rate)
    , input(rate)
    , t1(PreampStages::pv5150T1, rate)
    , gain(rate)
    , t2(PreampStages::pv5150T2, rate)
    , coupling3(rate)
    , s1(PreampStages::pv5150S1, rate)
    , coupling4(rate)
    , t3(PreampStages::pv5150T3, rate)
    , coupling5(rate)
    , s2(PreampStages::pv5150S2, rate)
    , coupling6(rate)
    , s3(PreampStages::pv5150S3, rate)
{
}

// Out of line, as the constructor is: were either inline, every file that makes the model would
// compile all of its chains' loops again.
Pv5150Preamp::~Pv5150Preamp() = default;

void Pv5150Preamp::setParameter(int index, float value)
{
    if (index == 0)
        gain.setParameter(0, value);
}

} // namespace Ostrum
