// The binders and sections derived from the host parameter table, against the tables they were
// written from: the runs of host parameters onto the rig's slots (joining the rig's own names),
// the effect binders onto their units' own parameters, the pack, trace and preview binders and the
// sections.
#include "Source/processor/HostParameterTable.h"
#include "Source/processor/ParameterBindings.h"
#include "Source/processor/chain/ChainParameters.h"

#include "Source/effects/Chorus.h"
#include "Source/effects/Doubler.h"
#include "Source/effects/Flanger.h"
#include "Source/effects/MultiReverb.h"
#include "Source/effects/Phaser.h"
#include "Source/effects/SpaceReverb.h"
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
namespace P = Ostrum::ChainParameters;

namespace
{
std::string s(const String& text) { return std::string(text.toUTF8()); }
String str(const std::string& text) { return String::fromUTF8(text.c_str()); }

/** Every forward pair of a binder whose sources lie in 0..limit-1. */
std::map<int, int> pairsOf(const ParameterBinder& binder, int limit = 256)
{
    // Collects the pairs by asking about each index in turn, so a pair that should not exist shows
    // up in a map comparison just as a missing one does. A source at or above the limit would go
    // unnoticed; the pack positions end at 159, well below 256.
    std::map<int, int> pairs;
    for (int i = 0; i < limit; ++i)
        if (binder.isSourceBound(i))
            pairs[i] = binder.target(i);
    return pairs;
}

/** The rig's name for a host id: the same text but for the rig's own spellings ("" for the slot
    the rig leaves to its base's placeholder). */
std::string rigNameOf(std::string id)
{
    // Spellings that follow no pattern. Effects Status maps to an empty text because the rig's
    // declaration for that slot has no name, which the caller also turns into an empty text.
    static const std::map<std::string, std::string> renamed = {
        { "Cab Status", "Cabinet Status" },
        { "Effects Status", "" },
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
    // rfind with position 0 finds a match at the very start or not at all, so this is a prefix
    // test. The prefix is five characters long, counting its space.
    if (id.rfind("Wha1 ", 0) == 0)
        return "Wah1 " + id.substr(5);
    // The prefix takes 13 characters, so the digit is at 13, a space at 14 and the rest starts at
    // 15. This holds for one-digit stomp numbers only, and an id shorter than 15 characters would
    // make substr throw.
    if (id.rfind("Mimeon Stomp ", 0) == 0) // "Mimeon Stomp 2 Gain" -> "NeuralMimeonStomp2Gain"
        return "NeuralMimeonStomp" + id.substr(13, 1) + id.substr(15);
    return id;
}
} // namespace

// Checks the rig binder twice, by position and by name. The positions come from runs written out
// here, and the names catch a run that has the right length but starts at the wrong slot.
TEST(ParameterBindings, RigPairsAreTheRunsOntoTheRigsSlotsAndJoinTheRigsNames)
{
    // Runs of consecutive host parameters onto consecutive rig slots.
    struct Run
    {
        // Both host ends are included. The rig end is not stored, as it follows from the length of
        // the run.
        int firstHost, lastHost, firstRig;
    };
    // A new run starts wherever the two tables stop advancing together. The second one ends at
    // Effects Status, the one host parameter here whose rig slot has no name.
    const Run runs[] = {
        { hp::stompsStatus, hp::powerampStatus, P::stompsStatus },
        { hp::cabStatus, hp::effectsStatus, P::cabinetStatus },
        { hp::octaverStatus, hp::octaverWetLevel, P::octaverStatus },
        { hp::volumePedalStatus, hp::wahAutoBypass, P::volumePedalStatus },
        { hp::compStatus, hp::compMakeupGain, P::compressorStatus },
        { hp::stomp1Status, hp::stomp3Tone3, P::stomp1Status },
        { hp::od1Status, hp::od3Level, P::od1Status },
        { hp::boost1Status, hp::boost1Level, P::boost1Status },
        { hp::od4Status, hp::dist1Level, P::od4Status },
        { hp::boost2Status, hp::boost2Band6Level, P::boost2Status },
        { hp::preampGain, hp::preampVolume, P::preampGain },
        { hp::powerampResonance, hp::powerampLevel, P::powerampResonance },
        { hp::ampStatus, hp::postEqLevel, P::ampStatus },
    };
    std::map<int, int> expected;
    // The offset within the run is the same on both sides: the third host parameter of a run, at
    // firstHost + 2, belongs on firstRig + 2.
    for (const Run& r : runs)
        for (int host = r.firstHost; host <= r.lastHost; ++host)
            expected[host] = r.firstRig + (host - r.firstHost);
    const RigvaleParameterBindings bindings;
    const auto pairs = pairsOf(bindings.rig);
    EXPECT_EQ(pairs, expected);
    // The expected map is built from the same constants as the tables, so a parameter inserted
    // into a run on both sides would still match it. The fixed count makes such a change visible.
    EXPECT_EQ(pairs.size(), 119u);
    for (const auto& [host, rig] : pairs)
    {
        // The name can be null, and building a string from a null pointer is undefined, so it is
        // replaced before the comparison.
        const char* rigName = P::declaration(rig).name;
        EXPECT_EQ(rigName != nullptr ? rigName : "", rigNameOf(hp::entry(host).id)) << "host " << host;
    }
}

// Accounts for every pack position: 143 reach the host, 14 reach the rig and 3 reach neither, 160
// in all. A new pack parameter has to be added to one of these groups.
TEST(ParameterBindings, PackPairsJoinEqualNames)
{
    // Runs of consecutive pack positions onto consecutive host parameters: the order of the pack
    // vocabulary against the host table.
    struct Run
    {
        // Pack positions are plain numbers here, so a run gives its length and not its last
        // member.
        int firstPack, firstHost, count;
    };
    // The rows follow the host order, which is why the pack positions jump. The run of 5 from 147
    // covers 147 to 151, and the doubler takes over at 152. Reverb wet is 82 and dry is 83, the
    // reverse of the order in which the host parameters are listed, so each needs a row of its
    // own.
    const Run runs[] = { { 2, hp::stompsStatus, 8 },
                         { 147, hp::octaverStatus, 5 },
                         { 10, hp::compStatus, 6 },
                         { 140, hp::volumePedalStatus, 5 },
                         { 16, hp::od1Status, 13 },
                         { 109, hp::boost1Status, 2 },
                         { 118, hp::od4Status, 10 },
                         { 111, hp::boost2Status, 7 },
                         { 42, hp::preampGain, 7 },
                         { 158, hp::powerampBias, 2 },
                         { 49, hp::powerampLevel, 1 },
                         { 50, hp::cabMicXPosition, 7 },
                         { 57, hp::postEqHpFreq, 25 },
                         { 83, hp::reverbDryLevel, 1 },
                         { 82, hp::reverbWetLevel, 1 },
                         { 84, hp::reverbPreDelay, 7 },
                         { 128, hp::spaceReverbStatus, 1 },
                         { 130, hp::spaceReverbDryLevel, 1 },
                         { 129, hp::spaceReverbWetLevel, 1 },
                         { 131, hp::spaceReverbPreDelay, 7 },
                         { 139, hp::spaceReverbShimmerMode, 1 },
                         { 138, hp::spaceReverbShimmerDelay, 1 },
                         { 91, hp::chorusStatus, 17 },
                         { 145, hp::effectsTailSpillover, 1 },
                         { 152, hp::doublerStatus, 1 },
                         { 155, hp::doublerBalance, 2 },
                         { 154, hp::doublerSpread, 1 },
                         { 153, hp::doublerTightness, 1 },
                         { 157, hp::doublerStability, 1 } };
    std::map<int, int> expected;
    for (const Run& r : runs)
        for (int k = 0; k < r.count; ++k)
            expected[r.firstPack + k] = r.firstHost + k;
    const RigvaleParameterBindings bindings;
    const auto pairs = pairsOf(bindings.pack);
    EXPECT_EQ(pairs, expected);
    EXPECT_EQ(pairs.size(), 143u);
    // Catches two pack positions bound to the same host parameter. A map keyed by pack position
    // cannot show that, and the value that ends up in the host would then depend on the order of
    // writing.
    std::set<int> hosts;
    for (const auto& [pack, host] : pairs)
    {
        // An assertion that ends the test, since the next line uses the position to look up a name
        // and must not go past the end of the vocabulary.
        ASSERT_LT(pack, RigvaleParameterBindings::packParameterCount);
        EXPECT_EQ(s(RigvaleParameterBindings::packParameterName(pack)), hp::entry(host).id) << "pack " << pack;
        EXPECT_TRUE(hosts.insert(host).second);
    }
    // Input level, gate threshold and output level stay the player's; the pre-equaliser and the
    // direct dry level reach only the rig.
    std::set<int> unbound;
    // These 17 positions are the other side of the 143 pairs. 29 to 41 and 146 are the 14 that the
    // rig binder below picks up, which leaves 0, 1 and 108 for the player.
    for (int i = 0; i < RigvaleParameterBindings::packParameterCount; ++i)
        if (!bindings.pack.isSourceBound(i))
            unbound.insert(i);
    EXPECT_EQ(unbound, (std::set<int>{ 0, 1, 108, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 146 }));

    // The two pack binders must not overlap, or one preset value would be written both to a host
    // parameter and straight to the chain. The shared names show that both sides of a pair mean
    // the same control.
    const auto rigPairs = pairsOf(bindings.packRig);
    EXPECT_EQ(rigPairs.size(), 14u);
    for (const auto& [pack, rig] : rigPairs)
    {
        EXPECT_FALSE(bindings.pack.isSourceBound(pack));
        EXPECT_STREQ(RigvaleParameterBindings::packParameterName(pack).toUTF8(), P::declaration(rig).name) << "pack " << pack;
    }

    // Text members are bound by name and counted apart from the numeric pairs: one goes to the
    // host's program and five to the rig. Each keeps its name on the other side.
    EXPECT_EQ(bindings.pack.nameBindingCount(), 1);
    EXPECT_EQ(s(bindings.pack.targetName(str("ReverbAlgorithm"))), "ReverbAlgorithm");
    EXPECT_EQ(bindings.packRig.nameBindingCount(), 5);
    for (const char* key : { "PreampModel", "TonestackModel", "PowerampModel", "PowerampTubes", "MatchingEq" })
        EXPECT_EQ(s(bindings.packRig.targetName(str(key))), key);
}

// Builds the real effect units and compares names with their own parameter lists, so reordering
// the parameters inside a unit fails here even when the binder itself has not changed.
TEST(ParameterBindings, EffectPairsJoinTheUnitsOwnParameters)
{
    const RigvaleParameterBindings bindings;
    FilteredPingPongDelayEffect<double> delay(str("Filtered Ping Pong Delay"), 0.01f, 1000.0f, 44100.0f);
    Chorus chorus(str("Chorus"));
    Flanger flanger(str("Flanger"));
    Phaser phaser(str("Phaser"));
    Tremolo tremolo(str("Tremolo"));
    GuitarDoubler doubler(str("Guitar Doubler"));
    MultiReverb reverb(str("Multi Reverb"), 44100.0f);
    SpaceReverbV1 spaceReverb(str("Space Reverb V1"), 44100.0f);

    // The binder and the component are held by reference, so the bindings and the units must be
    // declared before the table and outlive it.
    struct Case
    {
        const char* unit;
        const ParameterBinder& binder;
        ProgrammableComponent& component;
        std::vector<std::pair<int, const char*>> pairs; // host index, the unit's parameter name
    };
    // The host names and the unit names often differ, so the pairs cannot be found by matching
    // texts. Level is Mix in the chorus, flanger and phaser, the space reverb's time is its
    // Regeneration, and its shimmer level is the Shim. Factor.
    const Case cases[] = {
        { "delay",
          bindings.delay,
          delay,
          { { hp::delayStatus, "Status" },
            { hp::delayTime, "Delay Time" },
            { hp::delayTempo, "Delay Tempo" },
            { hp::delayBpmSync, "BPM Sync" },
            { hp::delayFeedback, "Feedback" },
            { hp::delayMix, "Wet Level" },
            { hp::delayHpf, "HPF Frequency" },
            { hp::delayLpf, "LPF Frequency" },
            { hp::delayModRate, "Modulation Rate" },
            { hp::delayModDepth, "Modulation Depth" } } },
        { "chorus",
          bindings.chorus,
          chorus,
          { { hp::chorusStatus, "Status" }, { hp::chorusDepth, "Depth" }, { hp::chorusRate, "Rate" }, { hp::chorusLevel, "Mix" } } },
        { "flanger",
          bindings.flanger,
          flanger,
          { { hp::flangerStatus, "Status" },
            { hp::flangerDepth, "Depth" },
            { hp::flangerRate, "Rate" },
            { hp::flangerLevel, "Mix" },
            { hp::flangerFeedback, "Feedback" },
            { hp::flangerDelay, "Delay" } } },
        { "phaser",
          bindings.phaser,
          phaser,
          { { hp::phaserStatus, "Status" }, { hp::phaserDepth, "Depth" }, { hp::phaserRate, "Rate" }, { hp::phaserLevel, "Mix" } } },
        { "tremolo",
          bindings.tremolo,
          tremolo,
          { { hp::tremoloStatus, "Status" }, { hp::tremoloDepth, "Depth" }, { hp::tremoloRate, "Rate" } } },
        { "reverb",
          bindings.reverb,
          reverb,
          { { hp::reverbStatus, "Status" },
            { hp::reverbDryLevel, "Dry Level" },
            { hp::reverbWetLevel, "Wet Level" },
            { hp::reverbPreDelay, "Pre Delay" },
            { hp::reverbTime, "Time" },
            { hp::reverbHpf, "HPF Frequency" },
            { hp::reverbLpf, "LPF Frequency" },
            { hp::reverbModRate, "Modulation Rate" },
            { hp::reverbModDepth, "Modulation Depth" } } },
        { "space reverb",
          bindings.spaceReverb,
          spaceReverb,
          { { hp::spaceReverbStatus, "Status" },
            { hp::spaceReverbDryLevel, "Dry Level" },
            { hp::spaceReverbWetLevel, "Wet Level" },
            { hp::spaceReverbPreDelay, "Pre Delay" },
            { hp::spaceReverbTime, "Regeneration" },
            { hp::spaceReverbHpf, "HPF Frequency" },
            { hp::spaceReverbLpf, "LPF Frequency" },
            { hp::spaceReverbModRate, "Pre Modulation Rate" },
            { hp::spaceReverbModDepth, "Pre Modulation Depth" },
            { hp::spaceReverbShimmerLevel, "Shim. Factor" },
            { hp::spaceReverbShimmerDelay, "Shim. Pre Delay" },
            { hp::spaceReverbShimmerMode, "Shim. Mode" } } },
        { "doubler",
          bindings.doubler,
          doubler,
          { { hp::doublerStatus, "Status" },
            { hp::doublerBalance, "Balance" },
            { hp::doublerFocus, "Focus" },
            { hp::doublerSpread, "Spread" },
            { hp::doublerTightness, "Tightness" },
            { hp::doublerStability, "Stability" } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unit);
        // Compares the number of pairs first, because the loop below visits just the expected
        // hosts and would not notice an extra one.
        EXPECT_EQ(pairsOf(c.binder).size(), c.pairs.size());
        for (const auto& [host, name] : c.pairs)
        {
            // Must come before target() is used: for an unbound host there is no valid parameter
            // index to pass to the unit.
            ASSERT_TRUE(c.binder.isSourceBound(host)) << host;
            EXPECT_EQ(s(c.component.getParameter(c.binder.target(host)).name), name) << host;
        }
    }

    // No host index is bound in two unit binders, and the router's own indices in none.
    std::map<int, int> owners;
    // Counts the owners of each host index. The increment returns 1 the first time and 2 when a
    // second binder claims the same index, which would let one host change move controls in two
    // places.
    for (const ParameterBinder* b : { &bindings.rig, &bindings.delay, &bindings.reverb, &bindings.chorus, &bindings.flanger,
                                      &bindings.phaser, &bindings.tremolo, &bindings.spaceReverb, &bindings.doubler })
        for (const auto& [host, target] : pairsOf(*b))
            EXPECT_EQ(++owners[host], 1) << "host " << host;
    // The position switches, the output level and the tail spillover belong to no single unit, so
    // a binder that claimed one would send it to the wrong place. count() is used because
    // operator[] would add the missing key.
    for (int host : { hp::delayPosition, hp::reverbPosition, hp::outputLevel, hp::effectsTailSpillover })
        EXPECT_EQ(owners.count(host), 0u) << host;
}

// These binders run the other way from the unit binders: the source is a trace index, and the
// target is a host parameter or, for the preview, a parameter of the player.
TEST(ParameterBindings, TraceAndPreviewPairs)
{
    namespace tr = hp::trace;
    // Whole maps are compared, so a trace parameter bound by mistake fails as surely as a missing
    // one, and no separate count is needed.
    const RigvaleParameterBindings bindings;
    // The amplifier slot: the preamplifier, the power stage but its bias and sag, the first cabinet.
    EXPECT_EQ(pairsOf(bindings.ampTrace), (std::map<int, int>{ { tr::gain, hp::preampGain },
                                                               { tr::volume, hp::preampVolume },
                                                               { tr::tonestackBass, hp::preampBass },
                                                               { tr::tonestackMiddle, hp::preampMids },
                                                               { tr::tonestackTreble, hp::preampTreble },
                                                               { tr::powerampResonance, hp::powerampResonance },
                                                               { tr::powerampPresence, hp::powerampPresence },
                                                               { tr::powerampLevel, hp::powerampLevel },
                                                               { tr::cabMicXPosition, hp::cabMicXPosition },
                                                               { tr::cabMicYPosition, hp::cabMicYPosition },
                                                               { tr::cabMicZPosition, hp::cabMicZPosition },
                                                               { tr::cabMicAngle, hp::cabMicAngle },
                                                               { tr::cabResonance, hp::cabResonance },
                                                               { tr::cabHpfFrequency, hp::cabHpfFreq },
                                                               { tr::cabLpfFrequency, hp::cabLpfFreq } }));
    // A capture stomp: gain, volume, and Tone1 the trace's treble, Tone2 its bass, Tone3 its middle.
    struct Stomp
    {
        const ParameterBinder& binder;
        int gain, volume, tone1, tone2, tone3;
    };
    // The three stomps share one layout and differ just in their host indices. Listing the indices
    // in full catches a binder that was copied from another stomp and still points at that stomp's
    // controls.
    const Stomp stomps[] = {
        { bindings.stomp1Trace, hp::stomp1Gain, hp::stomp1Volume, hp::stomp1Tone1, hp::stomp1Tone2, hp::stomp1Tone3 },
        { bindings.stomp2Trace, hp::stomp2Gain, hp::stomp2Volume, hp::stomp2Tone1, hp::stomp2Tone2, hp::stomp2Tone3 },
        { bindings.stomp3Trace, hp::stomp3Gain, hp::stomp3Volume, hp::stomp3Tone1, hp::stomp3Tone2, hp::stomp3Tone3 },
    };
    for (const Stomp& st : stomps)
        EXPECT_EQ(pairsOf(st.binder), (std::map<int, int>{ { tr::gain, st.gain },
                                                           { tr::volume, st.volume },
                                                           { tr::tonestackTreble, st.tone1 },
                                                           { tr::tonestackBass, st.tone2 },
                                                           { tr::tonestackMiddle, st.tone3 } }));
    // The preview player's parameters are the trace's, after its status.
    const auto preview = pairsOf(bindings.preview);
    // Stops the test on a wrong count, because an empty binder would otherwise pass the loop below
    // without a single comparison.
    ASSERT_EQ(preview.size(), 15u);
    // The player's list has its status in front, which shifts everything by one: trace index 4 is
    // the player's index 5. Inserting another parameter before the shared ones would break every
    // pair at once.
    for (const auto& [trace, player] : preview)
        EXPECT_EQ(player, trace + 1);
}

// The sections decide what a section lock protects when a pack preset is loaded, so a parameter in
// the wrong section would be overwritten despite its lock, or kept when it should change.
TEST(ParameterBindings, Sections)
{
    struct Range
    {
        // Both ends are included, so a single parameter is written with the same index twice.
        int first, last;
        RigvaleSection section;
    };
    constexpr RigvaleSection stomps = RigvaleSection::stomps, eq = RigvaleSection::eq, effects = RigvaleSection::effects;
    // The switch of a whole section stands apart from the section's own controls in the host
    // table, so stomps, equaliser and effects each begin with a range of one. The stomps and
    // effects need several more because other parameters lie between their groups.
    const Range ranges[] = {
        { hp::stompsStatus, hp::stompsStatus, stomps },
        { hp::compStatus, hp::od3Level, stomps },
        { hp::boost1Status, hp::dist1Level, stomps },
        { hp::volumePedalStatus, hp::wahAutoBypass, stomps },
        { hp::octaverStatus, hp::octaverWetLevel, stomps },
        { hp::stomp1Status, hp::stomp3Tone3, stomps },
        { hp::postEqStatus, hp::postEqStatus, eq },
        { hp::postEqHpFreq, hp::postEqLevel, eq },
        { hp::effectsStatus, hp::effectsStatus, effects },
        { hp::delayStatus, hp::tremoloDepth, effects },
        { hp::spaceReverbStatus, hp::spaceReverbShimmerMode, effects },
        { hp::effectsTailSpillover, hp::effectsTailSpillover, effects },
        { hp::doublerStatus, hp::doublerStability, effects },
    };
    // Holds an entry only for parameters that have a section; a missing key stands for none. The
    // check below asks count() first, since operator[] alone would insert a default value for the
    // missing key.
    std::map<int, RigvaleSection> expected;
    for (const Range& r : ranges)
        for (int i = r.first; i <= r.last; ++i)
            expected[i] = r.section;
    // The loop starts at -1 and runs up to count itself, one index outside the table at each end.
    // sectionOf must answer none for both instead of reading past its data.
    const RigvaleParameterBindings bindings;
    // Every other index (the input side, the amplifier, cabinets and output level) has none.
    for (int i = -1; i <= hp::count; ++i)
        EXPECT_EQ(bindings.sectionOf(i), expected.count(i) != 0 ? expected[i] : RigvaleSection::none) << i;
}
