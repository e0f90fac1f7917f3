// User impulse responses and cabinet grids change from a second thread while the audio thread
// runs blocks through the two-slot mixer: the output stays finite, and the audio thread never
// allocates (counted where the build can count) and never waits (ThreadSanitizer checks the
// hand-overs).

#include "Source/neural/RigvaleIRPostProcessorV2.h"

#include "UserIRFixtures.h"
#include "core/TemporaryFolder.h"
#include "dsp/AllocationCounter.h"
#include "dsp/SignalKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

/** A 4-D grid of scaled unit impulses. */
struct Grid
{
    std::vector<float> impulse = std::vector<float>(256, 0.0f);
    Ostrum::RadialIR4DCabinetProcessor::IRHandler set{ 2, 2, 2, 2, 256, 48000.0f };

    explicit Grid(float value)
    {
        impulse[0] = value;
        impulse[100] = -0.5f * value;
        for (auto& r : set.responses)
            r = impulse.data();
    }
};

class CabinetSlotsConcurrency : public testing_support::TemporaryFolderTest
{
};

} // namespace

TEST_F(CabinetSlotsConcurrency, ResponsesAndGridsChangeWhileBlocksRun)
{
    writeBytes("a.wav", UserIRFixtures::floatFile(UserIRFixtures::response(3000), 1, 44100));
    writeBytes("b.wav", UserIRFixtures::floatFile(
                            UserIRFixtures::interleave(UserIRFixtures::response(2000, true), UserIRFixtures::response(2000)), 2, 48000));
    const Ostrum::String paths[] = { Ostrum::String::fromUTF8(path("a.wav").c_str()), Ostrum::String::fromUTF8(path("b.wav").c_str()),
                                     Ostrum::String() };
    const Grid grids[] = { Grid(1.0f), Grid(0.5f) };

    Ostrum::RigvaleIRPostProcessorV2<float> slots(48000.0f);
    slots.setBlockSize(128);
    slots.setSlotSource(0, 1);
    const auto x = SignalKit::randomSignal(128, 17);
    std::vector<float> y(128);
    slots.processMono(x.data(), y.data(), 128);

    std::atomic<bool> done{ false };
    std::thread setter([&] {
        for (int i = 0; i < 60; ++i)
        {
            slots.setExternalImpulseResponsePath(0, paths[i % 3]);
            slots.getCabinet(1).setIRHandler(grids[i % 2].set);
            slots.setMicPosition(1, 0.1f * static_cast<float>(i % 10), 0.5f);
            slots.setLevel(0, 0.3f + 0.01f * static_cast<float>(i % 20));
        }
        done.store(true);
    });

    long allocations = 0;
    bool finite = true;
    int blocks = 0;
    {
        AllocationCounter::Scope scope;
        while (!done.load() || blocks < 200)
        {
            slots.processMono(x.data(), y.data(), 128);
            for (float v : y)
                finite = finite && std::isfinite(v);
            ++blocks;
        }
        allocations = scope.count();
    }
    setter.join();
    EXPECT_TRUE(finite);
    if (AllocationCounter::available())
    {
        EXPECT_EQ(allocations, 0) << "over " << blocks << " blocks";
    }
}
