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
    : text(source.isNull() || delimiterText.isNull() ? source : source.trimDelimiter(delimiterText)),
      delimiter(delimiterText)
{
}

String StringTokenizer::nextToken()
{
    const int64_t length = text.getLength();
    if (position >= length)
        return String::fromUTF8("");

    const int64_t found = text.indexOf(delimiter, position);
    const int64_t end = found >= 0 ? found : length;
    const int64_t next = found >= 0 ? found + delimiter.getLength() : length;
    String token = text.substring(position, end);
    position = next;

    // Skip runs of the delimiter (an empty delimiter has nothing to skip).
    const int64_t step = delimiter.getLength();
    if (step > 0)
    {
        const char* d = delimiter.toUTF8();
        const char* p = text.getCharPointer()->pointerAt(position);
        while (position < length && bytesMatchAt(p, d))
        {
            p = advanceCodePoints(p, step);
            position += step;
        }
    }
    return token;
}

} // namespace Ostrum
