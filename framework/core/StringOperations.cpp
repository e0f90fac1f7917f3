#include "framework/core/String.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace Ostrum
{

namespace
{
inline uint32_t loweredCodePoint(const char*& p) noexcept
{
    uint32_t cp = decodeCodePointUTF8(p);
    if (cp >= 0x110000)
        cp = replacementCodePoint;
    return toLowerCaseCodePoint(cp);
}

// Compares the lower-cased, normalised forms of two texts code point by code point. UTF-8 keeps
// the order of code points, so this gives the order of the re-encoded bytes without building them.
int compareLowered(const char* a, const char* b) noexcept
{
    for (;;)
    {
        const auto ba = static_cast<uint8_t>(*a);
        const auto bb = static_cast<uint8_t>(*b);
        if ((ba | bb) < 0x80 && ba != 0 && bb != 0)
        {
            // Both plain ASCII: the table maps only A-Z here.
            const uint32_t la = (ba >= 'A' && ba <= 'Z') ? ba + 32u : ba;
            const uint32_t lb = (bb >= 'A' && bb <= 'Z') ? bb + 32u : bb;
            if (la != lb)
                return la < lb ? -1 : 1;
            ++a;
            ++b;
            continue;
        }
        if (*a == 0 || *b == 0)
            return (*a == 0 && *b == 0) ? 0 : (*a == 0 ? -1 : 1);
        const uint32_t ca = loweredCodePoint(a);
        const uint32_t cb = loweredCodePoint(b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

// True when the last step of the code-point walk over text ends before the terminator, so that
// appending bytes cannot change how the walk groups the text's own bytes.
bool lastStepIsComplete(const char* text, size_t size) noexcept
{
    const size_t from = size > 5 ? size - 5 : 0;
    for (size_t s = from; s < size; ++s)
    {
        const int t = utf8TrailingBytes[static_cast<uint8_t>(text[s])];
        if (t > 0 && s + static_cast<size_t>(t) >= size)
            return false;
    }
    return true;
}

const String& nullMarker()
{
    static const String marker = String::fromUTF8("<null>");
    return marker;
}

struct CharacterNeedle
{
    char bytes[5] = {};
    bool valid = false;

    explicit CharacterNeedle(uint32_t codePoint) noexcept
    {
        if (codePoint != 0 && codePoint < 0x110000)
        {
            writeCodePointUTF8(codePoint, bytes);
            valid = true;
        }
    }
};

int64_t indexOfBytes(const char* text, const char* needle, int64_t start) noexcept
{
    if (text == nullptr || *needle == 0 || start < 0)
        return -1;
    int64_t taken = 0;
    const char* p = advanceCodePoints(text, start, &taken);
    if (taken < start)
        return -1;
    for (int64_t index = start; *p != 0; ++index)
    {
        if (*p == *needle && bytesMatchAt(p, needle))
            return index;
        p = nextCodePoint(p);
    }
    return -1;
}

int64_t lastIndexOfBytes(const char* text, int64_t textLength, const char* needle, int64_t needleLength) noexcept
{
    if (text == nullptr || *needle == 0)
        return -1;
    int64_t found = -1;
    const char* p = text;
    for (int64_t j = 0; j + needleLength <= textLength && *p != 0; ++j)
    {
        if (*p == *needle && bytesMatchAt(p, needle))
            found = j;
        p = nextCodePoint(p);
    }
    return found;
}
} // namespace

// ---- comparison ---------------------------------------------------------------------------------

bool String::equalsIgnoreCase(const String& other) const
{
    const char* a = toUTF8();
    const char* b = other.toUTF8();
    if (a == nullptr || b == nullptr)
        return false;
    return a == b || compareLowered(a, b) == 0;
}

int String::compareIgnoreCase(const String& other) const
{
    const char* a = toUTF8();
    const char* b = other.toUTF8();
    return compareLowered(a != nullptr ? a : "", b != nullptr ? b : "");
}

bool String::startsWith(const String& prefix) const noexcept
{
    const char* t = toUTF8();
    const char* p = prefix.toUTF8();
    return t != nullptr && p != nullptr && bytesMatchAt(t, p);
}

bool String::startsWithCharacter(uint32_t codePoint) const noexcept
{
    const CharacterNeedle needle(codePoint);
    const char* t = toUTF8();
    return needle.valid && t != nullptr && bytesMatchAt(t, needle.bytes);
}

bool String::endsWith(const String& suffix) const noexcept
{
    const char* t = toUTF8();
    const char* s = suffix.toUTF8();
    if (t == nullptr || s == nullptr || suffix.length > length)
        return false;
    return std::strcmp(advanceCodePoints(t, length - suffix.length), s) == 0;
}

bool String::endsWithBackslash() const noexcept
{
    const char* t = toUTF8();
    if (t == nullptr || length < 1)
        return false;
    return std::strcmp(advanceCodePoints(t, length - 1), "\\") == 0;
}

// ---- search -------------------------------------------------------------------------------------

int64_t String::indexOf(const String& needle, int64_t start) const noexcept
{
    if (start < 0)
        start = 0;
    if (text == nullptr || needle.text == nullptr || start >= length || needle.length > length)
        return -1;
    return text->indexOf(*needle.text, start);
}

int64_t String::indexOfCharacter(uint32_t codePoint, int64_t start) const noexcept
{
    const CharacterNeedle needle(codePoint);
    if (start < 0)
        start = 0;
    if (!needle.valid || start >= length)
        return -1;
    return indexOfBytes(toUTF8(), needle.bytes, start);
}

int64_t String::lastIndexOf(const String& needle) const noexcept
{
    if (text == nullptr || needle.text == nullptr)
        return -1;
    return lastIndexOfBytes(toUTF8(), length, needle.toUTF8(), needle.length);
}

int64_t String::lastIndexOfCharacter(uint32_t codePoint) const noexcept
{
    const CharacterNeedle needle(codePoint);
    if (!needle.valid)
        return -1;
    return lastIndexOfBytes(toUTF8(), length, needle.bytes, 1);
}

int64_t String::countOccurrencesOf(const String& needle) const noexcept
{
    const char* p = toUTF8();
    const char* n = needle.toUTF8();
    if (p == nullptr || n == nullptr || *n == 0 || needle.length > length)
        return 0;
    int64_t count = 0;
    while (*p != 0)
    {
        if (*p == *n && bytesMatchAt(p, n))
        {
            ++count;
            p = advanceCodePoints(p, needle.length);
        }
        else
        {
            p = nextCodePoint(p);
        }
    }
    return count;
}

// ---- cutting and joining ------------------------------------------------------------------------

String String::substring(int64_t start, int64_t end) const
{
    if (text == nullptr)
        return {};
    start = start < 0 ? 0 : (start > length ? length : start);
    end = end < start ? start : (end > length ? length : end);
    if (start == 0 && end == length)
        return *this;
    return String(text->createSubstring(start, end), end - start);
}

String String::substringFrom(int64_t start) const { return substring(start, length); }

String String::concatenate(const String& other) const
{
    if (other.length == 0)
        return text != nullptr ? *this : fromUTF8("");
    if (text == nullptr || length == 0)
        return other;

    const char* a = toUTF8();
    const char* b = other.toUTF8();
    const size_t sizeA = std::strlen(a);
    const size_t sizeB = std::strlen(b);
    char* bytes = nullptr;
    CharPointer* created = CharPointer::allocate(sizeA + sizeB, bytes);
    std::memcpy(bytes, a, sizeA);
    std::memcpy(bytes + sizeA, b, sizeB + 1);
    const int64_t codePoints = lastStepIsComplete(a, sizeA) ? length + other.length : countCodePointsUTF8(bytes);
    return String(created, codePoints);
}

String String::operator+(const String& other) const { return concatenate(other.text != nullptr ? other : nullMarker()); }

String String::concatenateUTF8(const char* utf8) const { return concatenate(fromUTF8(utf8)); }

String String::replace(const String& what, const String& with) const
{
    const char* source = toUTF8();
    const char* w = what.toUTF8();
    const char* r = with.toUTF8();
    if (source == nullptr || w == nullptr || r == nullptr || *w == 0 || what == with)
        return *this;

    const size_t whatSize = std::strlen(w);
    const size_t withSize = std::strlen(r);

    // First pass: count the matches, left to right, without overlap.
    int64_t matches = 0;
    for (const char* p = source; *p != 0;)
    {
        if (*p == *w && bytesMatchAt(p, w))
        {
            ++matches;
            p = advanceCodePoints(p, what.length);
        }
        else
        {
            p = nextCodePoint(p);
        }
    }
    if (matches == 0)
        return *this;

    const size_t sourceSize = std::strlen(source);
    const size_t size = sourceSize + static_cast<size_t>(matches) * withSize - static_cast<size_t>(matches) * whatSize;
    char* bytes = nullptr;
    CharPointer* created = CharPointer::allocate(size, bytes);
    char* o = bytes;
    for (const char* p = source; *p != 0;)
    {
        if (*p == *w && bytesMatchAt(p, w))
        {
            std::memcpy(o, r, withSize);
            o += withSize;
            p = advanceCodePoints(p, what.length);
        }
        else
        {
            const char* next = nextCodePoint(p);
            std::memcpy(o, p, static_cast<size_t>(next - p));
            o += next - p;
            p = next;
        }
    }
    *o = 0;
    return adopt(created);
}

String String::trimCharacter(uint32_t codePoint) const
{
    const char* t = toUTF8();
    if (t == nullptr)
        return {};

    // One walk: the first and the last code point that differ from codePoint.
    int64_t first = -1, last = -1;
    const char* firstByte = t;
    const char* endByte = t;
    int64_t index = 0;
    for (const char* p = t; *p != 0; ++index)
    {
        const char* at = p;
        const uint32_t cp = decodeCodePointUTF8(p);
        p = nextCodePoint(at);
        if (cp != codePoint)
        {
            if (first < 0)
            {
                first = index;
                firstByte = at;
            }
            last = index;
            endByte = p;
        }
    }
    if (first < 0)
        return fromUTF8("");
    if (first == 0 && last == length - 1)
        return *this;
    return String(CharPointer::createFromBytes(firstByte, endByte - firstByte), last - first + 1);
}

String String::trimDelimiter(const String& delimiter) const
{
    const char* t = toUTF8();
    const char* d = delimiter.toUTF8();
    // An empty delimiter would match forever without removing anything.
    if (t == nullptr || d == nullptr || *d == 0)
        return *this;
    const int64_t m = delimiter.length;

    const char* from = t;
    int64_t remaining = length;
    while (remaining >= m && bytesMatchAt(from, d))
    {
        from = advanceCodePoints(from, m);
        remaining -= m;
    }

    const size_t delimiterSize = std::strlen(d);
    size_t end = std::strlen(from);
    if (remaining >= m && end >= delimiterSize && std::memcmp(from + end - delimiterSize, d, delimiterSize) == 0)
    {
        // Code-point starts of what is left, so that each suffix test is one comparison.
        std::vector<size_t> starts;
        starts.reserve(static_cast<size_t>(remaining) + 1);
        for (const char* p = from; *p != 0; p = nextCodePoint(p))
            starts.push_back(static_cast<size_t>(p - from));
        while (remaining >= m)
        {
            const size_t at = starts[static_cast<size_t>(remaining - m)];
            if (end - at != delimiterSize || std::memcmp(from + at, d, delimiterSize) != 0)
                break;
            end = at;
            remaining -= m;
        }
    }

    if (remaining == length)
        return *this;
    return String(CharPointer::createFromBytes(from, static_cast<int64_t>(end)), remaining);
}

String String::withBackslashSeparators() const
{
    const char* t = toUTF8();
    if (t == nullptr || std::strchr(t, '/') == nullptr)
        return *this;
    const size_t size = std::strlen(t);
    char* bytes = nullptr;
    CharPointer* created = CharPointer::allocate(size, bytes);
    for (size_t i = 0; i <= size; ++i)
        bytes[i] = t[i] == '/' ? '\\' : t[i];
    return String(created, length);
}

} // namespace Ostrum
