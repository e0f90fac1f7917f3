#include "Source/processor/HostParameterTable.h"
#include "Source/processor/ParameterBindings.h"

#include "Source/effects/Chorus.h"
#include "Source/effects/Doubler.h"
#include "Source/effects/Flanger.h"
#include "Source/effects/Phaser.h"
#include "Source/effects/Tremolo.h"
#include "framework/dsp/DelayEffect.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Ostrum;
namespace hp = RigvaleHostParameters;

namespace
{
std::string s(const String& text) { return std::string(text.toUTF8()); }
String str(const std::string& text) { return String::fromUTF8(text.c_str()); }

/** Every forward pair of a binder whose sources lie in 0..limit-1. */
std::map<int, int> pairsOf(const ParameterBinder& binder, int limit = 256)
{
    std::map<int, int> pairs;
    for (int i = 0; i < limit; ++i)
        if (binder.isSourceBound(i))
            pairs[i] = binder.target(i);
    return pairs;
}

// The rig's parameters in its own order, slot 9 and 94 its placeholders.
// clang-format off
const char* const rigNames[142] = {
    "Status", "Stomps Status", "PreEq Status", "Preamp Status", "Tonestack Status", "Poweramp Status", "Amplifier Status",
    "Cabinet Status", "PostEq Status", "Parameter 9", "Octaver Status", "Octaver Shift", "Octaver Semitone Mode", "Octaver Dry Level",
    "Octaver Wet Level", "Volume Pedal Status", "Volume Pedal Level", "Wah1 Status", "Wah1 Level", "Wah1 AutoBypass",
    "Compressor Status", "Compressor Threshold", "Compressor Ratio", "Compressor Attack", "Compressor Release",
    "Compressor Makeup Gain", "NeuralMimeonStomp1Status", "NeuralMimeonStomp1Gain", "NeuralMimeonStomp1Volume",
    "NeuralMimeonStomp1Tone1", "NeuralMimeonStomp1Tone2", "NeuralMimeonStomp1Tone3", "NeuralMimeonStomp2Status",
    "NeuralMimeonStomp2Gain", "NeuralMimeonStomp2Volume", "NeuralMimeonStomp2Tone1", "NeuralMimeonStomp2Tone2",
    "NeuralMimeonStomp2Tone3", "NeuralMimeonStomp3Status", "NeuralMimeonStomp3Gain", "NeuralMimeonStomp3Volume",
    "NeuralMimeonStomp3Tone1", "NeuralMimeonStomp3Tone2", "NeuralMimeonStomp3Tone3", "Od1 Status", "Od1 Gain", "Od1 Tone", "Od1 Level",
    "Od2 Status", "Od2 Gain", "Od2 Tone", "Od2 Level", "Od3 Status", "Od3 Gain", "Od3 Bass", "Od3 Treble", "Od3 Level",
    "Boost1 Status", "Boost1 Level", "Od4 Status", "Od4 Gain", "Od4 Bright", "Od4 Attack", "Od4 Level", "Dist1 Status", "Dist1 Gain",
    "Dist1 Low", "Dist1 High", "Dist1 Level", "Boost2 Status", "Boost2 Band1 Level", "Boost2 Band2 Level", "Boost2 Band3 Level",
    "Boost2 Band4 Level", "Boost2 Band5 Level", "Boost2 Band6 Level", "Pre Eq Hp Freq", "Pre Eq Ls Freq", "Pre Eq Ls Gain",
    "Pre Eq P1 Freq", "Pre Eq P1 Gain", "Pre Eq P1 Q", "Pre Eq P2 Freq", "Pre Eq P2 Gain", "Pre Eq P2 Q", "Pre Eq Hs Freq",
    "Pre Eq Hs Gain", "Pre Eq Lp Freq", "Pre Eq Level", "Preamp Gain", "Preamp Bass", "Preamp Mids", "Preamp Treble", "Preamp Volume",
    "Parameter 94", "Poweramp Resonance", "Poweramp Presence", "Poweramp Bias", "Poweramp Sag", "Poweramp Level", "Direct Dry Level",
    "AmpStatus", "Cab Mic X Position", "Cab Mic Y Position", "Cab Mic Z Position", "Cab Mic Angle", "Cab Resonance", "Cab HPF",
    "Cab LPF", "CabLevel", "CabPhase", "CabStatus", "Cab2MicXPosition", "Cab2MicYPosition", "Cab2MicZPosition", "Cab2MicAngle",
    "Cab2Resonance", "Cab2HPFFrequency", "Cab2LPFFrequency", "Cab2Level", "Cab2Phase", "Cab2Status", "CabsBalance", "Post Eq Hp Freq",
    "Post Eq Ls Freq", "Post Eq Ls Gain", "Post Eq P1 Freq", "Post Eq P1 Gain", "Post Eq P1 Q", "Post Eq P2 Freq", "Post Eq P2 Gain",
    "Post Eq P2 Q", "Post Eq Hs Freq", "Post Eq Hs Gain", "Post Eq Lp Freq", "Post Eq Level", "Matching Region Start",
    "Matching Region End", "Reference Level", "Direct Input Level", "Direct Output Level", "NoiseGateThreshold",
};
// clang-format on

/** The rig's name for a host id: the same text but for the rig's own spellings. */
std::string rigNameOf(std::string id)
{
    static const std::map<std::string, std::string> renamed = {
        { "Cab Status", "Cabinet Status" },
        { "Effects Status", "Parameter 9" },
        { "Cab HPF Freq", "Cab HPF" },
        { "Cab LPF Freq", "Cab LPF" },
        { "Comp Status", "Compressor Status" },
        { "Comp Threshold", "Compressor Threshold" },
        { "Comp Ratio", "Compressor Ratio" },
        { "Comp Attack", "Compressor Attack" },
        { "Comp Release", "Compressor Release" },
        { "Comp MakeupGain", "Compressor Makeup Gain" },
    };
    if (auto it = renamed.find(id); it != renamed.end())
        return it->second;
    if (id.rfind("Wha1 ", 0) == 0)
        return "Wah1 " + id.substr(5);
    if (id.rfind("Mimeon Stomp ", 0) == 0) // "Mimeon Stomp 2 Gain" -> "NeuralMimeonStomp2Gain"
        return "NeuralMimeonStomp" + id.substr(13, 1) + id.substr(15);
    return id;
}
} // namespace

