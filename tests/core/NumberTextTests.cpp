// Number text: printf formatting and stream-extraction reading, always in the "C" locale.
#include "StringTestHelpers.h"

#include "framework/core/NumberText.h"
#include "framework/core/String.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>
#include <string>

using namespace Ostrum;
using Ostrum::test::bytesOf;

namespace
{
std::string formattedDouble(double value, const char* format)
{
    return bytesOf(String::fromCharPointer(CharPointer::createFormattedDouble(value, format)));
}

std::string formattedInteger(int64_t value, const char* format)
{
    return bytesOf(String::fromCharPointer(CharPointer::createFormattedInteger(value, format)));
}

void expectNumberTextTables()
{
    struct DoubleCase
    {
        double value;
        const char* format;
        const char* text;
    };
    const DoubleCase doubles[] = {
        { 0.0, "%f", "0" },
        { -0.0, "%f", "0" },
        { 0.5, "%f", "0.500000" },
        { 1e-7, "%f", "0.000000" },
        { 1e20, "%f", "100000000000000000000.000000" },
        { -1234.5, "%.2f", "-1234.50" },
        { 1e300, "%g", "1e+300" },
        { 2.5, "%Lf", "2.500000" },
    };
    for (const auto& c : doubles)
        EXPECT_EQ(formattedDouble(c.value, c.format), c.text) << c.value << " " << c.format;

    // Very long output is not cut.
    EXPECT_EQ(formattedDouble(1e300, "%f").size(), 301u + 7u);

    struct IntegerCase
    {
        int64_t value;
        const char* format;
        const char* text;
    };
    const IntegerCase integers[] = {
        { -5, "%i", "-5" },
        { 42, "%d", "42" },
        { 5000000000LL, "%lld", "5000000000" },
        { -1, "%u", "4294967295" },
        { -1, "%llu", "18446744073709551615" },
        { 255, "%x", "ff" },
        { 7, "%03i", "007" },
        { 12, "Line %i:", "Line 12:" },
    };
    for (const auto& c : integers)
        EXPECT_EQ(formattedInteger(c.value, c.format), c.text) << c.value << " " << c.format;

    EXPECT_EQ(bytesOf(String::fromInt(-7)), "-7");
    EXPECT_EQ(bytesOf(String::fromFloat(0.25f)), "0.250000");
    EXPECT_EQ(bytesOf(String::fromFloat(-0.0f)), "0");

    struct IntParseCase
    {
        const char* text;
        int32_t value;
    };
    const IntParseCase ints[] = {
        { "42abc", 42 },
        { "abc", 0 },
        { "99999999999", 2147483647 },
        { "-99999999999", -2147483647 - 1 },
        { " 7", 7 },
        { "\t\n-3", -3 },
        { "+12", 12 },
        { "", 0 },
        { "1.000", 1 },
        { "2,5", 2 },
    };
    for (const auto& c : ints)
        EXPECT_EQ(parseInt(c.text), c.value) << c.text;
    EXPECT_EQ(parseInt(nullptr), 0);
    EXPECT_EQ(bytesOf(String::fromInt(123)), "123");
    EXPECT_EQ(String::fromUTF8(" 123x").getIntValue(), 123);
    EXPECT_EQ(String().getIntValue(), 0);

    struct DoubleParseCase
    {
        const char* text;
        double value;
    };
    const DoubleParseCase parsed[] = {
        { "1e3", 1000.0 }, { "0.5", 0.5 }, { "-2.25x", -2.25 }, { "abc", 0.0 }, { "0,5", 0.0 }, { ".5", 0.5 },
    };
    for (const auto& c : parsed)
        EXPECT_EQ(parseDouble(c.text), c.value) << c.text;

    struct NumberTextCase
    {
        const char* text;
        bool isNumber;
    };
    const NumberTextCase numberTexts[] = {
        { "1", true },      { "-0", true },  { "+2.5", true }, { "007", true },   { "1e5", true },   { "1E-3", true },  { "1.5", true },
        { " 1.5", true },   { "1.", true },  { ".5", true },   { "1.5x", false }, { "1.5 ", false }, { "", false },     { "-", false },
        { "1.2.3", false }, { "1e", false }, { "0,5", false }, { "nan", false },  { "inf", false },  { "0x10", false }, { "1e999", false },
    };
    for (const auto& c : numberTexts)
        EXPECT_EQ(isNumberText(c.text), c.isNumber) << '"' << c.text << '"';
    EXPECT_FALSE(isNumberText(nullptr));
    EXPECT_TRUE(isNumberTextOfLength("1.5x", 3));
    EXPECT_FALSE(isNumberTextOfLength("1.5x", 4));
    EXPECT_FALSE(isNumberTextOfLength("1", 0));
}

// A locale that writes the decimal point as a comma, or an empty name when none is installed.
std::string findCommaLocale()
{
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8",
                              "ru_RU.UTF-8", "de_DE", "fr_FR" })
    {
        locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr))
            continue;
        freelocale(l);
        return name;
    }
    return {};
}
} // namespace

TEST(NumberText, FormattingAndReadingTables) { expectNumberTextTables(); }

TEST(NumberText, CommaLocaleOfTheProcessChangesNothing)
{
    const std::string name = findCommaLocale();
    if (name.empty())
        GTEST_SKIP() << "no locale with a decimal comma is installed (scripts/setup.sh installs locales-all)";

    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    const std::locale previousCpp = std::locale::global(std::locale(name));
    ASSERT_NE(std::setlocale(LC_ALL, name.c_str()), nullptr);

    // The host process now formats with a comma...
    char probe[32];
    std::snprintf(probe, sizeof(probe), "%f", 0.5);
    const bool commaActive = std::strcmp(probe, "0,500000") == 0;

    // ...and number text still reads and writes a full stop.
    expectNumberTextTables();

    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previousCpp);
    EXPECT_TRUE(commaActive) << name << " gave " << probe;
}
