#pragma once

#include "framework/core/HeapBlock.h"
#include "framework/core/Result.h"

#include <cstdint>

namespace Ostrum
{

// AES-128 (FIPS-197) on raw bytes: the block cipher, its key schedule, and the ECB and CBC modes
// with PKCS#7 padding. The byte-block members of HeapBlock<unsigned char> are built on these.
// Byte-oriented and table-driven; meant for small blocks such as saved texts.
namespace aes128
{
constexpr int blockSize = 16;
constexpr int keySize = 16;
constexpr int expandedKeySize = 176;

// The 11 round keys of the schedule (176 bytes) from a 16-byte key.
void expandKey(const uint8_t key[keySize], uint8_t roundKeys[expandedKeySize]);

void encryptBlock(const uint8_t in[blockSize], uint8_t out[blockSize], const uint8_t roundKeys[expandedKeySize]);
void decryptBlock(const uint8_t in[blockSize], uint8_t out[blockSize], const uint8_t roundKeys[expandedKeySize]);

// Length of the cipher text for a plain text of n bytes: 1 to 16 padding bytes are always
// added, so a whole number of blocks gains one more block and an empty text gives one block.
int64_t paddedLength(int64_t n);

// Pads n bytes of plain text with PKCS#7 and encrypts them into out, which must hold
// paddedLength(n) bytes. iv is null for ECB, else the 16-byte initialisation vector of CBC.
void encrypt(const uint8_t* in, int64_t n, uint8_t* out, const uint8_t key[keySize], const uint8_t* iv);

// Decrypts n bytes of cipher text into out (which must hold n bytes) and checks the padding.
// Returns the length of the plain text, or -1 when n is not a non-zero multiple of 16 or the
// padding is not valid PKCS#7 (which is what a wrong key or damaged text gives).
int64_t decrypt(const uint8_t* in, int64_t n, uint8_t* out, const uint8_t key[keySize], const uint8_t* iv);
} // namespace aes128

// AES-128 on the framework's byte blocks. The key is the first 16 bytes of the key block (a
// shorter block is padded with zero bytes, bytes after the 16th are ignored); the CBC
// initialisation vector is the first 16 bytes of its block. out is resized and overwritten; on a
// failure it is left empty. Encryption pads with PKCS#7 (1 to 16 bytes, so 15 bytes give 16 and
// 16 give 32). Decryption checks the padding: a wrong key or damaged text is a failure, never a
// garbled or shortened success.
Result encryptAesEcb(const HeapBlock<unsigned char>& in, HeapBlock<unsigned char>& out, const HeapBlock<unsigned char>& key);
Result encryptAesCbc(const HeapBlock<unsigned char>& in, HeapBlock<unsigned char>& out, const HeapBlock<unsigned char>& key,
                     const HeapBlock<unsigned char>& iv);
Result decryptAesEcb(const HeapBlock<unsigned char>& in, HeapBlock<unsigned char>& out, const HeapBlock<unsigned char>& key);
Result decryptAesCbc(const HeapBlock<unsigned char>& in, HeapBlock<unsigned char>& out, const HeapBlock<unsigned char>& key,
                     const HeapBlock<unsigned char>& iv);

} // namespace Ostrum
