#include "framework/core/Aes128.h"
#include "framework/core/MD5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes fromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string toHex(const uint8_t* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < n; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// FIPS-197 appendix C.1 and the key expansion example of appendix A.1.
TEST(Aes128Block, FipsExampleVectors)
{
    const Bytes key = fromHex("000102030405060708090a0b0c0d0e0f");
    const Bytes plain = fromHex("00112233445566778899aabbccddeeff");
    uint8_t roundKeys[Ostrum::aes128::expandedKeySize];
    Ostrum::aes128::expandKey(key.data(), roundKeys);

    uint8_t cipher[16];
    Ostrum::aes128::encryptBlock(plain.data(), cipher, roundKeys);
    EXPECT_EQ(toHex(cipher, 16), "69c4e0d86a7b0430d8cdb78070b4c55a");

    uint8_t back[16];
    Ostrum::aes128::decryptBlock(cipher, back, roundKeys);
    EXPECT_EQ(toHex(back, 16), "00112233445566778899aabbccddeeff");

    const Bytes keyA1 = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    Ostrum::aes128::expandKey(keyA1.data(), roundKeys);
    EXPECT_EQ(toHex(roundKeys + 160, 16), "d014f9a8c9ee2589e13f0cc8b6630ca6");

    // FIPS-197 appendix B.
    const Bytes plainB = fromHex("3243f6a8885a308d313198a2e0370734");
    Ostrum::aes128::encryptBlock(plainB.data(), cipher, roundKeys);
    EXPECT_EQ(toHex(cipher, 16), "3925841d02dc09fbdc118597196a0b32");
}

// NIST SP 800-38A F.2.1: CBC-AES128, the first two blocks (our padding adds a third).
TEST(Aes128Block, CbcChainsBlocks)
{
    const Bytes key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes iv = fromHex("000102030405060708090a0b0c0d0e0f");
    const Bytes plain = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    Bytes cipher(static_cast<size_t>(Ostrum::aes128::paddedLength(32)));
    ASSERT_EQ(cipher.size(), 48u);
    Ostrum::aes128::encrypt(plain.data(), 32, cipher.data(), key.data(), iv.data());
    EXPECT_EQ(toHex(cipher.data(), 32), "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");

    Bytes back(cipher.size());
    EXPECT_EQ(Ostrum::aes128::decrypt(cipher.data(), 48, back.data(), key.data(), iv.data()), 32);
    EXPECT_EQ(toHex(back.data(), 32), toHex(plain.data(), 32));
}

TEST(Aes128Block, DecryptRefusesBadLengthsAndPadding)
{
    const Bytes key(16, 7);
    Bytes out(64);
    const Bytes cipher(32, 0x55);
    EXPECT_EQ(Ostrum::aes128::decrypt(cipher.data(), 0, out.data(), key.data(), nullptr), -1);
    EXPECT_EQ(Ostrum::aes128::decrypt(cipher.data(), 17, out.data(), key.data(), nullptr), -1);

    Bytes plain(32, 0);
    uint8_t roundKeys[Ostrum::aes128::expandedKeySize];
    Ostrum::aes128::expandKey(key.data(), roundKeys);
    Bytes forged(32);
    Ostrum::aes128::encryptBlock(plain.data(), forged.data(), roundKeys);

    // Padding bytes that disagree with the last one are refused, also with a last byte of 0.
    Ostrum::aes128::encryptBlock(plain.data() + 16, forged.data() + 16, roundKeys);
    EXPECT_EQ(Ostrum::aes128::decrypt(forged.data(), 32, out.data(), key.data(), nullptr), -1);
    plain[31] = 3;
    plain[30] = 3;
    plain[29] = 4;
    Ostrum::aes128::encryptBlock(plain.data() + 16, forged.data() + 16, roundKeys);
    EXPECT_EQ(Ostrum::aes128::decrypt(forged.data(), 32, out.data(), key.data(), nullptr), -1);
    plain[29] = 3;
    Ostrum::aes128::encryptBlock(plain.data() + 16, forged.data() + 16, roundKeys);
    EXPECT_EQ(Ostrum::aes128::decrypt(forged.data(), 32, out.data(), key.data(), nullptr), 29);
}

