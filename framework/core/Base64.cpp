#include "framework/core/Base64.h"

#include <cstdlib>
#include <cstring>

namespace Ostrum
{

namespace
{
constexpr uint8_t notInAlphabet = 255;

// Character values by the alphabet: index 0..63 for the digits, 64 for the padding character.
struct ReverseAlphabet
{
    uint8_t value[256];
    char padding = '=';

    explicit ReverseAlphabet(const char* alphabet)
    {
        std::memset(value, notInAlphabet, sizeof(value));
        if (alphabet == nullptr)
            alphabet = base64Alphabet;
        for (int i = 0; i < 65 && alphabet[i] != 0; ++i)
        {
            const auto c = static_cast<uint8_t>(alphabet[i]);
            if (value[c] == notInAlphabet)
                value[c] = static_cast<uint8_t>(i);
            if (i == 64)
                padding = alphabet[i];
        }
    }
};
} // namespace

char* encodeBase64(const uint8_t* bytes, int64_t n, const char* alphabet, int64_t* length)
{
    if (bytes == nullptr || n < 0)
        n = 0;
    if (alphabet == nullptr || std::strlen(alphabet) < 65)
        alphabet = base64Alphabet;
    const char pad = alphabet[64];

    const int64_t size = 4 * ((n + 2) / 3);
    auto* out = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    char* o = out;
    for (int64_t i = 0; i < n; i += 3)
    {
        const uint8_t b0 = bytes[i];
        *o++ = alphabet[b0 >> 2];
        if (i + 1 >= n)
        {
            *o++ = alphabet[(b0 & 3) << 4];
            *o++ = pad;
            *o++ = pad;
            break;
        }
        const uint8_t b1 = bytes[i + 1];
        *o++ = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        if (i + 2 >= n)
        {
            *o++ = alphabet[(b1 & 15) << 2];
            *o++ = pad;
            break;
        }
        const uint8_t b2 = bytes[i + 2];
        *o++ = alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        *o++ = alphabet[b2 & 63];
    }
    *o = 0;
    if (length != nullptr)
        *length = size;
    return out;
}

bool decodeBase64(const char* text, int64_t n, const char* alphabet, HeapBlock<uint8_t>& bytes, int64_t& length)
{
    length = 0;
    bytes.free();
    if (n < 0 || n % 4 != 0 || (text == nullptr && n != 0))
        return false;

    const ReverseAlphabet reverse(alphabet);
    int64_t padding = 0;
    while (padding < 2 && padding < n && text[n - 1 - padding] == reverse.padding)
        ++padding;
    for (int64_t i = 0; i < n - padding; ++i)
        if (reverse.value[static_cast<uint8_t>(text[i])] >= 64)
            return false; // outside the alphabet, or padding before the end

    const int64_t size = n / 4 * 3 - padding;
    bytes.allocate(size + 1);
    uint8_t* const out = bytes.getData();
    uint8_t* o = out;
    for (int64_t i = 0; i < n; i += 4)
    {
        const uint32_t a = reverse.value[static_cast<uint8_t>(text[i])];
        const uint32_t b = reverse.value[static_cast<uint8_t>(text[i + 1])];
        const uint32_t c = reverse.value[static_cast<uint8_t>(text[i + 2])];
        const uint32_t d = reverse.value[static_cast<uint8_t>(text[i + 3])];
        if (b >= 64)
        {
            // "x===" carries less than one byte.
            bytes.free();
            return false;
        }
        *o++ = static_cast<uint8_t>((a << 2) | (b >> 4));
        if (c >= 64)
            break;
        *o++ = static_cast<uint8_t>((b << 4) | (c >> 2));
        if (d >= 64)
            break;
        *o++ = static_cast<uint8_t>((c << 6) | d);
    }
    *o = 0;
    length = o - out;
    return true;
}

String encodeBase64String(const String& text, const char* alphabet)
{
    const char* bytes = text.toUTF8();
    char* encoded = encodeBase64(reinterpret_cast<const uint8_t*>(bytes != nullptr ? bytes : ""), text.getSizeInBytes(), alphabet);
    return String::fromOwnedBuffer(encoded);
}

String decodeBase64String(const String& base64, const char* alphabet)
{
    int64_t length = 0;
    HeapBlock<uint8_t> bytes;
    if (!decodeBase64(base64.toUTF8(), base64.getSizeInBytes(), alphabet, bytes, length))
        return {};
    return String::fromUTF8(reinterpret_cast<const char*>(bytes.getData()));
}

} // namespace Ostrum
