/*
 * Checks which units RigvaleSignalPath runs, in which order and in which channel layout, by wiring
 * it to fakes that write their name and layout into one shared log. Path owns that log, the fakes
 * and the signal path; a test sets a routing mode, a unit's status or a gain, plays blocks and
 * then compares the log or the two buffers. The fakes are built with a mark of zero, so samples
 * change only through the gains and the routing and can be compared exactly. The same rig serves
 * the tests of the meters, the output glide, non-finite samples, delay tempos and fade-outs, while
 * the last test plays a path without units.
 */
#include "Source/processor/SignalPath.h"

#include "framework/application/units/Unit.h"
#include "tests/processor/RigUnitsKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrum;

namespace
{
/** A unit that logs which entry it ran and marks its output: each channel it writes gets its mark
    added (the right channel of a one-to-two layout twice the mark). */
class RecordingUnit : public Unit<float, RecordingUnit>
{
public:
    // The log is kept by reference and shared by all fakes of a rig, so it must outlive the unit.
    RecordingUnit(const std::string& unitName, std::vector<std::string>& runLog, float unitMark)
        : Unit(String::fromUTF8(unitName.c_str()), 1, 2, 2, 44100.0f), id(unitName), log(runLog), mark(unitMark)
    {
    }

    /** A sample index whose left output becomes NaN (or -1). */
    int nanAt = -1;

private:
    // The kernels below are private, so Kit needs friendship to reach them.
    friend Kit;

    // Logs one entry per call, so a unit that ran twice in a block, or in the wrong layout, shows
    // up when the logs are compared.
    void monoKernel(const float* in, float* out, int n) noexcept
    {
        log.push_back(id + " mono");
        for (int i = 0; i < n; ++i)
            out[i] = in[i] + mark;
        // Runs after the loop, which would otherwise overwrite the NaN.
        poison(out, n);
    }

    void monoToStereoKernel(const float* in, float* outL, float* outR, int n) noexcept
    {
        log.push_back(id + " mono-to-stereo");
        for (int i = 0; i < n; ++i)
        {
            // The input is read before either output is written, so the result stays right when
            // the input shares its buffer with one of the outputs.
            const float x = in[i];
            outL[i] = x + mark;
            outR[i] = x + 2.0f * mark;
        }
    }

    // Works in place as long as an output shares a buffer only with the input of its own side:
    // outL[i] is written before inR[i] is read.
    void stereoKernel(const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
    {
        log.push_back(id + " stereo");
        for (int i = 0; i < n; ++i)
        {
            outL[i] = inL[i] + mark;
            outR[i] = inR[i] + mark;
        }
        poison(outL, n);
    }

    // The default of -1 and an index past the end of the block both leave the output alone, so
    // nothing is written outside the n samples.
    void poison(float* out, int n) noexcept
    {
        if (nanAt >= 0 && nanAt < n)
            out[nanAt] = std::numeric_limits<float>::quiet_NaN();
    }

    std::string id;
    // Entries of all units land here in running order, which is what the tests compare.
    std::vector<std::string>& log;
    float mark;
};

// A complete rig of fakes, built anew for each case so that no status, gain or meter carries over.
// The order of the members matters: path is destroyed first, then the units wired into it, then
// the log the units refer to.
struct Path
{
    Path()
    {
        // makeFakeUnits calls the lambda once per role and stores the fakes in units, where a test
        // can reach them by name after the path has been built.
        path = std::make_unique<RigvaleSignalPath>(
            makeFakeUnits(units, [this](const std::string& name) { return std::make_unique<RecordingUnit>(name, log, 0.0f); }));
        path->setBlockSize(blockLength);
        // With unity input gain and marks of zero, an input of 0.25 leaves as exactly 0.25.
        path->inputGain = 1.0f;
    }

    /** One block of a constant input (left 0.25, right -0.25) through outputs channels. */
    bool run(int outputs)
    {
        // process works in place, so the input has to be written again before each block.
        for (int i = 0; i < blockLength; ++i)
        {
            left[i] = 0.25f;
            right[i] = -0.25f;
        }
        // Keeps only the entries of the coming block, even when a test runs several.
        log.clear();
        // Both buffers are passed even for one output, so that a test can see whether the second
        // was touched.
        float* channels[] = { left, right };
        // The result tells whether the block held a non-finite sample, as the NaN test below
        // relies on.
        return path->process(channels, outputs, blockLength, 1.0f);
    }

