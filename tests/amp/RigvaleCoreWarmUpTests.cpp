#include "Source/amp/RigvaleCore.h"
#include "Source/amp/RigvaleCoreParameters.h"
#include "tests/amp/CoreTestKit.h"
#include "tests/effects/UnitTestKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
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
// at with the knobs it has then, and plays from its first sample exactly as a core that was only
// ever warmed up at that rate with those knobs. A core that warms up at every rate change as it goes (given its block size
// first) is the reference where the preparation has a single rate; where it has two, the reference
// moves straight to the second.
TEST(RigvaleCoreWarmUp, DeferredUntilPreparedPlaysAsAWarmUpAtThePreparedRate)
{
    auto knobs = [](RigvaleCore& c) {
        c.setParameter(P::preampGain, 0.85f);
        c.setParameter(P::powerAmpBias, 0.3f);
        c.setParameter(P::powerAmpSag, 0.6f);
        c.setPreampIndex(2);
        c.setTonestackType(8);
        c.getPowerAmp(0).setTube(3);
    };
    struct Case
    {
        const char* name;
        Preparation prepare, reference;
    };
    const Case cases[] = {
        { "prepared at the rate it was built at", [](RigvaleCore& c) { c.setSampleRate(176400.0f); },
          [](RigvaleCore& c) { c.setSampleRate(176400.0f); } },
        { "knobs and models set after the rate change, warmed with them",
          [&](RigvaleCore& c) {
              c.setSampleRate(176400.0f);
              knobs(c);
          },
          [&](RigvaleCore& c) {
              knobs(c);
              c.setSampleRate(176400.0f);
          } },
        { "built at 176.4 kHz, prepared at 192 kHz",
          [](RigvaleCore& c) {
              c.setSampleRate(176400.0f);
              c.setSampleRate(192000.0f);
          },
          [](RigvaleCore& c) { c.setSampleRate(192000.0f); } },
        { "knobs and models set between building and preparing at another rate",
          [&](RigvaleCore& c) {
              c.setSampleRate(176400.0f);
              knobs(c);
              c.setSampleRate(96000.0f);
          },
          [&](RigvaleCore& c) {
              knobs(c);
              c.setSampleRate(96000.0f);
          } },
        { "reset after the rate change",
          [](RigvaleCore& c) {
              c.setSampleRate(192000.0f);
              c.reset();
          },
          [](RigvaleCore& c) {
              c.setSampleRate(192000.0f);
              c.reset();
          } },
    };
    for (const Case& c : cases)
    {
        RigvaleCore reference(44100.0f);
        reference.setBlockSize(preparedBlock);
        c.reference(reference);

        RigvaleCore core(44100.0f);
        c.prepare(core);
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
