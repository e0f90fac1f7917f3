#pragma once

#include "framework/core/HeapBlock.h"
#include "framework/core/String.h"

#include <cstdint>

namespace Ostrum
{

/** The alphabet every caller passes: RFC 4648's 64 characters followed by the padding '='. */
inline constexpr const char* base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

/** The Base64 text of n bytes: a new NUL-terminated text of 4 * ceil(n / 3) characters
    (allocated with std::malloc; free with std::free or hand to String::fromOwnedBuffer). Stores
    its length in length when not null. */
char* encodeBase64(const uint8_t* bytes, int64_t n, const char* alphabet, int64_t* length = nullptr);

/** Decodes unbroken Base64 text of n characters into bytes: length + 1 slots, the last one a NUL
    after the decoded bytes; stores the number of decoded bytes in length. Refuses text whose
    length is not a multiple of 4, characters outside the alphabet, and padding that is not one
    or two characters at the very end: it then returns false, empties bytes and sets length to 0. */
bool decodeBase64(const char* text, int64_t n, const char* alphabet, HeapBlock<uint8_t>& bytes, int64_t& length);

/** The Base64 text of the String's UTF-8 bytes (a null String gives an empty text). */
String encodeBase64String(const String& text, const char* alphabet = base64Alphabet);

/** The decoded bytes as a String made with fromUTF8 (so it ends at the first zero byte and
    malformed UTF-8 is normalised); a null String when the Base64 text is refused. */
String decodeBase64String(const String& base64, const char* alphabet = base64Alphabet);

} // namespace Ostrum
