#include "Source/amp/BassmanPreamp.h"

#include "Source/amp/generated/PreampStages.h"

namespace Ostrum
{

BassmanPreamp::BassmanPreamp(float rate)
    : PreampChainModel(rate), input(rate), t1(PreampStages::bassmanT1, rate), gain(rate), s1(PreampStages::bassmanS1, rate)
{
}

// Out of line, as the constructor is: were either inline, every file that makes the model would
// compile all of its chains' loops again.
BassmanPreamp::~BassmanPreamp() = default;

void BassmanPreamp::setParameter(int index, float value)
{
    if (index == 0)
        gain.setParameter(0, value);
}

} // namespace Ostrum
