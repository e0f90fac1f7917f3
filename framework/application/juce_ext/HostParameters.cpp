#include "framework/application/juce_ext/HostParameters.h"

#include "framework/application/AudioApplicationCore.h"
#include "framework/core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Ostrum::juce_ext
{

namespace
{
/** The value with a fixed number of decimals, in the "C" form whatever the host's locale. */
juce::String fixed(double value, int decimals)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, std::max(decimals, 0));
    return juce::String(text, static_cast<size_t>(written.ptr - text));
}

/** The whole text (blanks at both ends ignored) read as one number in the "C" form, or nothing. */
std::optional<double> readNumber(const juce::String& text)
{
    const juce::String trimmed = text.trim();
    if (!isNumberText(trimmed.toRawUTF8()))
        return std::nullopt;
    const double x = parseDouble(trimmed.toRawUTF8());
    if (!std::isfinite(x))
        return std::nullopt;
    return x;
}

/** A number, optionally followed by the unit (letter case ignored, blanks between allowed). */
std::optional<double> readNumberWithUnit(const juce::String& text, const juce::String& unit)
{
    const juce::String trimmed = text.trim();
    const juce::String u = unit.trim();
    if (u.isNotEmpty() && trimmed.endsWithIgnoreCase(u))
        return readNumber(trimmed.dropLastCharacters(u.length()));
    return readNumber(trimmed);
}

/** One of two labels: the first is 0, the second 1. */
std::optional<float> readSwitch(const juce::String& text, const char* off, const char* on)
{
    const juce::String trimmed = text.trim();
    if (trimmed.equalsIgnoreCase(off))
        return 0.0f;
    if (trimmed.equalsIgnoreCase(on))
        return 1.0f;
    return std::nullopt;
}

/** The value-to-text function and its inverse that adaptValueToText stores (readValueText finds
    it again through std::function::target). */
struct AdaptedValueText
{
    JuceValueToText toText;
    JuceTextToValue toValue;

    String operator()(float value, int maximumLength) const { return String::fromJuceString(toText(value, maximumLength)); }
};

/** The inverse of one of the ValueTexts callables, or none. */
JuceTextToValue builtInInverse(const JuceValueToText& function)
{
    using Plain = juce::String (*)(float, int);
    const Plain* plain = function.target<Plain>();
    if (plain == nullptr)
        return {};
    if (*plain == &ValueTexts::onOff)
        return &ValueTexts::readOnOff;
    if (*plain == &ValueTexts::prePost)
        return &ValueTexts::readPrePost;
    if (*plain == &ValueTexts::decibels)
        return &ValueTexts::readDecibels;
    if (*plain == &ValueTexts::tempoDivision)
        return &ValueTexts::readTempoDivision;
    return {};
}

float clampToRange(double x, const ParameterRange& range)
{
    const double lo = std::min(range.min, range.max);
    const double hi = std::max(range.min, range.max);
    return static_cast<float>(std::clamp(x, lo, hi));
}
} // namespace

ParametricComponent::ValueToTextFunction adaptValueToText(JuceValueToText function, JuceTextToValue inverse)
{
    if (!function)
        return {};
    if (!inverse)
        inverse = builtInInverse(function);
    return AdaptedValueText{ std::move(function), std::move(inverse) };
}

namespace ValueTexts
{
juce::String onOff(float value, int) { return value < 0.5f ? "Off" : "On"; }

std::optional<float> readOnOff(const juce::String& text) { return readSwitch(text, "Off", "On"); }

juce::String prePost(float value, int) { return value < 0.5f ? "Pre" : "Post"; }

std::optional<float> readPrePost(const juce::String& text) { return readSwitch(text, "Pre", "Post"); }

juce::String decibels(float value, int)
{
    if (value > -92.0f)
        return fixed(value, 1) + " dB";
    return "OFF";
}

std::optional<float> readDecibels(const juce::String& text)
{
    if (text.trim().equalsIgnoreCase("OFF"))
        return -92.0f;
    const std::optional<double> x = readNumberWithUnit(text, "dB");
    if (!x)
        return std::nullopt;
    return static_cast<float>(*x);
}

juce::String tempoDivision(float value, int)
{
    const Array<String>& names = getDelayTempoDivisionNames();
    if (!std::isfinite(value))
        return {};
    const int index = std::clamp(static_cast<int>(std::nearbyint(value)), 0, names.getCount() - 1);
    return names[index].toJuceString();
}

std::optional<float> readTempoDivision(const juce::String& text)
{
    const juce::String trimmed = text.trim();
    const Array<String>& names = getDelayTempoDivisionNames();
    for (int i = 0; i < names.getCount(); ++i)
        if (trimmed.equalsIgnoreCase(names[i].toJuceString()))
            return static_cast<float>(i);
    return std::nullopt;
}
} // namespace ValueTexts

std::optional<float> readValueText(const ParametricComponent::ParameterInfo& info, const juce::String& text)
{
    std::optional<double> x;
    if (!info.valueToText)
        x = readNumberWithUnit(text, info.unitText.toJuceString());
    else if (const auto* adapted = info.valueToText.target<AdaptedValueText>(); adapted != nullptr && adapted->toValue)
    {
        if (const std::optional<float> read = adapted->toValue(text))
            x = *read;
    }
    else if (const std::optional<double> number = readNumber(text.trim().upToFirstOccurrenceOf(" ", false, false)))
    {
        // A function without an inverse: a leading number is taken when the function writes the
        // typed text for it.
        if (info.valueToText(static_cast<float>(*number), 0).toJuceString().trim().equalsIgnoreCase(text.trim()))
            x = number;
    }
    if (!x)
        return std::nullopt;
    return clampToRange(*x, info.range);
}

std::optional<int> readChoiceText(const juce::StringArray& labels, const juce::String& text)
{
    const int index = labels.indexOf(text.trim(), true);
    if (index < 0)
        return std::nullopt;
    return index;
}

juce::String defaultValueText(const ParametricComponent::ParameterInfo& info, float value, int maximumLength)
{
    juce::String number;
    if (info.decimals > 0)
        number = fixed(value, info.decimals);
    else if (std::isfinite(value))
    {
        // Truncated toward zero, but a value a rounding error short of a whole number (as a typed
        // whole number comes back through a response curve) counts as that number.
        const double x = value;
        const double tolerance = 1e-5 * std::max(1.0, std::abs(x));
        number = juce::String(static_cast<long long>(std::trunc(x + (x < 0.0 ? -tolerance : tolerance))));
    }
    else
        number = "0";

    const juce::String unit = info.unitText.toJuceString();
    const juce::String full = number + " " + unit;
    if (maximumLength > 0 && full.length() > maximumLength)
    {
        // A limit at or below the unit's length leaves no room for the number.
        const int count = std::max(maximumLength - unit.length() - 1, 0);
        return number.substring(0, count) + unit;
    }
    return full;
}

int choiceDefaultItem(int n, float v)
{
    if (n <= 0)
        return 0;
    const double scaled = std::isfinite(v) ? static_cast<double>(n) * std::clamp(static_cast<double>(v), 0.0, 1.0) : 0.0;
    int item = static_cast<int>(scaled);
    if (item >= n)
        item = n - 1;
    return item;
}

float choiceItemValue(int item, int n) { return n > 0 ? (static_cast<float>(item) + 0.5f) / static_cast<float>(n) : 0.0f; }

} // namespace Ostrum::juce_ext
