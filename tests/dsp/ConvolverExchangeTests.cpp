// The hand-over of impulse responses from the setting side to the audio thread.

#include "framework/dsp/ConvolverExchange.h"

#include "AllocationCounter.h"

#include "SignalKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using Ostrum::ConvolverExchange;

namespace
{

using SignalKit::randomSignal;

/** One block as the owning units run it: take a waiting convolver, then process. */
std::vector<float> runBlock(ConvolverExchange& exchange, const std::vector<float>& in)
{
    std::vector<float> out(in.size());
    exchange.acquire().process(in.data(), out.data(), static_cast<int>(in.size()));
    return out;
}

std::vector<float> impulse(int n)
{
    std::vector<float> x(static_cast<std::size_t>(n), 0.0f);
    x[0] = 1.0f;
    return x;
}

} // namespace

TEST(ConvolverExchange, StartsWithTheUnitImpulse)
{
    ConvolverExchange exchange;
    EXPECT_FALSE(exchange.isWaiting());
    const auto x = randomSignal(256, 1);
    const auto y = runBlock(exchange, x);
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 1e-6f);
    exchange.readPublished([](const ConvolverExchange::Convolver& c) {
        EXPECT_EQ(c.getImpulseResponseLength(), 64);
        EXPECT_EQ(c.getBlockSize(), 64);
    });
}

TEST(ConvolverExchange, NewResponseFromTheFirstSampleOfTheNextBlockWithoutTheOldTail)
{
    // The old response is long, so its tail would run far into the next blocks. After the
    // publication the very next block plays the new response alone.
    const auto oldResponse = randomSignal(3000, 2);
    const auto newResponse = randomSignal(200, 3);
    ConvolverExchange exchange;
    exchange.publish(oldResponse.data(), 3000, 128, 1e-6f);
    runBlock(exchange, randomSignal(128, 4));
    runBlock(exchange, randomSignal(128, 5));

    exchange.publish(newResponse.data(), 200, 128, 1e-6f);
    EXPECT_TRUE(exchange.isWaiting());
    // The audio thread is not disturbed before its next block.
    EXPECT_EQ(exchange.current().getImpulseResponseLength(), 3000);

    const auto silent = runBlock(exchange, std::vector<float>(128, 0.0f));
    EXPECT_FALSE(exchange.isWaiting());
    for (std::size_t i = 0; i < silent.size(); ++i)
        ASSERT_EQ(silent[i], 0.0f) << "nothing of the old tail, sample " << i;

    ConvolverExchange fresh;
    fresh.publish(newResponse.data(), 200, 128, 1e-6f);
    const auto y = runBlock(exchange, impulse(512));
    for (int i = 0; i < 200; ++i)
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], newResponse[static_cast<std::size_t>(i)], 1e-6f) << i;
    for (int i = 200; i < 512; ++i)
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], 0.0f, 1e-6f) << i;
}

TEST(ConvolverExchange, TwoPublicationsBeforeOneBlockPlayOnlyTheSecond)
{
    std::vector<float> first(64, 0.0f), second(64, 0.0f);
    first[0] = 0.5f;
    second[3] = -2.0f;
    ConvolverExchange exchange;
    exchange.publish(first.data(), 64, 64, 1e-6f);
    exchange.publish(second.data(), 64, 64, 1e-6f);
    const auto y = runBlock(exchange, impulse(64));
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], second[static_cast<std::size_t>(i)], 1e-6f) << i;
    // Nothing else waits: the first is never heard, not even later.
    EXPECT_FALSE(exchange.isWaiting());
    const auto again = runBlock(exchange, impulse(64));
    EXPECT_NEAR(again[3], -2.0f, 1e-6f);
    EXPECT_NEAR(again[0], 0.0f, 1e-6f);
}

