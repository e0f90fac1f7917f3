#include "Source/processor/ParameterBindings.h"

#include <initializer_list>
#include <utility>

using namespace Ostrum;

namespace
{
// The parameters of a pack preset, in the order in which the profiles manager delivers them (and
// the embedded default program lists them).
// clang-format off
constexpr const char* packNames[RigvaleParameterBindings::packParameterCount] = {
    "Input Level", "Noise Gate Threshold", "Stomps Status", "PreEq Status", "Preamp Status", "Tonestack Status", "Poweramp Status",
    "Cab Status", "PostEq Status", "Effects Status", "Comp Status", "Comp Threshold", "Comp Ratio", "Comp Attack", "Comp Release",
    "Comp MakeupGain", "Od1 Status", "Od1 Gain", "Od1 Tone", "Od1 Level", "Od2 Status", "Od2 Gain", "Od2 Tone", "Od2 Level",
    "Od3 Status", "Od3 Gain", "Od3 Bass", "Od3 Treble", "Od3 Level", "Pre Eq Hp Freq", "Pre Eq Ls Freq", "Pre Eq Ls Gain",
    "Pre Eq P1 Freq", "Pre Eq P1 Gain", "Pre Eq P1 Q", "Pre Eq P2 Freq", "Pre Eq P2 Gain", "Pre Eq P2 Q", "Pre Eq Hs Freq",
    "Pre Eq Hs Gain", "Pre Eq Lp Freq", "Pre Eq Level", "Preamp Gain", "Preamp Bass", "Preamp Mids", "Preamp Treble", "Preamp Volume",
    "Poweramp Resonance", "Poweramp Presence", "Poweramp Level", "Cab Mic X Position", "Cab Mic Y Position", "Cab Mic Z Position",
    "Cab Mic Angle", "Cab Resonance", "Cab HPF Freq", "Cab LPF Freq", "Post Eq Hp Freq", "Post Eq Ls Freq", "Post Eq Ls Gain",
    "Post Eq P1 Freq", "Post Eq P1 Gain", "Post Eq P1 Q", "Post Eq P2 Freq", "Post Eq P2 Gain", "Post Eq P2 Q", "Post Eq Hs Freq",
    "Post Eq Hs Gain", "Post Eq Lp Freq", "Post Eq Level", "Delay Status", "Delay Delay Time", "Delay Delay Tempo", "Delay BPM Sync",
    "Delay Feedback", "Delay Mix", "Delay HPF", "Delay LPF", "Delay Mod Rate", "Delay Mod Depth", "Delay Position", "Reverb Status",
    "Reverb Wet Level", "Reverb Dry Level", "Reverb Pre Delay", "Reverb Time", "Reverb HPF", "Reverb LPF", "Reverb Mod Rate",
    "Reverb Mod Depth", "Reverb Position", "Chorus Status", "Chorus Rate", "Chorus Depth", "Chorus Level", "Flanger Status",
    "Flanger Rate", "Flanger Depth", "Flanger Feedback", "Flanger Delay", "Flanger Level", "Phaser Status", "Phaser Rate",
    "Phaser Depth", "Phaser Level", "Tremolo Status", "Tremolo Rate", "Tremolo Depth", "Output Level", "Boost1 Status", "Boost1 Level",
    "Boost2 Status", "Boost2 Band1 Level", "Boost2 Band2 Level", "Boost2 Band3 Level", "Boost2 Band4 Level", "Boost2 Band5 Level",
    "Boost2 Band6 Level", "Od4 Status", "Od4 Gain", "Od4 Bright", "Od4 Attack", "Od4 Level", "Dist1 Status", "Dist1 Gain", "Dist1 Low",
    "Dist1 High", "Dist1 Level", "Zuzederuv Status", "Zuzederuv Wet Level", "Zuzederuv Dry Level", "Zuzederuv Pre Delay",
    "Zuzederuv Time", "Zuzederuv HPF", "Zuzederuv LPF", "Zuzederuv Mod Rate", "Zuzederuv Mod Depth", "Zuzederuv Shimmer Level",
    "Zuzederuv Shimmer Delay", "Zuzederuv Shimmer Mode", "Volume Pedal Status", "Volume Pedal Level", "Wha1 Status", "Wha1 Level",
    "Wha1 AutoBypass", "Effects Tail Spillover", "Direct Dry Level", "Octaver Status", "Octaver Shift", "Octaver Semitone Mode",
    "Octaver Dry Level", "Octaver Wet Level", "Doubler Status", "Doubler Tightness", "Doubler Spread", "Doubler Balance",
    "Doubler Focus", "Doubler Stability", "Poweramp Bias", "Poweramp Sag",
};
// clang-format on

/** count consecutive sources from firstSource onto consecutive targets from firstTarget. */
void bindRun(ParameterBinder& binder, int firstSource, int firstTarget, int count)
{
    for (int k = 0; k < count; ++k)
        binder.bind(firstSource + k, firstTarget + k);
}

/** Runs of {first source, first target, count}, in the order given. */
struct Run
{
    int source;
    int target;
    int count;
};

void bindRuns(ParameterBinder& binder, std::initializer_list<Run> runs)
{
    for (const Run& r : runs)
        bindRun(binder, r.source, r.target, r.count);
}

/** Single pairs {source, target}, in the order given. */
void bindPairs(ParameterBinder& binder, std::initializer_list<std::pair<int, int>> pairs)
{
    for (const auto& [source, target] : pairs)
        binder.bind(source, target);
}

void bindSameNames(ParameterBinder& binder, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        binder.bindNames(String::fromUTF8(name), String::fromUTF8(name));
}
} // namespace

