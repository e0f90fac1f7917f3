#pragma once

// How the effects rack turns what the user does into a tempo: the text typed into its tempo field
// and the taps on its tap button. Both end as a tempo in beats per minute with one decimal,
// between the lowest and highest tempo the delays follow.

#include "framework/application/TapTempoDetector.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace TempoEntry
{

inline constexpr double lowestBpm = 2.0;
inline constexpr double highestBpm = 960.0;

/** The leading number of the text ("95.25", "1.2" of "1.2.3"); 0 when it starts with no digit
    or point. */
double readTempoText(const juce::String& text);

/** The tempo as it is stored: rounded to one decimal, halves away from zero (95.25 gives 95.3),
    then held to lowestBpm..highestBpm. A value that is not a number gives the lowest tempo. */
double storableTempo(double bpm);

/** The tempo field's text of a stored tempo: one decimal. */
juce::String tempoText(double bpm);

/** The rack's tap history: the last three taps give a tempo when both gaps between them are at
    most 3000 ms. One history serves every rack of the process, so taps spread over two openings
    of the editor still count; the MIDI tap action has its own. */
class TapHistory
{
public:
    /** Takes a tap at ms (wall-clock milliseconds); the tempo of the last three taps, held to
        lowestBpm..highestBpm, or nothing when they do not make one. */
    std::optional<double> tap(int64_t ms);

    /** The process's history, made on the first tap. */
    static TapHistory& shared();

private:
    Ostrum::TapTempoDetector detector;
    // The detector's history starts as zero times; taps before the third are never a series.
    int taps = 0;
};

} // namespace TempoEntry
