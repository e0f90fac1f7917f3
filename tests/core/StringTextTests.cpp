// UTF-8 normalisation, validation, UTF-16 conversion, the code-point walk and the life of shared
// texts.
#include "StringTestHelpers.h"

#include "framework/core/String.h"
#include "framework/core/UTF8.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace Ostrum;
using Ostrum::test::bytesOf;
using Ostrum::test::raw;
using Ostrum::test::utf8;

namespace
{
struct NormaliserCase
{
    const char* name;
    std::string input;
    std::string stored;
    int64_t length;
};

const std::string replacement = "\xEF\xBF\xBD";

const NormaliserCase normaliserCases[] = {
    { "empty text", "", "", 0 },
    { "well-formed text unchanged", "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80", "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80", 9 },
    { "stray continuation byte read as Latin-1",
      "A\x80"
      "B",
      "A\xC2\x80"
      "B",
      3 },
    { "two-byte over-long form re-encoded shortest", "\xC1\x81", "A", 1 },
    { "three-byte over-long form re-encoded shortest", "\xE0\x81\x81", "A", 1 },
    { "sequence ended early keeps the bits read", "\xC3\x41\x42", "\x03\x42", 2 },
    { "truncated sequence at the end stops at the terminator", "A\xC3", "A\x03", 2 },
    { "truncated three-byte sequence keeps its bits", "\xE2\x82", "\xC2\x82", 1 },
    { "surrogate code point kept as three bytes", "\xED\xA0\x80", "\xED\xA0\x80", 1 },
    // Lead bytes 0xF8-0xFF decode to U+FFFD and the rest of the text is kept.
    { "lead byte 0xF8 does not end the text",
      "a\xF8"
      "bc",
      "a" + replacement + "bc", 4 },
    { "lead byte 0xFF does not end the text", "\xFF\xFFz", replacement + replacement + "z", 3 },
    // A sequence whose value is 0 would end the decoded text early; it becomes U+FFFD.
    { "over-long NUL does not end the text", "\xC0\x80x", replacement + "x", 2 },
    { "zero-valued early-ended sequence does not end the text", "\xC0\x41z", replacement + "z", 2 },
    { "value above U+10FFFF becomes U+FFFD", "\xF5\x80\x80\x80!", replacement + "!", 2 },
};
} // namespace

TEST(StringNormaliser, CreateFromUTF8FollowsTheNormaliserTable)
{
    for (const auto& c : normaliserCases)
    {
        SCOPED_TRACE(c.name);
        const String s = String::fromUTF8(c.input.c_str());
        EXPECT_FALSE(s.isNull());
        EXPECT_EQ(bytesOf(s), c.stored);
        EXPECT_EQ(s.getLength(), c.length);
        EXPECT_EQ(s.countCodePoints(), c.length);

        // Normalising is idempotent and its output is well-formed.
        size_t size = 0;
        int64_t codePoints = 0;
        EXPECT_TRUE(isNormalisedUTF8(s.toUTF8(), size, codePoints));
        EXPECT_EQ(bytesOf(String::fromUTF8(s.toUTF8())), c.stored);
    }
}

TEST(StringNormaliser, RawBytesAreKeptAndCountedByTheWalk)
{
    struct RawCase
    {
        std::string bytes;
        int64_t length;
    };
    const RawCase cases[] = {
        { "\xC3\x41\x42", 2 }, // the lead takes the next byte, whatever it is
        { "A\xC3", 2 },        // a lead at the end stops at the terminator
        { "\xF0", 1 },         // a lone lead byte in a one-byte buffer
        { "a\xF8"
          "bcde",
          2 }, // 0xF8 announces four trailing bytes
        { "a\xFC"
          "b",
          2 },             // 0xFC announces five, the terminator comes first
        { "\x80\x80", 2 }, // continuation bytes at a step count one each
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        const String s = raw(c.bytes);
        EXPECT_EQ(bytesOf(s), c.bytes);
        EXPECT_EQ(s.getLength(), c.length);
        EXPECT_EQ(s.getCharPointer()->lastIndex(), c.length - 1);
    }

    // A NUL inside the bytes ends the text for every later operation.
    const String cut = String::fromUTF8Bytes("ab\0cd", 5);
    EXPECT_EQ(bytesOf(cut), "ab");
    EXPECT_EQ(cut.getLength(), 2);
}

