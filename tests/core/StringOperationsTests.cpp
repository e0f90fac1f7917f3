// Comparison, case, search, cutting, joining, replacing and trimming of Strings.
#include "StringTestHelpers.h"

#include "framework/core/String.h"

#include <gtest/gtest.h>

using namespace Ostrum;
using Ostrum::test::bytesOf;
using Ostrum::test::raw;
using Ostrum::test::utf8;

TEST(StringCase, LowerCaseTable)
{
    struct Case
    {
        uint32_t codePoint;
        uint32_t lower;
    };
    const Case cases[] = {
        { 'A', 'a' },       { 'z', 'z' },       { 0xC4, 0xE4 },     { 0xD7, 0xD7 },   // multiplication sign
        { 0x130, 0x69 },    { 0x189, 0x189 },   { 0x18E, 0x258 },   { 0x1C5, 0x1C6 }, // title case
        { 0x218, 0x218 },   { 0x391, 0x3B1 },   { 0x3D8, 0x3D8 },   { 0x410, 0x430 },     { 0x400, 0x400 },
        { 0x531, 0x561 },   { 0x10A0, 0x10D0 }, { 0x10C5, 0x10F5 }, { 0x10C7, 0x10C7 },   { 0x1E00, 0x1E01 },
        { 0x1E9E, 0x1E9E }, { 0x1F08, 0x1F00 }, { 0x1FBA, 0x1FBA }, { 0x24B6, 0x24D0 },   { 0xFF21, 0xFF41 },
        { 0xFF30, 0xFF30 }, { 0xFF3A, 0xFF5A }, { 0x2C00, 0x2C00 }, { 0x10400, 0x10400 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(toLowerCaseCodePoint(c.codePoint), c.lower) << std::hex << c.codePoint;

    // The table has exactly 668 pairs, and every pair maps to a different code point.
    int entries = 0;
    for (uint32_t cp = 1; cp < 0x110000; ++cp)
        entries += toLowerCaseCodePoint(cp) != cp ? 1 : 0;
    EXPECT_EQ(entries, 668);

    uint32_t codePoints[] = { 'A', 0xC9, 0x130, 'x', 0 };
    toLowerCaseCodePoints(codePoints);
    EXPECT_EQ(codePoints[0], 'a');
    EXPECT_EQ(codePoints[1], 0xE9u);
    EXPECT_EQ(codePoints[2], 'i');
    EXPECT_EQ(codePoints[3], 'x');
}

TEST(StringCase, IgnoreCaseComparison)
{
    struct Case
    {
        String left;
        String right;
        bool equal;
        int order;
    };
    const Case cases[] = {
        { utf8("\xC3\x84"
               "BC"),
          utf8("\xC3\xA4"
               "bc"),
          true, 0 },                              // ÄBC and äbc
        { utf8("\xC4\xB0"), utf8("i"), true, 0 }, // İ and i
        { utf8("abc"), utf8("ABC"), true, 0 },
        { utf8("a"), utf8("B"), false, -1 },
        { utf8("b"), utf8("A"), false, 1 },
        { utf8("ab"), utf8("ABC"), false, -1 },
        { utf8(""), utf8(""), true, 0 },
        { utf8("Stra\xC3\x9F"
               "e"),
          utf8("STRASSE"), false, 1 },                             // simple mapping only
        { utf8("\xC6\x8E"), utf8("\xC9\x98"), true, 0 },           // U+018E and U+0258
        { utf8("\xC6\x89"), utf8("\xC9\x96"), false, -1 },         // U+0189 has no entry
        { utf8("\xEF\xBC\xB0"), utf8("\xEF\xBD\x90"), false, -1 }, // U+FF30 has no entry
        { raw("\xC1\x81"), utf8("a"), true, 0 },                   // malformed input is normalised first
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(bytesOf(c.left) + " / " + bytesOf(c.right));
        EXPECT_EQ(c.left.equalsIgnoreCase(c.right), c.equal);
        EXPECT_EQ(c.right.equalsIgnoreCase(c.left), c.equal);
        EXPECT_EQ(c.left.compareIgnoreCase(c.right), c.order);
        EXPECT_EQ(c.right.compareIgnoreCase(c.left), -c.order);
    }

    const String null;
    EXPECT_FALSE(null.equalsIgnoreCase(utf8("")));
    EXPECT_FALSE(utf8("a").equalsIgnoreCase(null));
    EXPECT_FALSE(null.equalsIgnoreCase(null));
}

TEST(StringOperations, PrefixAndSuffix)
{
    struct Case
    {
        const char* text;
        const char* part;
        bool startsWith;
        bool endsWith;
    };
    const Case cases[] = {
        { "abc", "", true, true },
        { "abc", "ab", true, false },
        { "abc", "bc", false, true },
        { "a", "ab", false, false },
        { "abc", "abc", true, true },
        { "", "", true, true },
        { "h\xC3\xA9", "\xC3\xA9", false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + c.part);
        EXPECT_EQ(utf8(c.text).startsWith(utf8(c.part)), c.startsWith);
        EXPECT_EQ(utf8(c.text).endsWith(utf8(c.part)), c.endsWith);
    }

    EXPECT_FALSE(utf8("\xC3\xAA").startsWithCharacter(0xE9)); // ê does not start with é
    EXPECT_TRUE(utf8("\xC3\xA9t\xC3\xA9").startsWithCharacter(0xE9));
    EXPECT_FALSE(utf8("a").startsWithCharacter(0x110000));
    EXPECT_TRUE(utf8("a\\").endsWithBackslash());
    EXPECT_FALSE(utf8("\\a").endsWithBackslash());
    EXPECT_FALSE(utf8("").endsWithBackslash());

    const String null;
    EXPECT_FALSE(null.startsWith(utf8("")));
    EXPECT_FALSE(utf8("a").startsWith(null));
    EXPECT_FALSE(null.endsWith(utf8("")));
}

TEST(StringOperations, Search)
{
    struct Case
    {
        const char* text;
        const char* needle;
        int64_t start;
        int64_t indexOf;
        int64_t lastIndexOf;
        int64_t count;
    };
    const Case cases[] = {
        { "abc", "", 0, -1, -1, 0 },
        { "abc", "b", 5, -1, 1, 1 },
        { "a\xC3\xA9", "\xC3\xA9", 0, 1, 1, 1 },
        { "abcabc", "c", 3, 5, 5, 2 },
        { "abcabc", "bc", 0, 1, 4, 2 },
        { "aaaa", "aa", 0, 0, 2, 2 },
        { "aaa", "aa", 1, 1, 1, 1 },
        { "ab", "abc", 0, -1, -1, 0 },
        { "", "x", 0, -1, -1, 0 },
        { "\xC3\xA9\xC3\xA8\xC3\xA9", "\xC3\xA9", 1, 2, 2, 2 },
        { "xyz", "z", -4, 2, 2, 1 }, // a negative start searches from the start
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
        const String text = utf8(c.text), needle = utf8(c.needle);
        EXPECT_EQ(text.indexOf(needle, c.start), c.indexOf);
        EXPECT_EQ(text.lastIndexOf(needle), c.lastIndexOf);
        EXPECT_EQ(text.getCharPointer()->lastIndexOf(*needle.getCharPointer()), c.lastIndexOf);
        EXPECT_EQ(text.countOccurrencesOf(needle), c.count);
    }

    const String text = utf8("a\xC3\xA9"
                             "b\xC3\xA9");
    EXPECT_EQ(text.indexOfCharacter(0xE9), 1);
    EXPECT_EQ(text.indexOfCharacter(0xE9, 2), 3);
    EXPECT_EQ(text.lastIndexOfCharacter(0xE9), 3);
    EXPECT_EQ(text.indexOfCharacter(0x110000), -1);
    EXPECT_EQ(text.indexOfCharacter('z'), -1);

    const String null;
    EXPECT_EQ(null.indexOf(utf8("a")), -1);
    EXPECT_EQ(utf8("a").indexOf(null), -1);
    EXPECT_EQ(null.lastIndexOf(utf8("a")), -1);
    EXPECT_EQ(null.countOccurrencesOf(utf8("a")), 0);
}

TEST(StringOperations, SubstringsAreCodePointRanges)
{
    const String text = utf8("h\xC3\xA9llo");
    struct Case
    {
        int64_t start;
        int64_t end;
        std::string bytes;
    };
    const Case cases[] = {
        { 1, 3, "\xC3\xA9l" },
        { 0, 5, "h\xC3\xA9llo" },
        { 5, 5, "" },
        { 2, 2, "" },
        // Out of range indexes are clamped.
        { -2, 2, "h\xC3\xA9" },
        { 3, 99, "lo" },
        { 4, 1, "" },
        { 9, 12, "" },
    };
    for (const auto& c : cases)
    {
        const String s = text.substring(c.start, c.end);
        EXPECT_EQ(bytesOf(s), c.bytes) << c.start << ".." << c.end;
        EXPECT_EQ(s.getLength(), s.countCodePoints());
    }
    EXPECT_EQ(bytesOf(text.substringFrom(2)), "llo");
    EXPECT_EQ(bytesOf(text.substringFrom(5)), "");
    EXPECT_FALSE(text.substringFrom(5).isNull());

    CharPointer* sub = text.getCharPointer()->createSubstring(1, 2);
    const String held = String::fromCharPointer(sub);
    EXPECT_EQ(bytesOf(held), "\xC3\xA9");
}

TEST(StringOperations, Concatenation)
{
    const String a = utf8("a"), e = utf8("\xC3\xA9"), empty = utf8(""), null;

    const String joined = a.concatenate(e);
    EXPECT_EQ(bytesOf(joined), "a\xC3\xA9");
    EXPECT_EQ(joined.getLength(), 2);

    // An empty other gives back this String's own text.
    EXPECT_EQ(a.concatenate(empty).getCharPointer(), a.getCharPointer());
    EXPECT_EQ(a.concatenate(null).getCharPointer(), a.getCharPointer());

    EXPECT_EQ(bytesOf(a + null), "a<null>");
    EXPECT_EQ(bytesOf(a + e), "a\xC3\xA9");
    EXPECT_EQ(bytesOf(a.concatenateUTF8("bc")), "abc");
    EXPECT_EQ(bytesOf(a.withSuffix("\xC1\x81")), "aA"); // the suffix is normalised
    EXPECT_EQ(bytesOf(utf8("n").concatenateInt(-42)), "n-42");

    // A null left operand reads as an empty text.
    EXPECT_EQ(bytesOf(null.concatenate(a)), "a");
    EXPECT_FALSE(null.concatenate(null).isNull());
    EXPECT_EQ(bytesOf(null + null), "<null>");
}

TEST(StringOperations, Replace)
{
    struct Case
    {
        const char* text;
        const char* what;
        const char* with;
        std::string result;
        bool shared;
    };
    const Case cases[] = {
        { "abcab", "ab", "xyz", "xyzcxyz", false },
        { "a\\b", "\\", "\\\\", "a\\\\b", false },
        { "abc", "x", "y", "abc", true },
        { "abc", "ab", "ab", "abc", true },
        { "aaa", "a", "aa", "aaaaaa", false },
        { "aaaa", "aa", "b", "bb", false },
        { "\xC3\xA9-\xC3\xA9", "\xC3\xA9", "e", "e-e", false },
        { "abc", "", "x", "abc", true },
        { "abc", "abc", "", "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + c.what + " / " + c.with);
        const String text = utf8(c.text);
        const String result = text.replace(utf8(c.what), utf8(c.with));
        EXPECT_EQ(bytesOf(result), c.result);
        EXPECT_EQ(result.getLength(), result.countCodePoints());
        EXPECT_EQ(result.getCharPointer() == text.getCharPointer(), c.shared);
    }

    const String text = utf8("abc");
    EXPECT_EQ(text.replace(String(), utf8("x")).getCharPointer(), text.getCharPointer());
    EXPECT_EQ(text.replace(utf8("a"), String()).getCharPointer(), text.getCharPointer());
}

TEST(StringOperations, Trims)
{
    struct CharacterCase
    {
        const char* text;
        uint32_t codePoint;
        std::string result;
    };
    const CharacterCase characterCases[] = {
        { "xxAxx", 'x', "A" },
        { "xxx", 'x', "" },
        { "", 'x', "" },
        { "AxxB", 'x', "AxxB" },
        { "x", 'x', "" },
        { "xA", 'x', "A" },
        { "\xC3\xA9"
          "a\xC3\xA9\xC3\xA9",
          0xE9, "a" },
    };
    for (const auto& c : characterCases)
    {
        const String result = utf8(c.text).trimCharacter(c.codePoint);
        EXPECT_EQ(bytesOf(result), c.result) << c.text;
        EXPECT_EQ(result.getLength(), result.countCodePoints());
        EXPECT_FALSE(result.isNull());
    }

    struct DelimiterCase
    {
        const char* text;
        const char* delimiter;
        std::string result;
    };
    const DelimiterCase delimiterCases[] = {
        { ";;a;;b;;;;", ";;", "a;;b" },
        { ";;;;", ";;", "" },
        { ";;;", ";;", ";" },
        { "a;b", ";", "a;b" },
        { "abab", "ab", "" },
        { "\xC3\xA9x\xC3\xA9", "\xC3\xA9", "x" },
        // An empty delimiter removes nothing and returns.
        { ";;a;;", "", ";;a;;" },
    };
    for (const auto& c : delimiterCases)
    {
        const String result = utf8(c.text).trimDelimiter(utf8(c.delimiter));
        EXPECT_EQ(bytesOf(result), c.result) << c.text << " / " << c.delimiter;
        EXPECT_EQ(result.getLength(), result.countCodePoints());
    }
    EXPECT_EQ(bytesOf(utf8("a").trimDelimiter(String())), "a");
    EXPECT_TRUE(String().trimCharacter('x').isNull());
    EXPECT_TRUE(String().trimDelimiter(utf8(";")).isNull());
}

TEST(StringOperations, BackslashSeparators)
{
    const String plain = utf8("C:\\Presets");
    EXPECT_EQ(plain.withBackslashSeparators().getCharPointer(), plain.getCharPointer());
    const String converted = utf8("a/b\xC3\xA9/c").withBackslashSeparators();
    EXPECT_EQ(bytesOf(converted), "a\\b\xC3\xA9\\c");
    EXPECT_EQ(converted.getLength(), 6);
}
