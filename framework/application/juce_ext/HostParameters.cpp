#include "framework/application/juce_ext/HostParameters.h"

#include "framework/application/AudioApplicationCore.h"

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
} // namespace

ParametricComponent::ValueToTextFunction adaptValueToText(JuceValueToText function)
{
    if (!function)
        return {};
    return [f = std::move(function)](float value, int maximumLength) { return String::fromJuceString(f(value, maximumLength)); };
}

namespace ValueTexts
{
juce::String onOff(float value, int) { return value < 0.5f ? "Off" : "On"; }

juce::String prePost(float value, int) { return value < 0.5f ? "Pre" : "Post"; }

juce::String decibels(float value, int)
{
    if (value > -92.0f)
        return fixed(value, 1) + " dB";
    return "OFF";
}

juce::String tempoDivision(float value, int)
{
    const Array<String>& names = getDelayTempoDivisionNames();
    if (!std::isfinite(value))
        return {};
    const int index = std::clamp(static_cast<int>(std::nearbyint(value)), 0, names.getCount() - 1);
    return names[index].toJuceString();
}
} // namespace ValueTexts

juce::String defaultValueText(const ParametricComponent::ParameterInfo& info, float value, int maximumLength)
{
    juce::String number;
    if (info.decimals > 0)
        number = fixed(value, info.decimals);
    else if (std::isfinite(value))
        number = juce::String(static_cast<long long>(std::trunc(static_cast<double>(value))));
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
