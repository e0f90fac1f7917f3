#include "Source/processor/juce_ext/HostValueTexts.h"

#include "framework/application/juce_ext/HostParameters.h"
#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

using namespace Ostrum;
namespace hp = RigvaleHostParameters;

namespace
{
/** The text a host shows for an entry at a normalised value. */
std::string shown(const Program& program, int index, float x)
{
    const auto& info = program.getParameter(index).info;
    const float real = info.range.fromNormalised(x);
    const juce::String text = info.valueToText ? info.valueToText(real, 0).toJuceString() : juce_ext::defaultValueText(info, real, 0);
    return text.toStdString();
}

float normalised(const Program& program, int index, float real) { return program.getParameter(index).info.range.toNormalised(real, true); }
} // namespace

TEST(HostParameterTexts, EdgeCases)
{
    Program program(String::fromUTF8("Default"), hp::count, String());
    hp::declareAll(program, makeHostValueTexts());

    struct Case
    {
        int index;
        float x;
        const char* text;
    };
    const Case cases[] = {
        { 2, 0.0f, "OFF" },      // -92 dB: the gate is off
        { 2, 0.5f, "-46.0 dB" }, // any value above -92
        { 2, 1.0f, "0.0 dB" },
        { 77, 0.5f, "1/4" }, // division 10
        { 77, 0.0f, "1/32 T" },
        { 77, 1.0f, "2 D" },
        { 77, normalised(program, 77, 0.5f), "1/32 T" }, // halves round to the even division
        { 77, normalised(program, 77, 1.5f), "1/32 D" },
        { 77, normalised(program, 77, 2.5f), "1/32 D" },
        { 13, 0.5f, "2.5 : 1" },
        { 113, 0.5f, "0.0 dB" },
        { 113, 0.0f, "-24.0 dB" },
        { 113, 1.0f, "24.0 dB" },
        { 3, 0.5f, "On" }, // switches are continuous: 0.5 and up is on
        { 3, 0.49f, "Off" },
        { 85, 0.2f, "Pre" },
        { 85, 0.5f, "Post" },
        { 14, normalised(program, 14, 10.9f), "10 ms" }, // no decimals: truncated
        { 47, 1.0f, "22.0 KHz" },                        // the single-precision 22.05 lies just below the half
        { 0, 0.5f, "0.50 " },                            // a placeholder: two decimals, no unit
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(program, c.index, c.x), c.text) << "entry " << c.index << " at " << c.x;
}
