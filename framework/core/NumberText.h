#pragma once

#include <cstdint>

namespace Ostrum
{

// Number text is always read and written in the "C" locale ('.' as the decimal point, no digit
// grouping), whatever locale the host process has set, so that stored files read back the same
// everywhere. Formatting is CharPointer::createFormattedInteger / createFormattedDouble and
// String::fromInt / fromFloat.

/** The int that a standard stream extraction reads from the start of text: blanks skipped, an
    optional sign, decimal digits; 0 when no number can be read; values beyond the int32 range
    give the nearest limit. Null reads as an empty text. */
int32_t parseInt(const char* text);

/** The same for a double (digits, an optional fraction after '.', an optional exponent). */
double parseDouble(const char* text);

/** True when a stream extraction of a double from the whole text succeeds and consumes it all:
    false for an empty text, for trailing characters of any kind (a blank included), for a second
    '.' and for a lone sign. */
bool isNumberText(const char* text);

/** The same over exactly n bytes. */
bool isNumberTextOfLength(const char* bytes, int32_t n);

} // namespace Ostrum
