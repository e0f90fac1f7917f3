#pragma once

// The note divisions a tempo-synchronised time picks from: the 21 lengths from a thirty-second
// triplet to a dotted double whole note, with the names the host shows for them. The delay turns
// a division into a time at the current tempo; the plug-in base writes and reads the names of a
// division parameter. Both index this one table, so a name never drifts from its length.

#include "framework/core/Array.h"
#include "framework/core/String.h"

namespace Ostrum
{

struct TempoDivision
{
    const char* name;
    /** The length in whole notes (four beats). */
    float wholeNotes;
};

inline constexpr int tempoDivisionCount = 21;

/** Straight, triplet (two thirds) and dotted (three halves) forms of each note value, shortest
    first. */
inline constexpr TempoDivision tempoDivisions[tempoDivisionCount] = {
    { "1/32 T", 1.0f / 48.0f },
    { "1/32", 1.0f / 32.0f },
    { "1/32 D", 3.0f / 64.0f },
    { "1/16 T", 1.0f / 24.0f },
    { "1/16", 1.0f / 16.0f },
    { "1/16 D", 3.0f / 32.0f },
    { "1/8 T", 1.0f / 12.0f },
    { "1/8", 1.0f / 8.0f },
    { "1/8 D", 3.0f / 16.0f },
    { "1/4 T", 1.0f / 6.0f },
    { "1/4", 1.0f / 4.0f },
    { "1/4 D", 3.0f / 8.0f },
    { "1/2 T", 1.0f / 3.0f },
    { "1/2", 1.0f / 2.0f },
    { "1/2 D", 3.0f / 4.0f },
    { "1 T", 2.0f / 3.0f },
    { "1", 1.0f },
    { "1 D", 3.0f / 2.0f },
    { "2 T", 4.0f / 3.0f },
    { "2", 2.0f },
    { "2 D", 3.0f },
};

/** The division a normalised tempo-division value x (0..1) picks: trunc(x * count), the top of
    the range on the last division. The delay and the views that name its division both use it. */
inline int tempoDivisionIndex(float x) noexcept
{
    const float position = static_cast<float>(tempoDivisionCount) * x;
    return position >= float(tempoDivisionCount) ? tempoDivisionCount - 1 : (position > 0.0f ? static_cast<int>(position) : 0);
}

/** The names of tempoDivisions in their order, as framework strings (made on first use). */
const Array<String>& getDelayTempoDivisionNames();

} // namespace Ostrum
