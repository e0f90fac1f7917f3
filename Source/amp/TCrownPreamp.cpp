#include "Source/amp/TCrownPreamp.h"

#include "Source/amp/generated/PreampStages.h"

namespace Ostrum
{

TCrownPreamp::TCrownPreamp(float rate)
    : PreampChainModel(rate)
    , presence(makePreampPeak(1000.0f, 0.9f, 4.0f, 9.0f, rate))
    , lowCut(makePreampPeak(120.0f, 1.0f, -1.5f, 0.0f, rate))
    , input(rate)
    , t1(PreampStages::tCrownT1, rate)
    , gain(rate)
    , t2(PreampStages::tCrownT2, rate)
    , coupling3(rate)
    , s1(PreampStages::tCrownS1, rate)
    , coupling4(rate)
    , t3(PreampStages::tCrownT3, rate)
{
}

// Out of line, as the constructor is: were either inline, every file that makes the model would
// compile all of its chains' loops again.
TCrownPreamp::~TCrownPreamp() = default;

void TCrownPreamp::setParameter(int index, float value)
{
    if (index == 0)
        gain.setParameter(0, value);
}

} // namespace Ostrum