RigvaleParameterBindings::RigvaleParameterBindings()
{
    // The rig: its own numbering groups the units in signal order (stomps, amplifier, cabinets,
    // post equaliser); host index 10 lands on a slot the rig ignores, the router does the work.
    bindRuns(rig, { { 3, 1, 5 },
                    { 8, 7, 3 },
                    { 151, 10, 5 },
                    { 145, 15, 5 },
                    { 11, 20, 6 },
                    { 162, 26, 18 },
                    { 17, 44, 13 },
                    { 114, 57, 2 },
                    { 123, 59, 10 },
                    { 116, 69, 7 },
                    { 30, 89, 5 },
                    { 35, 95, 5 },
                    { 40, 101, 35 } });

    bindPairs(delay, { { 75, 0 }, { 76, 1 }, { 77, 2 }, { 78, 3 }, { 79, 4 }, { 80, 6 }, { 81, 8 }, { 82, 9 }, { 83, 11 }, { 84, 12 } });
    bindPairs(reverb, { { 86, 0 }, { 88, 2 }, { 87, 3 }, { 89, 4 }, { 90, 5 }, { 91, 8 }, { 92, 9 }, { 93, 7 }, { 94, 6 } });
    bindPairs(chorus, { { 96, 0 }, { 98, 2 }, { 97, 3 }, { 99, 4 } });
    bindPairs(flanger, { { 100, 0 }, { 102, 3 }, { 101, 4 }, { 105, 6 }, { 103, 5 }, { 104, 2 } });
    bindPairs(phaser, { { 106, 0 }, { 108, 2 }, { 107, 3 }, { 109, 4 } });
    bindPairs(tremolo, { { 110, 0 }, { 112, 2 }, { 111, 3 } });
    bindPairs(spaceReverb, { { 133, 0 },
                             { 135, 1 },
                             { 134, 2 },
                             { 136, 3 },
                             { 137, 6 },
                             { 138, 23 },
                             { 139, 24 },
                             { 140, 25 },
                             { 141, 26 },
                             { 142, 19 },
                             { 143, 20 },
                             { 144, 21 } });
    bindPairs(doubler, { { 156, 0 }, { 159, 3 }, { 160, 4 }, { 158, 2 }, { 157, 1 }, { 161, 5 } });

    // Pack presets: every name joins the host parameter of the same id. "Input Level", "Noise
    // Gate Threshold" and "Output Level" are left out, so a preset never changes the player's
    // levels; the pre-equaliser and the direct dry level go to the rig alone.
    bindRuns(pack, { { 2, 3, 8 },      { 147, 151, 5 }, { 10, 11, 6 },   { 140, 145, 5 }, { 16, 17, 13 },  { 109, 114, 2 },
                     { 118, 123, 10 }, { 111, 116, 7 }, { 42, 30, 7 },   { 158, 37, 2 },  { 49, 39, 1 },   { 50, 41, 7 },
                     { 57, 62, 25 },   { 83, 88, 1 },   { 82, 87, 1 },   { 84, 89, 7 },   { 128, 133, 1 }, { 130, 135, 1 },
                     { 129, 134, 1 },  { 131, 136, 7 }, { 139, 144, 1 }, { 138, 143, 1 }, { 91, 96, 17 },  { 145, 150, 1 },
                     { 152, 156, 1 },  { 155, 159, 2 }, { 154, 158, 1 }, { 153, 157, 1 }, { 157, 161, 1 } });
    bindSameNames(pack, { "ReverbAlgorithm" });

    bindRuns(packRig, { { 29, 76, 13 }, { 146, 100, 1 } });
    bindSameNames(packRig, { "PreampModel", "TonestackModel", "PowerampModel", "PowerampTubes", "MatchingEq" });

    // Traces: the amplifier slot takes the preamplifier, power stage and first cabinet; a capture
    // stomp its gain, volume and three tone controls (Tone1 the trace's treble, Tone2 its bass,
    // Tone3 its middle).
    bindPairs(ampTrace, { { 0, 30 }, { 1, 34 }, { 2, 31 }, { 3, 32 }, { 4, 33 }, { 6, 36 }, { 5, 35 }, { 7, 39 } });
    bindRun(ampTrace, 8, 41, 7);
    ParameterBinder* stompTraces[] = { &stomp1Trace, &stomp2Trace, &stomp3Trace };
    for (int s = 0; s < 3; ++s)
    {
        const int gain = RigvaleHostParameters::stomp1Status + 1 + 6 * s;
        bindPairs(*stompTraces[s], { { 0, gain }, { 1, gain + 1 }, { 4, gain + 2 }, { 2, gain + 3 }, { 3, gain + 4 } });
    }

    // The preview player's parameter 0 is its status, so every trace index moves up by one.
    for (int t : { 0, 1, 2, 3, 4, 6, 5, 7, 8, 9, 10, 11, 12, 13, 14 })
        preview.bind(t, t + 1);

    auto mark = [this](RigvaleSection section, std::initializer_list<std::pair<int, int>> ranges) {
        for (const auto& [first, last] : ranges)
            for (int i = first; i <= last; ++i)
                sections[static_cast<size_t>(i)] = section;
    };
    mark(RigvaleSection::stomps, { { 3, 3 }, { 11, 29 }, { 114, 132 }, { 145, 149 }, { 151, 155 }, { 162, 179 } });
    mark(RigvaleSection::eq, { { 9, 9 }, { 62, 74 } });
    mark(RigvaleSection::effects, { { 10, 10 }, { 75, 112 }, { 133, 144 }, { 150, 150 }, { 156, 161 } });
}

const String& RigvaleParameterBindings::packParameterName(int index)
{
    static const auto names = [] {
        std::array<String, packParameterCount> made;
        for (int i = 0; i < packParameterCount; ++i)
            made[static_cast<size_t>(i)] = String::fromUTF8(packNames[i]);
        return made;
    }();
    return names[static_cast<size_t>(index)];
}

RigvaleSection RigvaleParameterBindings::sectionOf(int hostIndex) const noexcept
{
    if (hostIndex < 0 || hostIndex >= RigvaleHostParameters::count)
        return RigvaleSection::none;
    return sections[static_cast<size_t>(hostIndex)];
}
