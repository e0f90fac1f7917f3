#include "Source/processor/HostParameterTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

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

struct Expected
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
    int version;
};

// Entries from every block of the table: named ones of each text kind and unit, the placeholder
// numbering at the ends of its runs (08 is never used), and the version flags.
// clang-format off
const Expected expectedEntries[] = {
    { 0, "UNUSED", "UNUSED 01", 0, 1, 0.5f, "", 2, "", false, 1 },
    { 1, "Tuner Status", "UNUSED 02", 0, 1, 0.5f, "", 2, "", false, 1 },
    { 2, "Noise Gate Threshold", "Gate Threshold", -92, 0, 0.0f, "", 2, "decibelOrOff", false, 1 },
    { 3, "Stomps Status", "Stomps Status", 0, 1, 1.0f, "", 2, "onOff", false, 1 },
    { 4, "PreEq Status", "UNUSED 03", 0, 1, 1.0f, "", 2, "", false, 1 },
    { 8, "Cab Status", "UNUSED 07", 0, 1, 1.0f, "", 2, "", false, 1 },
    { 9, "PostEq Status", "EQ Status", 0, 1, 1.0f, "", 2, "onOff", false, 1 },
    { 11, "Comp Status", "Compressor Status", 0, 1, 0.0f, "", 2, "onOff", true, 1 },
    { 13, "Comp Ratio", "Compressor Ratio", 1, 4, 0.5f, ": 1", 1, "", false, 1 },
    { 14, "Comp Attack", "Compressor Attack", 1, 20, 0.5f, "ms", 0, "", false, 1 },
    { 17, "Od1 Status", "UNUSED 42", 0, 1, 0.0f, "", 2, "", true, 1 },
    { 20, "Od1 Level", "UNUSED 45", 0, 1, 0.5f, "", 2, "", false, 1 },
    { 37, "Poweramp Bias", "Amp Bias", 0, 100, 0.5f, "%", 1, "", false, 1 },
    { 38, "Poweramp Sag", "Amp Sag", 0, 100, 0.0f, "%", 1, "", false, 1 },
    { 40, "AmpStatus", "UNUSED 41", 0, 1, 1.0f, "", 2, "", false, 4 },
    { 44, "Cab Mic Angle", "Cab1 Mic Angle", 0, 45, 0.0f, "", 0, "", false, 1 },
    { 47, "Cab LPF Freq", "Cab1 Lopass", 6, 22.05f, 1.0f, "KHz", 1, "", false, 1 },
    { 48, "CabLevel", "UNUSED 27", 0, 1, 0.5f, "", 2, "", false, 4 },
    { 61, "CabsBalance", "UNUSED 40", 0, 1, 0.5f, "", 2, "", false, 4 },
    { 71, "Post Eq Hs Freq", "EQ HS Freq", 0.8f, 22, 0.5f, "KHz", 1, "", false, 1 },
    { 74, "Post Eq Level", "EQ Gain", -18, 18, 0.5f, "dB", 1, "", false, 1 },
    { 75, "Delay Status", "Delay Status", 0, 1, 0.0f, "", 2, "onOff", true, 1 },
    { 77, "Delay Delay Tempo", "Delay Time (Tempo Division)", 0, 20, 0.5f, "", 2, "tempoDivision", false, 1 },
    { 78, "Delay BPM Sync", "Delay BPM Sync", 0, 1, 1.0f, "", 2, "onOff", false, 1 },
    { 85, "Delay Position", "Delay Position", 0, 1, 1.0f, "", 2, "prePost", false, 1 },
    { 89, "Reverb Pre Delay", "Reverb Delay", 0, 200, 0.0f, "ms", 0, "", false, 1 },
    { 95, "Reverb Position", "Reverb Position", 0, 1, 1.0f, "", 2, "prePost", false, 1 },
    { 96, "Chorus Status", "UNUSED 75", 0, 1, 0.0f, "", 2, "", true, 1 },
    { 109, "Phaser Level", "UNUSED 88", 0, 1, 0.5f, "", 2, "", false, 1 },
    { 111, "Tremolo Rate", "Tremolo Rate", 1, 10, 0.5f, "Hz", 2, "", false, 1 },
    { 113, "Output Level", "Output Level", -24, 24, 0.5f, "dB", 1, "", false, 1 },
    { 114, "Boost1 Status", "UNUSED 46", 0, 1, 0.0f, "", 2, "", true, 1 },
    { 116, "Boost2 Status", "UNUSED 58", 0, 1, 0.0f, "", 2, "", true, 1 },
    { 123, "Od4 Status", "UNUSED 48", 0, 1, 0.0f, "", 2, "", true, 1 },
    { 133, "Zuzederuv Status", "UNUSED 89", 0, 1, 0.0f, "", 2, "", true, 1 },
    { 143, "Zuzederuv Shimmer Delay", "UNUSED 99", 0, 1, 0.5f, "", 2, "", false, 1 },
    { 144, "Zuzederuv Shimmer Mode", "UNUSED 100", 0, 1, 0.0f, "", 2, "", false, 1 },
    { 145, "Volume Pedal Status", "UNUSED 70", 0, 1, 0.0f, "", 2, "", true, 1 },
    { 150, "Effects Tail Spillover", "Effects Tail Spillover", 0, 1, 0.0f, "", 2, "onOff", false, 1 },
    { 151, "Octaver Status", "UNUSED 65", 0, 1, 0.0f, "", 2, "", true, 1 },
    { 161, "Doubler Stability", "UNUSED 106", 0, 1, 0.5f, "", 2, "", false, 1 },
    { 162, "Mimeon Stomp 1 Status", "UNUSED 09", 0, 1, 0.0f, "", 2, "", true, 2 },
    { 165, "NeuralMimeonStomp1Tone1", "UNUSED 12", 0, 1, 0.5f, "", 2, "", false, 3 },
    { 168, "Mimeon Stomp 2 Status", "UNUSED 15", 0, 1, 0.0f, "", 2, "", true, 2 },
    { 174, "Mimeon Stomp 3 Status", "UNUSED 21", 0, 1, 0.0f, "", 2, "", true, 1 },
    { 175, "Mimeon Stomp 3 Gain", "UNUSED 22", 0, 1, 0.5f, "", 2, "", false, 2 },
    { 179, "NeuralMimeonStomp3Tone3", "UNUSED 26", 0, 1, 0.5f, "", 2, "", false, 3 },
};
// clang-format on
} // namespace

