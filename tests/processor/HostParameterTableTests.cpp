// The host parameter table against the rows it was written from, as a host meets it through the
// declared "Default" program: the 75 named entries row by row, the 105 placeholders run by run
// with their numbers, and the shape of the whole table. This is the one place where host
// parameters are given by number; everything else names them.
#include "Source/processor/HostParameterTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Ostrum;
namespace hp = RigvaleHostParameters;

namespace
{
std::string s(const String& text) { return std::string(text.toUTF8()); }

/** The table declared into a program of 180 blank entries, each value text marked by its name. */
Program declaredProgram()
{
    auto marker = [](const char* name) { return [name](float, int) { return String::fromUTF8(name); }; };
    Program program(String::fromUTF8("Default"), hp::count, String());
    hp::declareAll(program, { marker("onOff"), marker("prePost"), marker("decibelOrOff"), marker("tempoDivision") });
    return program;
}

/** What every declared entry has in common: a linear range with both ends, a continuous float
    parameter without labels, value and default alike. */
void expectCommonShape(const ParametricComponent::Parameter& p, float defaultValue)
{
    EXPECT_EQ(p.info.range.curve.kind, 0);
    EXPECT_TRUE(p.info.range.includesMin && p.info.range.includesMax);
    EXPECT_EQ(p.info.hostKind, 1);
    EXPECT_TRUE(p.info.labels.isEmpty());
    EXPECT_EQ(p.value, defaultValue);
    EXPECT_EQ(p.defaultValue, defaultValue);
}

struct NamedRow
{
    int index;
    const char* id;
    const char* shown;
    float min;
    float max;
    float defaultValue;
    const char* unit;
    int decimals;
    const char* text; // the marker of its value text, or "" for the default text
    bool meta;
};

// clang-format off
const NamedRow namedRows[] = {
    { 2, "Noise Gate Threshold", "Gate Threshold", -92.0f, 0.0f, 0.0f, "", 2, "decibelOrOff", false },
    { 3, "Stomps Status", "Stomps Status", 0.0f, 1.0f, 1.0f, "", 2, "onOff", false },
    { 9, "PostEq Status", "EQ Status", 0.0f, 1.0f, 1.0f, "", 2, "onOff", false },
    { 10, "Effects Status", "Effects Status", 0.0f, 1.0f, 1.0f, "", 2, "onOff", false },
    { 11, "Comp Status", "Compressor Status", 0.0f, 1.0f, 0.0f, "", 2, "onOff", true },
    { 12, "Comp Threshold", "Compressor Threshold", -24.0f, 6.0f, 0.5f, "dB", 1, "", false },
    { 13, "Comp Ratio", "Compressor Ratio", 1.0f, 4.0f, 0.5f, ": 1", 1, "", false },
    { 14, "Comp Attack", "Compressor Attack", 1.0f, 20.0f, 0.5f, "ms", 0, "", false },
    { 15, "Comp Release", "Compressor Release", 50.0f, 500.0f, 0.5f, "ms", 0, "", false },
    { 16, "Comp MakeupGain", "Compressor Makeup Gain", -18.0f, 18.0f, 0.5f, "dB", 1, "", false },
    { 21, "Od2 Status", "Overdrive 1 Status", 0.0f, 1.0f, 0.0f, "", 2, "onOff", true },
    { 22, "Od2 Gain", "Overdrive 1 Drive", 0.0f, 10.0f, 0.0f, "", 1, "", false },
    { 23, "Od2 Tone", "Overdrive 1 Tone", 0.0f, 10.0f, 0.5f, "", 1, "", false },
    { 24, "Od2 Level", "Overdrive 1 Balance", 0.0f, 10.0f, 0.5f, "", 1, "", false },
    { 25, "Od3 Status", "Overdrive 2 Status", 0.0f, 1.0f, 0.0f, "", 2, "onOff", true },
    { 26, "Od3 Gain", "Overdrive 2 Gain", 0.0f, 10.0f, 0.0f, "", 1, "", false },
    { 27, "Od3 Bass", "Overdrive 2 Bass", 0.0f, 10.0f, 0.5f, "", 1, "", false },
    { 28, "Od3 Treble", "Overdrive 2 Treble", 0.0f, 10.0f, 0.5f, "", 1, "", false },
    { 29, "Od3 Level", "Overdrive 2 Volume", 0.0f, 10.0f, 0.5f, "", 1, "", false },
    { 30, "Preamp Gain", "Amp Gain", 0.0f, 10.0f, 0.5f, "", 1, "", false },
    { 31, "Preamp Bass", "Amp Bass", 0.0f, 10.0f, 0.5f, "", 1, "", false },
    { 32, "Preamp Mids", "Amp Middle", 0.0f, 10.0f, 0.5f, "", 1, "", false },
    { 33, "Preamp Treble", "Amp Treble", 0.0f, 10.0f, 0.5f, "", 1, "", false },
    { 34, "Preamp Volume", "Amp Master", 0.0f, 10.0f, 0.5f, "", 1, "", false },
    { 35, "Poweramp Resonance", "Amp Resonance", 0.0f, 10.0f, 0.5f, "", 1, "", false },
    { 36, "Poweramp Presence", "Amp Presence", 0.0f, 10.0f, 0.5f, "", 1, "", false },
    { 37, "Poweramp Bias", "Amp Bias", 0.0f, 100.0f, 0.5f, "%", 1, "", false },
    { 38, "Poweramp Sag", "Amp Sag", 0.0f, 100.0f, 0.0f, "%", 1, "", false },
    { 39, "Poweramp Level", "Amp Level", 0.0f, 10.0f, 0.5f, "", 1, "", false },
    { 41, "Cab Mic X Position", "Cab1 Mic X Position", 0.0f, 100.0f, 0.5f, "%", 0, "", false },
    { 42, "Cab Mic Y Position", "Cab1 Mic Y Position", 0.0f, 100.0f, 0.5f, "%", 0, "", false },
    { 43, "Cab Mic Z Position", "Cab1 Mic Distance", 0.0f, 100.0f, 0.0f, "%", 0, "", false },
    { 44, "Cab Mic Angle", "Cab1 Mic Angle", 0.0f, 45.0f, 0.0f, "", 0, "", false },
    { 45, "Cab Resonance", "Cab1 Resonance", 0.0f, 100.0f, 0.0f, "%", 0, "", false },
    { 46, "Cab HPF Freq", "Cab1 Hipass", 10.0f, 400.0f, 0.0f, "Hz", 0, "", false },
    { 47, "Cab LPF Freq", "Cab1 Lopass", 6.0f, 22.05f, 1.0f, "KHz", 1, "", false },
    { 62, "Post Eq Hp Freq", "EQ HP Freq", 10.0f, 400.0f, 0.0f, "Hz", 0, "", false },
    { 63, "Post Eq Ls Freq", "EQ LS Freq", 40.0f, 1000.0f, 0.5f, "Hz", 0, "", false },
    { 64, "Post Eq Ls Gain", "EQ LS Gain", -18.0f, 18.0f, 0.5f, "dB", 1, "", false },
    { 65, "Post Eq P1 Freq", "EQ P1 Freq", 10.0f, 4000.0f, 0.5f, "Hz", 0, "", false },
    { 66, "Post Eq P1 Gain", "EQ P1 Gain", -18.0f, 18.0f, 0.5f, "dB", 1, "", false },
    { 67, "Post Eq P1 Q", "EQ P1 Q", 0.1f, 5.0f, 0.5f, "", 1, "", false },
    { 68, "Post Eq P2 Freq", "EQ P2 Freq", 1.0f, 22.0f, 0.5f, "KHz", 1, "", false },
    { 69, "Post Eq P2 Gain", "EQ P2 Gain", -18.0f, 18.0f, 0.5f, "dB", 1, "", false },
    { 70, "Post Eq P2 Q", "EQ P2 Q", 0.1f, 5.0f, 0.5f, "", 1, "", false },
    { 71, "Post Eq Hs Freq", "EQ HS Freq", 0.8f, 22.0f, 0.5f, "KHz", 1, "", false },
    { 72, "Post Eq Hs Gain", "EQ HS Gain", -18.0f, 18.0f, 0.5f, "dB", 1, "", false },
    { 73, "Post Eq Lp Freq", "EQ LP Freq", 2.0f, 22.0f, 1.0f, "KHz", 1, "", false },
    { 74, "Post Eq Level", "EQ Gain", -18.0f, 18.0f, 0.5f, "dB", 1, "", false },
    { 75, "Delay Status", "Delay Status", 0.0f, 1.0f, 0.0f, "", 2, "onOff", true },
    { 76, "Delay Delay Time", "Delay Time (MS)", 1.0f, 2000.0f, 0.5f, "ms", 0, "", false },
    { 77, "Delay Delay Tempo", "Delay Time (Tempo Division)", 0.0f, 20.0f, 0.5f, "", 2, "tempoDivision", false },
    { 78, "Delay BPM Sync", "Delay BPM Sync", 0.0f, 1.0f, 1.0f, "", 2, "onOff", false },
    { 79, "Delay Feedback", "Delay Feedback", 0.0f, 100.0f, 0.5f, "%", 0, "", false },
    { 80, "Delay Mix", "Delay Mix", 0.0f, 100.0f, 0.5f, "%", 0, "", false },
    { 81, "Delay HPF", "Delay Hipass", 20.0f, 1000.0f, 0.0f, "Hz", 0, "", false },
    { 82, "Delay LPF", "Delay Lopass", 1.0f, 22.05f, 1.0f, "KHz", 1, "", false },
    { 83, "Delay Mod Rate", "Delay Mod Rate", 0.1f, 10.0f, 0.5f, "Hz", 1, "", false },
    { 84, "Delay Mod Depth", "Delay Mod Depth", 0.0f, 100.0f, 0.0f, "%", 0, "", false },
    { 85, "Delay Position", "Delay Position", 0.0f, 1.0f, 1.0f, "", 2, "prePost", false },
    { 86, "Reverb Status", "Reverb Status", 0.0f, 1.0f, 0.0f, "", 2, "onOff", true },
    { 87, "Reverb Wet Level", "Reverb Wet Level", 0.0f, 100.0f, 0.5f, "%", 0, "", false },
    { 88, "Reverb Dry Level", "Reverb Dry Level", 0.0f, 100.0f, 1.0f, "%", 0, "", false },
    { 89, "Reverb Pre Delay", "Reverb Delay", 0.0f, 200.0f, 0.0f, "ms", 0, "", false },
    { 90, "Reverb Time", "Reverb Length", 0.0f, 100.0f, 0.5f, "%", 0, "", false },
    { 91, "Reverb HPF", "Reverb HP", 20.0f, 1000.0f, 0.0f, "Hz", 0, "", false },
    { 92, "Reverb LPF", "Reverb LP", 1.0f, 22.05f, 1.0f, "KHz", 1, "", false },
    { 93, "Reverb Mod Rate", "Reverb Mod Rate", 0.1f, 10.0f, 0.5f, "Hz", 1, "", false },
    { 94, "Reverb Mod Depth", "Reverb Mod Depth", 0.0f, 100.0f, 0.0f, "%", 0, "", false },
    { 95, "Reverb Position", "Reverb Position", 0.0f, 1.0f, 1.0f, "", 2, "prePost", false },
    { 110, "Tremolo Status", "Tremolo Status", 0.0f, 1.0f, 0.0f, "", 2, "onOff", true },
    { 111, "Tremolo Rate", "Tremolo Rate", 1.0f, 10.0f, 0.5f, "Hz", 2, "", false },
    { 112, "Tremolo Depth", "Tremolo Depth", 0.0f, 100.0f, 0.0f, "%", 0, "", false },
    { 113, "Output Level", "Output Level", -24.0f, 24.0f, 0.5f, "dB", 1, "", false },
    { 150, "Effects Tail Spillover", "Effects Tail Spillover", 0.0f, 1.0f, 0.0f, "", 2, "onOff", false },
};
// clang-format on

struct Placeholder
{
    const char* id;
    float defaultValue;
    bool meta;
    int version;
};

/** Placeholders at consecutive indices from firstIndex whose numbers rise from firstNumber. */
struct PlaceholderRun
{
    int firstIndex;
    int firstNumber;
    std::vector<Placeholder> entries;
};

// clang-format off
const PlaceholderRun placeholderRuns[] = {
    { 0, 1, { { "UNUSED", 0.5f, false, 1 }, { "Tuner Status", 0.5f, false, 1 } } },
    { 4, 3, { { "PreEq Status", 1.0f, false, 1 }, { "Preamp Status", 1.0f, false, 1 }, { "Tonestack Status", 1.0f, false, 1 }, { "Poweramp Status", 1.0f, false, 1 }, { "Cab Status", 1.0f, false, 1 } } },
    { 17, 42, { { "Od1 Status", 0.0f, true, 1 }, { "Od1 Gain", 0.0f, false, 1 }, { "Od1 Tone", 0.5f, false, 1 }, { "Od1 Level", 0.5f, false, 1 } } },
    { 40, 41, { { "AmpStatus", 1.0f, false, 4 } } },
    { 48, 27, { { "CabLevel", 0.5f, false, 4 }, { "CabPhase", 0.0f, false, 4 }, { "CabStatus", 1.0f, false, 4 }, { "Cab2MicXPosition", 0.5f, false, 4 }, { "Cab2MicYPosition", 0.5f, false, 4 }, { "Cab2MicZPosition", 0.0f, false, 4 }, { "Cab2MicAngle", 0.0f, false, 4 }, { "Cab2Resonance", 0.0f, false, 4 }, { "Cab2HPFFrequency", 0.0f, false, 4 }, { "Cab2LPFFrequency", 1.0f, false, 4 }, { "Cab2Level", 0.5f, false, 4 }, { "Cab2Phase", 0.0f, false, 4 }, { "Cab2Status", 1.0f, false, 4 }, { "CabsBalance", 0.5f, false, 4 } } },
    { 96, 75, { { "Chorus Status", 0.0f, true, 1 }, { "Chorus Rate", 0.5f, false, 1 }, { "Chorus Depth", 0.0f, false, 1 }, { "Chorus Level", 0.5f, false, 1 }, { "Flanger Status", 0.0f, true, 1 }, { "Flanger Rate", 0.5f, false, 1 }, { "Flanger Depth", 0.0f, false, 1 }, { "Flanger Feedback", 0.0f, false, 1 }, { "Flanger Delay", 0.5f, false, 1 }, { "Flanger Level", 0.5f, false, 1 }, { "Phaser Status", 0.0f, true, 1 }, { "Phaser Rate", 0.5f, false, 1 }, { "Phaser Depth", 0.0f, false, 1 }, { "Phaser Level", 0.5f, false, 1 } } },
    { 114, 46, { { "Boost1 Status", 0.0f, true, 1 }, { "Boost1 Level", 0.5f, false, 1 } } },
    { 116, 58, { { "Boost2 Status", 0.0f, true, 1 }, { "Boost2 Band1 Level", 0.5f, false, 1 }, { "Boost2 Band2 Level", 0.5f, false, 1 }, { "Boost2 Band3 Level", 0.5f, false, 1 }, { "Boost2 Band4 Level", 0.5f, false, 1 }, { "Boost2 Band5 Level", 0.5f, false, 1 }, { "Boost2 Band6 Level", 0.5f, false, 1 } } },
    { 123, 48, { { "Od4 Status", 0.0f, true, 1 }, { "Od4 Gain", 0.0f, false, 1 }, { "Od4 Bright", 0.5f, false, 1 }, { "Od4 Attack", 0.0f, false, 1 }, { "Od4 Level", 0.5f, false, 1 }, { "Dist1 Status", 0.0f, true, 1 }, { "Dist1 Gain", 0.5f, false, 1 }, { "Dist1 Low", 0.5f, false, 1 }, { "Dist1 High", 0.5f, false, 1 }, { "Dist1 Level", 0.5f, false, 1 } } },
    { 133, 89, { { "Zuzederuv Status", 0.0f, true, 1 }, { "Zuzederuv Wet Level", 0.5f, false, 1 }, { "Zuzederuv Dry Level", 1.0f, false, 1 }, { "Zuzederuv Pre Delay", 0.0f, false, 1 }, { "Zuzederuv Time", 1.0f, false, 1 }, { "Zuzederuv HPF", 0.0f, false, 1 }, { "Zuzederuv LPF", 1.0f, false, 1 }, { "Zuzederuv Mod Rate", 0.5f, false, 1 }, { "Zuzederuv Mod Depth", 0.0f, false, 1 }, { "Zuzederuv Shimmer Level", 0.5f, false, 1 }, { "Zuzederuv Shimmer Delay", 0.5f, false, 1 }, { "Zuzederuv Shimmer Mode", 0.0f, false, 1 } } },
    { 145, 70, { { "Volume Pedal Status", 0.0f, true, 1 }, { "Volume Pedal Level", 1.0f, false, 1 }, { "Wha1 Status", 0.0f, true, 1 }, { "Wha1 Level", 0.5f, false, 1 }, { "Wha1 AutoBypass", 0.0f, false, 1 } } },
    { 151, 65, { { "Octaver Status", 0.0f, true, 1 }, { "Octaver Shift", 1.0f, false, 1 }, { "Octaver Semitone Mode", 1.0f, false, 1 }, { "Octaver Dry Level", 0.0f, false, 1 }, { "Octaver Wet Level", 1.0f, false, 1 } } },
    { 156, 101, { { "Doubler Status", 0.0f, true, 1 }, { "Doubler Tightness", 0.5f, false, 1 }, { "Doubler Spread", 0.5f, false, 1 }, { "Doubler Balance", 0.5f, false, 1 }, { "Doubler Focus", 0.5f, false, 1 }, { "Doubler Stability", 0.5f, false, 1 } } },
    { 162, 9, { { "Mimeon Stomp 1 Status", 0.0f, true, 2 }, { "Mimeon Stomp 1 Gain", 0.5f, false, 2 }, { "Mimeon Stomp 1 Volume", 0.5f, false, 2 }, { "NeuralMimeonStomp1Tone1", 0.5f, false, 3 }, { "NeuralMimeonStomp1Tone2", 0.5f, false, 3 }, { "NeuralMimeonStomp1Tone3", 0.5f, false, 3 }, { "Mimeon Stomp 2 Status", 0.0f, true, 2 }, { "Mimeon Stomp 2 Gain", 0.5f, false, 2 }, { "Mimeon Stomp 2 Volume", 0.5f, false, 2 }, { "NeuralMimeonStomp2Tone1", 0.5f, false, 3 }, { "NeuralMimeonStomp2Tone2", 0.5f, false, 3 }, { "NeuralMimeonStomp2Tone3", 0.5f, false, 3 }, { "Mimeon Stomp 3 Status", 0.0f, true, 1 }, { "Mimeon Stomp 3 Gain", 0.5f, false, 2 }, { "Mimeon Stomp 3 Volume", 0.5f, false, 2 }, { "NeuralMimeonStomp3Tone1", 0.5f, false, 3 }, { "NeuralMimeonStomp3Tone2", 0.5f, false, 3 }, { "NeuralMimeonStomp3Tone3", 0.5f, false, 3 } } },
};
// clang-format on
} // namespace

