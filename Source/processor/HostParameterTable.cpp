#include "Source/processor/HostParameterTable.h"

#include <array>
#include <cstdio>

using namespace Ostrum;

namespace RigvaleHostParameters
{
namespace
{
/** A named entry; version 1 throughout. */
struct Named
{
    int index;
    const char* id;
    const char* displayName; // null: the id
    float min;
    float max;
    float defaultValue;
    const char* unit;
    int decimals;
    ValueText text;
    bool meta;
};

constexpr ValueText standardText = ValueText::standard;
constexpr ValueText onOff = ValueText::onOff;
constexpr ValueText prePost = ValueText::prePost;

// clang-format off
constexpr Named named[] = {
    { 2, "Noise Gate Threshold", "Gate Threshold", -92.0f, 0.0f, 0.0f, "", 2, ValueText::decibelOrOff, false },
    { 3, "Stomps Status", nullptr, 0.0f, 1.0f, 1.0f, "", 2, onOff, false },
    { 9, "PostEq Status", "EQ Status", 0.0f, 1.0f, 1.0f, "", 2, onOff, false },
    { 10, "Effects Status", nullptr, 0.0f, 1.0f, 1.0f, "", 2, onOff, false },
    { 11, "Comp Status", "Compressor Status", 0.0f, 1.0f, 0.0f, "", 2, onOff, true },
    { 12, "Comp Threshold", "Compressor Threshold", -24.0f, 6.0f, 0.5f, "dB", 1, standardText, false },
    { 13, "Comp Ratio", "Compressor Ratio", 1.0f, 4.0f, 0.5f, ": 1", 1, standardText, false },
    { 14, "Comp Attack", "Compressor Attack", 1.0f, 20.0f, 0.5f, "ms", 0, standardText, false },
    { 15, "Comp Release", "Compressor Release", 50.0f, 500.0f, 0.5f, "ms", 0, standardText, false },
    { 16, "Comp MakeupGain", "Compressor Makeup Gain", -18.0f, 18.0f, 0.5f, "dB", 1, standardText, false },
    { 21, "Od2 Status", "Overdrive 1 Status", 0.0f, 1.0f, 0.0f, "", 2, onOff, true },
    { 22, "Od2 Gain", "Overdrive 1 Drive", 0.0f, 10.0f, 0.0f, "", 1, standardText, false },
    { 23, "Od2 Tone", "Overdrive 1 Tone", 0.0f, 10.0f, 0.5f, "", 1, standardText, false },
    { 24, "Od2 Level", "Overdrive 1 Balance", 0.0f, 10.0f, 0.5f, "", 1, standardText, false },
    { 25, "Od3 Status", "Overdrive 2 Status", 0.0f, 1.0f, 0.0f, "", 2, onOff, true },
    { 26, "Od3 Gain", "Overdrive 2 Gain", 0.0f, 10.0f, 0.0f, "", 1, standardText, false },
    { 27, "Od3 Bass", "Overdrive 2 Bass", 0.0f, 10.0f, 0.5f, "", 1, standardText, false },
    { 28, "Od3 Treble", "Overdrive 2 Treble", 0.0f, 10.0f, 0.5f, "", 1, standardText, false },
    { 29, "Od3 Level", "Overdrive 2 Volume", 0.0f, 10.0f, 0.5f, "", 1, standardText, false },
    { 30, "Preamp Gain", "Amp Gain", 0.0f, 10.0f, 0.5f, "", 1, standardText, false },
    { 31, "Preamp Bass", "Amp Bass", 0.0f, 10.0f, 0.5f, "", 1, standardText, false },
    { 32, "Preamp Mids", "Amp Middle", 0.0f, 10.0f, 0.5f, "", 1, standardText, false },
    { 33, "Preamp Treble", "Amp Treble", 0.0f, 10.0f, 0.5f, "", 1, standardText, false },
    { 34, "Preamp Volume", "Amp Master", 0.0f, 10.0f, 0.5f, "", 1, standardText, false },
    { 35, "Poweramp Resonance", "Amp Resonance", 0.0f, 10.0f, 0.5f, "", 1, standardText, false },
    { 36, "Poweramp Presence", "Amp Presence", 0.0f, 10.0f, 0.5f, "", 1, standardText, false },
    { 37, "Poweramp Bias", "Amp Bias", 0.0f, 100.0f, 0.5f, "%", 1, standardText, false },
    { 38, "Poweramp Sag", "Amp Sag", 0.0f, 100.0f, 0.0f, "%", 1, standardText, false },
    { 39, "Poweramp Level", "Amp Level", 0.0f, 10.0f, 0.5f, "", 1, standardText, false },
    { 41, "Cab Mic X Position", "Cab1 Mic X Position", 0.0f, 100.0f, 0.5f, "%", 0, standardText, false },
    { 42, "Cab Mic Y Position", "Cab1 Mic Y Position", 0.0f, 100.0f, 0.5f, "%", 0, standardText, false },
    { 43, "Cab Mic Z Position", "Cab1 Mic Distance", 0.0f, 100.0f, 0.0f, "%", 0, standardText, false },
    { 44, "Cab Mic Angle", "Cab1 Mic Angle", 0.0f, 45.0f, 0.0f, "", 0, standardText, false },
    { 45, "Cab Resonance", "Cab1 Resonance", 0.0f, 100.0f, 0.0f, "%", 0, standardText, false },
    { 46, "Cab HPF Freq", "Cab1 Hipass", 10.0f, 400.0f, 0.0f, "Hz", 0, standardText, false },
    { 47, "Cab LPF Freq", "Cab1 Lopass", 6.0f, 22.05f, 1.0f, "KHz", 1, standardText, false },
    { 62, "Post Eq Hp Freq", "EQ HP Freq", 10.0f, 400.0f, 0.0f, "Hz", 0, standardText, false },
    { 63, "Post Eq Ls Freq", "EQ LS Freq", 40.0f, 1000.0f, 0.5f, "Hz", 0, standardText, false },
    { 64, "Post Eq Ls Gain", "EQ LS Gain", -18.0f, 18.0f, 0.5f, "dB", 1, standardText, false },
    { 65, "Post Eq P1 Freq", "EQ P1 Freq", 10.0f, 4000.0f, 0.5f, "Hz", 0, standardText, false },
    { 66, "Post Eq P1 Gain", "EQ P1 Gain", -18.0f, 18.0f, 0.5f, "dB", 1, standardText, false },
    { 67, "Post Eq P1 Q", "EQ P1 Q", 0.1f, 5.0f, 0.5f, "", 1, standardText, false },
    { 68, "Post Eq P2 Freq", "EQ P2 Freq", 1.0f, 22.0f, 0.5f, "KHz", 1, standardText, false },
    { 69, "Post Eq P2 Gain", "EQ P2 Gain", -18.0f, 18.0f, 0.5f, "dB", 1, standardText, false },
    { 70, "Post Eq P2 Q", "EQ P2 Q", 0.1f, 5.0f, 0.5f, "", 1, standardText, false },
    { 71, "Post Eq Hs Freq", "EQ HS Freq", 0.8f, 22.0f, 0.5f, "KHz", 1, standardText, false },
    { 72, "Post Eq Hs Gain", "EQ HS Gain", -18.0f, 18.0f, 0.5f, "dB", 1, standardText, false },
    { 73, "Post Eq Lp Freq", "EQ LP Freq", 2.0f, 22.0f, 1.0f, "KHz", 1, standardText, false },
    { 74, "Post Eq Level", "EQ Gain", -18.0f, 18.0f, 0.5f, "dB", 1, standardText, false },
    { 75, "Delay Status", nullptr, 0.0f, 1.0f, 0.0f, "", 2, onOff, true },
    { 76, "Delay Delay Time", "Delay Time (MS)", 1.0f, 2000.0f, 0.5f, "ms", 0, standardText, false },
    { 77, "Delay Delay Tempo", "Delay Time (Tempo Division)", 0.0f, 20.0f, 0.5f, "", 2, ValueText::tempoDivision, false },
    { 78, "Delay BPM Sync", nullptr, 0.0f, 1.0f, 1.0f, "", 2, onOff, false },
    { 79, "Delay Feedback", nullptr, 0.0f, 100.0f, 0.5f, "%", 0, standardText, false },
    { 80, "Delay Mix", nullptr, 0.0f, 100.0f, 0.5f, "%", 0, standardText, false },
    { 81, "Delay HPF", "Delay Hipass", 20.0f, 1000.0f, 0.0f, "Hz", 0, standardText, false },
    { 82, "Delay LPF", "Delay Lopass", 1.0f, 22.05f, 1.0f, "KHz", 1, standardText, false },
    { 83, "Delay Mod Rate", nullptr, 0.1f, 10.0f, 0.5f, "Hz", 1, standardText, false },
    { 84, "Delay Mod Depth", nullptr, 0.0f, 100.0f, 0.0f, "%", 0, standardText, false },
    { 85, "Delay Position", nullptr, 0.0f, 1.0f, 1.0f, "", 2, prePost, false },
    { 86, "Reverb Status", nullptr, 0.0f, 1.0f, 0.0f, "", 2, onOff, true },
    { 87, "Reverb Wet Level", nullptr, 0.0f, 100.0f, 0.5f, "%", 0, standardText, false },
    { 88, "Reverb Dry Level", nullptr, 0.0f, 100.0f, 1.0f, "%", 0, standardText, false },
    { 89, "Reverb Pre Delay", "Reverb Delay", 0.0f, 200.0f, 0.0f, "ms", 0, standardText, false },
    { 90, "Reverb Time", "Reverb Length", 0.0f, 100.0f, 0.5f, "%", 0, standardText, false },
    { 91, "Reverb HPF", "Reverb HP", 20.0f, 1000.0f, 0.0f, "Hz", 0, standardText, false },
    { 92, "Reverb LPF", "Reverb LP", 1.0f, 22.05f, 1.0f, "KHz", 1, standardText, false },
    { 93, "Reverb Mod Rate", nullptr, 0.1f, 10.0f, 0.5f, "Hz", 1, standardText, false },
    { 94, "Reverb Mod Depth", nullptr, 0.0f, 100.0f, 0.0f, "%", 0, standardText, false },
    { 95, "Reverb Position", nullptr, 0.0f, 1.0f, 1.0f, "", 2, prePost, false },
    { 110, "Tremolo Status", nullptr, 0.0f, 1.0f, 0.0f, "", 2, onOff, true },
    { 111, "Tremolo Rate", nullptr, 1.0f, 10.0f, 0.5f, "Hz", 2, standardText, false },
    { 112, "Tremolo Depth", nullptr, 0.0f, 100.0f, 0.0f, "%", 0, standardText, false },
    { 113, "Output Level", nullptr, -24.0f, 24.0f, 0.5f, "dB", 1, standardText, false },
    { 150, "Effects Tail Spillover", nullptr, 0.0f, 1.0f, 0.0f, "", 2, onOff, false },
};
// clang-format on

/** A placeholder: shown as "UNUSED " and its number, range 0 to 1, no unit, 2 decimals. */
struct Placeholder
{
    const char* id;
    float defaultValue;
    bool meta;
    int version;
};

/** A run of placeholders at consecutive indices whose numbers rise by one with the index. */
struct PlaceholderRun
{
    int firstIndex;
    int firstNumber;
    int length;
    const Placeholder* entries;
};

// clang-format off
constexpr Placeholder run0[] = { { "UNUSED", 0.5f, false, 1 }, { "Tuner Status", 0.5f, false, 1 } };
constexpr Placeholder run4[] = { { "PreEq Status", 1.0f, false, 1 }, { "Preamp Status", 1.0f, false, 1 },
                                 { "Tonestack Status", 1.0f, false, 1 }, { "Poweramp Status", 1.0f, false, 1 },
                                 { "Cab Status", 1.0f, false, 1 } };
constexpr Placeholder run17[] = { { "Od1 Status", 0.0f, true, 1 }, { "Od1 Gain", 0.0f, false, 1 }, { "Od1 Tone", 0.5f, false, 1 },
                                  { "Od1 Level", 0.5f, false, 1 } };
constexpr Placeholder run40[] = { { "AmpStatus", 1.0f, false, 4 } };
constexpr Placeholder run48[] = { { "CabLevel", 0.5f, false, 4 }, { "CabPhase", 0.0f, false, 4 }, { "CabStatus", 1.0f, false, 4 },
                                  { "Cab2MicXPosition", 0.5f, false, 4 }, { "Cab2MicYPosition", 0.5f, false, 4 },
                                  { "Cab2MicZPosition", 0.0f, false, 4 }, { "Cab2MicAngle", 0.0f, false, 4 },
                                  { "Cab2Resonance", 0.0f, false, 4 }, { "Cab2HPFFrequency", 0.0f, false, 4 },
                                  { "Cab2LPFFrequency", 1.0f, false, 4 }, { "Cab2Level", 0.5f, false, 4 }, { "Cab2Phase", 0.0f, false, 4 },
                                  { "Cab2Status", 1.0f, false, 4 }, { "CabsBalance", 0.5f, false, 4 } };
constexpr Placeholder run96[] = { { "Chorus Status", 0.0f, true, 1 }, { "Chorus Rate", 0.5f, false, 1 }, { "Chorus Depth", 0.0f, false, 1 },
                                  { "Chorus Level", 0.5f, false, 1 }, { "Flanger Status", 0.0f, true, 1 },
                                  { "Flanger Rate", 0.5f, false, 1 }, { "Flanger Depth", 0.0f, false, 1 },
                                  { "Flanger Feedback", 0.0f, false, 1 }, { "Flanger Delay", 0.5f, false, 1 },
                                  { "Flanger Level", 0.5f, false, 1 }, { "Phaser Status", 0.0f, true, 1 }, { "Phaser Rate", 0.5f, false, 1 },
                                  { "Phaser Depth", 0.0f, false, 1 }, { "Phaser Level", 0.5f, false, 1 } };
constexpr Placeholder run114[] = { { "Boost1 Status", 0.0f, true, 1 }, { "Boost1 Level", 0.5f, false, 1 } };
constexpr Placeholder run116[] = { { "Boost2 Status", 0.0f, true, 1 }, { "Boost2 Band1 Level", 0.5f, false, 1 },
                                   { "Boost2 Band2 Level", 0.5f, false, 1 }, { "Boost2 Band3 Level", 0.5f, false, 1 },
                                   { "Boost2 Band4 Level", 0.5f, false, 1 }, { "Boost2 Band5 Level", 0.5f, false, 1 },
                                   { "Boost2 Band6 Level", 0.5f, false, 1 } };
constexpr Placeholder run123[] = { { "Od4 Status", 0.0f, true, 1 }, { "Od4 Gain", 0.0f, false, 1 }, { "Od4 Bright", 0.5f, false, 1 },
                                   { "Od4 Attack", 0.0f, false, 1 }, { "Od4 Level", 0.5f, false, 1 }, { "Dist1 Status", 0.0f, true, 1 },
                                   { "Dist1 Gain", 0.5f, false, 1 }, { "Dist1 Low", 0.5f, false, 1 }, { "Dist1 High", 0.5f, false, 1 },
                                   { "Dist1 Level", 0.5f, false, 1 } };
constexpr Placeholder run133[] = { { "Zuzederuv Status", 0.0f, true, 1 }, { "Zuzederuv Wet Level", 0.5f, false, 1 },
                                   { "Zuzederuv Dry Level", 1.0f, false, 1 }, { "Zuzederuv Pre Delay", 0.0f, false, 1 },
                                   { "Zuzederuv Time", 1.0f, false, 1 }, { "Zuzederuv HPF", 0.0f, false, 1 },
                                   { "Zuzederuv LPF", 1.0f, false, 1 }, { "Zuzederuv Mod Rate", 0.5f, false, 1 },
                                   { "Zuzederuv Mod Depth", 0.0f, false, 1 }, { "Zuzederuv Shimmer Level", 0.5f, false, 1 },
                                   { "Zuzederuv Shimmer Delay", 0.5f, false, 1 }, { "Zuzederuv Shimmer Mode", 0.0f, false, 1 } };
constexpr Placeholder run145[] = { { "Volume Pedal Status", 0.0f, true, 1 }, { "Volume Pedal Level", 1.0f, false, 1 },
                                   { "Wha1 Status", 0.0f, true, 1 }, { "Wha1 Level", 0.5f, false, 1 }, { "Wha1 AutoBypass", 0.0f, false, 1 } };
constexpr Placeholder run151[] = { { "Octaver Status", 0.0f, true, 1 }, { "Octaver Shift", 1.0f, false, 1 },
                                   { "Octaver Semitone Mode", 1.0f, false, 1 }, { "Octaver Dry Level", 0.0f, false, 1 },
                                   { "Octaver Wet Level", 1.0f, false, 1 } };
constexpr Placeholder run156[] = { { "Doubler Status", 0.0f, true, 1 }, { "Doubler Tightness", 0.5f, false, 1 },
                                   { "Doubler Spread", 0.5f, false, 1 }, { "Doubler Balance", 0.5f, false, 1 },
                                   { "Doubler Focus", 0.5f, false, 1 }, { "Doubler Stability", 0.5f, false, 1 } };
// The capture stomps came in later versions; the third one's switch kept version 1.
constexpr Placeholder run162[] = {
    { "Mimeon Stomp 1 Status", 0.0f, true, 2 }, { "Mimeon Stomp 1 Gain", 0.5f, false, 2 }, { "Mimeon Stomp 1 Volume", 0.5f, false, 2 },
    { "NeuralMimeonStomp1Tone1", 0.5f, false, 3 }, { "NeuralMimeonStomp1Tone2", 0.5f, false, 3 }, { "NeuralMimeonStomp1Tone3", 0.5f, false, 3 },
    { "Mimeon Stomp 2 Status", 0.0f, true, 2 }, { "Mimeon Stomp 2 Gain", 0.5f, false, 2 }, { "Mimeon Stomp 2 Volume", 0.5f, false, 2 },
    { "NeuralMimeonStomp2Tone1", 0.5f, false, 3 }, { "NeuralMimeonStomp2Tone2", 0.5f, false, 3 }, { "NeuralMimeonStomp2Tone3", 0.5f, false, 3 },
    { "Mimeon Stomp 3 Status", 0.0f, true, 1 }, { "Mimeon Stomp 3 Gain", 0.5f, false, 2 }, { "Mimeon Stomp 3 Volume", 0.5f, false, 2 },
    { "NeuralMimeonStomp3Tone1", 0.5f, false, 3 }, { "NeuralMimeonStomp3Tone2", 0.5f, false, 3 }, { "NeuralMimeonStomp3Tone3", 0.5f, false, 3 },
};

template <int N>
constexpr PlaceholderRun run(int firstIndex, int firstNumber, const Placeholder (&entries)[N])
{
    return { firstIndex, firstNumber, N, entries };
}

// The number 08 is never used.
constexpr PlaceholderRun placeholderRuns[] = {
    run(0, 1, run0), run(4, 3, run4), run(17, 42, run17), run(40, 41, run40), run(48, 27, run48), run(96, 75, run96),
    run(114, 46, run114), run(116, 58, run116), run(123, 48, run123), run(133, 89, run133), run(145, 70, run145),
    run(151, 65, run151), run(156, 101, run156), run(162, 9, run162),
};
// clang-format on

std::array<Entry, count> buildTable()
{
    std::array<Entry, count> table{};
    for (const Named& n : named)
        table[n.index] = {
            n.index, n.id, n.displayName != nullptr ? n.displayName : n.id, 0, n.min, n.max, n.defaultValue, n.unit, n.decimals, n.text,
            n.meta,  1
        };
    for (const PlaceholderRun& r : placeholderRuns)
        for (int k = 0; k < r.length; ++k)
        {
            const Placeholder& p = r.entries[k];
            table[r.firstIndex + k] = { r.firstIndex + k, p.id, nullptr, r.firstNumber + k,   0.0f,   1.0f,
                                        p.defaultValue,   "",   2,       ValueText::standard, p.meta, p.version };
        }
    return table;
}

const std::array<Entry, count>& table()
{
    static const std::array<Entry, count> entries = buildTable();
    return entries;
}
} // namespace

const ParametricComponent::ValueToTextFunction* ValueTextFunctions::find(ValueText text) const noexcept
{
    switch (text)
    {
        case ValueText::onOff: return &onOff;
        case ValueText::prePost: return &prePost;
        case ValueText::decibelOrOff: return &decibelOrOff;
        case ValueText::tempoDivision: return &tempoDivision;
        case ValueText::standard: break;
    }
    return nullptr;
}

const Entry& entry(int index) { return table()[static_cast<size_t>(index)]; }

String displayName(const Entry& e)
{
    if (e.displayName != nullptr)
        return String::fromUTF8(e.displayName);
    char number[16];
    std::snprintf(number, sizeof(number), "UNUSED %02d", e.placeholderNumber);
    return String::fromUTF8(number);
}

void declareAll(Program& program, const ValueTextFunctions& texts)
{
    for (const Entry& e : table())
    {
        ParameterInfo info(e.min, e.max, linearCurve, String::fromUTF8(e.unit), e.decimals);
        if (const auto* function = texts.find(e.text); function != nullptr && *function)
            info.valueToText = *function;
        program.insertParameter(e.index, String::fromUTF8(e.id), e.defaultValue, info, displayName(e), e.meta, e.version);
    }
}

} // namespace RigvaleHostParameters