TEST(HostParameterTable, EntriesAsDeclared)
{
    const Program program = declaredProgram();
    ASSERT_EQ(program.getParameterCount(), 180);
    for (const Expected& e : expectedEntries)
    {
        SCOPED_TRACE(e.index);
        const auto& p = program.getParameter(e.index);
        EXPECT_EQ(s(p.name), e.id);
        EXPECT_EQ(s(p.info.displayName), e.shown);
        EXPECT_EQ(p.info.range.min, e.min);
        EXPECT_EQ(p.info.range.max, e.max);
        EXPECT_EQ(p.info.range.curve.kind, 0);
        EXPECT_TRUE(p.info.range.includesMin && p.info.range.includesMax);
        EXPECT_EQ(p.value, e.defaultValue);
        EXPECT_EQ(p.defaultValue, e.defaultValue);
        EXPECT_EQ(s(p.info.unitText), e.unit);
        EXPECT_EQ(p.info.decimals, e.decimals);
        EXPECT_EQ(p.info.valueToText ? s(p.info.valueToText(0.0f, 0)) : std::string(), e.text);
        EXPECT_EQ(p.info.isMeta, e.meta);
        EXPECT_EQ(p.info.version, e.version);
        EXPECT_EQ(p.info.hostKind, 1);
        EXPECT_TRUE(p.info.labels.isEmpty());
    }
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

TEST(HostParameterTable, NamedIndicesNameTheirEntries)
{
    const std::pair<int, const char*> indices[] = {
        { hp::unused, "UNUSED" },
        { hp::tunerStatus, "Tuner Status" },
        { hp::noiseGateThreshold, "Noise Gate Threshold" },
        { hp::stompsStatus, "Stomps Status" },
        { hp::preEqStatus, "PreEq Status" },
        { hp::preampStatus, "Preamp Status" },
        { hp::tonestackStatus, "Tonestack Status" },
        { hp::powerampStatus, "Poweramp Status" },
        { hp::cabStatus, "Cab Status" },
        { hp::postEqStatus, "PostEq Status" },
        { hp::effectsStatus, "Effects Status" },
        { hp::compStatus, "Comp Status" },
        { hp::od1Status, "Od1 Status" },
        { hp::od2Status, "Od2 Status" },
        { hp::od3Status, "Od3 Status" },
        { hp::cabMicXPosition, "Cab Mic X Position" },
        { hp::cabLpfFreq, "Cab LPF Freq" },
        { hp::delayStatus, "Delay Status" },
        { hp::delayBpmSync, "Delay BPM Sync" },
        { hp::delayPosition, "Delay Position" },
        { hp::reverbStatus, "Reverb Status" },
        { hp::reverbPosition, "Reverb Position" },
        { hp::chorusStatus, "Chorus Status" },
        { hp::flangerStatus, "Flanger Status" },
        { hp::phaserStatus, "Phaser Status" },
        { hp::tremoloStatus, "Tremolo Status" },
        { hp::outputLevel, "Output Level" },
        { hp::boost1Status, "Boost1 Status" },
        { hp::boost2Status, "Boost2 Status" },
        { hp::od4Status, "Od4 Status" },
        { hp::dist1Status, "Dist1 Status" },
        { hp::spaceReverbStatus, "Zuzederuv Status" },
        { hp::volumePedalStatus, "Volume Pedal Status" },
        { hp::wahStatus, "Wha1 Status" },
        { hp::effectsTailSpillover, "Effects Tail Spillover" },
        { hp::octaverStatus, "Octaver Status" },
        { hp::doublerStatus, "Doubler Status" },
        { hp::stomp1Status, "Mimeon Stomp 1 Status" },
        { hp::stomp2Status, "Mimeon Stomp 2 Status" },
        { hp::stomp3Status, "Mimeon Stomp 3 Status" },
    };
    for (const auto& [index, id] : indices)
        EXPECT_EQ(std::string(hp::entry(index).id), id) << index;
}
