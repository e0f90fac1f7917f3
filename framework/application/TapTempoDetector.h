#pragma once

#include <cstdint>
#include <optional>

namespace Ostrum
{

/** Turns taps (times in milliseconds) into a mean tap interval.

    The detector keeps the last tapCount tap times, newest first. A tap series counts when every
    gap between neighbouring taps is at most maxIntervalMs; averageIntervalMs is then the mean gap.
    A new detector holds zero times, so its first taps fail; a pause longer than maxIntervalMs
    starts over.

    Each plug-in instance owns its detectors (taps of two instances never mix). A detector takes
    no lock: it is used on the message thread only. */
class TapTempoDetector
{
public:
    static constexpr int32_t maximumTapCount = 16;

    TapTempoDetector() = default;

    /** Shifts the tap times by one (the oldest falls out) and stores t as the newest. Returns
        false as soon as a gap exceeds maxIntervalMs (averageIntervalMs keeps its value);
        otherwise averageIntervalMs becomes the sum of the gaps over tapCount - 1 and the answer is
        true. */
    bool addTap(int64_t t);

    /** A bound parameter's value for the mean tap interval I, with min and max read as
        milliseconds: 1 when I is above max, 0 below min, (I - min) / (max - min) between (0 when
        min equals max). Nothing for a non-finite result. */
    std::optional<float> intervalValue(float min, float max) const;

    /** The tempo of the mean tap interval: 60000 / I in BPM, minBpm when it is not above
        minBpm, at most maxBpm, rounded to one decimal through its text (in the "C" form). */
    double tempoBpm() const;

    /** Taps that make one tempo (3). */
    int32_t tapCount = 3;

    /** The longest accepted gap between two taps (3000 ms). */
    int64_t maxIntervalMs = 3000;

    /** The lowest and highest tempo the tempo job gives (2 and 960 BPM). */
    double minBpm = 2.0;
    double maxBpm = 960.0;

    /** The last taps, newest first. */
    int64_t tapTimes[maximumTapCount] = {};
    int32_t tapTimesSize = 3;

    /** The mean gap of the last accepted series; -1 before the first. */
    double averageIntervalMs = -1.0;
};

} // namespace Ostrum