// A byte block holding the given bytes.
struct block : Ostrum::HeapBlock<unsigned char>
{
    explicit block(const Bytes& bytes) { copyFrom(bytes.data(), static_cast<int64_t>(bytes.size())); }
};

Bytes bytesOf(const Ostrum::HeapBlock<unsigned char>& b) { return Bytes(b.getData(), b.getData() + b.getSize()); }

TEST(Aes128Blocks, PaddingCasesRoundTrip)
{
    const block key(fromHex("000102030405060708090a0b0c0d0e0f"));
    const block iv(fromHex("f0e0d0c0b0a090807060504030201000"));

    // ECB of the FIPS-197 C.1 block: the standard's cipher block, then one block of padding.
    const block fipsPlain(fromHex("00112233445566778899aabbccddeeff"));
    Ostrum::HeapBlock<unsigned char> cipher;
    ASSERT_TRUE(Ostrum::encryptAesEcb(fipsPlain, cipher, key).ok);
    ASSERT_EQ(cipher.getSize(), 32);
    EXPECT_EQ(toHex(cipher.getData(), 16), "69c4e0d86a7b0430d8cdb78070b4c55a");

    for (size_t n : { 0, 1, 15, 16, 17, 31, 32, 100 })
    {
        Bytes plainBytes(n);
        for (size_t i = 0; i < n; ++i)
            plainBytes[i] = static_cast<uint8_t>(i * 7 + 1);
        const block plain(plainBytes);
        const int64_t expectedSize = static_cast<int64_t>(n - n % 16 + 16);
        for (bool cbc : { false, true })
        {
            Ostrum::HeapBlock<unsigned char> encrypted, decrypted;
            ASSERT_TRUE((cbc ? Ostrum::encryptAesCbc(plain, encrypted, key, iv) : Ostrum::encryptAesEcb(plain, encrypted, key)).ok);
            EXPECT_EQ(encrypted.getSize(), expectedSize) << n;
            const auto r = cbc ? Ostrum::decryptAesCbc(encrypted, decrypted, key, iv) : Ostrum::decryptAesEcb(encrypted, decrypted, key);
            EXPECT_TRUE(r.ok) << n;
            EXPECT_EQ(bytesOf(decrypted), plainBytes) << n << (cbc ? " CBC" : " ECB");
        }
    }
}

TEST(Aes128Blocks, KeyBlocksAreCutOrPaddedTo16Bytes)
{
    const block plain(fromHex("00112233445566778899aabbccddeeff"));
    Ostrum::HeapBlock<unsigned char> a, b;
    Ostrum::encryptAesEcb(plain, a, block(fromHex("0102030405060708090a")));
    Ostrum::encryptAesEcb(plain, b, block(fromHex("0102030405060708090a000000000000")));
    EXPECT_EQ(bytesOf(a), bytesOf(b));
    Ostrum::encryptAesEcb(plain, a, block(fromHex("000102030405060708090a0b0c0d0e0fffffffff")));
    EXPECT_EQ(toHex(a.getData(), 16), "69c4e0d86a7b0430d8cdb78070b4c55a");
}

