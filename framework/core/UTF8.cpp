#include "framework/core/UTF8.h"

#include <cstdlib>
#include <cstring>

namespace Ostrum
{

// clang-format off
const int8_t utf8TrailingBytes[256] = {
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, // 0x00
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, // 0x20
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, // 0x40
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, // 0x60
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, // 0x80
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, // 0xA0
    1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, // 0xC0
    2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2, 3,3,3,3,3,3,3,3,4,4,4,4,5,5,5,5, // 0xE0
};
// clang-format on

namespace
{
inline uint8_t byteAt(const char* p) noexcept { return static_cast<uint8_t>(*p); }

// Eight bytes that are all below 0x80 (the caller knows none of them is the terminator).
inline bool isPlainAsciiWord(const char* p) noexcept
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ull) == 0;
}

inline uint32_t representable(uint32_t codePoint) noexcept { return codePoint < 0x110000 ? codePoint : replacementCodePoint; }
} // namespace

const char* advanceCodePoints(const char* p, int64_t count, int64_t* steps) noexcept
{
    int64_t taken = 0;
    if (p != nullptr)
    {
        while (taken < count && *p != 0)
        {
            p = nextCodePoint(p);
            ++taken;
        }
    }
    if (steps != nullptr)
        *steps = taken;
    return p;
}

int64_t countCodePointsUTF8(const char* p) noexcept
{
    if (p == nullptr)
        return 0;
    const char* const end = p + std::strlen(p);
    int64_t n = 0;
    while (p < end)
    {
        // Runs of plain ASCII count one code point per byte; words are read only inside the text.
        while (end - p >= 8 && isPlainAsciiWord(p))
        {
            p += 8;
            n += 8;
        }
        if (p == end)
            break;
        p = nextCodePoint(p);
        ++n;
    }
    return n;
}

uint32_t decodeCodePointUTF8(const char*& p) noexcept
{
    const uint8_t b = byteAt(p++);
    const int t = utf8TrailingBytes[b];
    if (t == 0)
        return b;
    if (t > 3)
        return replacementCodePoint;

    static constexpr uint8_t leadMask[4] = { 0, 0x1F, 0x0F, 0x07 };
    uint32_t value = b & leadMask[t];
    bool gathering = true;
    for (int i = 0; i < t; ++i)
    {
        const uint8_t c = byteAt(p);
        if (c == 0)
            break;
        if (gathering && (c & 0xC0) == 0x80)
            value = (value << 6) | (c & 0x3F);
        else
            gathering = false;
        ++p;
    }
    // A value of 0 (an over-long NUL, or a lead whose bits were all 0 and whose sequence ended
    // at once) would end the decoded text early.
    return value == 0 ? replacementCodePoint : value;
}

uint32_t* decodeUTF8(const char* utf8)
{
    if (utf8 == nullptr)
        utf8 = "";
    size_t n = 0;
    for (const char* p = utf8; *p != 0; ++n)
        decodeCodePointUTF8(p);

    auto* out = static_cast<uint32_t*>(std::calloc(n + 1, sizeof(uint32_t)));
    size_t i = 0;
    for (const char* p = utf8; *p != 0;)
        out[i++] = decodeCodePointUTF8(p);
    return out;
}

