#include "Source/ui/rig/juce_ext/TempoEntry.h"

#include <algorithm>
#include <cmath>

namespace TempoEntry
{

double readTempoText(const juce::String& text)
{
    // The field lets only digits and points through, so the number is the run of them up to a
    // second point or any other character.
    juce::String number;
    bool point = false;
    for (const juce::juce_wchar c : text)
    {
        if (c == '.' && !point)
            point = true;
        else if (!juce::CharacterFunctions::isDigit(c))
            break;
        number += juce::String::charToString(c);
    }
    return number.containsAnyOf("0123456789") ? number.getDoubleValue() : 0.0;
}

double storableTempo(double bpm)
{
    if (std::isnan(bpm))
        return lowestBpm;
    // Rounding the tenths directly: printing with one decimal would round an exact binary half
    // such as 95.25 to even (95.2).
    const double rounded = std::round(bpm * 10.0) / 10.0;
    return std::clamp(rounded, lowestBpm, highestBpm);
}

juce::String tempoText(double bpm) { return juce::String(bpm, 1); }

std::optional<double> TapHistory::tap(int64_t ms)
{
    taps = std::min(taps + 1, detector.tapCount);
    if (!detector.addTap(ms) || taps < detector.tapCount)
        return std::nullopt;
    const double bpm = 60000.0 / detector.averageIntervalMs;
    // Taps at one instant (a zero mean) are the fastest tempo.
    if (!std::isfinite(bpm))
        return highestBpm;
    return bpm > lowestBpm ? std::min(bpm, highestBpm) : lowestBpm;
}

TapHistory& TapHistory::shared()
{
    static TapHistory history;
    return history;
}

} // namespace TempoEntry
