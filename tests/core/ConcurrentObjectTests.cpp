#include "framework/core/ConcurrentObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

using Ostrum::ConcurrentObject;

namespace
{

struct ParameterChange
{
    int id = 0;
    float value = 0.0f;
};

} // namespace

TEST(ConcurrentObject, HandsOverOnlyWhatWasPublishedAndTheLaterOfTwoPublicationsWins)
{
    ConcurrentObject<ParameterChange> cell(ParameterChange{ 6, -1.0f });
    EXPECT_EQ(cell.getCurrent().id, 6);
    EXPECT_EQ(cell.getCurrent().value, -1.0f);
    EXPECT_EQ(cell.getLastPublished().value, -1.0f);
    EXPECT_FALSE(cell.take()) << "nothing published yet";

    cell.publish({ 6, 0.25f });
    cell.publish({ 6, 0.75f });
    EXPECT_EQ(cell.getCurrent().value, -1.0f) << "the consumer keeps its value until it takes";
    EXPECT_EQ(cell.getLastPublished().value, 0.75f);

    EXPECT_TRUE(cell.take());
    EXPECT_EQ(cell.getCurrent().value, 0.75f);
    EXPECT_FALSE(cell.take());
    EXPECT_EQ(cell.getCurrent().value, 0.75f);

    // Every cell gets reused in turn without disturbing the current value.
    for (int i = 0; i < 10; ++i)
    {
        cell.publish({ 6, static_cast<float>(i) });
        EXPECT_EQ(cell.getCurrent().value, i == 0 ? 0.75f : static_cast<float>(i - 1));
        EXPECT_TRUE(cell.take());
        EXPECT_EQ(cell.getCurrent().value, static_cast<float>(i));
    }
}

TEST(ConcurrentObject, ADefaultCellHoldsAValueInitialisedValue)
{
    ConcurrentObject<float> cell;
    EXPECT_EQ(cell.getCurrent(), 0.0f);
    cell.publish(0.5f);
    EXPECT_TRUE(cell.take());
    EXPECT_EQ(cell.getCurrent(), 0.5f);
}

TEST(ConcurrentObjectConcurrency, AConsumerNeverSeesATornValueAndEndsWithTheLastPublished)
{
    // A record whose fields must agree; a torn read mixes two publications.
    struct Record
    {
        std::int64_t sequence = 0;
        std::int64_t words[6] = {};
    };
    ConcurrentObject<Record> cell;
    std::atomic<bool> done{ false };
    std::atomic<std::int64_t> publications{ 0 };
    std::atomic<long> taken{ 0 };

    // Publishes until the consumer has taken many fresh values and some time has passed, so that
    // both threads overlap however they are scheduled (on a loaded machine it just lasts longer).
    constexpr long minimumTakes = 200;
    std::thread producer([&] {
        Record r;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        std::int64_t s = 0;
        while (taken.load(std::memory_order_relaxed) < minimumTakes || std::chrono::steady_clock::now() < until)
        {
            for (int burst = 0; burst < 256; ++burst)
            {
                r.sequence = ++s;
                for (int w = 0; w < 6; ++w)
                    r.words[w] = s * (w + 1);
                cell.publish(r);
            }
            std::this_thread::yield();
        }
        publications = s;
        done = true;
    });

    std::int64_t last = 0;
    bool torn = false, backwards = false;
    auto check = [&] {
        if (!cell.take())
        {
            std::this_thread::yield();
            return;
        }
        taken.fetch_add(1, std::memory_order_relaxed);
        const Record& r = cell.getCurrent();
        for (int w = 0; w < 6; ++w)
            torn = torn || r.words[w] != r.sequence * (w + 1);
        backwards = backwards || r.sequence <= last;
        last = r.sequence;
    };
    while (!done.load())
        check();
    producer.join();
    check();

    EXPECT_FALSE(torn);
    EXPECT_FALSE(backwards);
    EXPECT_EQ(last, publications.load()) << "the last publication is the value in use";
    EXPECT_GE(taken.load(), minimumTakes);
}
