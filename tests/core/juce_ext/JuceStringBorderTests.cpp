// The border between the system's Strings and juce::String.
#include "framework/core/String.h"
#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <string>

using namespace Ostrum;

namespace
{
std::string rawBytes(const juce::String& s) { return std::string(s.toRawUTF8()); }
} // namespace

TEST(JuceStringBorder, TextsCrossBothWays)
{
    const char* texts[] = {
        "",
        "plain",
        "Gr\xC3\xBC\xC3\x9F"
        "e",
        "\xE2\x82\xAC 5",
        "\xF0\x9F\x8E\xB8 guitar",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        const juce::String juceText = juce::String::fromUTF8(text);
        const String fromJuce = String::fromJuceString(juceText);
        EXPECT_EQ(fromJuce.toStdString(), text);
        EXPECT_EQ(fromJuce.getLength(), juceText.length());

        EXPECT_EQ(fromJuce.toJuceString(), juceText);
        EXPECT_EQ(juce_ext::toJuceString(fromJuce), juceText);

        String assigned = String::fromUTF8("old");
        assigned.assignJuceString(juceText);
        EXPECT_EQ(assigned, fromJuce);
    }
}

TEST(JuceStringBorder, NullAndFreedTextsGiveEmptyJuceStrings)
{
    EXPECT_TRUE(String().toJuceString().isEmpty());
    EXPECT_TRUE(juce_ext::toJuceString(String()).isEmpty());

    String text = String::fromUTF8("gone");
    text.getCharPointer()->freeText();
    EXPECT_TRUE(juce_ext::toJuceString(text).isEmpty());
}

TEST(JuceStringBorder, RawTextsReachJuceWellFormed)
{
    struct Case
    {
        std::string raw;
        std::string expected;
    };
    const Case cases[] = {
        { "A\xC3", "A\x03" }, // a sequence cut by the terminator
        { "a\xF8"
          "b",
          "a\xEF\xBF\xBD"
          "b" }, // a lead byte JUCE would trust
        { "\xC3\x41\x42", "\x03"
                          "B" },
        { "x\x80y", "x\xC2\x80y" },
    };
    for (const auto& c : cases)
    {
        const String raw = String::fromUTF8Bytes(c.raw.data(), static_cast<int64_t>(c.raw.size()));
        const juce::String converted = raw.toJuceString();
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(converted.toRawUTF8(), 1 << 20));
        EXPECT_EQ(rawBytes(converted), c.expected);
    }
}
