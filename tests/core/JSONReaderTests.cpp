#include "VariantTestHelpers.h"

#include "framework/core/JSON.h"
#include "framework/core/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Ostrum::test
{
namespace
{

Result read(const std::string& bytes, Variant& target) { return JSON::parse(rawText(bytes), target); }

/** The document read back and written again, or the failure message. */
std::string reread(const std::string& bytes)
{
    Variant v;
    const Result result = read(bytes, v);
    if (!result.ok)
        return "failed: " + result.message.toStdString();
    return written(v);
}

TEST(JSONReader, EveryFailureHasItsFixedMessage)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        { "x", "Not a valid JSON root." },
        { "42", "Not a valid JSON root." },
        { "\"text\"", "Not a valid JSON root." },
        { "{", "Unexpected end-of-input in object declaration" },
        { "{ \"a\" : 1, ", "Unexpected end-of-input in object declaration" },
        { "{\"a", "Expected terminating \" char." },
        { "{\"a\\\"", "Expected terminating \" char." },
        { "{a:1}", "Expected object member declaration." },
        { "{\"a\":1 \"b\":2}", "Expected object member declaration." },
        { "{\"a\":1", "Expected object member declaration." },
        { "{\"a\":tru}", "Expected object member declaration." },
        { "{\"a\"", "Expected ':' char." },
        { "{\"a\" 1}", "Expected ':' char." },
        { "[", "Unexpected end-of-input in object declaration." },
        { "[1,", "Unexpected end-of-input in object declaration." },
        { "[1 2]", "Expected end of array character ']'." },
        { "[tru]", "Expected end of array character ']'." },
        { "[1", "Expected end of array character ']'." },
        { "[x]", "Unexpected value." },
        { "{\"a\":}", "Unexpected value." },
        { "{\"a\":", "Unexpected value." },
        { "[\"a\\qb\"]", "Invalid character escaping sequence." },
        { "[\"\\u12G4\"]", "Invalid character escaping sequence." },
        { "[\"\\u12\"]", "Invalid character escaping sequence." },
        { "[\"abc", "Expected end of string character '\"'." },
        { "[\"abc\\", "Expected end of string character '\"'." },
        { "[1.2.3]", "Number format not valid: 1.2.3" },
        { "[-]", "Number format not valid: -" },
        { "[1e]", "Number format not valid: 1e" },
        { "[1x, 2]", "Number format not valid: 1x" },
        { "[1e400]", "Number format not valid: 1e400" },
        { "[-nanx]", "Number format not valid: -nanx" },
    };
    for (const auto& c : cases)
    {
        Variant v;
        const Result result = read(c.text, v);
        EXPECT_FALSE(result.ok) << c.text;
        EXPECT_EQ(result.code, 0) << c.text;
        EXPECT_EQ(result.message.toStdString(), c.message) << c.text;
    }
}

TEST(JSONReader, RefusesContainersNestedTooDeep)
{
    const std::string deepest = std::string(JSON::maximumDepth, '[') + std::string(JSON::maximumDepth, ']');
    Variant v;
    EXPECT_TRUE(read(deepest, v).ok);

    const std::string tooDeep = std::string(JSON::maximumDepth + 1, '[') + std::string(JSON::maximumDepth + 1, ']');
    const Result result = read(tooDeep, v);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message.toStdString(), "Maximum nesting depth exceeded.");

    // A long flood of openers fails the same way, without exhausting the stack.
    EXPECT_FALSE(read(std::string(1000000, '['), v).ok);
    EXPECT_FALSE(read("{\"a\":" + std::string(100000, '['), v).ok);
}

TEST(JSONReader, SuccessIsOkAndTheRootFailureLeavesTheTargetAlone)
{
    Variant v = str("before");
    const Result result = read("{}", v);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.message.toStdString(), "OK");

    Variant kept = str("unchanged");
    EXPECT_FALSE(read("nope", kept).ok);
    EXPECT_EQ(kept.getString().toStdString(), "unchanged");

    for (const char* blank : { "", "   ", " \t\r\n\v\f" })
    {
        Variant target = Variant(5);
        const Result empty = read(blank, target);
        EXPECT_TRUE(empty.ok);
        EXPECT_TRUE(target.isNull());
    }

    Variant fromNull = Variant(5);
    EXPECT_TRUE(JSON::parse(String(), fromNull).ok);
    EXPECT_TRUE(fromNull.isNull());
}

