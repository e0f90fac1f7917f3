#include "Source/processor/ParameterBindings.h"

#include "Source/neural/NeuralTracePlayer.h"
#include "Source/processor/chain/ChainParameters.h"

#include <cstring>
#include <initializer_list>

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

/** The host entry whose id is name, or null. */
const RigvaleHostParameters::Entry* hostEntryNamed(const char* name)
{
    for (const auto& e : RigvaleHostParameters::entries)
        if (std::strcmp(e.id, name) == 0)
            return &e;
    return nullptr;
}

/** The rig parameter named name, or -1. */
int rigParameterNamed(const char* name)
{
    for (int i = 0; i < ChainParameters::count; ++i)
        if (const char* rigName = ChainParameters::declaration(i).name; rigName != nullptr && std::strcmp(rigName, name) == 0)
            return i;
    return -1;
}

void bindSameNames(ParameterBinder& binder, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        binder.bindNames(String::fromUTF8(name), String::fromUTF8(name));
}
} // namespace

RigvaleParameterBindings::RigvaleParameterBindings()
{
    for (const auto& e : RigvaleHostParameters::entries)
    {
        if (ParameterBinder* binder = unitBinder(e.reach); binder != nullptr && e.reachParameter >= 0)
            binder->bind(e.index, e.reachParameter);
        if (ParameterBinder* binder = traceBinder(e.traceSlot))
            binder->bind(e.traceParameter, e.index);
        sections[static_cast<size_t>(e.index)] = e.section;
    }

    // Pack presets: a name joins the host parameter of the same id, unless the host parameter is
    // the player's own (the gate threshold and output level), and otherwise the rig parameter of
    // the same name (the pre-equaliser and the direct dry level, which have no host parameter).
    for (int p = 0; p < packParameterCount; ++p)
    {
        const auto* host = hostEntryNamed(packNames[p]);
        if (host != nullptr && host->setByPacks)
            pack.bind(p, host->index);
        else if (const int rigIndex = rigParameterNamed(packNames[p]); host == nullptr && rigIndex >= 0)
            packRig.bind(p, rigIndex);
    }
    bindSameNames(pack, { "ReverbAlgorithm" });
    bindSameNames(packRig, { "PreampModel", "TonestackModel", "PowerampModel", "PowerampTubes", "MatchingEq" });

    // The preview player's parameter 0 is its status; the trace's parameters follow in their order.
    for (int t = 0; t < traceParameterCount; ++t)
        preview.bind(t, NeuralTracePlayer::gainParameter + t);
}

ParameterBinder* RigvaleParameterBindings::unitBinder(RigvaleHostParameters::Unit unit) noexcept
{
    return const_cast<ParameterBinder*>(binderOf(unit));
}

const ParameterBinder* RigvaleParameterBindings::binderOf(RigvaleHostParameters::Unit unit) const noexcept
{
    using U = RigvaleHostParameters::Unit;
    switch (unit)
    {
        case U::rig: return &rig;
        case U::delays: return &delay;
        case U::reverbs: return &reverb;
        case U::spaceReverb: return &spaceReverb;
        case U::choruses: return &chorus;
        case U::flangers: return &flanger;
        case U::phasers: return &phaser;
        case U::tremolos: return &tremolo;
        case U::doubler: return &doubler;
        case U::none:
        case U::tuner: break;
    }
    return nullptr;
}

ParameterBinder* RigvaleParameterBindings::traceBinder(RigvaleHostParameters::TraceSlot slot) noexcept
{
    using S = RigvaleHostParameters::TraceSlot;
    switch (slot)
    {
        case S::amp: return &ampTrace;
        case S::stomp1: return &stomp1Trace;
        case S::stomp2: return &stomp2Trace;
        case S::stomp3: return &stomp3Trace;
        case S::none: break;
    }
    return nullptr;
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
