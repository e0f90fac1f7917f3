#pragma once

#include "framework/core/String.h"

#include <juce_core/juce_core.h>

namespace Ostrum::juce_ext
{

/** A juce::String of the text; a null String (or a text whose bytes were freed) gives JUCE's
    empty string. Text that is not well-formed UTF-8 is normalised first, so JUCE is only ever
    handed well-formed UTF-8. */
juce::String toJuceString(const String& text);

} // namespace Ostrum::juce_ext
