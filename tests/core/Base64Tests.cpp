// Base64 encoding and decoding of raw bytes and of texts.
#include "StringTestHelpers.h"

#include "framework/core/Base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Ostrum;
using Ostrum::test::bytesOf;
using Ostrum::test::utf8;

namespace
{
std::string encode(const std::string& bytes)
{
    int64_t length = -1;
    char* text = encodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()), base64Alphabet, &length);
    std::string result(text);
    EXPECT_EQ(length, static_cast<int64_t>(result.size()));
    std::free(text);
    return result;
}

// Decodes into a buffer sized exactly as the text, so the sanitizer build catches reads past it.
bool decode(const std::string& text, std::string& bytes)
{
    std::vector<char> exact(text.begin(), text.end());
    int64_t length = -1;
    HeapBlock<uint8_t> block(3);
    if (!decodeBase64(exact.data(), static_cast<int64_t>(exact.size()), base64Alphabet, block, length))
    {
        EXPECT_EQ(length, 0);
        EXPECT_EQ(block.getSize(), 0);
        return false;
    }
    // Exactly the decoded bytes and a NUL: no slot is left unwritten.
    EXPECT_EQ(block.getSize(), length + 1);
    EXPECT_EQ(block[length], 0) << "a NUL follows the bytes";
    bytes.assign(reinterpret_cast<const char*>(block.getData()), static_cast<size_t>(length));
    return true;
}
} // namespace

TEST(Base64, EncodeAndDecodeTable)
{
    struct Case
    {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        { "abc", "YWJj" },
        { "a", "YQ==" },
        { "ab", "YWI=" },
        { "", "" },
        { std::string("\0\xFF\x10", 3), "AP8Q" },
        { "Rigvale", "UmlndmFsZQ==" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(encode(c.bytes), c.text);
        std::string decoded;
        ASSERT_TRUE(decode(c.text, decoded)) << c.text;
        EXPECT_EQ(decoded, c.bytes);
    }
}

TEST(Base64, RoundTripsOfEveryLengthAndByte)
{
    std::mt19937 random(7);
    for (size_t n = 0; n < 70; ++n)
    {
        std::string bytes(n, '\0');
        for (auto& b : bytes)
            b = static_cast<char>(random() & 0xFF);
        const std::string text = encode(bytes);
        EXPECT_EQ(text.size(), 4 * ((n + 2) / 3));
        std::string decoded;
        ASSERT_TRUE(decode(text, decoded));
        EXPECT_EQ(decoded, bytes);
    }
}

TEST(Base64, InvalidInputIsRefused)
{
    const char* invalid[] = {
        "YQ=",                  // not a multiple of 4
        "Y",                    // idem
        "Y!==",                 // outside the alphabet
        "YW I",                 // blank
        "YQ==\n",               // line break
        "YQ==YQ==",             // padding before the end
        "YQ=A",                 // padding inside the last group
        "====",                 // nothing but padding
        "Y===",                 // three padding characters
        "AAAA\x80\x80\x80\x80", // bytes above 0x7F
    };
    for (const char* text : invalid)
    {
        std::string decoded;
        EXPECT_FALSE(decode(text, decoded)) << text;
        EXPECT_TRUE(decodeBase64String(utf8(text)).isNull()) << text;
    }
    int64_t length = 7;
    HeapBlock<uint8_t> block;
    EXPECT_FALSE(decodeBase64(nullptr, 4, base64Alphabet, block, length));
    EXPECT_EQ(length, 0);
}

TEST(Base64, TextsAsStrings)
{
    const String text = utf8("Gr\xC3\xBC\xC3\x9F"
                             "e");
    const String encoded = encodeBase64String(text);
    EXPECT_EQ(bytesOf(encoded), "R3LDvMOfZQ==");
    EXPECT_EQ(decodeBase64String(encoded), text);
    EXPECT_EQ(bytesOf(encodeBase64String(String())), "");

    // The decoded String ends before a zero byte.
    const std::string withZero("ab\0cd", 5);
    EXPECT_EQ(bytesOf(decodeBase64String(utf8(encode(withZero).c_str()))), "ab");
}
