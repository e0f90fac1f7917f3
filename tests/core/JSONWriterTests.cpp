#include "VariantTestHelpers.h"

#include "framework/core/JSON.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace Ostrum::test
{
namespace
{

TEST(JSONWriter, WritesTheFixedSingleLineLayout)
{
    const Variant v = object({
        { "Name", str("A b") },
        { "Gain", dbl(0.5) },
        { "On", Variant::fromBool(true) },
        { "Count", 3 },
        { "List", array({ 1, str("x") }) },
        { "Empty", object({}) },
    });
    EXPECT_EQ(written(v), "{ \"Name\" : \"A b\", \"Gain\" : 0.500000, \"On\" : true, \"Count\" : 3, "
                          "\"List\" : [ 1, \"x\" ], \"Empty\" : {  } }");
}

TEST(JSONWriter, ScalarTexts)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        Variant value;
        const char* text;
    };
    const Case cases[] = {
        { "null", Variant(), "null" },
        { "string holding a null String", Variant::makeEmpty(Variant::stringKind), "null" },
        { "unknown kind number", Variant::makeEmpty(7), "null" },
        { "true", Variant::fromBool(true), "true" },
        { "false", Variant::fromBool(false), "false" },
        { "int", Variant(-5), "-5" },
        { "smallest int", Variant(std::numeric_limits<int32_t>::min()), "-2147483648" },
        { "empty array", array({}), "[  ]" },
        { "empty object", object({}), "{  }" },
        { "empty text", str(""), "\"\"" },
        // Six decimals whenever they keep the value...
        { "0.5", dbl(0.5), "0.500000" },
        { "1.0", dbl(1.0), "1.000000" },
        { "1e20", dbl(1e20), "100000000000000000000.000000" },
        { "-2.25", dbl(-2.25), "-2.250000" },
        { "0.0", dbl(0.0), "0.000000" },
        { "-0.0", dbl(-0.0), "-0.000000" },
        // ...otherwise the shortest text that reads back exactly.
        { "1e-7", dbl(1e-7), "1e-07" },
        { "0.1f widened", dbl(static_cast<double>(0.1f)), "0.10000000149011612" },
        { "1/3", dbl(1.0 / 3.0), "0.3333333333333333" },
        { "1/128, whose seventh decimal is a tie", dbl(1.0 / 128.0), "0.0078125" },
        { "smallest subnormal", dbl(std::numeric_limits<double>::denorm_min()), "5e-324" },
        // Never a non-finite number.
        { "NaN", dbl(std::numeric_limits<double>::quiet_NaN()), "null" },
        { "infinity", dbl(inf), "null" },
        { "minus infinity", dbl(-inf), "null" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(c.value), c.text) << c.what;
}

TEST(JSONWriter, NumbersUseTheCLocaleWhateverTheProcessLocale)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma on this machine";

    const std::string text = written(array({ dbl(0.5), dbl(1e-7), dbl(1234567.25) }));
    Variant back;
    const Result result = JSON::parse(String::fromUTF8(text.c_str()), back);
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_EQ(text, "[ 0.500000, 1e-07, 1234567.250000 ]");
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ((*back.getArray())[0].getDouble(), 0.5);
    EXPECT_EQ((*back.getArray())[1].getDouble(), 1e-7);
}

TEST(JSONWriter, EscapesValuesAndNamesAlike)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* escaped;
    };
    const Case cases[] = {
        { "quote and backslash", "say \"hi\" \\o/", "say \\\"hi\\\" \\\\o/" },
        { "line breaks and tab", "a\nb\r\nc\td", "a\\nb\\r\\nc\\td" },
        { "backspace and form feed", "\b\f", "\\b\\f" },
        { "other control characters", std::string("\x01\x1f", 2), "\\u0001\\u001f" },
        { "delete stays raw", "\x7f", "\x7f" },
        { "non-ASCII stays raw", "K\xc3\xb6rvane \xe2\x82\xac \xf0\x9f\x8e\xb8", "K\xc3\xb6rvane \xe2\x82\xac \xf0\x9f\x8e\xb8" },
        // Malformed UTF-8 is normalised as String::fromUTF8 does, and never ends the text.
        { "byte 0xF8", "a\xf8z", "a\xef\xbf\xbdz" },
        { "byte 0xFF", "\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd" },
        { "stray continuation byte",
          "A\x80"
          "B",
          "A\xc2\x80"
          "B" },
        { "over-long form", "\xc1\x81", "A" },
        { "surrogate", "\xed\xa0\x80", "\xef\xbf\xbd" },
        { "sequence cut by the end", "ok\xc3", "ok\\u0003" },
        { "sequence cut by ASCII", "\xc3\x41\x42", "\\u0003B" },
    };
    for (const auto& c : cases)
    {
        const String raw = rawText(c.bytes);
        EXPECT_EQ(JSON::escapeJsonText(raw).toStdString(), c.escaped) << c.what;

        Variant v = Variant::makeEmpty(Variant::objectKind);
        v.getObject()->setProperty(raw, Variant::fromString(raw));
        const std::string quoted = std::string("\"") + c.escaped + "\"";
        EXPECT_EQ(written(v), "{ " + quoted + " : " + quoted + " }") << c.what;
    }
}

TEST(JSONWriter, NullMemberNamesAreWrittenEmpty)
{
    Variant v = Variant::makeEmpty(Variant::objectKind);
    v.getObject()->setProperty(String(), 1);
    EXPECT_EQ(written(v), "{ \"\" : 1 }");
}

TEST(JSONWriter, KeepsMemberOrderAndNesting)
{
    const Variant v = object({
        { "z", array({ array({}), object({ { "b", Variant() }, { "a", Variant::fromBool(false) } }) }) },
        { "a", object({ { "m", array({ dbl(-1.5), 2 }) } }) },
    });
    EXPECT_EQ(written(v), "{ \"z\" : [ [  ], { \"b\" : null, \"a\" : false } ], \"a\" : { \"m\" : [ -1.500000, 2 ] } }");
}

} // namespace
} // namespace Ostrum::test