TEST(HostParameterTable, NamedEntriesAsTheirRows)
{
    const Program program = declaredProgram();
    ASSERT_EQ(program.getParameterCount(), hp::count);
    EXPECT_EQ(std::size(namedRows), 75u);
    for (const NamedRow& row : namedRows)
    {
        SCOPED_TRACE(row.index);
        const auto& p = program.getParameter(row.index);
        EXPECT_EQ(s(p.name), row.id);
        EXPECT_EQ(s(p.info.displayName), row.shown);
        EXPECT_EQ(p.info.range.min, row.min);
        EXPECT_EQ(p.info.range.max, row.max);
        EXPECT_EQ(s(p.info.unitText), row.unit);
        EXPECT_EQ(p.info.decimals, row.decimals);
        EXPECT_EQ(p.info.valueToText ? s(p.info.valueToText(0.0f, 0)) : std::string(), row.text);
        EXPECT_EQ(p.info.isMeta, row.meta);
        EXPECT_EQ(p.info.version, 1);
        expectCommonShape(p, row.defaultValue);
    }
}

TEST(HostParameterTable, PlaceholdersAsTheirRuns)
{
    const Program program = declaredProgram();
    int placeholders = 0;
    for (const PlaceholderRun& run : placeholderRuns)
        for (std::size_t k = 0; k < run.entries.size(); ++k, ++placeholders)
        {
            const int index = run.firstIndex + static_cast<int>(k);
            SCOPED_TRACE(index);
            const Placeholder& e = run.entries[k];
            const auto& p = program.getParameter(index);
            char shown[16];
            std::snprintf(shown, sizeof(shown), "UNUSED %02d", run.firstNumber + static_cast<int>(k));
            EXPECT_EQ(s(p.name), e.id);
            EXPECT_EQ(s(p.info.displayName), shown);
            EXPECT_EQ(p.info.range.min, 0.0f);
            EXPECT_EQ(p.info.range.max, 1.0f);
            EXPECT_EQ(s(p.info.unitText), "");
            EXPECT_EQ(p.info.decimals, 2);
            EXPECT_FALSE(p.info.valueToText);
            EXPECT_EQ(p.info.isMeta, e.meta);
            EXPECT_EQ(p.info.version, e.version);
            expectCommonShape(p, e.defaultValue);
        }
    EXPECT_EQ(placeholders, 105);
}

