#include "framework/core/JSONEscapes.h"

#include "framework/core/JSON.h"
#include "framework/core/UTF8.h"

#include <cstdint>
#include <cstring>

namespace Ostrum::JSON
{

namespace
{
inline int hexValue(unsigned char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** Appends the UTF-8 form of a code point (U+FFFD for what is not a scalar value, and for 0). */
void appendCodePoint(std::string& out, uint32_t cp)
{
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = replacementCodePoint;
    char encoded[4];
    out.append(encoded, static_cast<size_t>(writeCodePointUTF8(cp, encoded)));
}

/** Reads the four hex digits after "\u" at p (which points at the 'u'); -1 when they are not
    there. Never reads past a NUL. */
int32_t readHexQuad(const char* p) noexcept
{
    int32_t value = 0;
    for (int i = 1; i <= 4; ++i)
    {
        const int digit = hexValue(static_cast<unsigned char>(p[i]));
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

int detail::decodeEscape(const char* p, std::string& out)
{
    switch (p[1])
    {
        case '"': out += '"'; return 2;
        case '\\': out += '\\'; return 2;
        case '/': out += '/'; return 2;
        case 'b': out += '\b'; return 2;
        case 'f': out += '\f'; return 2;
        case 'n': out += '\n'; return 2;
        case 'r': out += '\r'; return 2;
        case 't': out += '\t'; return 2;
        case 'u':
        {
            const int32_t unit = readHexQuad(p + 1);
            if (unit < 0)
                return 0;
            if (unit >= 0xD800 && unit <= 0xDBFF && p[6] == '\\' && p[7] == 'u')
            {
                const int32_t low = readHexQuad(p + 7);
                if (low >= 0xDC00 && low <= 0xDFFF)
                {
                    appendCodePoint(out, 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00));
                    return 12;
                }
            }
            appendCodePoint(out, static_cast<uint32_t>(unit));
            return 6;
        }
        default: return 0;
    }
}

String unescapeJsonText(const String& text)
{
    const char* p = text.toUTF8();
    if (p == nullptr)
        return text;
    if (std::strchr(p, '\\') == nullptr)
        return text;

    std::string out;
    while (*p != 0)
    {
        if (*p == '\\' && p[1] != 0)
        {
            const int used = detail::decodeEscape(p, out);
            if (used > 0)
            {
                p += used;
                continue;
            }
            out.append(p, 2);
            p += 2;
            continue;
        }
        out += *p++;
    }
    return String::fromUTF8Bytes(out.data(), static_cast<int64_t>(out.size()));
}

} // namespace Ostrum::JSON
