#include "framework/core/MD5.h"

#include <cstring>

namespace Ostrum
{
namespace
{
inline uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Per-step shift amounts and the constants floor(abs(sin(i + 1)) * 2^32) of RFC 1321.
const int shifts[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

const uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1,
    0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453,
    0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942,
    0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
    0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d,
    0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
} // namespace

MD5::MD5()
{
    std::memset(buffer, 0, sizeof(buffer));
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
    bitCount[0] = bitCount[1] = 0;
}

void MD5::transform(const uint8_t block[64])
{
    uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = static_cast<uint32_t>(block[4 * i]) | (static_cast<uint32_t>(block[4 * i + 1]) << 8)
                   | (static_cast<uint32_t>(block[4 * i + 2]) << 16) | (static_cast<uint32_t>(block[4 * i + 3]) << 24);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i)
    {
        uint32_t f;
        int g;
        if (i < 16)
        {
            f = (b & c) | (~b & d);
            g = i;
        }
        else if (i < 32)
        {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        }
        else if (i < 48)
        {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        }
        else
        {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = b + rotateLeft(a + f + sines[i] + words[g], shifts[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5::update(const void* data, uint64_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t index = (bitCount[0] >> 3) & 0x3f;

    const uint32_t lowBits = static_cast<uint32_t>(length << 3);
    bitCount[0] += lowBits;
    if (bitCount[0] < lowBits)
        ++bitCount[1];
    bitCount[1] += static_cast<uint32_t>(length >> 29);

    uint64_t offset = 0;
    const uint32_t room = 64 - index;
    if (length >= room)
    {
        std::memcpy(buffer + index, bytes, room);
        transform(buffer);
        for (offset = room; offset + 63 < length; offset += 64)
            transform(bytes + offset);
        index = 0;
    }
    if (length > offset)
        std::memcpy(buffer + index, bytes + offset, static_cast<size_t>(length - offset));
}

void MD5::finalise(uint8_t out[16])
{
    uint8_t lengthBytes[8];
    for (int i = 0; i < 4; ++i)
    {
        lengthBytes[i] = static_cast<uint8_t>(bitCount[0] >> (8 * i));
        lengthBytes[4 + i] = static_cast<uint8_t>(bitCount[1] >> (8 * i));
    }

    const uint32_t index = (bitCount[0] >> 3) & 0x3f;
    const uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    uint8_t padding[64] = { 0x80 };
    update(padding, padLength);
    update(lengthBytes, 8);

    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<uint8_t>(state[i] >> (8 * j));
}

void md5Digest(uint8_t out[16], const void* data, uint64_t length)
{
    std::memset(out, 0, 16);
    MD5 context;
    if (length > 0)
        context.update(data, length);
    context.finalise(out);
}

void md5DigestOfText(uint8_t out[16], const char* text) { md5Digest(out, text, text != nullptr ? std::strlen(text) : 0); }

} // namespace Ostrum
