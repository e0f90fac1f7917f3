#include "tests/application/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace app_test;

TEST(TapTempoDetector, SeriesTable)
{
    struct Case
    {
        std::vector<int64_t> taps;
        std::vector<bool> accepted;
        double average;
    };
    const int64_t T = 1000000;
    const Case cases[] = {
        // Three taps 500 ms apart: the third gives 500 ms.
        { { T, T + 500, T + 1000 }, { false, false, true }, 500.0 },
        // A gap above 3000 ms gives nothing.
        { { T, T + 500, T + 4000 }, { false, false, false }, -1.0 },
        // Every further tap gives the mean of the last two gaps.
        { { T, T + 500, T + 1000, T + 1600 }, { false, false, true, true }, 550.0 },
        // A pause starts over; exactly 3000 ms is still accepted.
        { { T, T + 400, T + 800, T + 5000, T + 8000, T + 11000 }, { false, false, true, false, false, true }, 3000.0 },
    };
    for (const Case& c : cases)
    {
        TapTempoDetector d;
        for (size_t i = 0; i < c.taps.size(); ++i)
            EXPECT_EQ(d.addTap(c.taps[i]), c.accepted[i]) << "tap " << i;
        EXPECT_DOUBLE_EQ(d.averageIntervalMs, c.average);
    }
}

class TapJobs : public ::testing::Test
{
protected:
    void SetUp() override { app.start(freshFolder("taps")); }

    void tapTempo(std::initializer_list<int64_t> gaps)
    {
        int64_t t = 5000000;
        app.tapTempoJob(t);
        for (int64_t gap : gaps)
        {
            t += gap;
            app.tapTempoJob(t);
        }
    }

    TestApplication app;
};

TEST_F(TapJobs, TempoJobTable)
{
    struct Case
    {
        int64_t gap;
        double bpm;
    };
    // 500 ms is 120 BPM; 80 ms 750 BPM; 50 ms would be 1200 and is limited to 960; 333 ms gives
    // 180.18..., stored with one decimal; 2999 ms gives 20.0.
    const Case cases[] = { { 500, 120.0 }, { 80, 750.0 }, { 50, 960.0 }, { 333, 180.2 }, { 2999, 20.0 } };
    for (const Case& c : cases)
    {
        TestApplication fresh;
        fresh.start(freshFolder("tempo"));
        int64_t t = 7000000;
        for (int i = 0; i < 3; ++i, t += c.gap)
            fresh.tapTempoJob(t);
        const Variant& stored = fresh.getProgramMetadata(str("TempoBpm"));
        EXPECT_TRUE(stored.isDouble());
        EXPECT_DOUBLE_EQ(stored.getDouble(), c.bpm) << c.gap;
    }

    // Taps at T, T + 500 and T + 4000 give no tempo.
    TestApplication fresh;
    fresh.start(freshFolder("tempo"));
    for (int64_t t : { 100000, 100500, 104000 })
        fresh.tapTempoJob(t);
    EXPECT_DOUBLE_EQ(fresh.getProgramMetadata(str("TempoBpm")).getDouble(), 120.0);
    EXPECT_FALSE(fresh.getUndoHandler().canUndo());
}

TEST_F(TapJobs, TempoTapsAreUndoable)
{
    tapTempo({ 600, 600 });
    EXPECT_DOUBLE_EQ(app.getProgramMetadata(str("TempoBpm")).getDouble(), 100.0);
    ASSERT_TRUE(app.getUndoHandler().canUndo());
    app.getUndoHandler().undo();
    EXPECT_DOUBLE_EQ(app.getProgramMetadata(str("TempoBpm")).getDouble(), 120.0);
}

TEST_F(TapJobs, BoundParameterTapTable)
{
    struct Case
    {
        float min;
        float max;
        int64_t gap;
        float expected;
    };
    const Case cases[] = {
        { 200.0f, 1200.0f, 700, 0.5f },  // (700 - 200) / 1000
        { 200.0f, 1200.0f, 1500, 1.0f }, // above max
        { 200.0f, 1200.0f, 100, 0.0f },  // below min
        { 500.0f, 500.0f, 500, 0.0f },   // min equal to max: no NaN
        { 500.0f, 500.0f, 800, 1.0f },
    };
    for (const Case& c : cases)
    {
        TestApplication fresh;
        fresh.start(freshFolder("bound"));
        fresh.setHostParameterValue(1, 0.77f);
        int64_t t = 9000000;
        for (int i = 0; i < 3; ++i, t += c.gap)
            fresh.bindingTapJob(t, c.min, c.max, 1);
        EXPECT_FLOAT_EQ(fresh.getHostParameterValue(1), c.expected) << c.min << " " << c.max << " " << c.gap;
        EXPECT_FALSE(std::isnan(fresh.getActiveProgram()->getParameter(1).value));
    }
}

TEST_F(TapJobs, EachInstanceHasItsOwnDetectors)
{
    TestApplication other;
    other.start(freshFolder("taps-other"));
    int64_t t = 3000000;
    // Interleaved taps of two instances never make a tempo of either.
    for (int i = 0; i < 3; ++i, t += 500)
    {
        app.tapTempoJob(t);
        other.tapTempoJob(t + 100);
    }
    EXPECT_DOUBLE_EQ(app.getTempoTapDetector().averageIntervalMs, 500.0);
    EXPECT_DOUBLE_EQ(other.getTempoTapDetector().averageIntervalMs, 500.0);
    EXPECT_NE(&app.getTempoTapDetector(), &app.getBindingTapDetector());
}

} // namespace