    // Longer than the sample indices the tests poison (2 and 5), so those fall inside a block.
    static constexpr int blockLength = 8;
    float left[blockLength] = {};
    float right[blockLength] = {};
    std::vector<std::string> log;
    std::map<std::string, std::unique_ptr<RecordingUnit>> units;
    std::unique_ptr<RigvaleSignalPath> path;
};

std::vector<std::string> monoEntries(std::initializer_list<const char*> names)
{
    std::vector<std::string> entries;
    for (const char* name : names)
        entries.push_back(std::string(name) + " mono");
    return entries;
}

// Takes the left list by value, so the shared lists such as modulationPairs are not changed when
// they are joined.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// In both two-channel layouts each modulation effect runs as two mono units, left before right,
// and one effect is finished before the next starts.
const std::vector<std::string> modulationPairs =
    monoEntries({ "chorusLeft", "chorusRight", "flangerLeft", "flangerRight", "phaserLeft", "phaserRight", "tremoloLeft", "tremoloRight" });
} // namespace

TEST(SignalPath, ModeTable)
{
    // In mono only the left unit of each pair runs, and the doubler, which needs two channels, is
    // absent.
    const std::vector<std::string> monoPath =
        monoEntries({ "tuner", "noiseGateLeft", "preDelayLeft", "preReverbLeft", "rig", "postDelay", "postReverb", "chorusLeft",
                      "flangerLeft", "phaserLeft", "tremoloLeft", "spaceReverb" });
    // One channel runs up to the rig, the post delay turns it into two, and from there on both
    // sides are played.
    const std::vector<std::string> monoToStereoPath = monoEntries({ "tuner", "noiseGateLeft", "preDelayLeft", "preReverbLeft", "rig" })
                                                      + std::vector<std::string>{ "postDelay mono-to-stereo", "postReverb stereo" }
                                                      + modulationPairs
                                                      + std::vector<std::string>{ "spaceReverb stereo", "doubler stereo" };
    // Two channels from the start: gates, pre delays and pre reverbs run as pairs of mono units,
    // the others as single stereo units.
    const std::vector<std::string> stereoPath =
        std::vector<std::string>{ "tuner stereo" }
        + monoEntries({ "noiseGateLeft", "noiseGateRight", "preDelayLeft", "preDelayRight", "preReverbLeft", "preReverbRight" })
        + std::vector<std::string>{ "rig stereo", "postDelay stereo", "postReverb stereo" } + modulationPairs
        + std::vector<std::string>{ "spaceReverb stereo", "doubler stereo" };

    struct Case
    {
        int routing;
        int outputs;
        // Refers to one of the lists above, which must therefore live as long as the cases.
        const std::vector<std::string>& entries;
    };
    // A single output gives the mono path in every routing mode, and mode 0 gives it for two
    // outputs too. Only modes 1 and 2 with two outputs differ.
    const Case cases[] = {
        { 0, 1, monoPath }, { 0, 2, monoPath }, { 1, 1, monoPath }, { 1, 2, monoToStereoPath }, { 2, 1, monoPath }, { 2, 2, stereoPath },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("routing " + std::to_string(c.routing) + ", outputs " + std::to_string(c.outputs));
        Path p;
        p.path->routingMode = c.routing;
        EXPECT_FALSE(p.run(c.outputs));
        EXPECT_EQ(p.log, c.entries);
        if (c.outputs == 1)
        {
            EXPECT_EQ(p.right[0], -0.25f) << "a single output channel leaves the second buffer alone";
        }
        if (c.outputs == 2 && c.routing == 0)
        {
            // The mono result is copied to the right: it must hold 0.25 like the left, not its own
            // input of -0.25.
            for (int i = 0; i < Path::blockLength; ++i)
                EXPECT_EQ(p.right[i], p.left[i]);
        }
    }
}

// The step from one channel to two is not tied to the post delay. With that bypassed, the post
// reverb takes the mono signal and opens it, and everything after it runs as before.
TEST(SignalPath, MonoToStereoOpensTheImageAtTheFirstPostEffectThatIsOn)
{
    Path p;
    p.path->routingMode = 1;
    p.units.at("postDelay")->setStatus(UnitStatus::Bypassed);
    p.run(2);
    const std::vector<std::string> expected = monoEntries({ "tuner", "noiseGateLeft", "preDelayLeft", "preReverbLeft", "rig" })
                                              + std::vector<std::string>{ "postReverb mono-to-stereo" } + modulationPairs
                                              + std::vector<std::string>{ "spaceReverb stereo", "doubler stereo" };
    EXPECT_EQ(p.log, expected);
}

// A bypassed post delay is skipped in mono to stereo, so a switch that reaches it while it plays
// (the unit takes changes at its next block) must still be taken: on, off and on again, or on
// after the routing came from mono or stereo, where it was switched off.
TEST(SignalPath, APostDelaySwitchedOnAgainIsHeardInMonoToStereo)
{
    // Looks only for the mono-to-stereo entry, as a run of the delay in another layout would not
    // show that it opened the image.
    const auto delayRan = [](const Path& p) { return std::find(p.log.begin(), p.log.end(), "postDelay mono-to-stereo") != p.log.end(); };
    for (int before : { 1, 0, 2 })
    {
        SCOPED_TRACE("routing before: " + std::to_string(before));
        Path p;
        RecordingUnit& delay = *p.units.at("postDelay");
        p.path->routingMode = before;
        p.run(2);
        // Switched off after it has played a block, so the change is one that reaches a playing
        // unit.
        delay.setStatus(UnitStatus::Bypassed);
        p.run(2);
        // One block lets the unit take the change, the second runs with the delay already off, all
        // still in the earlier routing.
        p.run(2);
        p.path->routingMode = 1;
        p.run(2);
        EXPECT_FALSE(delayRan(p)) << "the delay is off";
        delay.setStatus(UnitStatus::On);
        // A single block must be enough for the delay to be heard again.
        p.run(2);
        EXPECT_TRUE(delayRan(p)) << "the delay is on again";
        EXPECT_EQ(delay.getStatus(), UnitStatus::On);
    }
}

// The tuner and the gates still run before the preview player; the pre effects, the rig, the post
// effects and the doubler do not.
TEST(SignalPath, PreviewReplacesTheChain)
{
    for (int routing : { 0, 1, 2 })
    {
        SCOPED_TRACE(routing);
        Path p;
        p.path->routingMode = routing;
        p.path->previewPlayerActive = true;
        p.run(2);
        // Only stereo routing gives the player two channels; mode 1 behaves like mono here, since
        // no post effect runs that could open the image.
        if (routing == 2)
            EXPECT_EQ(p.log, std::vector<std::string>{ "tuner stereo" } + monoEntries({ "noiseGateLeft", "noiseGateRight" })
                                 + std::vector<std::string>{ "previewPlayer stereo" });
        else
        {
            EXPECT_EQ(p.log, monoEntries({ "tuner", "noiseGateLeft", "previewPlayer" }));
            for (int i = 0; i < Path::blockLength; ++i)
                EXPECT_EQ(p.right[i], p.left[i]) << "the mono preview leaves as mono";
        }
    }
}

TEST(SignalPath, MetersAndGains)
{
    struct Case
    {
        int routing;
        float inputRight;  // the right input meter after one block
        float outputRight; // the right output meter
    };
    // Input 0.25 left, -0.25 right, input gain 2, output gain 0.5: every level is 0.5 (instant
    // attack) except the right input meter outside stereo, and a mono right output copies the left.
    const Case cases[] = { { 0, 0.0f, 0.25f }, { 1, 0.0f, 0.25f }, { 2, 0.5f, 0.25f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.routing);
        Path p;
        p.path->routingMode = c.routing;
        p.path->inputGain = 2.0f;
        for (int i = 0; i < Path::blockLength; ++i)
        {
            p.left[i] = 0.25f;
            p.right[i] = -0.25f;
        }
        // Calls process directly because run uses an output gain of 1.
        float* channels[] = { p.left, p.right };
        p.path->process(channels, 2, Path::blockLength, 0.5f);
        // With the input of 0.25, a peak taken after the gain would read 0.5.
        EXPECT_EQ(p.path->inputPeakHolder.getValue(), 0.25f) << "the peak is held before the input gain";
        EXPECT_EQ(p.path->getInputLevel(0), 0.5f);
        EXPECT_EQ(p.path->getInputLevel(1), c.inputRight);
        EXPECT_EQ(p.path->getOutputLevel(0), 0.25f);
        EXPECT_EQ(p.path->getOutputLevel(1), c.outputRight);
        // 0.25 * 2 * 0.5 gives 0.25 again, so both gains were applied once each.
        EXPECT_EQ(p.left[0], 0.25f);
        // reset must clear the held peak and the output meter without another block being played.
        p.path->reset();
        EXPECT_EQ(p.path->inputPeakHolder.getValue(), 0.0f);
        EXPECT_EQ(p.path->getOutputLevel(0), 0.0f);
    }
}

// A change of the output level glides: 6 dB up is a rise by a constant factor per sample over
// 50 ms, the same on both channels, that ends on the new gain; after a reset the gain is taken at
// once. Input 0.25 on the left and -0.25 on the right, in stereo.
TEST(SignalPath, OutputGainGlidesToANewLevel)
{
    for (const float rate : { 44100.0f, 96000.0f })
    {
        SCOPED_TRACE(rate);
        Path p;
        // Set before the first block, since the length of the glide in samples follows from the
        // rate.
        p.path->setSampleRate(rate);
        p.path->routingMode = 2;
        const auto block = [&p](float gain) {
            for (int i = 0; i < Path::blockLength; ++i)
            {
                p.left[i] = 0.25f;
                p.right[i] = -0.25f;
            }
            float* channels[] = { p.left, p.right };
            p.path->process(channels, 2, Path::blockLength, gain);
        };
        block(1.0f);
        EXPECT_EQ(p.left[0], 0.25f) << "the first block takes its gain at once";
        // 2205 samples at 44.1 kHz and 4800 at 96 kHz.
        const int ramp = static_cast<int>(std::floor(rate * 0.05f));
        float previous = p.left[Path::blockLength - 1];
        // Counts the samples that are louder than the one before, which gives the length of the
        // glide.
        int rising = 0;
        // Plays slightly more than the glide: at 44.1 kHz 2205 / 8 + 2 = 277 blocks, or 2216
        // samples, so the end is reached within the loop.
        for (int k = 0; k < ramp / Path::blockLength + 2; ++k)
        {
            block(2.0f);
            for (int i = 0; i < Path::blockLength; ++i)
            {
                // The input is mirrored, so equal gains on both channels keep the output mirrored
                // at every sample.
                ASSERT_EQ(p.right[i], -p.left[i]);
                // Doubling over 2205 samples is a factor of about 1.00031 per sample, so 1.0005
                // leaves room for rounding but catches a jump, also at a block border.
                ASSERT_LE(p.left[i] / previous, 1.0005f) << "block " << k << ", sample " << i;
                ASSERT_GE(p.left[i], previous);
                rising += p.left[i] > previous ? 1 : 0;
                previous = p.left[i];
            }
        }
        // Exact equality: 0.25 * 2, with no rounding left over from the ramp.
        EXPECT_EQ(previous, 0.5f) << "the glide ends on the new gain";
        // A glide that reached the new gain too early would have fewer rising samples; one is
        // allowed for the ends.
        EXPECT_GE(rising, ramp - 1);
        p.path->reset();
        block(0.5f);
        EXPECT_EQ(p.left[0], 0.125f) << "after a reset the gain is taken at once";
    }
}

TEST(SignalPath, NonFiniteSamplesOfEitherChannelLeaveAsZero)
{
    struct Case
    {
        // The doubler runs in stereo and spoils the left channel, the right gate runs in mono on
        // the right one. The gate's NaN arises early in the chain, and the later fakes would hand
        // it on, since NaN plus a mark stays NaN.
        const char* unit; // poisons the channel it writes first (the gate on the right: the right)
        int sample;
        bool right;
    };
    for (const Case& c : { Case{ "doubler", 2, false }, Case{ "noiseGateRight", 5, true } })
    {
        SCOPED_TRACE(c.unit);
        Path p;
        p.path->routingMode = 2;
        p.units.at(c.unit)->nanAt = c.sample;
        EXPECT_TRUE(p.run(2));
        const float* poisoned = c.right ? p.right : p.left;
        const float* clean = c.right ? p.left : p.right;
        for (int i = 0; i < Path::blockLength; ++i)
        {
            // Only the bad sample becomes zero; its neighbours and the other channel keep their
            // values.
            EXPECT_EQ(poisoned[i], i == c.sample ? 0.0f : (c.right ? -0.25f : 0.25f)) << i;
            EXPECT_EQ(clean[i], c.right ? 0.25f : -0.25f) << i;
        }
        p.units.at(c.unit)->nanAt = -1;
        // The report belongs to one block and must not stick once the samples are finite again.
        EXPECT_FALSE(p.run(2));
    }
}

// A tempo that is not finite, not positive, or as far out as 1 or 5000 is ignored and the last
// good one stays, here 90.
TEST(SignalPath, DelaysFollowOnlyPlausibleTempos)
{
    Path p;
    p.path->setDelayTempo(90.0);
    for (double bad : { std::nan(""), 0.0, -120.0, 1.0, 5000.0, std::numeric_limits<double>::infinity() })
        p.path->setDelayTempo(bad);
    for (const char* name : { "preDelayLeft", "preDelayRight", "postDelay" })
        EXPECT_EQ(p.units.at(name)->getTempo(), 90.0f) << name;
    // The tempo goes to the delays only, so the reverb still has its 120.
    EXPECT_EQ(p.units.at("preReverbLeft")->getTempo(), 120.0f);
}

TEST(SignalPath, FadeOutSilencesTheRigFor150ms)
{
    struct Case
    {
        float rate;
        int samples;
    };
    // 0.15 times the rate: 44100 * 0.15 = 6615, and likewise 7200 and 28800.
    for (const Case c : { Case{ 44100.0f, 6615 }, Case{ 48000.0f, 7200 }, Case{ 192000.0f, 28800 } })
    {
        Path p;
        p.path->setSampleRate(c.rate);
        // The argument picks the unit: false fades the rig, true the preview player.
        p.path->startUnitFadeOut(false);
        auto& rig = *p.units.at("rig");
        EXPECT_EQ(rig.getStatus(), UnitStatus::Settling);
        EXPECT_EQ(rig.settleLength.load(), c.samples);
        // The unit is to come back on by itself after the fade.
        EXPECT_EQ(rig.targetStatus.load(), UnitStatus::On);
        EXPECT_EQ(p.units.at("previewPlayer")->getStatus(), UnitStatus::On);
    }
    // A unit that is not on is left alone.
    Path p;
    p.units.at("previewPlayer")->setStatus(UnitStatus::Bypassed);
    // Fading a bypassed unit would otherwise end by switching it on.
    p.path->startUnitFadeOut(true);
    EXPECT_EQ(p.units.at("previewPlayer")->getStatus(), UnitStatus::Bypassed);
}

// A path built from default Units has nothing wired in any place; process must skip the empty
// places and still apply the routing.
TEST(SignalPath, MissingUnitsPassTheSignalThrough)
{
    RigvaleSignalPath path(RigvaleSignalPath::Units{});
    path.inputGain = 1.0f;
    for (int routing : { 0, 1, 2 })
    {
        path.routingMode = routing;
        float left[4] = { 0.1f, 0.2f, 0.3f, 0.4f };
        float right[4] = {};
        float* channels[] = { left, right };
        EXPECT_FALSE(path.process(channels, 2, 4, 1.0f));
        EXPECT_EQ(left[3], 0.4f);
        // Modes 0 and 1 carry the left signal to the right output, while stereo keeps the right
        // channel's own silent input.
        if (routing != 2)
        {
            EXPECT_EQ(right[3], 0.4f);
        }
    }
}
