#include "Source/amp/Ac30Preamp.h"

#include "Source/amp/generated/PreampStages.h"

namespace Ostrum
{

Ac30Preamp::Ac30Preamp(float rate)
    : PreampChainModel(rate), input(rate), t1(PreampStages::ac30T1, rate), gain(rate), t2(PreampStages::ac30T2, rate)
{
}

// Out of line, as the constructor is: were either inline, every file that makes the model would
// compile all of its chains' loops again.
Ac30Preamp::~Ac30Preamp() = default;

void Ac30Preamp::setParameter(int index, float value)
{
    if (index == 0)
        gain.setParameter(0, value);
}

} // namespace Ostrum
