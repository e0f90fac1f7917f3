#include "Source/processor/juce_ext/HostValueTexts.h"

#include "framework/application/juce_ext/HostParameters.h"

using namespace Ostrum::juce_ext;

RigvaleHostParameters::ValueTextFunctions makeHostValueTexts()
{
    return { adaptValueToText(ValueTexts::onOff), adaptValueToText(ValueTexts::prePost), adaptValueToText(ValueTexts::decibels),
             adaptValueToText(ValueTexts::tempoDivision) };
}
