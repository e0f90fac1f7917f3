// Models swapped from one thread while another plays blocks: the audio thread takes each new
// model by its next block, keeps processing while models are built, and shares nothing unguarded
// with the configuration side (this test also runs under ThreadSanitizer).

#include "NeuralTestKit.h"

#include "Source/neural/NamModelSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/resource.h>

namespace
{

using namespace NeuralTestKit;
using Ostrum::NamModelSlot;

/** How often the calling thread has left its core so far, for whatever reason. */
long contextSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

TEST(NamModelSlotConcurrency, ModelSwapsWhileBlocksRun)
{
    const std::vector<ArrayShape> shape = { { 1, 1, 8, 16, 3, { 1, 2, 4, 8, 16, 32 }, false }, { 16, 1, 1, 8, 3, { 1, 2, 4 }, true } };
    const nlohmann::json documents[2] = { makeModelDocument(shape, 1), makeModelDocument(shape, 2) };

    NamModelSlot slot;
    slot.setMaximumBlockSize(64);
    slot.setHostSampleRate(44100.0);

    // At least this many swaps, and more while no block has yet run during a build.
    constexpr int swaps = 12, maximumSwaps = 400;
    std::atomic<bool> stop{ false };
    std::atomic<std::uint64_t> blocks{ 0 };
    // The audio thread notes the block at which each engine generation first played.
    std::vector<std::atomic<std::uint64_t>> firstBlock(maximumSwaps + 8);
    std::thread audio([&] {
        std::vector<double> left(64), right(64);
        std::uint64_t t = 0, playing = 0;
        while (!stop.load(std::memory_order_acquire))
        {
            for (std::size_t i = 0; i < left.size(); ++i, ++t)
                left[i] = right[i] = 0.3 * std::sin(0.01 * static_cast<double>(t));
            const std::uint64_t index = blocks.load(std::memory_order_relaxed);
            slot.processStereo(left.data(), right.data(), left.data(), right.data(), 64);
            if (const std::uint64_t g = slot.playingGeneration(); g != playing && g < firstBlock.size())
            {
                firstBlock[g].store(index, std::memory_order_relaxed);
                playing = g;
            }
            blocks.fetch_add(1, std::memory_order_release);
        }
    });

    // A third thread changes the owner's settings meanwhile.
    std::thread owner([&] {
        for (int i = 0; !stop.load(std::memory_order_acquire); ++i)
        {
            slot.setInputGain(i % 2 == 0 ? 1.0f : 0.5f);
            slot.setGateOn(i % 3 != 0);
            std::this_thread::yield();
        }
    });

    std::uint64_t blocksDuringBuilds = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> publications; // generation, blocks done when published
    // Each build starts while the audio thread is playing on another core: a block ends while this
    // thread spins without leaving its own. On a loaded machine with few cores the two threads
    // otherwise take turns on one core (this one waits for the audio thread's blocks, so it runs
    // when that thread has just been taken off), and no block ever overlaps a build. A few tries
    // only, so that a machine of one core still gets through (slowly).
    const auto whileBlocksPlayBeside = [&] {
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            const long switchesBefore = contextSwitches();
            const std::uint64_t seen = blocks.load(std::memory_order_acquire);
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
            while (blocks.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until)
            {
            }
            if (blocks.load(std::memory_order_acquire) != seen && contextSwitches() == switchesBefore)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    for (int swap = 0; swap < swaps || (blocksDuringBuilds == 0 && swap < maximumSwaps); ++swap)
    {
        whileBlocksPlayBeside();
        const std::uint64_t before = blocks.load(std::memory_order_acquire);
        slot.setModel(documents[swap % 2]);
        const std::uint64_t published = blocks.load(std::memory_order_acquire);
        blocksDuringBuilds += published - before;
        const std::uint64_t generation = slot.describe().generation;
        publications.emplace_back(generation, published);
        while (slot.playingGeneration() < generation)
            std::this_thread::yield();
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    owner.join();

    // Each new model played from the audio thread's next block: at most the block running when
    // it was published passed first.
    for (const auto& [generation, published] : publications)
        EXPECT_LE(firstBlock[generation].load(), published + 1) << "generation " << generation;
    // Blocks ran while the models were being built: the audio thread never waited for a build.
    EXPECT_GT(blocksDuringBuilds, 0u);
    EXPECT_TRUE(slot.describe().hasModel);
}

} // namespace