int encodedSizeUTF8(uint32_t cp) noexcept
{
    cp = representable(cp);
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

int writeCodePointUTF8(uint32_t cp, char* out) noexcept
{
    cp = representable(cp);
    auto* o = reinterpret_cast<uint8_t*>(out);
    if (cp < 0x80)
    {
        o[0] = static_cast<uint8_t>(cp & 0x7F);
        return 1;
    }
    if (cp < 0x800)
    {
        o[0] = static_cast<uint8_t>(0xC0 | ((cp >> 6) & 0x1F));
        o[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        o[0] = static_cast<uint8_t>(0xE0 | ((cp >> 12) & 0x0F));
        o[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 3;
    }
    o[0] = static_cast<uint8_t>(0xF0 | ((cp >> 18) & 0x07));
    o[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 4;
}

char* encodeUTF8(const uint32_t* codePoints)
{
    size_t size = 0;
    if (codePoints != nullptr)
        for (const uint32_t* c = codePoints; *c != 0; ++c)
            size += static_cast<size_t>(encodedSizeUTF8(*c));

    auto* out = static_cast<char*>(std::calloc(size + 1, 1));
    char* o = out;
    if (codePoints != nullptr)
        for (const uint32_t* c = codePoints; *c != 0; ++c)
            o += writeCodePointUTF8(*c, o);
    return out;
}

char* encodeCodePointUTF8(uint32_t codePoint, bool terminate)
{
    if (codePoint >= 0x110000)
        return nullptr;
    char bytes[4];
    const int n = writeCodePointUTF8(codePoint, bytes);
    auto* out = static_cast<char*>(std::malloc(static_cast<size_t>(n) + (terminate ? 1 : 0)));
    std::memcpy(out, bytes, static_cast<size_t>(n));
    if (terminate)
        out[n] = 0;
    return out;
}

int writeCodePointUTF16(uint32_t codePoint, char16_t* out) noexcept
{
    const uint32_t cp = representable(codePoint);
    if (cp < 0x10000)
    {
        out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    out[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    out[1] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    return 2;
}

char16_t* encodeUTF16(const uint32_t* codePoints)
{
    size_t units = 0;
    if (codePoints != nullptr)
        for (const uint32_t* c = codePoints; *c != 0; ++c)
            units += representable(*c) >= 0x10000 ? 2 : 1;

    auto* out = static_cast<char16_t*>(std::calloc(units + 1, sizeof(char16_t)));
    size_t i = 0;
    if (codePoints != nullptr)
        for (const uint32_t* c = codePoints; *c != 0; ++c)
            i += static_cast<size_t>(writeCodePointUTF16(*c, out + i));
    return out;
}

bool isValidUTF8(const char* bytes, int32_t size, bool wholeSize)
{
    if (bytes == nullptr || size <= 0)
        return true;

    int32_t i = 0;
    bool stoppedAtNul = false;
    while (i < size)
    {
        const uint8_t b = byteAt(bytes + i);
        if (b == 0)
        {
            stoppedAtNul = true;
            break;
        }
        if (b < 0xC0)
        {
            ++i;
            continue;
        }
        if (b >= 0xFC)
            return false;

        int k = 2;
        while (k < 6 && (b & (0x80 >> k)) != 0)
            ++k;
        if (size - i - 1 < k - 1)
            return false;
        for (int j = 1; j < k; ++j)
            if ((byteAt(bytes + i + j) & 0xC0) != 0x80)
                return false;
        i += k;
    }

    if (!wholeSize)
        return true;
    return !stoppedAtNul || i == size - 1;
}

bool isNormalisedUTF8(const char* utf8, size_t& sizeInBytes, int64_t& codePoints) noexcept
{
    const size_t size = std::strlen(utf8);
    const auto* p = reinterpret_cast<const uint8_t*>(utf8);
    const uint8_t* const end = p + size;
    int64_t n = 0;
    while (p < end)
    {
        // Plain ASCII runs, a word at a time, inside the text.
        while (end - p >= 8 && isPlainAsciiWord(reinterpret_cast<const char*>(p)))
        {
            p += 8;
            n += 8;
        }
        if (p == end)
            break;
        const uint8_t b = *p;
        if (b < 0x80)
        {
            ++p;
            ++n;
            continue;
        }
        int t;
        uint8_t low = 0x80, high = 0xBF; // allowed range of the first continuation byte
        if (b >= 0xC2 && b <= 0xDF)
            t = 1;
        else if (b >= 0xE0 && b <= 0xEF)
        {
            t = 2;
            if (b == 0xE0)
                low = 0xA0;
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            t = 3;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        }
        else
            return false;

        // The terminator fails every test below, so nothing past it is read.
        if (p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= t; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += t + 1;
        ++n;
    }
    sizeInBytes = size;
    codePoints = n;
    return true;
}

} // namespace Ostrum
