#pragma once

// A host parameter written from a view without a slider (a tap, a menu item, a reset, a step of a
// microphone drag): the host sees a whole gesture around the one change, as it would for a knob.

#include "framework/application/juce_ext/AudioApplication.h"

inline void writeAsOneGesture(Ostrum::juce_ext::AudioApplication& application, int parameterIndex, float value)
{
    auto* parameter = application.getHostParameter(parameterIndex);
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(value);
    parameter->endChangeGesture();
}
