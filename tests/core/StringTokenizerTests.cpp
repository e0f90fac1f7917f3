// Splitting texts into tokens.
#include "StringTestHelpers.h"

#include "framework/core/StringTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ostrum;
using Ostrum::test::bytesOf;
using Ostrum::test::utf8;

namespace
{
std::vector<std::string> tokensOf(StringTokenizer tokenizer)
{
    std::vector<std::string> tokens;
    while (tokenizer.hasMoreTokens() && tokens.size() < 100)
        tokens.push_back(bytesOf(tokenizer.nextToken()));
    return tokens;
}

using Tokens = std::vector<std::string>;
} // namespace

TEST(StringTokenizer, CharacterDelimiterTable)
{
    struct Case
    {
        const char* text;
        char delimiter;
        Tokens tokens;
    };
    const Case cases[] = {
        { "1.2.3", '.', { "1", "2", "3" } },
        { "..a...b..", '.', { "a", "b" } },
        { "", '.', {} },
        { "....", '.', {} },
        { "abc", '.', { "abc" } },
        { "x|y", '|', { "x", "y" } },
        { "\xC3\xA9,\xC3\xBC", ',', { "\xC3\xA9", "\xC3\xBC" } },
        { "a\xC3\xA9"
          "b",
          static_cast<char>(0xE9),
          { "a", "b" } }, // the character U+00E9
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokensOf(StringTokenizer::withCharacterDelimiter(utf8(c.text), c.delimiter)), c.tokens) << c.text;

    EXPECT_EQ(tokensOf(StringTokenizer::withCharacterDelimiter(String(), '.')), Tokens{});
}

TEST(StringTokenizer, TextDelimiterTable)
{
    struct Case
    {
        const char* text;
        const char* delimiter;
        Tokens tokens;
    };
    const Case cases[] = {
        { "a;;b", ";;", { "a", "b" } },
        { ";;a;;;;b;;", ";;", { "a", "b" } },
        { "a;b;;c", ";;", { "a;b", "c" } },
        { "no delimiter", ";;", { "no delimiter" } },
        { ";;;;", ";;", {} },
        // An empty delimiter splits nothing: the whole text is one token, and the tokenizer ends.
        { "a;;b", "", { "a;;b" } },
        { "", "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokensOf(StringTokenizer(utf8(c.text), utf8(c.delimiter))), c.tokens) << c.text << " / " << c.delimiter;

    EXPECT_EQ(tokensOf(StringTokenizer(utf8("a;b"), String())), Tokens{ "a;b" });
    EXPECT_EQ(tokensOf(StringTokenizer(String(), utf8(";"))), Tokens{});
}

TEST(StringTokenizer, AskingPastTheLastTokenIsHarmless)
{
    StringTokenizer tokenizer(utf8("a"), utf8(","));
    EXPECT_EQ(bytesOf(tokenizer.nextToken()), "a");
    EXPECT_FALSE(tokenizer.hasMoreTokens());
    const String extra = tokenizer.nextToken();
    EXPECT_EQ(bytesOf(extra), "");
    EXPECT_FALSE(tokenizer.hasMoreTokens());
}
