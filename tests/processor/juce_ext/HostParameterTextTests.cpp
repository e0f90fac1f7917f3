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
        { hp::noiseGateThreshold, 0.0f, "OFF" },      // -92 dB: the gate is off
        { hp::noiseGateThreshold, 0.5f, "-46.0 dB" }, // any value above -92
        { hp::noiseGateThreshold, 1.0f, "0.0 dB" },
        { hp::delayTempo, 0.5f, "1/4" }, // division 10
        { hp::delayTempo, 0.0f, "1/32 T" },
        { hp::delayTempo, 1.0f, "2 D" },
        { hp::delayTempo, normalised(program, hp::delayTempo, 0.5f), "1/32 T" }, // halves round to the even division
        { hp::delayTempo, normalised(program, hp::delayTempo, 1.5f), "1/32 D" },
        { hp::delayTempo, normalised(program, hp::delayTempo, 2.5f), "1/32 D" },
        { hp::compRatio, 0.5f, "2.5 : 1" },
        { hp::outputLevel, 0.5f, "0.0 dB" },
        { hp::outputLevel, 0.0f, "-24.0 dB" },
        { hp::outputLevel, 1.0f, "24.0 dB" },
        { hp::stompsStatus, 0.5f, "On" }, // switches are continuous: 0.5 and up is on
        { hp::stompsStatus, 0.49f, "Off" },
        { hp::delayPosition, 0.2f, "Pre" },
        { hp::delayPosition, 0.5f, "Post" },
        { hp::compAttack, normalised(program, hp::compAttack, 10.9f), "10 ms" }, // no decimals: truncated
        { hp::cabLpfFreq, 1.0f, "22.0 KHz" },                                    // the single-precision 22.05 lies just below the half
        { hp::unused, 0.5f, "0.50 " },                                           // a placeholder: two decimals, no unit
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(program, c.index, c.x), c.text) << "entry " << c.index << " at " << c.x;
}