TEST(ConvolverExchange, PublishTrimsAndRepublishKeepsTheResponseAtANewBlockSize)
{
    auto response = randomSignal(1000, 6);
    for (std::size_t i = 300; i < 1000; ++i)
        response[i] = 1e-7f;
    ConvolverExchange exchange;
    exchange.publish(response.data(), 1000, 100, 1e-6f);
    exchange.readPublished([](const ConvolverExchange::Convolver& c) {
        EXPECT_EQ(c.getImpulseResponseLength(), 300);
        EXPECT_EQ(c.getBlockSize(), 128);
    });
    runBlock(exchange, randomSignal(100, 7)); // takes it, leaves a history

    exchange.republish(512, 1e-6f);
    const auto y = runBlock(exchange, impulse(512));
    EXPECT_EQ(exchange.current().getBlockSize(), 512);
    ASSERT_EQ(exchange.current().getImpulseResponseLength(), 300);
    for (int i = 0; i < 300; ++i)
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], response[static_cast<std::size_t>(i)], 1e-6f) << i;
    for (int i = 300; i < 512; ++i)
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], 0.0f, 1e-6f) << "an empty history, sample " << i;
}

TEST(ConvolverExchange, TakingAndPlayingAllocatesNothing)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in the sanitizer builds";
    const auto response = randomSignal(5000, 8);
    ConvolverExchange exchange;
    std::vector<float> in = randomSignal(256, 9), out(256);
    for (int round = 0; round < 3; ++round)
    {
        {
            AllocationCounter::Scope publishing; // the setting side does allocate: the counter sees it
            exchange.publish(response.data(), 5000 - round * 1000, 256, 1e-6f);
            EXPECT_GT(publishing.count(), 0);
        }
        AllocationCounter::Scope scope;
        for (int b = 0; b < 4; ++b)
        {
            exchange.acquire().process(in.data(), out.data(), 100);
            exchange.acquire().process(in.data() + 100, out.data() + 100, 156);
        }
        exchange.current().clearOverlap();
        EXPECT_EQ(scope.count(), 0);
    }
}

TEST(ConvolverExchangeConcurrency, SwapsFromAnotherThreadWhileBlocksRun)
{
    // A setting thread keeps publishing one of eight responses (each shorter than the block)
    // while the audio thread runs blocks that start with an impulse. Whatever the timing, every
    // block plays exactly one of the eight responses, the newest one is heard after the setter
    // stops, and the audio thread allocates nothing. (Before the first publication is taken the
    // initial unit impulse plays, the ninth valid response.)
    constexpr int block = 64;
    constexpr int count = 8;
    std::vector<std::vector<float>> responses;
    for (int r = 0; r < count; ++r)
    {
        auto h = randomSignal(block, 20u + static_cast<unsigned>(r));
        h[0] = static_cast<float>(r + 1); // tells the responses apart at a glance
        responses.push_back(h);
    }
    responses.push_back(impulse(block));

    ConvolverExchange exchange;
    std::atomic<bool> done{ false };
    std::atomic<int> last{ -1 };
    std::thread setter([&] {
        std::mt19937 rng(4);
        for (int i = 0; i < 3000; ++i)
        {
            const int r = static_cast<int>(rng() % count);
            exchange.publish(responses[static_cast<std::size_t>(r)].data(), block, block, 1e-6f);
            last.store(r);
            if (i % 8 == 0)
                std::this_thread::yield();
        }
        done.store(true);
    });

    const auto in = impulse(block);
    std::vector<float> out(block);
    long allocations = 0;
    int blocks = 0;
    auto playBlock = [&] {
        AllocationCounter::Scope scope;
        exchange.acquire().process(in.data(), out.data(), block);
        allocations += scope.count();
        int match = -1;
        for (int r = 0; r <= count && match < 0; ++r)
        {
            bool same = true;
            for (int i = 0; i < block && same; ++i)
                same = std::fabs(out[static_cast<std::size_t>(i)] - responses[static_cast<std::size_t>(r)][static_cast<std::size_t>(i)])
                       < 1e-5f;
            if (same)
                match = r;
        }
        ++blocks;
        return match;
    };
    int strayBlock = -1;
    while (!done.load())
        if (playBlock() < 0 && strayBlock < 0)
            strayBlock = blocks - 1;
    setter.join();
    EXPECT_EQ(strayBlock, -1) << "a block that is not one of the responses";
    EXPECT_EQ(playBlock(), last.load());
    EXPECT_EQ(allocations, 0);
}
