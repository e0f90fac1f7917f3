#include "Source/effects/ReverbUnit.h"

namespace Ostrum
{

void makeReverbPreStage(FilteredPingPongDelayEffect<double>& delay)
{
    using Delay = FilteredPingPongDelayEffect<double>;
    delay.setTempoSyncAvailable(false);
    delay.setParameterInfo(Delay::delayTimeParameter, ParameterRange(1.0f, 2.0f));
    delay.setParameter(Delay::dryLevelParameter, 0.0f);
    delay.setParameter(Delay::wetLevelParameter, 1.0f);
    delay.setParameter(Delay::bpmSyncParameter, 0.0f);
    delay.setParameter(Delay::delayTimeParameter, 0.0f);
    delay.setParameter(Delay::feedbackParameter, 0.0f);
    delay.setModulationRangeMs(0.2f);
}

} // namespace Ostrum
