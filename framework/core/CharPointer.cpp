#include "framework/core/CharPointer.h"

#include "framework/core/UTF8.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Ostrum
{

namespace
{
inline const char* orEmpty(const char* p) noexcept { return p != nullptr ? p : ""; }
} // namespace

void* CharPointer::operator new(size_t size) { return ::operator new(size); }

void CharPointer::operator delete(void* block) noexcept { ::operator delete(block); }

CharPointer* CharPointer::allocate(size_t size, char*& bytes)
{
    void* block = ::operator new(sizeof(CharPointer) + size + 1);
    bytes = static_cast<char*>(block) + sizeof(CharPointer);
    return ::new (block) CharPointer(bytes, InlineText{});
}

CharPointer::~CharPointer() { freeText(); }

void CharPointer::lastReleased() { freeText(); }

const char* CharPointer::pointerAt(int32_t index, int64_t* byteOffset) const noexcept
{
    return pointerAt(static_cast<int64_t>(index), byteOffset);
}

const char* CharPointer::pointerAt(int64_t index, int64_t* byteOffset) const noexcept
{
    const char* start = orEmpty(text);
    const char* p = advanceCodePoints(start, index);
    if (byteOffset != nullptr)
        *byteOffset = p - start;
    return p;
}

bool CharPointer::samePointer(const char* p) const noexcept { return p == text; }

int64_t CharPointer::lastIndexOf(const CharPointer& needle) const noexcept
{
    const char* n = orEmpty(needle.text);
    if (*n == 0)
        return -1;
    const int64_t m = countCodePointsUTF8(n);
    const int64_t count = countCodePointsUTF8(text);
    int64_t found = -1;
    const char* p = orEmpty(text);
    for (int64_t j = 0; j + m <= count && *p != 0; ++j)
    {
        if (bytesMatchAt(p, n))
            found = j;
        p = nextCodePoint(p);
    }
    return found;
}

int64_t CharPointer::lastIndex() const noexcept { return countCodePointsUTF8(text) - 1; }

uint32_t CharPointer::codePointAt(int64_t index) const noexcept
{
    if (index < 0)
        return 0;
    const char* p = pointerAt(index);
    return *p == 0 ? 0 : decodeCodePointUTF8(p);
}

int64_t CharPointer::sizeInBytes(bool includeTerminator) const noexcept
{
    return static_cast<int64_t>(std::strlen(orEmpty(text))) + (includeTerminator ? 1 : 0);
}

void CharPointer::freeText() noexcept
{
    if (!textIsInline)
        std::free(text);
    text = nullptr;
}

bool CharPointer::equals(const CharPointer& other) const noexcept
{
    if (text == nullptr || other.text == nullptr)
        return false;
    return text == other.text || std::strcmp(text, other.text) == 0;
}

int64_t CharPointer::indexOf(const CharPointer& needle, int64_t start) const noexcept
{
    const char* n = orEmpty(needle.text);
    if (*n == 0)
        return -1;
    if (start < 0)
        start = 0;
    int64_t taken = 0;
    const char* p = advanceCodePoints(orEmpty(text), start, &taken);
    if (taken < start || *p == 0)
        return -1;
    // The byte comparison stops at the text's terminator, so a needle longer than what is left
    // never matches and nothing is read past the end.
    const char first = *n;
    for (int64_t index = start; *p != 0; ++index)
    {
        if (*p == first && bytesMatchAt(p, n))
            return index;
        p = nextCodePoint(p);
    }
    return -1;
}

CharPointer* CharPointer::createFromBytes(const char* data, int64_t n)
{
    if (data == nullptr || n < 0)
        n = 0;
    char* bytes = nullptr;
    CharPointer* created = allocate(static_cast<size_t>(n), bytes);
    if (n > 0)
        std::memcpy(bytes, data, static_cast<size_t>(n));
    bytes[n] = 0;
    return created;
}

CharPointer* CharPointer::createSubstring(int64_t start, int64_t end) const
{
    if (start < 0)
        start = 0;
    if (end < start)
        end = start;
    const char* base = orEmpty(text);
    const char* from = advanceCodePoints(base, start);
    const char* to = advanceCodePoints(from, end - start);
    return createFromBytes(from, to - from);
}

CharPointer* CharPointer::createSubstringFrom(int64_t start) const
{
    if (start < 0)
        start = 0;
    const char* from = advanceCodePoints(orEmpty(text), start);
    return createFromBytes(from, static_cast<int64_t>(std::strlen(from)));
}

CharPointer* CharPointer::createFromUTF8(const char* utf8)
{
    int64_t codePoints = 0;
    return createFromUTF8(utf8, codePoints);
}

CharPointer* CharPointer::createFromUTF8(const char* utf8, int64_t& codePoints)
{
    utf8 = orEmpty(utf8);
    size_t size = 0;
    if (isNormalisedUTF8(utf8, size, codePoints))
        return createFromBytes(utf8, static_cast<int64_t>(size));

    // Decode and re-encode in one pass each, straight into the text object.
    size = 0;
    codePoints = 0;
    for (const char* p = utf8; *p != 0; ++codePoints)
        size += static_cast<size_t>(encodedSizeUTF8(decodeCodePointUTF8(p)));
    char* bytes = nullptr;
    CharPointer* created = allocate(size, bytes);
    for (const char* p = utf8; *p != 0;)
        bytes += writeCodePointUTF8(decodeCodePointUTF8(p), bytes);
    *bytes = 0;
    return created;
}

CharPointer* CharPointer::createFromCharacter(char c)
{
    char bytes[3] = {};
    writeCodePointUTF8(static_cast<uint8_t>(c), bytes);
    if (c == 0)
        return createFromBytes("", 0);
    return createFromBytes(bytes, static_cast<int64_t>(std::strlen(bytes)));
}

} // namespace Ostrum
