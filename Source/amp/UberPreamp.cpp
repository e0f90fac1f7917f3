#include "Source/amp/UberPreamp.h"

#include "Source/amp/generated/PreampStages.h"

namespace Ostrum
{

UberPreamp::UberPreamp(float rate)
    : PreampChainModel(rate)
    , input(rate)
    , t1(PreampStages::uberT1, rate)
    , gain(rate)
    , t2(PreampStages::uberT2, rate)
    , coupling3(rate)
    , t3(PreampStages::uberT3, rate)
    , coupling4(rate)
    , s1(PreampStages::uberS1, rate)
    , s2(PreampStages::uberS2, rate)
{
}

// Out of line, as the constructor is: were either inline, every file that makes the model would
// compile all of its chains' loops again.
UberPreamp::~UberPreamp() = default;

void UberPreamp::setParameter(int index, float value)
{
    if (index == 0)
        gain.setParameter(0, value);
}

} // namespace Ostrum
