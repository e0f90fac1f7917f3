#pragma once

// The text the views show for a metadata value: a string's text, the empty text for a missing
// (null) value, and the value's own text form for anything else.

#include "framework/core/Variant.h"

#include <juce_core/juce_core.h>

namespace RigvaleBrowsers
{

inline juce::String metadataText(const Ostrum::Variant& value)
{
    if (value.isString())
        return value.getString().toJuceString();
    return value.isNull() ? juce::String() : value.toString().toJuceString();
}

} // namespace RigvaleBrowsers
