#include "Source/amp/RigvaleCore.h"
#include "tests/amp/CoreTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Ostrum;

// The parameter router and the metadata side change every parameter and the model selection
// while the audio thread processes: nothing races (the thread-sanitizer build runs this), the
// output stays finite, and the last selection is the one in use afterwards.
TEST(RigvaleCoreConcurrency, ParameterAndModelChangesWhileProcessing)
{
    RigvaleCore core(44100.0f, CoreTestKit::probeModels);
    core.setBlockSize(256);
    core.setSampleRate(176400.0f);
    std::vector<double> block(256);
    core.processMono(block.data(), block.data(), 256); // from here on, status changes are queued

    std::atomic<bool> done{ false };
    std::thread router([&] {
        for (int i = 0; !done.load(); ++i)
        {
            core.setParameter(1 + i % (RigvaleCore::parameterCount - 1), (float)(i % 11) / 10.0f);
            if (i % 64 == 0)
            {
                core.setPreampIndex(i % RigvaleCore::preampCount);
                core.setTonestackType(i % RigvaleCore::tonestackTypeCount);
                core.getPowerAmp(0).setTube(i % 5);
            }
        }
        core.setPreampIndex(7);
        core.setTonestackType(8);
    });
    bool finite = true;
    for (int b = 0; b < 1500; ++b)
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = 0.5 * std::sin(0.01 * (double)(i + 256 * (size_t)b));
        core.processMono(block.data(), block.data(), (int)block.size());
        for (double y : block)
            finite = finite && std::isfinite(y);
    }
    done.store(true);
    router.join();
    core.processMono(block.data(), block.data(), (int)block.size());
    EXPECT_TRUE(finite);
    EXPECT_EQ(core.getPreampIndex(), 7);
    EXPECT_EQ(core.getTonestackSlot(), RigvaleCore::baxandallSlot);
    EXPECT_EQ(core.getGainColumn(), 8);
}
