#include "Source/amp/RigvaleCore.h"
#include "Source/amp/RigvaleCoreParameters.h"
#include "tests/amp/CoreTestKit.h"
#include "tests/dsp/SignalKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace Ostrum;
using namespace CoreTestKit;

namespace
{

namespace P = RigvaleCoreParameters;

constexpr int preparedBlock = 512;

// What the owner does between building a core and preparing it: rate moves, knob and model
// changes, resets.
using Preparation = std::function<void(RigvaleCore&)>;

// The first blocks a core plays once prepared, then the first block of every preamplifier and of
// every valve type of the power amplifier as each is selected in turn.
std::vector<double> firstHeardBlocks(RigvaleCore& core)
{
    const std::vector<double> guitar = SignalKit::randomSignal<double>(preparedBlock, 11);
    std::vector<double> heard;
    auto play = [&] {
        std::vector<double> out(guitar.size());
        core.processMono(guitar.data(), out.data(), preparedBlock);
        heard.insert(heard.end(), out.begin(), out.end());
    };
    play();
    play();
    for (int p = 0; p < RigvaleCore::preampCount; ++p)
    {
        core.setPreampIndex(p);
        play();
    }
    for (int t = 0; t < 5; ++t)
    {
        core.getPowerAmp(0).setTube(t);
        play();
    }
    return heard;
}

} // namespace

// A core moved to rates while it is built and prepared warms up once, at the rate it is prepared
// at with the knobs it has by then, and plays from its first sample, and from the first sample of
// every model it switches to, exactly as a core that warms at every rate change (given its block
// size first) and only ever went to that rate with those knobs.
TEST(RigvaleCoreWarmUp, DeferredUntilPreparedPlaysAsAWarmUpAtThePreparedRate)
{
    auto setKnobs = [](RigvaleCore& c) {
        c.setParameter(P::preampGain, 0.85f);
        c.setParameter(P::powerAmpBias, 0.3f);
        c.setParameter(P::powerAmpSag, 0.6f);
        c.setPreampIndex(2);
        c.setTonestackType(8);
        c.getPowerAmp(0).setTube(3);
    };
    // Built at a rate, knobs perhaps set, moved to the prepared rate (0: stays), perhaps reset.
    struct Case
    {
        const char* name;
        float builtAt;
        bool knobs;
        float preparedAt;
        bool reset;
    };
    const Case cases[] = {
        { "prepared at the rate it was built at", 176400.0f, false, 0.0f, false },
        { "knobs and models set after the rate change", 176400.0f, true, 0.0f, false },
        { "built at 176.4 kHz, prepared at 192 kHz", 176400.0f, false, 192000.0f, false },
        { "knobs and models set between building and preparing at another rate", 176400.0f, true, 96000.0f, false },
        { "reset after the rate change", 192000.0f, false, 0.0f, true },
    };
    for (const Case& c : cases)
    {
        const float preparedAt = c.preparedAt > 0.0f ? c.preparedAt : c.builtAt;

        RigvaleCore reference(44100.0f);
        reference.setBlockSize(preparedBlock);
        if (c.knobs)
            setKnobs(reference);
        reference.setSampleRate(preparedAt);
        if (c.reset)
            reference.reset();

        RigvaleCore core(44100.0f);
        core.setSampleRate(c.builtAt);
        if (c.knobs)
            setKnobs(core);
        core.setSampleRate(preparedAt);
        if (c.reset)
            core.reset();
        core.setBlockSize(preparedBlock);

        const std::vector<double> expected = firstHeardBlocks(reference), heard = firstHeardBlocks(core);
        ASSERT_EQ(heard.size(), expected.size());
        EXPECT_EQ(std::memcmp(heard.data(), expected.data(), heard.size() * sizeof(double)), 0) << c.name;
    }
}

// Only the rate the core has when it gets its block size is warmed; a reset drops the warm-up
// owed; once it has a block size every rate change warms up at once.
TEST(RigvaleCoreWarmUp, RunsOnceAtTheRateTheBlockSizeFinds)
{
    struct Case
    {
        const char* name;
        Preparation prepare;
        long warmedSamples;
    };
    const Case cases[] = {
        { "no rate change", [](RigvaleCore&) {}, 0 },
        { "two rate changes", [](RigvaleCore& c) { c.setSampleRate(176400.0f), c.setSampleRate(192000.0f); }, 19200 },
        { "a reset after the rate change", [](RigvaleCore& c) { c.setSampleRate(192000.0f), c.reset(); }, 0 },
        { "a rate change after a reset", [](RigvaleCore& c) { c.reset(), c.setSampleRate(96000.0f); }, 9600 },
    };
    for (const Case& c : cases)
    {
        RigvaleCore core(44100.0f, probeModels);
        c.prepare(core);
        for (int p = 0; p < RigvaleCore::preampCount; ++p)
            EXPECT_EQ(probePreamp(core, p).stageSamples, 0) << c.name;
        core.setBlockSize(preparedBlock);
        for (int p = 0; p < RigvaleCore::preampCount; ++p)
        {
            EXPECT_EQ(probePreamp(core, p).stageSamples, c.warmedSamples) << c.name << ", preamp " << p;
            EXPECT_EQ(probePreamp(core, p).outputSamples, c.warmedSamples) << c.name << ", preamp " << p;
        }
        for (int t = 0; t < ProbePowerAmp::tubeCount; ++t)
            EXPECT_EQ(probePowerAmp(core).samplesPerTube[(size_t)t], c.warmedSamples) << c.name << ", tube " << t;

        // A later block size owes nothing; a later rate change warms at once.
        core.setBlockSize(2 * preparedBlock);
        EXPECT_EQ(probePreamp(core, 0).stageSamples, c.warmedSamples) << c.name;
        core.setSampleRate(88200.0f);
        EXPECT_EQ(probePreamp(core, 0).stageSamples, c.warmedSamples + 8820) << c.name;
    }
}
