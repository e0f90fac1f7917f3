#pragma once

#include <cstdint>

namespace Ostrum
{

// MD5 message digest (RFC 1321), computed incrementally: update with any number of byte ranges,
// then finalise into the 16-byte digest. A context is used once.
class MD5
{
public:
    MD5();

    void update(const void* data, uint64_t length);

    // Appends the padding and the bit count and writes the digest (state A, B, C, D as 16
    // little-endian bytes).
    void finalise(uint8_t out[16]);

private:
    void transform(const uint8_t block[64]);

    uint8_t buffer[64];
    uint32_t state[4];
    uint32_t bitCount[2]; // low and high word of the number of input bits
};

// The digest of length bytes at data; out is zeroed first.
void md5Digest(uint8_t out[16], const void* data, uint64_t length);

// The digest of a NUL-terminated text without its NUL; a missing text counts as zero bytes.
void md5DigestOfText(uint8_t out[16], const char* text);

} // namespace Ostrum
