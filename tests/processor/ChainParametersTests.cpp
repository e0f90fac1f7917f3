#include "Source/processor/chain/ChainParameters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Ostrum;
namespace P = Ostrum::ChainParameters;
using P::Route;

TEST(ChainParameters, OnlyTheTwoPlaceholdersAreUnnamedAndNamesAreUnique)
{
    std::set<std::string> names;
    int unnamed = 0;
    for (int i = 0; i < P::count; ++i)
    {
        const P::Declaration& d = P::declaration(i);
        if (d.name == nullptr)
        {
            ++unnamed;
            EXPECT_TRUE(i == 9 || i == 94) << i;
            EXPECT_EQ(d.defaultValue, 0.5f);
            continue;
        }
        EXPECT_TRUE(names.insert(d.name).second) << d.name;
        EXPECT_GE(d.defaultValue, 0.0f);
        EXPECT_LE(d.defaultValue, 1.0f);
        EXPECT_EQ(d.decibels, i == 138 || i == 140) << d.name;
    }
    EXPECT_EQ(unnamed, 2);
    EXPECT_EQ(names.size(), 140u);
}

TEST(ChainParameters, NamesAndDefaultsAtTheEdgesOfEachGroup)
{
    struct Case
    {
        int index;
        const char* name;
        float defaultValue;
    };
    const Case cases[] = {
        { 0, "Status", 1 },
        { 1, "Stomps Status", 1 },
        { 8, "PostEq Status", 1 },
        { 10, "Octaver Status", 0 },
        { 11, "Octaver Shift", 1 },
        { 13, "Octaver Dry Level", 0 },
        { 14, "Octaver Wet Level", 1 },
        { 16, "Volume Pedal Level", 1 },
        { 19, "Wah1 AutoBypass", 0 },
        { 22, "Compressor Ratio", 1 },
        { 25, "Compressor Makeup Gain", 0.5f },
        { 26, "NeuralMimeonStomp1Status", 0 },
        { 43, "NeuralMimeonStomp3Tone3", 0.5f },
        { 44, "Od1 Status", 0 },
        { 57, "Boost1 Status", 0 },
        { 69, "Boost2 Status", 0 },
        { 75, "Boost2 Band6 Level", 0.5f },
        { 76, "Pre Eq Hp Freq", 0 },
        { 87, "Pre Eq Lp Freq", 1 },
        { 88, "Pre Eq Level", 0.5f },
        { 93, "Preamp Volume", 0.5f },
        { 95, "Poweramp Resonance", 0.5f },
        { 98, "Poweramp Sag", 0 },
        { 99, "Poweramp Level", 0.5f },
        { 100, "Direct Dry Level", 0 },
        { 101, "AmpStatus", 1 },
        { 102, "Cab Mic X Position", 0.5f },
        { 104, "Cab Mic Z Position", 0 },
        { 108, "Cab LPF", 1 },
        { 109, "CabLevel", 0.5f },
        { 111, "CabStatus", 1 },
        { 112, "Cab2MicXPosition", 0.5f },
        { 118, "Cab2LPFFrequency", 1 },
        { 121, "Cab2Status", 1 },
        { 122, "CabsBalance", 0.5f },
        { 123, "Post Eq Hp Freq", 0 },
        { 134, "Post Eq Lp Freq", 1 },
        { 135, "Post Eq Level", 0.5f },
        { 136, "Matching Region Start", 0 },
        { 137, "Matching Region End", 1 },
        { 138, "Reference Level", 0.5f },
        { 139, "Direct Input Level", 0.5f },
        { 140, "Direct Output Level", 0.5f },
        { 141, "NoiseGateThreshold", 0 },
    };
    for (const Case& c : cases)
    {
        const P::Declaration& d = P::declaration(c.index);
        ASSERT_NE(d.name, nullptr) << c.index;
        EXPECT_STREQ(d.name, c.name) << c.index;
        EXPECT_EQ(d.defaultValue, c.defaultValue) << c.name;
    }
}

TEST(ChainParameters, EveryIndexHasTheRouteOfItsRow)
{
    // The handler's table, row by row, as index ranges.
    struct Row
    {
        int first, last;
        Route route;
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
            ASSERT_EQ(i, covered) << "rows must cover every index in order";
            const P::Routing r = P::routingOf(i);
            EXPECT_EQ(r.route, row.route) << i;
            EXPECT_EQ(r.slot, row.slot) << i;
        }
    EXPECT_EQ(covered, P::count);
    for (int outside : { -1, 142, 1000 })
        EXPECT_EQ(P::routingOf(outside).route, Route::none) << outside;
}

TEST(ChainParameters, BindersHoldExactlyTheirRoutes)
{
    struct Pair
    {
        int chain, inner;
    };
    struct Case
    {
        const char* name;
        std::span<const P::Span> spans;
        std::vector<Pair> routes;
    };
    auto range = [](int first, int last, int innerFirst) {
        std::vector<Pair> v;
        for (int i = first; i <= last; ++i)
            v.push_back({ i, innerFirst + i - first });
        return v;
    };
    auto join = [](std::vector<Pair> a, const std::vector<Pair>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        { "octaver", P::octaverSpans(), range(10, 14, 0) },
        { "volume pedal", P::volumePedalSpans(), range(15, 16, 0) },
        { "wah", P::wahSpans(), range(17, 19, 0) },
        { "compressor", P::compressorSpans(), range(20, 25, 0) },
        { "stomp 1", P::stompPlayerSpans(0), { { 26, 0 }, { 27, 1 }, { 28, 2 }, { 29, 5 }, { 30, 3 }, { 31, 4 } } },
        { "stomp 2", P::stompPlayerSpans(1), { { 32, 0 }, { 33, 1 }, { 34, 2 }, { 35, 5 }, { 36, 3 }, { 37, 4 } } },
        { "stomp 3", P::stompPlayerSpans(2), { { 38, 0 }, { 39, 1 }, { 40, 2 }, { 41, 5 }, { 42, 3 }, { 43, 4 } } },
        { "core", P::coreSpans(), join(range(1, 6, 1), range(44, 100, 7)) },
        { "amplifier player", P::ampPlayerSpans(),
          join({ { 89, 1 }, { 93, 2 }, { 90, 3 }, { 91, 4 }, { 92, 5 }, { 95, 6 }, { 96, 7 }, { 99, 8 } }, range(102, 108, 9)) },
        { "post equaliser", P::postEqSpans(), join({ { 8, 0 } }, range(123, 135, 1)) },
    };
    for (const Case& c : cases)
    {
        ParameterBinder binder;
        P::bindSpans(binder, c.spans);
        EXPECT_EQ(binder.bindingCount(), static_cast<int>(c.routes.size())) << c.name;
        for (const Pair& p : c.routes)
            EXPECT_EQ(binder.targetOf(p.chain, -1), p.inner) << c.name << " " << p.chain;
    }
    // The core binder holds the placeholder route at 94 (inner 57), which only construction uses.
    ParameterBinder core;
    P::bindSpans(core, P::coreSpans());
    EXPECT_EQ(core.targetOf(94, -1), 57);
    EXPECT_EQ(core.targetOf(7, -1), -1);
}