TEST(ParameterBindings, RigPairsJoinTheRigsNames)
{
    const RigvaleParameterBindings bindings;
    const auto pairs = pairsOf(bindings.rig);
    EXPECT_EQ(pairs.size(), 119u);
    std::set<int> targets;
    for (const auto& [host, rig] : pairs)
    {
        ASSERT_GE(rig, 0);
        ASSERT_LT(rig, 142);
        EXPECT_EQ(rigNames[rig], rigNameOf(hp::entry(host).id)) << "host " << host;
        EXPECT_TRUE(targets.insert(rig).second) << "rig " << rig << " bound twice";
    }
    // Never from the host: the rig's own switch and amplifier switch, the pre-equaliser, the
    // direct dry level and the preview controls (packs and metadata reach some of them).
    for (int rig : { 0, 6, 76, 88, 94, 100, 136, 141 })
        EXPECT_EQ(targets.count(rig), 0u) << rig;
    for (int host : { 0, 1, 2, 75, 113, 133, 150, 156, 161 })
        EXPECT_FALSE(bindings.rig.isSourceBound(host)) << host;
}

TEST(ParameterBindings, PackPairsJoinEqualNames)
{
    const RigvaleParameterBindings bindings;
    const auto pairs = pairsOf(bindings.pack);
    EXPECT_EQ(pairs.size(), 143u);
    std::set<int> hosts;
    for (const auto& [pack, host] : pairs)
    {
        ASSERT_LT(pack, RigvaleParameterBindings::packParameterCount);
        EXPECT_EQ(s(RigvaleParameterBindings::packParameterName(pack)), hp::entry(host).id) << "pack " << pack;
        EXPECT_TRUE(hosts.insert(host).second);
    }
    // Input level, gate threshold and output level stay the player's; the pre-equaliser and the
    // direct dry level reach only the rig.
    std::set<int> unbound;
    for (int i = 0; i < RigvaleParameterBindings::packParameterCount; ++i)
        if (!bindings.pack.isSourceBound(i))
            unbound.insert(i);
    EXPECT_EQ(unbound, (std::set<int>{ 0, 1, 108, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 146 }));

    const auto rigPairs = pairsOf(bindings.packRig);
    EXPECT_EQ(rigPairs.size(), 14u);
    for (const auto& [pack, rig] : rigPairs)
    {
        EXPECT_FALSE(bindings.pack.isSourceBound(pack));
        EXPECT_EQ(s(RigvaleParameterBindings::packParameterName(pack)), rigNames[rig]) << "pack " << pack;
    }

    EXPECT_EQ(bindings.pack.nameBindingCount(), 1);
    EXPECT_EQ(s(bindings.pack.targetName(str("ReverbAlgorithm"))), "ReverbAlgorithm");
    EXPECT_EQ(bindings.packRig.nameBindingCount(), 5);
    for (const char* key : { "PreampModel", "TonestackModel", "PowerampModel", "PowerampTubes", "MatchingEq" })
        EXPECT_EQ(s(bindings.packRig.targetName(str(key))), key);
}