TEST(StringNormaliser, WalksOverRawTextsStopAtTheTerminator)
{
    // Every code-point operation on texts whose last lead byte announces more bytes than there
    // are; the sanitizer build checks that none reads past the terminator.
    for (const char* bytes : { "A\xF0", "\xE2\x82", "xy\xFD", "\xC3" })
    {
        SCOPED_TRACE(bytes);
        const String s = raw(bytes);
        const int64_t n = s.getLength();
        EXPECT_EQ(s.countCodePoints(), n);
        EXPECT_NE(s.codePointAt(n - 1), 0u);
        EXPECT_EQ(s.codePointAt(n), 0u);
        EXPECT_EQ(s.substring(n - 1, n + 5).getLength(), 1);
        EXPECT_EQ(s.substringFrom(n).getLength(), 0);
        EXPECT_EQ(s.indexOf(utf8("zz")), -1);
        EXPECT_EQ(s.lastIndexOf(utf8("A")), std::strcmp(bytes, "A\xF0") == 0 ? 0 : -1);
        EXPECT_EQ(s.trimCharacter('x').getLength(), s.trimCharacter('x').countCodePoints());
        EXPECT_FALSE(s.toUTF16().empty());

        // Appending after an unfinished sequence regroups the bytes; the cached length follows.
        const String joined = s.concatenate(utf8("BCDEF"));
        EXPECT_EQ(joined.getLength(), joined.countCodePoints());
        const String joinedRaw = s + raw("\x80");
        EXPECT_EQ(joinedRaw.getLength(), joinedRaw.countCodePoints());
    }
}

TEST(StringNormaliser, CodePointAtDecodesEachPoint)
{
    const String s = raw("a\xC3\xA9\xF8z");
    EXPECT_EQ(s.codePointAt(0), 'a');
    EXPECT_EQ(s.codePointAt(1), 0xE9u);
    EXPECT_EQ(s.codePointAt(2), replacementCodePoint); // 0xF8 takes "z" with it in the walk
    EXPECT_EQ(s.codePointAt(3), 0u);
    EXPECT_EQ(s.codePointAt(-1), 0u);
}

TEST(StringValidation, IsValidUTF8Table)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int32_t size;
        bool wholeSize;
        bool valid;
    };
    const Case cases[] = {
        { "two-byte sequence", "\xC3\xA9", 2, false, true },
        { "stray continuation byte", "\x80", 1, false, true },
        { "lead followed by a non-continuation", "\xC3\x41", 2, false, false },
        { "six leading one-bits", "\xFC\x80\x80\x80\x80\x80", 6, false, false },
        { "sequence cut by the size", "\xE2\x82", 2, false, false },
        { "sequence cut by a NUL", std::string("\xE2\x82\0", 3), 3, false, false },
        { "five-byte form is structurally valid", "\xF8\x88\x80\x80\x80", 5, false, true },
        { "over-long form not rejected", "\xC1\x81", 2, false, true },
        { "surrogate not rejected", "\xED\xA0\x80", 3, false, true },
        { "size 0 examines nothing", "\xFF", 0, true, true },
        { "negative size examines nothing", "\xFF", -3, true, true },
        { "NUL early, not whole size", std::string("ab\0\xFF", 4), 4, false, true },
        { "NUL as the last byte, whole size", std::string("abc\0", 4), 4, true, true },
        { "NUL two bytes before the end, whole size", std::string("ab\0c", 4), 4, true, false },
        { "NUL three bytes before the end, whole size", std::string("a\0bc", 4), 4, true, false },
        { "no NUL, whole size", "abcd", 4, true, true },
        { "only the first size bytes are examined", "ab\xFF", 2, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidUTF8(c.bytes.data(), c.size, c.wholeSize), c.valid);
    }
}

