// Compensation responses loaded on one thread while another processes blocks: the audio thread
// never sees a convolver being rebuilt, and its output stays that of a whole response (this test
// also runs under ThreadSanitizer).

#include "Source/neural/RigvaleIRConvolver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{

TEST(RigvaleIRConvolverConcurrency, ResponsesLoadedWhileBlocksRun)
{
    Ostrum::RigvaleIRConvolver<float> convolver(48000.0f, true);
    convolver.setBlockSize(64);
    // Two responses of the same gain at every frequency (a delayed impulse and a sign-flipped
    // one): whichever the audio thread plays, a constant input gives a constant magnitude.
    std::vector<float> delayed(300, 0.0f), flipped(700, 0.0f);
    delayed[200] = 1.0f;
    flipped[0] = -1.0f;

    std::atomic<bool> stop{ false };
    std::atomic<bool> bad{ false };
    std::thread audio([&] {
        std::vector<float> x(64);
        int blocks = 0;
        while (!stop.load(std::memory_order_acquire))
        {
            std::fill(x.begin(), x.end(), 0.5f);
            convolver.processMono(x.data(), x.data(), 64);
            // After a switch the first 200 samples may hold the old tail or the new delay: only
            // magnitudes other than 0 and 0.5 mean a torn response.
            for (const float v : x)
                if (!(std::fabs(v) < 1e-5f || std::fabs(std::fabs(v) - 0.5f) < 1e-5f))
                    bad.store(true, std::memory_order_relaxed);
            ++blocks;
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        if (i % 2 == 0)
            convolver.setImpulseResponse(delayed.data(), 300, 48000.0f);
        else
            convolver.setImpulseResponse(flipped.data(), 700, 48000.0f);
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    EXPECT_FALSE(bad.load());
}

} // namespace