TEST(ParameterBindings, EffectPairsJoinTheUnitsOwnParameters)
{
    const RigvaleParameterBindings bindings;
    FilteredPingPongDelayEffect<double> delay(str("Filtered Ping Pong Delay"), 0.01f, 1000.0f, 44100.0f);
    Chorus chorus(str("Chorus"));
    Flanger flanger(str("Flanger"));
    Phaser phaser(str("Phaser"));
    Tremolo tremolo(str("Tremolo"));
    GuitarDoubler doubler(str("Guitar Doubler"));

    struct Case
    {
        const char* unit;
        const ParameterBinder& binder;
        ProgrammableComponent& component;
        std::vector<std::pair<int, const char*>> pairs; // host index, the unit's parameter name
    };
    const Case cases[] = {
        { "delay",
          bindings.delay,
          delay,
          { { 75, "Status" },
            { 76, "Delay Time" },
            { 77, "Delay Tempo" },
            { 78, "BPM Sync" },
            { 79, "Feedback" },
            { 80, "Wet Level" },
            { 81, "HPF Frequency" },
            { 82, "LPF Frequency" },
            { 83, "Modulation Rate" },
            { 84, "Modulation Depth" } } },
        { "chorus", bindings.chorus, chorus, { { 96, "Status" }, { 98, "Depth" }, { 97, "Rate" }, { 99, "Mix" } } },
        { "flanger",
          bindings.flanger,
          flanger,
          { { 100, "Status" }, { 102, "Depth" }, { 101, "Rate" }, { 105, "Mix" }, { 103, "Feedback" }, { 104, "Delay" } } },
        { "phaser", bindings.phaser, phaser, { { 106, "Status" }, { 108, "Depth" }, { 107, "Rate" }, { 109, "Mix" } } },
        { "tremolo", bindings.tremolo, tremolo, { { 110, "Status" }, { 112, "Depth" }, { 111, "Rate" } } },
        { "doubler",
          bindings.doubler,
          doubler,
          { { 156, "Status" }, { 159, "Balance" }, { 160, "Focus" }, { 158, "Spread" }, { 157, "Tightness" }, { 161, "Stability" } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(pairsOf(c.binder).size(), c.pairs.size());
        for (const auto& [host, name] : c.pairs)
        {
            ASSERT_TRUE(c.binder.isSourceBound(host)) << host;
            EXPECT_EQ(s(c.component.getParameter(c.binder.target(host)).name), name) << host;
        }
    }

    // The reverbs (built elsewhere) by their indices.
    EXPECT_EQ(pairsOf(bindings.reverb),
              (std::map<int, int>{ { 86, 0 }, { 88, 2 }, { 87, 3 }, { 89, 4 }, { 90, 5 }, { 91, 8 }, { 92, 9 }, { 93, 7 }, { 94, 6 } }));
    EXPECT_EQ(pairsOf(bindings.spaceReverb), (std::map<int, int>{ { 133, 0 },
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
                                                                  { 144, 21 } }));

    // No host index is bound in two unit binders, and the router's own indices in none.
    std::map<int, int> owners;
    for (const ParameterBinder* b : { &bindings.rig, &bindings.delay, &bindings.reverb, &bindings.chorus, &bindings.flanger,
                                      &bindings.phaser, &bindings.tremolo, &bindings.spaceReverb, &bindings.doubler })
        for (const auto& [host, target] : pairsOf(*b))
            EXPECT_EQ(++owners[host], 1) << "host " << host;
    for (int host : { 85, 95, 113, 150 })
        EXPECT_EQ(owners.count(host), 0u) << host;
}

TEST(ParameterBindings, TraceAndPreviewPairs)
{
    const RigvaleParameterBindings bindings;
    EXPECT_EQ(pairsOf(bindings.ampTrace), (std::map<int, int>{ { 0, 30 },
                                                               { 1, 34 },
                                                               { 2, 31 },
                                                               { 3, 32 },
                                                               { 4, 33 },
                                                               { 5, 35 },
                                                               { 6, 36 },
                                                               { 7, 39 },
                                                               { 8, 41 },
                                                               { 9, 42 },
                                                               { 10, 43 },
                                                               { 11, 44 },
                                                               { 12, 45 },
                                                               { 13, 46 },
                                                               { 14, 47 } }));
    // Tone1 takes the trace's treble (4), Tone2 its bass (2), Tone3 its middle (3).
    const ParameterBinder* stomps[] = { &bindings.stomp1Trace, &bindings.stomp2Trace, &bindings.stomp3Trace };
    for (int n = 0; n < 3; ++n)
    {
        const std::string prefix = "NeuralMimeonStomp" + std::to_string(n + 1);
        const auto pairs = pairsOf(*stomps[n]);
        ASSERT_EQ(pairs.size(), 5u);
        EXPECT_EQ(hp::entry(pairs.at(0)).id, "Mimeon Stomp " + std::to_string(n + 1) + " Gain");
        EXPECT_EQ(hp::entry(pairs.at(1)).id, "Mimeon Stomp " + std::to_string(n + 1) + " Volume");
        EXPECT_EQ(hp::entry(pairs.at(4)).id, prefix + "Tone1");
        EXPECT_EQ(hp::entry(pairs.at(2)).id, prefix + "Tone2");
        EXPECT_EQ(hp::entry(pairs.at(3)).id, prefix + "Tone3");
    }
    const auto preview = pairsOf(bindings.preview);
    ASSERT_EQ(preview.size(), 15u);
    for (const auto& [trace, player] : preview)
        EXPECT_EQ(player, trace + 1);
}

TEST(ParameterBindings, Sections)
{
    const RigvaleParameterBindings bindings;
    auto sectionOfRange = [&](int first, int last, RigvaleSection section) {
        for (int i = first; i <= last; ++i)
            EXPECT_EQ(bindings.sectionOf(i), section) << i;
    };
    sectionOfRange(0, 2, RigvaleSection::none);
    sectionOfRange(3, 3, RigvaleSection::stomps);
    sectionOfRange(4, 8, RigvaleSection::none);
    sectionOfRange(9, 9, RigvaleSection::eq);
    sectionOfRange(10, 10, RigvaleSection::effects);
    sectionOfRange(11, 29, RigvaleSection::stomps);
    sectionOfRange(30, 61, RigvaleSection::none);
    sectionOfRange(62, 74, RigvaleSection::eq);
    sectionOfRange(75, 112, RigvaleSection::effects);
    sectionOfRange(113, 113, RigvaleSection::none);
    sectionOfRange(114, 132, RigvaleSection::stomps);
    sectionOfRange(133, 144, RigvaleSection::effects);
    sectionOfRange(145, 149, RigvaleSection::stomps);
    sectionOfRange(150, 150, RigvaleSection::effects);
    sectionOfRange(151, 155, RigvaleSection::stomps);
    sectionOfRange(156, 161, RigvaleSection::effects);
    sectionOfRange(162, 179, RigvaleSection::stomps);
    EXPECT_EQ(bindings.sectionOf(-1), RigvaleSection::none);
    EXPECT_EQ(bindings.sectionOf(180), RigvaleSection::none);
}
