#pragma once

#include "framework/application/units/ParametricComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace Ostrum::juce_ext
{

/** A JUCE host parameter class that answers true to isMetaParameter (a parameter whose changes
    move other parameters); it adds no data. */
template <typename ParameterClass>
class MetaParameter : public ParameterClass
{
public:
    using ParameterClass::ParameterClass;
    bool isMetaParameter() const override { return true; }
};

/** A value-to-text callable written against JUCE text: (real value, maximum length) -> text. */
using JuceValueToText = std::function<juce::String(float value, int maximumLength)>;

/** The converting wrapper that turns a JUCE-text callable into a parameter's value-to-text
    function (framework text); host parameters convert the text back. */
ParametricComponent::ValueToTextFunction adaptValueToText(JuceValueToText function);

/** The callables the product declares its parameters with. */
namespace ValueTexts
{
/** "Off" below 0.5, else "On". */
juce::String onOff(float value, int maximumLength);

/** "Pre" below 0.5, else "Post". */
juce::String prePost(float value, int maximumLength);

/** Above -92: the value with one decimal and " dB"; otherwise "OFF". */
juce::String decibels(float value, int maximumLength);

/** The tempo-division name at the index nearest to the value (halves to the even index). */
juce::String tempoDivision(float value, int maximumLength);
} // namespace ValueTexts

/** The text of a float parameter without its own function: the value with info.decimals decimals
    (or truncated to an integer when decimals is 0 or below), a blank and the unit text. When
    maximumLength is above 0 and that is longer, the first maximumLength - u - 1 characters of the
    number (u the unit's length; none when that count is not positive) followed directly by the
    unit. */
juce::String defaultValueText(const ParametricComponent::ParameterInfo& info, float value, int maximumLength);

/** The item a choice of n labels starts on for the normalised value v: the integer part of n * v,
    less one when that reaches n. */
int choiceDefaultItem(int n, float v);

/** The normalised value in the middle of item i of an n-item choice: (i + 0.5) / n, so 0.2 * i +
    0.1 for five items. */
float choiceItemValue(int item, int n);

} // namespace Ostrum::juce_ext