TEST(Aes128Blocks, DecryptionFailsOnWrongKeyDamageAndBadInput)
{
    const block key(fromHex("2b7e151628aed2a6abf7158809cf4f3c"));
    const block iv(fromHex("000102030405060708090a0b0c0d0e0f"));
    const block plain(Bytes(40, 0x41));
    Ostrum::HeapBlock<unsigned char> cipher, out;
    Ostrum::encryptAesCbc(plain, cipher, key, iv);

    auto r = Ostrum::decryptAesCbc(cipher, out, block(fromHex("2b7e151628aed2a6abf7158809cf4f3d")), iv);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(out.getSize(), 0);
    EXPECT_EQ(r.message.toStdString(), "Wrong key or damaged cipher text");

    Bytes damaged = bytesOf(cipher);
    damaged.back() ^= 0x01;
    EXPECT_FALSE(Ostrum::decryptAesCbc(block(damaged), out, key, iv).ok);

    // A 32-byte text whose last plain byte is 200 is refused (not returned as an empty success).
    uint8_t roundKeys[Ostrum::aes128::expandedKeySize];
    Ostrum::aes128::expandKey(key.getData(), roundKeys);
    Bytes plain200(32, 0);
    plain200[31] = 200;
    Bytes forged(32);
    Ostrum::aes128::encryptBlock(plain200.data(), forged.data(), roundKeys);
    Ostrum::aes128::encryptBlock(plain200.data() + 16, forged.data() + 16, roundKeys);
    EXPECT_FALSE(Ostrum::decryptAesEcb(block(forged), out, key).ok);

    for (size_t n : { 0, 15, 17 })
    {
        r = Ostrum::decryptAesEcb(block(Bytes(n, 1)), out, key);
        EXPECT_FALSE(r.ok) << n;
        EXPECT_EQ(r.message.toStdString(), "Cipher text length is not a multiple of 16 bytes");
    }
    EXPECT_FALSE(Ostrum::encryptAesCbc(plain, out, key, block(Bytes(15, 0))).ok);
    EXPECT_FALSE(Ostrum::decryptAesCbc(cipher, out, key, block(Bytes(15, 0))).ok);

    // The input block may also be the output block.
    Ostrum::HeapBlock<unsigned char> inPlace;
    inPlace.copyFrom(cipher.getData(), cipher.getSize());
    EXPECT_TRUE(Ostrum::decryptAesCbc(inPlace, inPlace, key, iv).ok);
    EXPECT_EQ(bytesOf(inPlace), Bytes(40, 0x41));
}

// RFC 1321 appendix A.5 test suite.
TEST(MD5Digest, RfcTestSuite)
{
    const struct
    {
        const char* text;
        const char* digest;
    } cases[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "a", "0cc175b9c0f1b6a831c399e269772661" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a" },
    };
    for (const auto& c : cases)
    {
        uint8_t out[16];
        Ostrum::md5DigestOfText(out, c.text);
        EXPECT_EQ(toHex(out, 16), c.digest) << '"' << c.text << '"';
        Ostrum::md5Digest(out, c.text, std::strlen(c.text));
        EXPECT_EQ(toHex(out, 16), c.digest) << '"' << c.text << '"';
    }

    uint8_t out[16];
    Ostrum::md5DigestOfText(out, nullptr);
    EXPECT_EQ(toHex(out, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5Digest, PiecewiseUpdatesMatchOnePiece)
{
    Bytes data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 11);

    uint8_t whole[16];
    Ostrum::md5Digest(whole, data.data(), data.size());

    const std::vector<std::vector<size_t>> splits = {
        { 1, 63, 64, 872 }, { 872, 64, 63, 1 }, { 500, 500 }, { 56, 8, 936 }, { 55, 1, 944 }, { 0, 1000, 0 },
    };
    for (const auto& pieces : splits)
    {
        Ostrum::MD5 context;
        size_t offset = 0;
        for (size_t n : pieces)
        {
            context.update(data.data() + offset, n);
            offset += n;
        }
        ASSERT_EQ(offset, data.size());
        uint8_t out[16];
        context.finalise(out);
        EXPECT_EQ(toHex(out, 16), toHex(whole, 16)) << pieces.size() << " pieces, first " << pieces[0];
    }

    // Lengths around the 56-byte padding boundary: every length up to 130 split in two matches.
    for (size_t n = 0; n <= 130; ++n)
    {
        Ostrum::md5Digest(whole, data.data(), n);
        Ostrum::MD5 context;
        context.update(data.data(), n / 3);
        context.update(data.data() + n / 3, n - n / 3);
        uint8_t out[16];
        context.finalise(out);
        EXPECT_EQ(toHex(out, 16), toHex(whole, 16)) << n;
    }
}
} // namespace
