#pragma once

#include "framework/application/units/ParametricComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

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

/** Its inverse: the real value a text names, or nothing when the text names no value. */
using JuceTextToValue = std::function<std::optional<float>(const juce::String& text)>;

/** The converting wrapper that turns a JUCE-text callable into a parameter's value-to-text
    function (framework text); host parameters convert the text back. The wrapper also carries the
    callable's inverse, which the host parameter reads typed text with: the given one, or for the
    callables of ValueTexts their own. */
ParametricComponent::ValueToTextFunction adaptValueToText(JuceValueToText function, JuceTextToValue inverse = {});

/** The callables the product declares its parameters with, and their inverses. A text is read
    with blanks at both ends ignored and letter case ignored. */
namespace ValueTexts
{
/** "Off" below 0.5, else "On". */
juce::String onOff(float value, int maximumLength);
std::optional<float> readOnOff(const juce::String& text);

/** "Pre" below 0.5, else "Post". */
juce::String prePost(float value, int maximumLength);
std::optional<float> readPrePost(const juce::String& text);

/** Above -92: the value with one decimal and " dB"; otherwise "OFF". Read back: a number with or
    without " dB"; "OFF" is -92 (the bottom of the range in a range that goes no lower). */
juce::String decibels(float value, int maximumLength);
std::optional<float> readDecibels(const juce::String& text);

/** The tempo-division name at the index nearest to the value (halves to the even index). Read
    back: the index of the name. */
juce::String tempoDivision(float value, int maximumLength);
std::optional<float> readTempoDivision(const juce::String& text);
} // namespace ValueTexts

/** The real value a typed text names for a float parameter, the inverse of its value text:
    through the inverse its value-to-text function carries; for a function without one, a number
    whose own text is the typed text; for the default text, a number with or without the unit
    text. A number outside the range names the nearer end. Nothing when the text names no value. */
std::optional<float> readValueText(const ParametricComponent::ParameterInfo& info, const juce::String& text);

/** The item of a choice a typed text names (its label, letter case ignored), or nothing. */
std::optional<int> readChoiceText(const juce::StringArray& labels, const juce::String& text);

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
