#include "Source/amp/SvtPreamp.h"

#include "Source/amp/generated/PreampStages.h"

namespace Ostrum
{

SvtPreamp::SvtPreamp(float rate)
    : PreampChainModel(rate)
    , lowMid(makePreampPeak(270.0f, 2.3f, 8.5f, 3.0f, rate))
    , upperCut(makePreampPeak(4000.0f, 0.55f, -6.0f, 0.0f, rate))
    , input(rate)
    , s1(PreampStages::svtS1, rate)
    , gain(rate)
    , s2(PreampStages::svtS2, rate)
    , mid(rate)
    , s3(PreampStages::svtS3, rate)
    , top(makePreampPeak(5800.0f, 0.08f, 12.8f, 0.0f, rate))
    , bottom(makePreampPeak(170.0f, 0.19f, -12.64f, 0.0f, rate))
    , growl(makePreampPeak(400.0f, 4.2f, 6.8f, 0.0f, rate))
    , scoop(makePreampPeak(1775.0f, 0.8f, -9.0f, 0.0f, rate))
{
}

// Out of line, as the constructor is: were either inline, every file that makes the model would
// compile all of its chains' loops again.
SvtPreamp::~SvtPreamp() = default;

void SvtPreamp::setParameter(int index, float value)
{
    if (index == 0)
        gain.setParameter(0, value);
    else if (index == 1)
        mid.setParameter(0, value);
}

} // namespace Ostrum
