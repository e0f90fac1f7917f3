#pragma once

#include <cstddef>
#include <cstdint>

namespace Ostrum
{

/** Number of trailing bytes of a UTF-8 sequence by its lead byte: 0 for 0x00-0xBF, 1 for
    0xC0-0xDF, 2 for 0xE0-0xEF, 3 for 0xF0-0xF7, 4 for 0xF8-0xFB, 5 for 0xFC-0xFF. */
extern const int8_t utf8TrailingBytes[256];

/** The code point that replaces what cannot be represented (U+FFFD). */
inline constexpr uint32_t replacementCodePoint = 0xFFFD;

/** One step of the code-point walk: from the lead byte at p, table[lead] + 1 bytes further on,
    but never past the NUL terminator (a sequence cut short by the NUL ends at the NUL).
    p must not point at the terminator itself. */
inline const char* nextCodePoint(const char* p) noexcept
{
    int t = utf8TrailingBytes[static_cast<uint8_t>(*p)];
    ++p;
    while (t > 0 && *p != 0)
    {
        ++p;
        --t;
    }
    return p;
}

/** Steps over up to count code points from p; stops at the NUL. Returns the position reached and
    stores the number of steps taken in steps (when not null). */
const char* advanceCodePoints(const char* p, int64_t count, int64_t* steps = nullptr) noexcept;

/** Number of code points of a NUL-terminated text by the code-point walk (0 for null). */
int64_t countCodePointsUTF8(const char* utf8) noexcept;

/** Decodes the code point whose lead byte is at p and advances p past it (never past the NUL).
    A lead byte 0xF8-0xFF and a sequence whose value comes out as 0 give U+FFFD, so that a decoded
    text never ends early. p must not point at the terminator. */
uint32_t decodeCodePointUTF8(const char*& p) noexcept;

/** A new zero-terminated array of the code points of utf8 (allocated with std::malloc; null input
    gives an empty array). Free with std::free. */
uint32_t* decodeUTF8(const char* utf8);

/** A new NUL-terminated UTF-8 byte array (std::malloc) of the zero-terminated code points. Code
    points above U+10FFFF are written as U+FFFD. */
char* encodeUTF8(const uint32_t* codePoints);

/** Number of bytes of the UTF-8 form of one code point (values above U+10FFFF count as U+FFFD). */
int encodedSizeUTF8(uint32_t codePoint) noexcept;

/** Writes the UTF-8 form of one code point to out (room for 4 bytes) and returns its size.
    Values above U+10FFFF are written as U+FFFD. */
int writeCodePointUTF8(uint32_t codePoint, char* out) noexcept;

/** The 1 to 4 bytes of one code point in a new buffer (std::malloc), followed by a NUL when
    terminate is true; null for a code point above U+10FFFF. */
char* encodeCodePointUTF8(uint32_t codePoint, bool terminate);

/** Writes the UTF-16 form of one code point to out (room for 2 units) and returns the number of
    units: one below U+10000, a surrogate pair above. Values above U+10FFFF are written as U+FFFD. */
int writeCodePointUTF16(uint32_t codePoint, char16_t* out) noexcept;

/** A new NUL-terminated UTF-16 array (std::malloc) of the zero-terminated code points; code points
    above U+10FFFF are written as U+FFFD. */
char16_t* encodeUTF16(const uint32_t* codePoints);

/** Structural check of UTF-8 over at most size bytes. A continuation byte where a sequence would
    begin counts as one byte; a lead byte with k = 2..5 leading one-bits needs k - 1 continuation
    bytes within size; a byte with 6 or more leading one-bits is invalid. The check stops at a NUL
    where a sequence would begin; when wholeSize is true such a NUL may only be the last byte.
    Over-long forms, surrogates and values above U+10FFFF are not rejected. */
bool isValidUTF8(const char* bytes, int32_t size, bool wholeSize);

/** True when utf8 comes back byte for byte from decoding and re-encoding: every sequence is of its
    shortest form, complete, with a value from U+0001 to U+10FFFF. Stores the byte size (without the
    NUL) and the code-point count. */
bool isNormalisedUTF8(const char* utf8, size_t& sizeInBytes, int64_t& codePoints) noexcept;

/** True when the bytes of needle (up to its NUL) stand at p; never reads past p's terminator. */
inline bool bytesMatchAt(const char* p, const char* needle) noexcept
{
    for (; *needle != 0; ++p, ++needle)
        if (*p != *needle)
            return false;
    return true;
}

} // namespace Ostrum
