// The suspension that keeps the audio thread out of the rig while a control thread rebuilds it:
// an audio thread reads a plain (unsynchronised) rig in every block it is allowed to, a control
// thread rewrites the rig in many steps between suspend and resume. Under ThreadSanitizer any
// block that touched the rig during a rebuild is a reported race; without it, a half-written rig
// seen by a block fails the test.
#include "Source/processor/ProcessingSuspension.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
using Block = RigvaleProcessingSuspension::Block;

/** Ramp of the gains over one block of 4 samples of 1.0. */
std::array<float, 4> ramp(float from, float to)
{
    std::array<float, 4> x{ 1.0f, 1.0f, 1.0f, 1.0f };
    float* channels[] = { x.data(), nullptr };
    RigvaleProcessingSuspension::applyRamp(channels, 2, 4, from, to);
    return x;
}
} // namespace

TEST(ProcessingSuspensionConcurrency, BlocksFadeOutStaySilentAndFadeIn)
{
    EXPECT_EQ(ramp(1.0f, 0.0f), (std::array<float, 4>{ 0.75f, 0.5f, 0.25f, 0.0f }));
    EXPECT_EQ(ramp(0.0f, 1.0f), (std::array<float, 4>{ 0.25f, 0.5f, 0.75f, 1.0f }));

    RigvaleProcessingSuspension suspension;
    std::atomic<bool> stop{ false };
    std::atomic<int> blocks{ 0 };
    std::vector<Block> seen; // read after the join
    std::thread audio([&] {
        while (!stop.load())
        {
            const Block b = suspension.beginBlock();
            if (seen.empty() || seen.back() != b)
                seen.push_back(b);
            suspension.endBlock();
            blocks.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    auto waitForBlocks = [&blocks](int more) {
        const int target = blocks.load() + more;
        while (blocks.load() < target)
            std::this_thread::yield();
    };
    waitForBlocks(3);
    suspension.suspend();
    EXPECT_TRUE(suspension.isSuspended());
    waitForBlocks(3);
    suspension.resume();
    waitForBlocks(3);
    stop = true;
    audio.join();
    EXPECT_EQ(seen, (std::vector<Block>{ Block::run, Block::fadeOut, Block::silence, Block::fadeIn, Block::run }));
    EXPECT_FALSE(suspension.isSuspended());
}

TEST(ProcessingSuspensionConcurrency, NoBlockEverSeesAHalfRebuiltRig)
{
    RigvaleProcessingSuspension suspension;
    std::array<int, 64> rig{}; // every entry equal when whole
    std::atomic<bool> stop{ false };
    std::atomic<int> torn{ 0 }, played{ 0 };
    std::thread audio([&] {
        while (!stop.load(std::memory_order_relaxed))
        {
            const Block b = suspension.beginBlock();
            if (b != Block::silence)
            {
                for (int v : rig)
                    if (v != rig[0])
                        torn.fetch_add(1);
                played.fetch_add(1);
            }
            suspension.endBlock();
        }
    });
    while (played.load() == 0)
        std::this_thread::yield();
    for (int round = 1; round <= 300; ++round)
    {
        suspension.suspend();
        suspension.suspend(); // nested: the inner pair changes nothing
        for (int& v : rig)
            v = round;
        suspension.resume();
        EXPECT_TRUE(suspension.isSuspended());
        suspension.resume();
    }
    stop = true;
    audio.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(played.load(), 300);
}

TEST(ProcessingSuspensionConcurrency, WithoutAudioTheRigIsTakenAtOnce)
{
    RigvaleProcessingSuspension suspension;
    const auto start = std::chrono::steady_clock::now();
    suspension.suspend();
    EXPECT_LT(std::chrono::steady_clock::now() - start, RigvaleProcessingSuspension::idleAfter);
    // A block arriving while suspended plays silence; after the resume it fades in.
    EXPECT_EQ(suspension.beginBlock(), Block::silence);
    suspension.endBlock();
    suspension.resume();
    EXPECT_EQ(suspension.beginBlock(), Block::fadeIn);
    suspension.endBlock();
    EXPECT_EQ(suspension.beginBlock(), Block::run);
    suspension.endBlock();

    // Audio that stopped a while ago is not waited for either.
    std::this_thread::sleep_for(RigvaleProcessingSuspension::idleAfter + std::chrono::milliseconds(20));
    const auto again = std::chrono::steady_clock::now();
    suspension.suspend();
    EXPECT_LT(std::chrono::steady_clock::now() - again, RigvaleProcessingSuspension::idleAfter);
    suspension.resume();
}
