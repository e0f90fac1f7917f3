// The suspension that keeps the audio thread out of the rig while a control thread rebuilds it:
// an audio thread reads a plain (unsynchronised) rig in every block it is allowed to, a control
// thread rewrites the rig in many steps between suspend and resume. Under ThreadSanitizer any
// block that touched the rig during a rebuild is a reported race; without it, a half-written rig
// seen by a block fails the test.
#include "Source/processor/ProcessingSuspension.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
using Block = RigvaleProcessingSuspension::Block;
constexpr double rate = 48000.0;
constexpr int fadeLength = 480; // fadeTime at the rate

/** One block of n samples of 1.0 through the suspension, faded as the processor fades it. */
std::vector<float> playBlock(RigvaleProcessingSuspension& suspension, int n, Block& stage)
{
    std::vector<float> x(static_cast<size_t>(n), 1.0f);
    float* channels[] = { x.data(), nullptr };
    stage = suspension.beginBlock();
    if (stage == Block::silence)
        std::fill(x.begin(), x.end(), 0.0f);
    else if (stage == Block::fadeOut || stage == Block::fadeIn)
        suspension.fade(channels, 2, n);
    suspension.endBlock();
    return x;
}

/** Blocks of n samples until `length` samples are played: the gains, one a sample. */
std::vector<float> play(RigvaleProcessingSuspension& suspension, int n, int length)
{
    std::vector<float> gains;
    Block stage;
    while (static_cast<int>(gains.size()) < length)
    {
        const std::vector<float> x = playBlock(suspension, n, stage);
        gains.insert(gains.end(), x.begin(), x.end());
    }
    gains.resize(static_cast<size_t>(length));
    return gains;
}
} // namespace

TEST(ProcessingSuspensionConcurrency, FadesLastTheSameTimeWhateverTheBlockSize)
{
    // The gains of a fade-out, the silence and the fade-in, in blocks of every size, are those of
    // single samples: a fade of fadeLength samples each way.
    for (const int n : { 1, 7, 64, 512, 4096 })
    {
        SCOPED_TRACE(n);
        RigvaleProcessingSuspension suspension;
        suspension.setSampleRate(rate);
        play(suspension, n, n); // audio is running
        std::atomic<bool> suspended{ false };
        // The control thread waits for the fade-out while blocks arrive.
        std::thread control([&] {
            suspension.suspend();
            suspended = true;
        });
        std::vector<float> out;
        while (!suspended.load())
        {
            const std::vector<float> x = play(suspension, n, n);
            out.insert(out.end(), x.begin(), x.end());
        }
        control.join();
        // The fade-out takes fadeLength samples from the block it starts in: no more, no less.
        const size_t start = static_cast<size_t>(std::find_if(out.begin(), out.end(), [](float g) { return g < 1.0f; }) - out.begin());
        ASSERT_GE(out.size(), start + fadeLength);
        EXPECT_GT(out[start + fadeLength - 2], 0.0f);
        EXPECT_EQ(out[start + fadeLength - 1], 0.0f);
        EXPECT_NEAR(out[start + fadeLength / 2 - 1], 0.5f, 1e-4f);
        suspension.resume();
        const std::vector<float> in = play(suspension, n, 2 * fadeLength);
        EXPECT_NEAR(in[fadeLength / 2 - 1], 0.5f, 1e-4f);
        EXPECT_LT(in[fadeLength - 2], 1.0f);
        EXPECT_EQ(in[fadeLength - 1], 1.0f);
        EXPECT_EQ(in.back(), 1.0f);
    }
}

TEST(ProcessingSuspensionConcurrency, BlocksFadeOutStaySilentAndFadeIn)
{
    RigvaleProcessingSuspension suspension;
    std::atomic<bool> stop{ false };
    std::atomic<int> blocks{ 0 };
    std::vector<Block> seen; // read after the join
    std::thread audio([&] {
        while (!stop.load())
        {
            Block b;
            playBlock(suspension, 64, b);
            if (seen.empty() || seen.back() != b)
                seen.push_back(b);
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
    waitForBlocks(20); // the fade-in lasts 8 of these blocks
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
        std::vector<float> x(64, 1.0f);
        float* channels[] = { x.data(), nullptr };
        while (!stop.load(std::memory_order_relaxed))
        {
            const Block b = suspension.beginBlock();
            if (b != Block::silence)
            {
                for (int v : rig)
                    if (v != rig[0])
                        torn.fetch_add(1);
                played.fetch_add(1);
                if (b != Block::run)
                    suspension.fade(channels, 1, 64);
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
    // A rig rebuilt while no block arrived plays again at once: nothing was muted.
    suspension.resume();
    EXPECT_EQ(suspension.beginBlock(), Block::run);
    suspension.endBlock();

    // A block arriving while suspended plays silence; after the resume the rig fades in.
    std::this_thread::sleep_for(RigvaleProcessingSuspension::idleAfter + std::chrono::milliseconds(20));
    suspension.suspend();
    Block stage;
    EXPECT_EQ(playBlock(suspension, 64, stage), std::vector<float>(64, 0.0f));
    EXPECT_EQ(stage, Block::silence);
    suspension.resume();
    playBlock(suspension, fadeLength, stage); // the default rate's fade
    EXPECT_EQ(stage, Block::fadeIn);
    playBlock(suspension, 64, stage);
    EXPECT_EQ(stage, Block::run);

    // Audio that stopped a while ago is not waited for either.
    std::this_thread::sleep_for(RigvaleProcessingSuspension::idleAfter + std::chrono::milliseconds(20));
    const auto again = std::chrono::steady_clock::now();
    suspension.suspend();
    EXPECT_LT(std::chrono::steady_clock::now() - again, RigvaleProcessingSuspension::idleAfter);
    suspension.resume();
}