TEST(StringUTF16, FromUTF16Table)
{
    struct Case
    {
        const char* name;
        std::u16string units;
        std::string bytes;
        int64_t length;
    };
    const Case cases[] = {
        { "surrogate pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80", 1 },
        { "lone low surrogate", std::u16string(1, char16_t(0xDC00)), "\xED\xB0\x80", 1 },
        { "Latin and BMP text", u"h\u00E9\u20AC", "h\xC3\xA9\xE2\x82\xAC", 3 },
        { "empty text", u"", "", 0 },
        // A high surrogate joins only a following low surrogate; at the end of the text it stays
        // alone and the terminator is never stepped over.
        { "lone high surrogate at the end", std::u16string(u"A") + char16_t(0xD83D), "A\xED\xA0\xBD", 2 },
        { "high surrogate before a plain unit", std::u16string(1, char16_t(0xD83D)) + u"A",
          "\xED\xA0\xBD"
          "A",
          2 },
        { "high surrogate before another pair", std::u16string{ char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00) },
          "\xED\xA0\xBD\xF0\x9F\x98\x80", 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The units live in a buffer exactly as long as text plus terminator, so the sanitizer
        // build catches any read past it.
        std::vector<char16_t> units(c.units.begin(), c.units.end());
        units.push_back(0);
        const String s = String::fromUTF16(units.data());
        EXPECT_EQ(bytesOf(s), c.bytes);
        EXPECT_EQ(s.getLength(), c.length);
        // And back: lone surrogates survive the round trip.
        EXPECT_EQ(s.toUTF16(), c.units);
    }
}

TEST(StringUTF16, EncodeUTF16Table)
{
    struct Case
    {
        std::vector<uint32_t> codePoints;
        std::u16string units;
    };
    const Case cases[] = {
        { { 'a', 0xE9, 0x20AC }, u"a\u00E9\u20AC" },
        { { 0x1F600 }, u"\xD83D\xDE00" },
        { { 0x10FFFF }, u"\xDBFF\xDFFF" },
        { { 0x110000, 'x' }, u"\uFFFDx" },
        { {}, u"" },
    };
    for (const auto& c : cases)
    {
        std::vector<uint32_t> input = c.codePoints;
        input.push_back(0);
        char16_t* units = encodeUTF16(input.data());
        EXPECT_EQ(std::u16string(units), c.units);
        std::free(units);
    }

    EXPECT_EQ(raw("\xF4\x90\x80\x80").toUTF16(), u"\uFFFD"); // value above U+10FFFF
    EXPECT_EQ(raw("a\xF8").toUTF16(), u"a\uFFFD");
    EXPECT_EQ(String().toUTF16(), u"");
}

TEST(StringUTF8, EncodeAndDecodeFreeFunctions)
{
    uint32_t* decoded = decodeUTF8("a\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded[0], 'a');
    EXPECT_EQ(decoded[1], 0xE9u);
    EXPECT_EQ(decoded[2], 0x1F600u);
    EXPECT_EQ(decoded[3], 0u);
    char* encoded = encodeUTF8(decoded);
    EXPECT_STREQ(encoded, "a\xC3\xA9\xF0\x9F\x98\x80");
    std::free(decoded);
    std::free(encoded);

    const uint32_t tooLarge[] = { 0x110000, 0x41, 0 };
    encoded = encodeUTF8(tooLarge);
    EXPECT_STREQ(encoded, "\xEF\xBF\xBD"
                          "A");
    std::free(encoded);

    char* one = encodeCodePointUTF8(0xE9, true);
    EXPECT_STREQ(one, "\xC3\xA9");
    std::free(one);
    one = encodeCodePointUTF8(0x10FFFF, false);
    EXPECT_EQ(std::memcmp(one, "\xF4\x8F\xBF\xBF", 4), 0);
    std::free(one);
    EXPECT_EQ(encodeCodePointUTF8(0x110000, true), nullptr);
}

TEST(StringUTF8, LeadByteTable)
{
    for (int b = 0; b < 256; ++b)
    {
        const int expected = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : 5;
        EXPECT_EQ(utf8TrailingBytes[b], expected) << b;
    }
}

TEST(StringCreation, NullEmptyAndCharacters)
{
    const String null;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.getLength(), 0);
    EXPECT_EQ(null.toUTF8(), nullptr);
    EXPECT_EQ(null.toStdString(), "");

    // An all-zero String is a null String.
    alignas(String) unsigned char zeroes[sizeof(String)] = {};
    const String& zeroed = *reinterpret_cast<const String*>(zeroes);
    EXPECT_TRUE(zeroed.isNull());
    EXPECT_EQ(zeroed.getLength(), 0);

    const String empty = utf8("");
    EXPECT_FALSE(empty.isNull());
    EXPECT_NE(empty.toUTF8(), nullptr);
    EXPECT_EQ(empty.getLength(), 0);
    EXPECT_EQ(String::fromUTF8(nullptr).getLength(), 0);

    EXPECT_EQ(bytesOf(String::fromCharacter(static_cast<char>(0xE9))), "\xC3\xA9");
    EXPECT_EQ(String::fromCharacter(static_cast<char>(0xE9)).getLength(), 1);
    EXPECT_EQ(bytesOf(String::fromCharacter('a')), "a");

    char* owned = static_cast<char*>(std::malloc(4));
    std::memcpy(owned, "x\xC3\xA9", 4);
    const String adopted = String::fromOwnedBuffer(owned);
    EXPECT_EQ(adopted.toUTF8(), owned);
    EXPECT_EQ(adopted.getLength(), 2);

    EXPECT_EQ(String::fromCharArray("abcdef", 3).toStdString(), "abc");
}

