// The chain while a control thread reloads the preview recordings and a parameter thread moves
// knobs: blocks never wait, never play a half-refilled recording, and the chain comes back on.

#include "processor/ChainTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Ostrum;
using ChainTestKit::makeChain;
using ChainTestKit::setText;

TEST(ChainConcurrency, RecordingLoadsSilenceTheChainWhileBlocksKeepRunning)
{
    AudioFixtures::TemporaryFolder folder;
    const int frames = 2205;
    const std::string a = folder.write("a.wav", ChainTestKit::monoWav(ChainTestKit::constant(frames, 0.5f), 44100));
    const std::string b = folder.write("b.wav", ChainTestKit::monoWav(ChainTestKit::constant(frames, 0.25f), 44100));
    auto chain = makeChain(44100.0f, 64);
    setText(*chain, "AudioReference", a);
    setText(*chain, "OutputMode", "LoopReference");

    std::atomic<bool> stop{ false };
    std::atomic<long> blocks{ 0 }, mixedBlocks{ 0 }, strangeValues{ 0 }, silentBlocks{ 0 };
    std::thread audio([&] {
        std::vector<double> in(64, 0.0), outL(64), outR(64);
        while (!stop.load())
        {
            chain->processStereo(in.data(), in.data(), outL.data(), outR.data(), 64);
            // A block is all silence or all one recording.
            const double first = outL[0];
            for (int i = 0; i < 64; ++i)
            {
                if (outL[static_cast<std::size_t>(i)] != first || outR[static_cast<std::size_t>(i)] != first)
                    mixedBlocks.fetch_add(1);
                if (first != 0.0 && first != 0.5 && first != 0.25)
                    strangeValues.fetch_add(1);
            }
            if (first == 0.0)
                silentBlocks.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    // The chain's parameter handler on a thread of its own (the component's program, which
    // both roads also mark as modified, is left out: it belongs to the framework's threads).
    std::thread knobs([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            chain->parameterChanged(ChainParameters::referenceLevel, 0.5f); // stays at 0 dB
            chain->parameterChanged(ChainParameters::stompsStatus, static_cast<float>(i % 2));
            chain->parameterChanged(ChainParameters::regionStart, 0.0f);
            std::this_thread::yield();
        }
    });

    for (int round = 0; round < 40; ++round)
        setText(*chain, "AudioReference", round % 2 == 0 ? b : a);
    // Let the audio thread apply the last switch-on.
    const long seen = blocks.load();
    while (blocks.load() < seen + 4)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    knobs.join();

    EXPECT_EQ(mixedBlocks.load(), 0);
    EXPECT_EQ(strangeValues.load(), 0);
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(chain->getStatus(), UnitStatus::On);

    std::vector<double> in(64, 0.0), out(64);
    chain->processMono(in.data(), out.data(), 64);
    EXPECT_EQ(out[0], 0.5); // the last load was "a"
}
