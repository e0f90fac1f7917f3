#pragma once

#include "framework/core/String.h"

namespace Ostrum
{

/** Splits a String at a delimiter of one or more code points. The text is trimmed of the
    delimiter at both ends on construction, and runs of delimiters never give empty tokens, so a
    text made only of delimiters gives no token at all. An empty or null delimiter splits nothing:
    the whole text is one token. */
class StringTokenizer
{
public:
    /** Splits at the single character c (a byte value of 0x80 and above is that code point). */
    static StringTokenizer withCharacterDelimiter(const String& text, char c);

    StringTokenizer(const String& text, const String& delimiter);

    /** True while a token remains. */
    bool hasMoreTokens() const noexcept { return position < text.getLength(); }

    /** The next token; an empty text once no token remains. */
    String nextToken();

private:
    StringTokenizer(String trimmedText, String delimiterText, int) noexcept;

    String text;
    String delimiter;
    int64_t position = 0;
    int64_t positionByte = 0; // byte offset of position, so that each token costs its own length
};

} // namespace Ostrum
