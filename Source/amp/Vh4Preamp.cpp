#include "Source/amp/Vh4Preamp.h"

#include "Source/amp/generated/PreampStages.h"

namespace Ostrum
{

Vh4Preamp::Vh4Preamp(float rate)
    : PreampChainModel(rate)
    , presence(makePreampPeak(1000.0f, 0.9f, 4.0f, 9.0f, rate))
    , input(rate)
    , t1(PreampStages::vh4T1, rate)
    , gain(rate)
    , t2(PreampStages::vh4T2, rate)
    , coupling3(rate)
    , t3(PreampStages::vh4T3, rate)
    , s1(PreampStages::vh4S1, rate)
    , air(makePreampPeak(22000.0f, 0.07f, 4.5f, 0.0f, rate))
{
}

// Out of line, as the constructor is: were either inline, every file that makes the model would
// compile all of its chains' loops again.
Vh4Preamp::~Vh4Preamp() = default;

void Vh4Preamp::setParameter(int index, float value)
{
    if (index == 0)
        gain.setParameter(0, value);
}

} // namespace Ostrum