TEST(HostParameterTable, WholeTableShape)
{
    const Program program = declaredProgram();
    std::set<std::string> ids;
    std::set<int> numbers;
    std::set<int> meta;
    std::set<int> versionAbove1;
    int placeholders = 0;
    for (int i = 0; i < program.getParameterCount(); ++i)
    {
        const auto& p = program.getParameter(i);
        EXPECT_TRUE(ids.insert(s(p.name)).second) << "duplicate id " << s(p.name);
        EXPECT_NE(s(p.name).rfind("Parameter ", 0), 0u) << "entry " << i << " was not declared";
        const std::string shown = s(p.info.displayName);
        if (shown.rfind("UNUSED ", 0) == 0)
        {
            ++placeholders;
            const std::string digits = shown.substr(7);
            EXPECT_EQ(digits.size(), std::stoi(digits) < 100 ? 2u : 3u) << shown;
            EXPECT_TRUE(numbers.insert(std::stoi(digits)).second) << "number used twice: " << shown;
            EXPECT_EQ(s(p.info.unitText), "");
            EXPECT_FALSE(p.info.valueToText);
        }
        if (p.info.isMeta)
            meta.insert(i);
        if (p.info.version != 1)
            versionAbove1.insert(i);
    }
    EXPECT_EQ(placeholders, 105);
    // 01 to 106 except 08.
    EXPECT_EQ(numbers.size(), 105u);
    EXPECT_EQ(numbers.count(8), 0u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 106);

    EXPECT_EQ(meta,
              (std::set<int>{ 11, 17, 21, 25, 75, 86, 96, 100, 106, 110, 114, 116, 123, 128, 133, 145, 147, 151, 156, 162, 168, 174 }));
    std::set<int> versioned{ 40 };
    for (int i = 48; i <= 61; ++i)
        versioned.insert(i);
    for (int i = 162; i <= 179; ++i)
        if (i != 174)
            versioned.insert(i);
    EXPECT_EQ(versionAbove1, versioned);
}

TEST(HostParameterTable, EmptyTextFunctionsLeaveTheDefaultText)
{
    Program program(String::fromUTF8("Default"), hp::count, String());
    hp::declareAll(program, {});
    for (int i = 0; i < hp::count; ++i)
        EXPECT_FALSE(program.getParameter(i).info.valueToText) << i;
}