TEST(JSONReader, TheFailingContainerBecomesNullWhileOuterOnesKeepWhatTheyRead)
{
    Variant v;
    EXPECT_FALSE(read("{\"a\":1,\"b\":[1,2 x],\"c\":3}", v).ok);
    EXPECT_EQ(written(v), "{ \"a\" : 1 }");

    EXPECT_FALSE(read("[1,[2,{\"x\":\"unterminated", v).ok);
    EXPECT_EQ(written(v), "[ 1 ]");

    EXPECT_FALSE(read("[1 2]", v).ok);
    EXPECT_TRUE(v.isNull());

    EXPECT_FALSE(read("{\"a\":1 \"b\":2}", v).ok);
    EXPECT_TRUE(v.isNull());
}

TEST(JSONReader, ReadsIntoAnExistingContainerAfresh)
{
    Variant v = object({ { "old", 1 } });
    NamedVariantArray* members = v.getObject();
    ASSERT_TRUE(read("{\"new\":2}", v).ok);
    EXPECT_EQ(v.getObject(), members);
    EXPECT_EQ(written(v), "{ \"new\" : 2 }");

    ASSERT_TRUE(read("[3]", v).ok);
    EXPECT_EQ(written(v), "[ 3 ]");
}

TEST(JSONReader, LenientForms)
{
    struct Case
    {
        const char* text;
        const char* writtenBack;
    };
    const Case cases[] = {
        { "{\"a\":1,\"a\":2}", "{ \"a\" : 2 }" },
        { "{\"a\":1,\"b\":2,\"a\":3}", "{ \"a\" : 3, \"b\" : 2 }" },
        { "{\"a\":1,}", "{ \"a\" : 1 }" },
        { "[1,2,]", "[ 1, 2 ]" },
        { "{\"a\" junk : 1}", "{ \"a\" : 1 }" },
        { "{} and more text", "{  }" },
        { "[1] ]]]", "[ 1 ]" },
        { " \t\n{ \"a\" : [ ] }", "{ \"a\" : [  ] }" },
        { "[\v1\f,\r2\n]", "[ 1, 2 ]" },
        { "[007, +5, -0, 1E2, 1.5e-3, 2., -.5]", "[ 7, 5, 0, 100.000000, 0.001500, 2.000000, -0.500000 ]" },
        { "[2147483647, -2147483648]", "[ 2147483647, -2147483648 ]" },
        // Beyond the int32 range the value is kept as a double.
        { "[2147483648, -2147483649, 12345678901234567890]", "[ 2147483648.000000, -2147483649.000000, 12345678901234567168.000000 ]" },
        { "[1e-400]", "[ 0.000000 ]" },
        { "[true,false,null]", "[ true, false, null ]" },
        // Raw control characters and line breaks inside strings.
        { "[\"a\tb\nc\"]", "[ \"a\\tb\\nc\" ]" },
        // The standard escapes, in values and names.
        { "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]", "[ \"\\\"\\\\/\\b\\f\\n\\r\\t\" ]" },
        { "[\"\\u00e9\\u20AC\\ud83c\\udfb8\"]", "[ \"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8\" ]" },
        { "[\"\\ud83c\", \"\\udfb8x\", \"\\u0000\"]", "[ \"\xef\xbf\xbd\", \"\xef\xbf\xbdx\", \"\xef\xbf\xbd\" ]" },
        { "{\"a\\\"b\\u0041\":1}", "{ \"a\\\"bA\" : 1 }" },
        // In names a backslash that starts no escape stays.
        { "{\"Folder\\Sub\":1}", "{ \"Folder\\\\Sub\" : 1 }" },
        // An empty member name is read like any other.
        { "{\"\":1}", "{ \"\" : 1 }" },
        // Non-finite numbers as run-time libraries print them read as null.
        { "[nan, -nan, +nan, inf, -inf, infinity, -nan(ind), nan(snan)]", "[ null, null, null, null, null, null, null, null ]" },
        { "{\"Gain\" : -nan, \"Level\" : inf}", "{ \"Gain\" : null, \"Level\" : null }" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(reread(c.text), c.writtenBack) << c.text;
}

TEST(JSONReader, RepeatedNamesReplaceInPlaceInLargeObjects)
{
    // Objects of many members are searched through an index: nested large objects, and repeats
    // before and after them, must all land on the right member.
    auto members = [](const char* prefix, int n) {
        std::string t;
        for (int i = 0; i < n; ++i)
            t.append("\"").append(prefix).append(std::to_string(i)).append("\":").append(std::to_string(i)).append(",");
        return t;
    };
    std::string text = "{";
    text.append(members("a", 60)).append("\"a7\":-7,\"inner\":{").append(members("b", 40));
    text.append("\"b39\":-39,\"b0\":-100},").append(members("c", 30));
    text.append("\"a59\":-59,\"inner\":{\"b1\":1,\"b1\":-1},\"c29\":-29}");
    Variant v;
    ASSERT_TRUE(read(text, v).ok);
    const NamedVariantArray& root = *v.getObject();
    EXPECT_EQ(root.getCount(), 60 + 1 + 30);
    EXPECT_EQ(root[7].value.getInt(), -7);
    EXPECT_EQ(root[59].value.getInt(), -59);
    EXPECT_EQ(root[60].name.toStdString(), "inner");
    EXPECT_EQ(written(root[60].value), "{ \"b1\" : -1 }");
    EXPECT_EQ(root[90].value.getInt(), -29);
    EXPECT_EQ(root[89].name.toStdString(), "c28");

    std::string two = "[{";
    two.append(members("x", 50)).append("\"x49\":0}, {").append(members("y", 50)).append("\"y0\":5}]");
    ASSERT_TRUE(read(two, v).ok);
    EXPECT_EQ((*(*v.getArray())[0].getObject())[49].value.getInt(), 0);
    EXPECT_EQ((*(*v.getArray())[1].getObject())[0].value.getInt(), 5);
    EXPECT_EQ((*v.getArray())[1].getObject()->getCount(), 50);
}

TEST(JSONReader, ReadsTextsOfTheEarlierWriterForm)
{
    // Member names were written unescaped: a name holding a quote came back cut (the rest up to
    // the ':' is passed over), one holding a backslash that starts no escape comes back whole.
    EXPECT_EQ(reread("{ \"a\"b\" : 1 }"), "{ \"a\" : 1 }");
    EXPECT_EQ(reread("{ \"C:\\Presets\" : 1 }"), "{ \"C:\\\\Presets\" : 1 }");
    // Control characters and line breaks were written raw.
    EXPECT_EQ(reread("{ \"Notes\" : \"line 1\nline 2\" }"), "{ \"Notes\" : \"line 1\\nline 2\" }");
    // Doubles were written with six decimals, zero as 0 (which reads as an int).
    EXPECT_EQ(reread("{ \"Gain\" : 0.500000, \"Mix\" : 0 }"), "{ \"Gain\" : 0.500000, \"Mix\" : 0 }");
}

TEST(JSONReader, NumberKinds)
{
    Variant v;
    ASSERT_TRUE(read("[1, 1.0, 1e0, -7, 0.1]", v).ok);
    const VariantArray& items = *v.getArray();
    EXPECT_TRUE(items[0].isInt());
    EXPECT_TRUE(items[1].isDouble());
    EXPECT_TRUE(items[2].isDouble());
    EXPECT_EQ(items[3].getInt(), -7);
    EXPECT_EQ(items[4].getDouble(), 0.1);
}

TEST(JSONReader, KeepsStringBytesAsTheyAre)
{
    Variant v;
    ASSERT_TRUE(read("[\"a\xff"
                     "b\", \"\xc3\xa9\"]",
                     v)
                    .ok);
    EXPECT_EQ((*v.getArray())[0].getString().toStdString(), "a\xff"
                                                            "b");
    EXPECT_EQ((*v.getArray())[1].getString().getLength(), 1);
}

TEST(JSONReader, NumberTokensFollowTheStreamExtractionGrammar)
{
    // The reader's own check of a number token must agree with the framework's isNumberText
    // (a stream extraction in the "C" locale) on every token that does not overflow.
    const char* tokens[] = { "0",   "-0",   "+0",    "007",  "1.",    "1.5",  "-.5",    "+.5",        ".",        "-",
                             "+",   "1e5",  "1E-3",  "1e+3", "1e",    "1e+",  "1.2.3",  "1..2",       "--1",      "+-1",
                             "1-2", "0x10", "1_000", "12a",  "1e5.5", "1.e3", "-1.e-3", "9999999999", "00.00e00", "1ee5" };
    for (const char* token : tokens)
    {
        const std::string doc = std::string("[") + token + "]";
        Variant v;
        const bool readAsNumber = read(doc, v).ok;
        EXPECT_EQ(readAsNumber, isNumberText(token)) << token;
    }
}

} // namespace
} // namespace Ostrum::test
