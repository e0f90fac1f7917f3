#include "framework/application/units/UnitSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

using namespace Ostrum;

namespace
{

/** Every change writes a value and its derived twins, so any snapshot that mixes two changes shows
    at once: b must be -a, c must be 3a. */
struct Twins
{
    std::int64_t a = 0;
    double b = 0.0;
    float c = 0.0f;
    bool odd = false;
};

} // namespace

TEST(UnitSettingsTest, TakesTheInitialRecordThenOnlyChanges)
{
    UnitSettings<Twins> cell(Twins{ 1, -1.0, 3.0f, true });
    Twins got;
    ASSERT_TRUE(cell.take(got));
    EXPECT_EQ(got.a, 1);
    EXPECT_TRUE(got.odd);
    EXPECT_FALSE(cell.take(got)) << "nothing written since";

    cell.set(&Twins::c, 9.0f);
    ASSERT_TRUE(cell.take(got));
    EXPECT_EQ(got.c, 9.0f);
    EXPECT_EQ(got.a, 1) << "a field write keeps the others";

    cell.invalidate();
    EXPECT_TRUE(cell.take(got));
}

TEST(UnitSettingsConcurrencyTest, SnapshotsAreConsistentWhileSeveralThreadsWrite)
{
    // Each writer owns a pair of fields and always writes b = -a as one change; the reader must
    // never see a pair from two changes, whatever the other writers do meanwhile.
    struct Pairs
    {
        std::int64_t a0 = 0;
        double b0 = 0.0;
        std::int64_t a1 = 0;
        float b1 = 0.0f;
        std::int32_t a2 = 0;
        std::int32_t b2 = 0;
    };
    UnitSettings<Pairs> cell;
    constexpr int writesEach = 20000;
    std::atomic<int> running{ 3 };

    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 1; i <= writesEach; ++i)
            cell.update([&](auto& w) {
                w.set(&Pairs::a0, std::int64_t{ i });
                w.set(&Pairs::b0, -static_cast<double>(i));
            });
        running.fetch_sub(1);
    });
    threads.emplace_back([&] {
        for (int i = 1; i <= writesEach; ++i)
            cell.update([&](auto& w) {
                w.set(&Pairs::b1, -static_cast<float>(i));
                w.set(&Pairs::a1, std::int64_t{ i });
            });
        running.fetch_sub(1);
    });
    threads.emplace_back([&] {
        for (int i = 1; i <= writesEach; ++i)
        {
            // Two single-field writes: the reader may see the first without the second, never a
            // torn field.
            cell.set(&Pairs::a2, std::int32_t{ i });
            cell.set(&Pairs::b2, std::int32_t{ -i });
        }
        running.fetch_sub(1);
    });

    long taken = 0;
    Pairs s;
    while (running.load() > 0 || taken == 0)
    {
        if (!cell.take(s))
            continue;
        ++taken;
        ASSERT_EQ(s.b0, -static_cast<double>(s.a0));
        ASSERT_EQ(s.b1, -static_cast<float>(s.a1));
        ASSERT_TRUE(s.b2 == -s.a2 || s.b2 == -(s.a2 - 1)) << s.a2 << " " << s.b2;
    }
    for (auto& t : threads)
        t.join();

    // Nothing written after the last take is lost: the final record holds every last write.
    cell.invalidate();
    ASSERT_TRUE(cell.take(s));
    EXPECT_EQ(s.a0, writesEach);
    EXPECT_EQ(s.a1, writesEach);
    EXPECT_EQ(s.b2, -writesEach);
    EXPECT_GT(taken, 0);
}
