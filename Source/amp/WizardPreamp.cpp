#include "Source/amp/WizardPreamp.h"

#include "Source/amp/generated/PreampStages.h"

namespace Ostrum
{

namespace
{
// The short path drives its gain pot from this source instead of the first triode.
constexpr double shortPathSourceOhms = 5000.0;
} // namespace

WizardPreamp::WizardPreamp(int channel, float rate)
    : PreampChainModel(rate)
    , shortPath(channel == 1)
    , presence(makePreampPeak(1200.0f, 1.3f, 6.0f, 19.0f, rate))
    , input(rate)
    , t1(PreampStages::wizardT1, rate)
    , gain(rate, PreampStages::wizardT1.outputResistance)
    , shortPathGain(rate, shortPathSourceOhms)
    , s1(PreampStages::wizardS1, rate)
    , coupling3(rate)
    , s2(PreampStages::wizardS2, rate)
{
}

// Out of line, as the constructor is: were either inline, every file that makes the model would
// compile all of its chains' loops again.
WizardPreamp::~WizardPreamp() = default;

void WizardPreamp::setParameter(int index, float value)
{
    if (index != 0)
        return;
    gain.setParameter(0, value);
    shortPathGain.setParameter(0, value);
}

} // namespace Ostrum
