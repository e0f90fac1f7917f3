// The chain's table of slots against the rows it was written from: the name, default and range
// of every slot, the route a change of each takes, and the inner parameters its binders hold.
#include "Source/processor/chain/ChainParameters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Ostrum;
namespace P = Ostrum::ChainParameters;
using P::Route;

// Holds the chain's slot table to a separately written copy of it, in three passes. The first two
// walk P::declaration() in index order from 0 to 141 and compare its fields, with a running
// counter that shows up a slot skipped or listed twice. The third fills a ParameterBinder per kind
// of inner unit through P::bindInner() and reads back which inner index a chain slot lands on. The
// tests share no state and build no chain, so a failure points at the table or the binder setup,
// not at processing.
TEST(ChainParameters, EverySlotHasTheNameAndDefaultOfItsRow)
{
    // Consecutive slots from first, their names (null: the base's placeholder) and defaults.
    struct Group
    {
        // Not needed to find the slots, since the loop counts them itself. It is checked against
        // that count, so a group dropped or misplaced shows up at its own position.
        int first;
        std::vector<const char*> names;
        // Matched to names by position, so the two lists must be equally long.
        std::vector<float> defaults;
    };
    // clang-format off
    const Group groups[] = {
        { 0, { "Status" }, { 1.0f } },
        { 1, { "Stomps Status", "PreEq Status", "Preamp Status", "Tonestack Status", "Poweramp Status", "Amplifier Status", "Cabinet Status", "PostEq Status" }, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
        { 9, { nullptr }, { 0.5f } },
        { 10, { "Octaver Status", "Octaver Shift", "Octaver Semitone Mode", "Octaver Dry Level", "Octaver Wet Level" }, { 0.0f, 1.0f, 1.0f, 0.0f, 1.0f } },
        { 15, { "Volume Pedal Status", "Volume Pedal Level" }, { 0.0f, 1.0f } },
        { 17, { "Wah1 Status", "Wah1 Level", "Wah1 AutoBypass" }, { 0.0f, 0.5f, 0.0f } },
        { 20, { "Compressor Status", "Compressor Threshold", "Compressor Ratio", "Compressor Attack", "Compressor Release", "Compressor Makeup Gain" }, { 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f } },
        { 26, { "NeuralMimeonStomp1Status", "NeuralMimeonStomp1Gain", "NeuralMimeonStomp1Volume", "NeuralMimeonStomp1Tone1", "NeuralMimeonStomp1Tone2", "NeuralMimeonStomp1Tone3" }, { 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { 32, { "NeuralMimeonStomp2Status", "NeuralMimeonStomp2Gain", "NeuralMimeonStomp2Volume", "NeuralMimeonStomp2Tone1", "NeuralMimeonStomp2Tone2", "NeuralMimeonStomp2Tone3" }, { 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { 38, { "NeuralMimeonStomp3Status", "NeuralMimeonStomp3Gain", "NeuralMimeonStomp3Volume", "NeuralMimeonStomp3Tone1", "NeuralMimeonStomp3Tone2", "NeuralMimeonStomp3Tone3" }, { 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { 44, { "Od1 Status", "Od1 Gain", "Od1 Tone", "Od1 Level", "Od2 Status", "Od2 Gain", "Od2 Tone", "Od2 Level", "Od3 Status", "Od3 Gain", "Od3 Bass", "Od3 Treble", "Od3 Level", "Boost1 Status", "Boost1 Level", "Od4 Status", "Od4 Gain", "Od4 Bright", "Od4 Attack", "Od4 Level", "Dist1 Status", "Dist1 Gain", "Dist1 Low", "Dist1 High", "Dist1 Level", "Boost2 Status", "Boost2 Band1 Level", "Boost2 Band2 Level", "Boost2 Band3 Level", "Boost2 Band4 Level", "Boost2 Band5 Level", "Boost2 Band6 Level" }, { 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { 76, { "Pre Eq Hp Freq", "Pre Eq Ls Freq", "Pre Eq Ls Gain", "Pre Eq P1 Freq", "Pre Eq P1 Gain", "Pre Eq P1 Q", "Pre Eq P2 Freq", "Pre Eq P2 Gain", "Pre Eq P2 Q", "Pre Eq Hs Freq", "Pre Eq Hs Gain", "Pre Eq Lp Freq", "Pre Eq Level" }, { 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f } },
        { 89, { "Preamp Gain", "Preamp Bass", "Preamp Mids", "Preamp Treble", "Preamp Volume" }, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { 94, { nullptr }, { 0.5f } },
        { 95, { "Poweramp Resonance", "Poweramp Presence", "Poweramp Bias", "Poweramp Sag", "Poweramp Level" }, { 0.5f, 0.5f, 0.5f, 0.0f, 0.5f } },
        { 100, { "Direct Dry Level" }, { 0.0f } },
        { 101, { "AmpStatus" }, { 1.0f } },
        { 102, { "Cab Mic X Position", "Cab Mic Y Position", "Cab Mic Z Position", "Cab Mic Angle", "Cab Resonance", "Cab HPF", "Cab LPF", "CabLevel", "CabPhase", "CabStatus" }, { 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f } },
        { 112, { "Cab2MicXPosition", "Cab2MicYPosition", "Cab2MicZPosition", "Cab2MicAngle", "Cab2Resonance", "Cab2HPFFrequency", "Cab2LPFFrequency", "Cab2Level", "Cab2Phase", "Cab2Status" }, { 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f } },
        { 122, { "CabsBalance" }, { 0.5f } },
        { 123, { "Post Eq Hp Freq", "Post Eq Ls Freq", "Post Eq Ls Gain", "Post Eq P1 Freq", "Post Eq P1 Gain", "Post Eq P1 Q", "Post Eq P2 Freq", "Post Eq P2 Gain", "Post Eq P2 Q", "Post Eq Hs Freq", "Post Eq Hs Gain", "Post Eq Lp Freq", "Post Eq Level" }, { 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f } },
        { 136, { "Matching Region Start", "Matching Region End" }, { 0.0f, 1.0f } },
        { 138, { "Reference Level" }, { 0.5f } },
        { 139, { "Direct Input Level" }, { 0.5f } },
        { 140, { "Direct Output Level" }, { 0.5f } },
        { 141, { "NoiseGateThreshold" }, { 0.0f } },
    };
    // clang-format on
    int next = 0;
    for (const Group& g : groups)
    {
        // Stops the test at once, because after a gap the later comparisons would be made against
        // the wrong slots. Without the group at 10, for instance, next would still be 10 when the
        // group at 15 comes up.
        ASSERT_EQ(g.first, next) << "the groups cover every slot in order";
        // Guards the defaults[k] read below, which runs as far as names goes.
        ASSERT_EQ(g.names.size(), g.defaults.size()) << g.first;
        // next moves on with k but is not reset between groups: the group at 10 has five names, so
        // it leaves next at 15, the first slot of the following group.
        for (std::size_t k = 0; k < g.names.size(); ++k, ++next)
        {
            const P::Declaration& d = P::declaration(next);
            EXPECT_EQ(d.index, next);
            if (g.names[k] == nullptr)
                EXPECT_EQ(d.name, nullptr) << next;
            else
            {
                // A missing name ends the test here, before the text comparison.
                ASSERT_NE(d.name, nullptr) << next;
                EXPECT_STREQ(d.name, g.names[k]) << next;
            }
            // Exact comparison works because the defaults in the table are 0, 0.5 and 1, which a
            // float holds without rounding.
            EXPECT_EQ(d.defaultValue, g.defaults[k]) << next;
            // "Reference Level" and "Direct Output Level" run -18 .. 18 dB, every other slot 0 .. 1.
            EXPECT_EQ(d.decibels, next == P::referenceLevel || next == P::directOutputLevel) << next;
        }
    }
    // Catches slots after the last group, which the loop alone would never ask for.
    EXPECT_EQ(next, P::count);
}

// Checks the route and the unit number that a slot's change is sent by. The two cabinet blocks,
// 102 to 111 and 112 to 121, repeat the same ten routes and differ only in the slot number.
TEST(ChainParameters, EveryIndexHasTheRouteOfItsRow)
{
    // The handler's table, row by row, as index ranges.
    struct Row
    {
        // Both ends are included, so a row for a single slot has first equal to last.
        int first, last;
        Route route;
        // Tells apart units that share a route: 0 to 2 for the stomp players, 0 or 1 for the
        // cabinet slots. It is 0 for the other routes.
        int slot;
    };
    const Row rows[] = {
        { 0, 0, Route::none, 0 },
        { 1, 1, Route::stompsStatus, 0 },
        { 2, 2, Route::preEqStatus, 0 },
        { 3, 6, Route::core, 0 },
        { 7, 7, Route::cabinetRouting, 0 },
        { 8, 8, Route::postEq, 0 },
        { 9, 9, Route::none, 0 },
        { 10, 14, Route::octaver, 0 },
        { 15, 16, Route::volumePedal, 0 },
        { 17, 19, Route::wah, 0 },
        { 20, 25, Route::compressor, 0 },
        { 26, 31, Route::stompPlayer, 0 },
        { 32, 37, Route::stompPlayer, 1 },
        { 38, 43, Route::stompPlayer, 2 },
        { 44, 88, Route::core, 0 },
        { 89, 93, Route::coreAndAmpPlayer, 0 },
        { 94, 94, Route::core, 0 },
        { 95, 96, Route::coreAndAmpPlayer, 0 },
        { 97, 98, Route::core, 0 },
        { 99, 99, Route::coreAndAmpPlayer, 0 },
        { 100, 100, Route::core, 0 },
        { 101, 101, Route::ampRouting, 0 },
        { 102, 102, Route::micX, 0 },
        { 103, 103, Route::micY, 0 },
        { 104, 104, Route::micZ, 0 },
        { 105, 105, Route::micAngle, 0 },
        { 106, 106, Route::resonance, 0 },
        { 107, 107, Route::highPass, 0 },
        { 108, 108, Route::lowPass, 0 },
        { 109, 109, Route::neuralLevel, 0 },
        { 110, 110, Route::neuralPhase, 0 },
        { 111, 111, Route::neuralSlotEnabled, 0 },
        { 112, 112, Route::micX, 1 },
        { 113, 113, Route::micY, 1 },
        { 114, 114, Route::micZ, 1 },
        { 115, 115, Route::micAngle, 1 },
        { 116, 116, Route::resonance, 1 },
        { 117, 117, Route::highPass, 1 },
        { 118, 118, Route::lowPass, 1 },
        { 119, 119, Route::neuralLevel, 1 },
        { 120, 120, Route::neuralPhase, 1 },
        { 121, 121, Route::neuralSlotEnabled, 1 },
        { 122, 122, Route::neuralBalance, 0 },
        { 123, 135, Route::postEq, 0 },
        { 136, 136, Route::regionStart, 0 },
        { 137, 137, Route::regionEnd, 0 },
        { 138, 138, Route::referenceLevel, 0 },
        { 139, 139, Route::directInputLevel, 0 },
        { 140, 140, Route::directOutputLevel, 0 },
        { 141, 141, Route::gateThreshold, 0 },
    };
    int covered = 0;
    for (const Row& row : rows)
        for (int i = row.first; i <= row.last; ++i, ++covered)
        {
            // i restarts from the row's first while covered runs on, so the two part at a gap or
            // an overlap. If the row for 7 were missing, i would be 8 with covered at 7.
            ASSERT_EQ(i, covered) << "rows must cover every index in order";
            const P::Declaration& d = P::declaration(i);
            EXPECT_EQ(d.route, row.route) << i;
            EXPECT_EQ(d.slot, row.slot) << i;
        }
    EXPECT_EQ(covered, P::count);
    // The lookup has to answer for indices outside the table as well: one below the first slot,
    // one past the last and one far beyond. The answer carries no route, the same as for slots 0
    // and 9.
    for (int outside : { -1, 142, 1000 })
        EXPECT_EQ(P::declaration(outside).route, Route::none) << outside;
}

TEST(ChainParameters, BindersHoldExactlyTheirRoutes)
{
    struct Pair
    {
        // chain is the slot number in the chain's table, inner the parameter index on the unit
        // that receives it.
        int chain, inner;
    };
    struct Case
    {
        const char* name;
        P::Inner inner;
        // Matters for the stomp players, which share one Inner value and are told apart by this
        // number; the other cases pass 0.
        int slot;
        std::vector<Pair> routes;
    };
    // Pairs a run of slots with a run of inner indices that rises in step: range(44, 100, 7)
    // yields 57 pairs, from { 44, 7 } to { 100, 63 }.
    auto range = [](int first, int last, int innerFirst) {
        std::vector<Pair> v;
        for (int i = first; i <= last; ++i)
            v.push_back({ i, innerFirst + i - first });
        return v;
    };
    // a is taken by value, so the append works on a copy that is then returned.
    auto join = [](std::vector<Pair> a, const std::vector<Pair>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Pairs are spelled out where the inner order differs from the chain's. On a stomp player the
    // tones at 29, 30 and 31 go to 5, 3 and 4; on the amplifier player the volume at 93 goes to 2,
    // ahead of bass, mids and treble at 3 to 5. The core skips 7 and 8, which belong to the
    // cabinet routing and the post equaliser, so its list has 6 + 57 = 63 pairs.
    const Case cases[] = {
        { "octaver", P::Inner::octavers, 0, range(10, 14, 0) },
        { "volume pedal", P::Inner::volumePedals, 0, range(15, 16, 0) },
        { "wah", P::Inner::wahs, 0, range(17, 19, 0) },
        { "compressor", P::Inner::compressors, 0, range(20, 25, 0) },
        { "stomp 1", P::Inner::stompPlayer, 0, { { 26, 0 }, { 27, 1 }, { 28, 2 }, { 29, 5 }, { 30, 3 }, { 31, 4 } } },
        { "stomp 2", P::Inner::stompPlayer, 1, { { 32, 0 }, { 33, 1 }, { 34, 2 }, { 35, 5 }, { 36, 3 }, { 37, 4 } } },
        { "stomp 3", P::Inner::stompPlayer, 2, { { 38, 0 }, { 39, 1 }, { 40, 2 }, { 41, 5 }, { 42, 3 }, { 43, 4 } } },
        { "core", P::Inner::cores, 0, join(range(1, 6, 1), range(44, 100, 7)) },
        { "amplifier player", P::Inner::ampPlayer, 0,
          join({ { 89, 1 }, { 93, 2 }, { 90, 3 }, { 91, 4 }, { 92, 5 }, { 95, 6 }, { 96, 7 }, { 99, 8 } }, range(102, 108, 9)) },
        { "post equaliser", P::Inner::postEqs, 0, join({ { 8, 0 } }, range(123, 135, 1)) },
    };
    for (const Case& c : cases)
    {
        // A fresh binder per case keeps the count below free of bindings from earlier cases.
        ParameterBinder binder;
        P::bindInner(binder, c.inner, c.slot);
        // Fails on surplus bindings, which the loop over the listed pairs would not see. The
        // amplifier player, for one, must have 8 + 7 = 15.
        EXPECT_EQ(binder.bindingCount(), static_cast<int>(c.routes.size())) << c.name;
        // -1 is the fallback for a slot without a binding. No expected inner index is negative, so
        // an unbound slot cannot pass for a bound one.
        for (const Pair& p : c.routes)
            EXPECT_EQ(binder.targetOf(p.chain, -1), p.inner) << c.name << " " << p.chain;
    }
    // The core binder holds the placeholder route at 94 (inner 57), which only construction uses.
    ParameterBinder core;
    P::bindInner(core, P::Inner::cores);
    // Follows from the run that starts at 44 with inner 7: 7 + 94 - 44 = 57.
    EXPECT_EQ(core.targetOf(94, -1), 57);
    // Slot 7 takes the cabinet routing, so the core binder must not hold it and the lookup gives
    // back the fallback.
    EXPECT_EQ(core.targetOf(7, -1), -1);
}