TEST(StringEquality, NullEqualsNothing)
{
    const String a1 = utf8("a"), a2 = utf8("a"), b = utf8("b"), empty1 = utf8(""), empty2 = utf8("");
    const String null1, null2;
    struct Case
    {
        const String& left;
        const String& right;
        bool equal;
    };
    const Case cases[] = {
        { a1, a2, true },        { a1, a1, true },         { a1, b, false },         { empty1, empty2, true }, { null1, null2, false },
        { null1, null1, false }, { null1, empty1, false }, { empty1, null1, false }, { a1, null1, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.left == c.right, c.equal) << bytesOf(c.left) << " / " << bytesOf(c.right);

    // Same bytes compare equal, malformed or not; normalised and raw forms differ.
    EXPECT_TRUE(raw("\xC3\x41") == raw("\xC3\x41"));
    EXPECT_FALSE(raw("\xC1\x81") == utf8("\xC1\x81"));
}

namespace
{
// A text object that counts how often its bytes are freed.
struct CountingText : CharPointer
{
    static inline std::atomic<int> released{ 0 };
    explicit CountingText(const char* text) : CharPointer(strdup(text)) {}
    void lastReleased() override
    {
        ++released;
        CharPointer::lastReleased();
    }
};
} // namespace

TEST(StringLifecycle, SharingAssignmentAndRelease)
{
    CountingText::released = 0;
    {
        String first = String::fromCharPointer(new CountingText("shared"));
        CharPointer* text = first.getCharPointer();
        EXPECT_EQ(text->getReferenceCount(), 1);
        {
            String second = first;
            String third;
            third = second;
            EXPECT_EQ(text->getReferenceCount(), 3);
            EXPECT_EQ(third.getCharPointer(), text);

            // Assigning a String to itself, or assignUTF8 with its own bytes, changes nothing.
            String& alias = third;
            third = alias;
            EXPECT_EQ(text->getReferenceCount(), 3);
            third.assignUTF8(third.toUTF8());
            EXPECT_EQ(third.getCharPointer(), text);
            EXPECT_EQ(text->getReferenceCount(), 3);

            second.releaseText();
            EXPECT_TRUE(second.isNull());
            EXPECT_EQ(text->getReferenceCount(), 2);

            String moved = std::move(third);
            EXPECT_EQ(text->getReferenceCount(), 2);
            EXPECT_EQ(CountingText::released, 0);
        }
        EXPECT_EQ(text->getReferenceCount(), 1);
        first.assignUTF8("other");
        EXPECT_EQ(bytesOf(first), "other");
    }
    // The last release of a text shared by several Strings frees it exactly once.
    EXPECT_EQ(CountingText::released, 1);
}

TEST(StringConcurrency, CopiesReleasedOnManyThreadsFreeTheTextOnce)
{
    CountingText::released = 0;
    {
        const String shared = String::fromCharPointer(new CountingText("shared across threads"));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            threads.emplace_back([&shared] {
                for (int i = 0; i < 20000; ++i)
                {
                    String copy = shared;
                    String another = copy;
                    copy.releaseText();
                }
            });
        }
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(shared.getCharPointer()->getReferenceCount(), 1);
        EXPECT_EQ(CountingText::released, 0);
    }
    EXPECT_EQ(CountingText::released, 1);
}

TEST(StringStdBorder, ToAndFromStdString)
{
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e \xF0\x9F\x8E\xB8";
    const String s = String::fromUTF8(text.c_str());
    EXPECT_EQ(s.toStdString(), text);
    EXPECT_EQ(s.getLength(), 7);
    EXPECT_EQ(String().toStdString(), "");
    EXPECT_EQ(utf8("").toStdString(), "");

    // Raw bytes survive the std::string border unchanged.
    EXPECT_EQ(raw("\xC3\x41").toStdString(), "\xC3\x41");
}
