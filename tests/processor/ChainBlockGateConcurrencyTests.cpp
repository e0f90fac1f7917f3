#include "Source/processor/chain/ChainBlockGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Ostrum;

// A refill between close() and open() never overlaps a block that runs, and the block thread
// keeps going (writing silence) while the gate is closed instead of waiting.
TEST(ChainBlockGateConcurrency, NoBlockRunsDuringARefillAndBlocksNeverWait)
{
    ChainBlockGate gate;
    std::atomic<bool> refilling{ false };
    std::atomic<bool> stop{ false };
    std::atomic<int> overlaps{ 0 };
    std::atomic<long> blocksWhileClosed{ 0 };
    std::atomic<long> runningBlocks{ 0 };

    std::thread audio([&] {
        while (!stop.load())
        {
            ChainBlockGate::Block block(gate);
            if (block.runs())
            {
                // The body of a block: it must never see a refill in progress.
                for (int i = 0; i < 50; ++i)
                    if (refilling.load())
                        overlaps.fetch_add(1);
                runningBlocks.fetch_add(1);
            }
            else if (refilling.load())
                blocksWhileClosed.fetch_add(1);
        }
    });

    for (int round = 0; round < 300; ++round)
    {
        gate.close();
        EXPECT_TRUE(gate.isClosed());
        refilling.store(true);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        refilling.store(false);
        gate.open();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    stop.store(true);
    audio.join();

    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_GT(blocksWhileClosed.load(), 0) << "blocks waited instead of writing silence";
    EXPECT_GT(runningBlocks.load(), 0);
    EXPECT_FALSE(gate.isClosed());
}
