#include "framework/core/StringTokenizer.h"

#include <utility>

namespace Ostrum
{

StringTokenizer::StringTokenizer(String trimmedText, String delimiterText, int) noexcept
    : text(std::move(trimmedText)), delimiter(std::move(delimiterText))
{
}

StringTokenizer StringTokenizer::withCharacterDelimiter(const String& text, char c)
{
    return StringTokenizer(text.trimCharacter(static_cast<uint8_t>(c)), String::fromCharacter(c), 0);
}

StringTokenizer::StringTokenizer(const String& source, const String& delimiterText)
    : text(source.isNull() || delimiterText.isNull() ? source : source.trimDelimiter(delimiterText)), delimiter(delimiterText)
{
}

String StringTokenizer::nextToken()
{
    const int64_t length = text.getLength();
    if (position >= length)
        return String::fromUTF8("");

    const char* const start = text.toUTF8() + positionByte;
    const char* d = delimiter.toUTF8();
    const int64_t step = delimiter.getLength();
    const bool canMatch = d != nullptr && *d != 0;

    // The token runs to the next delimiter, or to the end of the text.
    const char* p = start;
    int64_t index = position;
    while (*p != 0 && !(canMatch && bytesMatchAt(p, d)))
    {
        p = nextCodePoint(p);
        ++index;
    }
    String token = String::fromUTF8Bytes(start, p - start);

    // Skip the delimiter and any run of further ones (an empty delimiter has nothing to skip).
    if (*p == 0)
        index = length;
    while (canMatch && index < length && bytesMatchAt(p, d))
    {
        p = advanceCodePoints(p, step);
        index += step;
    }
    position = index;
    positionByte = p - text.toUTF8();
    return token;
}

} // namespace Ostrum
