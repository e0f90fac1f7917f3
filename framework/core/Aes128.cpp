#include "framework/core/Aes128.h"

#include <algorithm>
#include <cstring>

namespace Ostrum::aes128
{
namespace
{
const uint8_t sBox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76, 0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59,
    0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0, 0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1,
    0x71, 0xd8, 0x31, 0x15, 0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75, 0x09, 0x83,
    0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84, 0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b,
    0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf, 0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c,
    0x9f, 0xa8, 0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2, 0xcd, 0x0c, 0x13, 0xec,
    0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73, 0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee,
    0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb, 0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08, 0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6,
    0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a, 0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9,
    0x86, 0xc1, 0x1d, 0x9e, 0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf, 0x8c, 0xa1,
    0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

const uint8_t inverseSBox[256] = {
    0x52, 0x09, 0x6a, 0xd5, 0x30, 0x36, 0xa5, 0x38, 0xbf, 0x40, 0xa3, 0x9e, 0x81, 0xf3, 0xd7, 0xfb, 0x7c, 0xe3, 0x39, 0x82, 0x9b, 0x2f,
    0xff, 0x87, 0x34, 0x8e, 0x43, 0x44, 0xc4, 0xde, 0xe9, 0xcb, 0x54, 0x7b, 0x94, 0x32, 0xa6, 0xc2, 0x23, 0x3d, 0xee, 0x4c, 0x95, 0x0b,
    0x42, 0xfa, 0xc3, 0x4e, 0x08, 0x2e, 0xa1, 0x66, 0x28, 0xd9, 0x24, 0xb2, 0x76, 0x5b, 0xa2, 0x49, 0x6d, 0x8b, 0xd1, 0x25, 0x72, 0xf8,
    0xf6, 0x64, 0x86, 0x68, 0x98, 0x16, 0xd4, 0xa4, 0x5c, 0xcc, 0x5d, 0x65, 0xb6, 0x92, 0x6c, 0x70, 0x48, 0x50, 0xfd, 0xed, 0xb9, 0xda,
    0x5e, 0x15, 0x46, 0x57, 0xa7, 0x8d, 0x9d, 0x84, 0x90, 0xd8, 0xab, 0x00, 0x8c, 0xbc, 0xd3, 0x0a, 0xf7, 0xe4, 0x58, 0x05, 0xb8, 0xb3,
    0x45, 0x06, 0xd0, 0x2c, 0x1e, 0x8f, 0xca, 0x3f, 0x0f, 0x02, 0xc1, 0xaf, 0xbd, 0x03, 0x01, 0x13, 0x8a, 0x6b, 0x3a, 0x91, 0x11, 0x41,
    0x4f, 0x67, 0xdc, 0xea, 0x97, 0xf2, 0xcf, 0xce, 0xf0, 0xb4, 0xe6, 0x73, 0x96, 0xac, 0x74, 0x22, 0xe7, 0xad, 0x35, 0x85, 0xe2, 0xf9,
    0x37, 0xe8, 0x1c, 0x75, 0xdf, 0x6e, 0x47, 0xf1, 0x1a, 0x71, 0x1d, 0x29, 0xc5, 0x89, 0x6f, 0xb7, 0x62, 0x0e, 0xaa, 0x18, 0xbe, 0x1b,
    0xfc, 0x56, 0x3e, 0x4b, 0xc6, 0xd2, 0x79, 0x20, 0x9a, 0xdb, 0xc0, 0xfe, 0x78, 0xcd, 0x5a, 0xf4, 0x1f, 0xdd, 0xa8, 0x33, 0x88, 0x07,
    0xc7, 0x31, 0xb1, 0x12, 0x10, 0x59, 0x27, 0x80, 0xec, 0x5f, 0x60, 0x51, 0x7f, 0xa9, 0x19, 0xb5, 0x4a, 0x0d, 0x2d, 0xe5, 0x7a, 0x9f,
    0x93, 0xc9, 0x9c, 0xef, 0xa0, 0xe0, 0x3b, 0x4d, 0xae, 0x2a, 0xf5, 0xb0, 0xc8, 0xeb, 0xbb, 0x3c, 0x83, 0x53, 0x99, 0x61, 0x17, 0x2b,
    0x04, 0x7e, 0xba, 0x77, 0xd6, 0x26, 0xe1, 0x69, 0x14, 0x63, 0x55, 0x21, 0x0c, 0x7d,
};

inline uint8_t xtime(uint8_t b) { return static_cast<uint8_t>((b << 1) ^ ((b & 0x80) ? 0x1b : 0x00)); }

// Multiplication in GF(2^8) with the AES polynomial.
inline uint8_t multiply(uint8_t a, uint8_t b)
{
    uint8_t result = 0;
    while (b != 0)
    {
        if (b & 1)
            result ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return result;
}

// The state is kept column by column, as the input bytes come: state[4 * c + r].
void addRoundKey(uint8_t state[16], const uint8_t* roundKey)
{
    for (int i = 0; i < 16; ++i)
        state[i] ^= roundKey[i];
}

void subBytes(uint8_t state[16])
{
    for (int i = 0; i < 16; ++i)
        state[i] = sBox[state[i]];
}

void inverseSubBytes(uint8_t state[16])
{
    for (int i = 0; i < 16; ++i)
        state[i] = inverseSBox[state[i]];
}

void shiftRows(uint8_t state[16])
{
    uint8_t copy[16];
    std::memcpy(copy, state, 16);
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            state[4 * c + r] = copy[4 * ((c + r) % 4) + r];
}

void inverseShiftRows(uint8_t state[16])
{
    uint8_t copy[16];
    std::memcpy(copy, state, 16);
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            state[4 * ((c + r) % 4) + r] = copy[4 * c + r];
}

void mixColumns(uint8_t state[16])
{
    for (int c = 0; c < 4; ++c)
    {
        uint8_t* col = state + 4 * c;
        const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = static_cast<uint8_t>(xtime(a0) ^ (xtime(a1) ^ a1) ^ a2 ^ a3);
        col[1] = static_cast<uint8_t>(a0 ^ xtime(a1) ^ (xtime(a2) ^ a2) ^ a3);
        col[2] = static_cast<uint8_t>(a0 ^ a1 ^ xtime(a2) ^ (xtime(a3) ^ a3));
        col[3] = static_cast<uint8_t>((xtime(a0) ^ a0) ^ a1 ^ a2 ^ xtime(a3));
    }
}

void inverseMixColumns(uint8_t state[16])
{
    for (int c = 0; c < 4; ++c)
    {
        uint8_t* col = state + 4 * c;
        const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = static_cast<uint8_t>(multiply(a0, 14) ^ multiply(a1, 11) ^ multiply(a2, 13) ^ multiply(a3, 9));
        col[1] = static_cast<uint8_t>(multiply(a0, 9) ^ multiply(a1, 14) ^ multiply(a2, 11) ^ multiply(a3, 13));
        col[2] = static_cast<uint8_t>(multiply(a0, 13) ^ multiply(a1, 9) ^ multiply(a2, 14) ^ multiply(a3, 11));
        col[3] = static_cast<uint8_t>(multiply(a0, 11) ^ multiply(a1, 13) ^ multiply(a2, 9) ^ multiply(a3, 14));
    }
}

void xorBlock(uint8_t* target, const uint8_t* other)
{
    for (int i = 0; i < blockSize; ++i)
        target[i] ^= other[i];
}
} // namespace

void expandKey(const uint8_t key[keySize], uint8_t roundKeys[expandedKeySize])
{
    std::memcpy(roundKeys, key, keySize);
    uint8_t roundConstant = 1;
    for (int i = 4; i < 44; ++i)
    {
        uint8_t word[4];
        std::memcpy(word, roundKeys + 4 * (i - 1), 4);
        if (i % 4 == 0)
        {
            const uint8_t first = word[0];
            word[0] = static_cast<uint8_t>(sBox[word[1]] ^ roundConstant);
            word[1] = sBox[word[2]];
            word[2] = sBox[word[3]];
            word[3] = sBox[first];
            roundConstant = xtime(roundConstant);
        }
        for (int j = 0; j < 4; ++j)
            roundKeys[4 * i + j] = static_cast<uint8_t>(roundKeys[4 * (i - 4) + j] ^ word[j]);
    }
}

void encryptBlock(const uint8_t in[blockSize], uint8_t out[blockSize], const uint8_t roundKeys[expandedKeySize])
{
    uint8_t state[16];
    std::memcpy(state, in, 16);
    addRoundKey(state, roundKeys);
    for (int round = 1; round < 10; ++round)
    {
        subBytes(state);
        shiftRows(state);
        mixColumns(state);
        addRoundKey(state, roundKeys + 16 * round);
    }
    subBytes(state);
    shiftRows(state);
    addRoundKey(state, roundKeys + 160);
    std::memcpy(out, state, 16);
}

void decryptBlock(const uint8_t in[blockSize], uint8_t out[blockSize], const uint8_t roundKeys[expandedKeySize])
{
    uint8_t state[16];
    std::memcpy(state, in, 16);
    addRoundKey(state, roundKeys + 160);
    for (int round = 9; round > 0; --round)
    {
        inverseShiftRows(state);
        inverseSubBytes(state);
        addRoundKey(state, roundKeys + 16 * round);
        inverseMixColumns(state);
    }
    inverseShiftRows(state);
    inverseSubBytes(state);
    addRoundKey(state, roundKeys);
    std::memcpy(out, state, 16);
}

int64_t paddedLength(int64_t n) { return n - n % blockSize + blockSize; }

void encrypt(const uint8_t* in, int64_t n, uint8_t* out, const uint8_t key[keySize], const uint8_t* iv)
{
    uint8_t roundKeys[expandedKeySize];
    expandKey(key, roundKeys);

    const int64_t total = paddedLength(n);
    const uint8_t pad = static_cast<uint8_t>(total - n);
    uint8_t chain[blockSize];
    if (iv != nullptr)
        std::memcpy(chain, iv, blockSize);

    for (int64_t offset = 0; offset < total; offset += blockSize)
    {
        uint8_t block[blockSize];
        for (int i = 0; i < blockSize; ++i)
            block[i] = offset + i < n ? in[offset + i] : pad;
        if (iv != nullptr)
            xorBlock(block, chain);
        encryptBlock(block, out + offset, roundKeys);
        if (iv != nullptr)
            std::memcpy(chain, out + offset, blockSize);
    }
    std::memset(roundKeys, 0, sizeof(roundKeys));
}

int64_t decrypt(const uint8_t* in, int64_t n, uint8_t* out, const uint8_t key[keySize], const uint8_t* iv)
{
    if (n <= 0 || n % blockSize != 0)
        return -1;

    uint8_t roundKeys[expandedKeySize];
    expandKey(key, roundKeys);

    uint8_t chain[blockSize];
    if (iv != nullptr)
        std::memcpy(chain, iv, blockSize);

    for (int64_t offset = 0; offset < n; offset += blockSize)
    {
        uint8_t cipher[blockSize];
        std::memcpy(cipher, in + offset, blockSize); // in and out may be the same buffer
        decryptBlock(cipher, out + offset, roundKeys);
        if (iv != nullptr)
        {
            xorBlock(out + offset, chain);
            std::memcpy(chain, cipher, blockSize);
        }
    }
    std::memset(roundKeys, 0, sizeof(roundKeys));

    // PKCS#7: the last byte p is 1 to 16 and the last p bytes all hold p. Anything else is a
    // wrong key or damaged text, never a shorter plain text.
    const uint8_t pad = out[n - 1];
    if (pad < 1 || pad > blockSize)
        return -1;
    uint8_t mismatch = 0;
    for (int i = 1; i <= pad; ++i)
        mismatch |= static_cast<uint8_t>(out[n - i] ^ pad);
    if (mismatch != 0)
        return -1;
    return n - pad;
}

} // namespace Ostrum::aes128

namespace Ostrum
{
namespace
{
void keyOf(const HeapBlock<unsigned char>& block, uint8_t key[aes128::keySize])
{
    std::memset(key, 0, aes128::keySize);
    if (block.getSize() > 0)
        std::memcpy(key, block.getData(), static_cast<size_t>(std::min<int64_t>(block.getSize(), aes128::keySize)));
}

Result crypt(bool encrypting, const HeapBlock<unsigned char>& in, HeapBlock<unsigned char>& out, const HeapBlock<unsigned char>& keyBlock,
             const HeapBlock<unsigned char>* ivBlock)
{
    uint8_t key[aes128::keySize];
    keyOf(keyBlock, key);
    if (ivBlock != nullptr && ivBlock->getSize() < aes128::blockSize)
    {
        out.free();
        return Result(false, "Initialisation vector shorter than 16 bytes");
    }
    uint8_t iv[aes128::blockSize] = {};
    if (ivBlock != nullptr)
        std::memcpy(iv, ivBlock->getData(), aes128::blockSize);

    const int64_t n = in.getSize();
    if (encrypting)
    {
        HeapBlock<unsigned char> result(aes128::paddedLength(n));
        aes128::encrypt(in.getData(), n, result.getData(), key, ivBlock != nullptr ? iv : nullptr);
        out.swapWith(result);
        std::memset(key, 0, sizeof(key));
        return Result(true, "OK");
    }

    if (n == 0 || n % aes128::blockSize != 0)
    {
        out.free();
        return Result(false, "Cipher text length is not a multiple of 16 bytes");
    }
    HeapBlock<unsigned char> result(n);
    const int64_t length = aes128::decrypt(in.getData(), n, result.getData(), key, ivBlock != nullptr ? iv : nullptr);
    std::memset(key, 0, sizeof(key));
    if (length < 0)
    {
        std::memset(result.getData(), 0, static_cast<size_t>(n));
        out.free();
        return Result(false, "Wrong key or damaged cipher text");
    }
    result.setSize(length);
    out.swapWith(result);
    return Result(true, "OK");
}
} // namespace

Result encryptAesEcb(const HeapBlock<unsigned char>& in, HeapBlock<unsigned char>& out, const HeapBlock<unsigned char>& key)
{
    return crypt(true, in, out, key, nullptr);
}

Result encryptAesCbc(const HeapBlock<unsigned char>& in, HeapBlock<unsigned char>& out, const HeapBlock<unsigned char>& key,
                     const HeapBlock<unsigned char>& iv)
{
    return crypt(true, in, out, key, &iv);
}

Result decryptAesEcb(const HeapBlock<unsigned char>& in, HeapBlock<unsigned char>& out, const HeapBlock<unsigned char>& key)
{
    return crypt(false, in, out, key, nullptr);
}

Result decryptAesCbc(const HeapBlock<unsigned char>& in, HeapBlock<unsigned char>& out, const HeapBlock<unsigned char>& key,
                     const HeapBlock<unsigned char>& iv)
{
    return crypt(false, in, out, key, &iv);
}

} // namespace Ostrum
