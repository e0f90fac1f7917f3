#include "framework/dsp/PolyphaseIIROversamplerWrapper.h"

#include "SignalKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace Ostrum;

namespace
{

// A wrapped unit that scales its input and records what it was given.
class ProbeUnit : public SpecializedAudioProcessor<double>
{
public:
    explicit ProbeUnit(double g) : SpecializedAudioProcessor<double>(1, 1, 44100.0f), gain(g) {}

    float getActiveLatency() const override { return activeLatency; }
    float getBypassedLatency() const override { return bypassedLatency; }

    double gain;
    float activeLatency = 0.0f, bypassedLatency = 0.0f;
    int resets = 0, tempoCalls = 0, lastLength = 0;
    const double* lastInput = nullptr;

protected:
    using SpecializedAudioProcessor<double>::runMono;

    void runMono(const double* in, double* out, int n) override
    {
        lastLength = n;
        lastInput = in;
        for (int i = 0; i < n; ++i)
            out[i] = gain * in[i];
    }

    void onReset() override { ++resets; }
    void onTempo(float) override { ++tempoCalls; }
};

// A probe that also runs as a pair with another of its type; it counts the pair calls and
// declines them while `decline` is set.
class PairedProbeUnit : public ProbeUnit, public PairedMonoProcessor
{
public:
    using ProbeUnit::ProbeUnit;

    bool processMonoPair(PairedMonoProcessor& right, const double* inL, double* outL, const double* inR, double* outR,
                         int n) noexcept override
    {
        ++pairCalls;
        if (decline)
            return false;
        ++pairedBlocks;
        processMono(inL, outL, n);
        static_cast<PairedProbeUnit&>(right).processMono(inR, outR, n);
        return true;
    }

    bool decline = false;
    int pairCalls = 0, pairedBlocks = 0;
};

struct Rig
{
    PolyphaseIIROversamplerWrapper<double, 1> wrapper{ makeDefaultPolyphasePrototypes(), 44100.0f };
    ProbeUnit* left = new ProbeUnit(0.5);
    ProbeUnit* right = new ProbeUnit(2.0);

    Rig()
    {
        wrapper.addProcessor(left);
        wrapper.addProcessor(right);
    }
};

//==============================================================================
TEST(PolyphaseIIROversamplerWrapper, BuiltAtMaximumFactorAndRatesItsUnits)
{
    Rig rig;
    EXPECT_EQ(rig.wrapper.getInputCount(), 2);
    EXPECT_EQ(rig.wrapper.getOutputCount(), 2);
    EXPECT_EQ(rig.wrapper.getMaxFactor(), 8);
    EXPECT_EQ(rig.wrapper.getOversamplingFactor(), 8);
    EXPECT_EQ(rig.wrapper.getProcessors().getCount(), 2);

    // A unit added at factor 8 runs at 8 x rate until the factor changes to 4.
    EXPECT_EQ(rig.left->getSampleRate(), 8.0f * 44100.0f);
    rig.wrapper.setOversamplingFactor(4);
    EXPECT_EQ(rig.left->getSampleRate(), 4.0f * 44100.0f);
    EXPECT_EQ(rig.right->getSampleRate(), 4.0f * 44100.0f);
    EXPECT_EQ(rig.left->getBlockSize(), 0); // no block size yet: none is given

    rig.wrapper.setBlockSize(128);
    EXPECT_EQ(rig.left->getBlockSize(), 4 * 128);
    EXPECT_EQ(rig.wrapper.getStages().getAllocatedBlockSize(), 128);
    rig.wrapper.setOversamplingFactor(2);
    EXPECT_EQ(rig.left->getSampleRate(), 2.0f * 44100.0f);
    EXPECT_EQ(rig.left->getBlockSize(), 2 * 128);

    // Smaller blocks keep the buffers; the units follow the block size.
    rig.wrapper.setBlockSize(64);
    EXPECT_EQ(rig.wrapper.getStages().getAllocatedBlockSize(), 128);
    EXPECT_EQ(rig.right->getBlockSize(), 2 * 64);

    // The amp chain re-rates the wrapper after setting the factor.
    rig.wrapper.setSampleRate(48000.0f);
    EXPECT_EQ(rig.left->getSampleRate(), 2.0f * 48000.0f);

    // The factor change resets the stages, not the units.
    EXPECT_EQ(rig.left->resets, 0);
}

// The chain asks for min (8, ceil (176400 / rate)): 6 at 32 kHz and 3 at 64 kHz are run at 4 and
// 2, and the units are rated for the factor that is actually processed.
TEST(PolyphaseIIROversamplerWrapper, FactorRequestedAtEveryStandardRate)
{
    struct Case
    {
        float rate;
        int expectedFactor;
    };
    const Case cases[] = { { 22050.0f, 8 }, { 24000.0f, 8 }, { 32000.0f, 4 }, { 44100.0f, 4 },  { 48000.0f, 4 },
                           { 64000.0f, 2 }, { 88200.0f, 2 }, { 96000.0f, 2 }, { 176400.0f, 1 }, { 192000.0f, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        Rig rig;
        const int requested = std::min(8, (int)std::ceil(176400.0 / (double)c.rate));
        rig.wrapper.setOversamplingFactor(requested);
        rig.wrapper.setSampleRate(c.rate);
        rig.wrapper.setBlockSize(64);
        EXPECT_EQ(rig.wrapper.getOversamplingFactor(), c.expectedFactor);
        EXPECT_EQ(rig.left->getSampleRate(), (float)c.expectedFactor * c.rate);

        std::vector<double> in(64, 0.1), out(64);
        rig.wrapper.processMono(in.data(), out.data(), 64);
        EXPECT_EQ(rig.left->lastLength, 64 * c.expectedFactor);
        EXPECT_EQ(rig.left->getBlockSize(), 64 * c.expectedFactor);
    }
}

TEST(PolyphaseIIROversamplerWrapper, LatencyOfStagesAndFirstUnit)
{
    Rig rig;
    rig.left->activeLatency = 8.0f;
    rig.left->bypassedLatency = 4.0f;
    rig.right->activeLatency = 100.0f; // only the first unit counts
    const std::pair<int, double> cases[] = { { 1, 0.0 }, { 2, 5.2424 }, { 4, 6.8594 }, { 8, 7.3552 } };
    for (const auto& [factor, stages] : cases)
    {
        SCOPED_TRACE(factor);
        rig.wrapper.setOversamplingFactor(factor);
        EXPECT_NEAR(rig.wrapper.getActiveLatency(), stages + 8.0 / factor, 1e-4);
        EXPECT_NEAR(rig.wrapper.getLatency(), stages + 8.0 / factor, 1e-4);
    }

    rig.wrapper.setOversamplingFactor(4);
    rig.left->setStatus(UnitStatus::Bypassed);
    EXPECT_NEAR(rig.wrapper.getActiveLatency(), 6.8594 + 1.0, 1e-4);
    rig.left->setStatus(UnitStatus::On);
    rig.left->setGroupStatus(UnitStatus::Bypassed, true);
    EXPECT_NEAR(rig.wrapper.getActiveLatency(), 6.8594 + 1.0, 1e-4);
}

// The wrapper's output is the stage cascade's output around its units: the first unit on the
// mono or left channel, the second on the right.
TEST(PolyphaseIIROversamplerWrapper, ProcessesBetweenTheStages)
{
    const auto left = SignalKit::randomSignal<double>(1024, 1), right = SignalKit::randomSignal<double>(1024, 2);
    for (int factor : { 1, 2, 4, 8 })
    {
        SCOPED_TRACE(factor);
        Rig rig;
        rig.wrapper.setOversamplingFactor(factor);
        rig.wrapper.setBlockSize(256);

        PolyphaseIIRStageCascade reference(makeDefaultPolyphasePrototypes());
        reference.setFactor(factor);
        reference.setBlockSize(256);

        std::vector<double> outL(1024), outR(1024), expectedL(1024), expectedR(1024);
        for (int at = 0; at < 1024; at += 256)
        {
            rig.wrapper.processStereo(left.data() + at, right.data() + at, outL.data() + at, outR.data() + at, 256);
            reference.processStereo(left.data() + at, right.data() + at, expectedL.data() + at, expectedR.data() + at, 256,
                                    [](const double* a, const double* b, double* c, double* d, int m) {
                                        for (int i = 0; i < m; ++i)
                                        {
                                            c[i] = 0.5 * a[i];
                                            d[i] = 2.0 * b[i];
                                        }
                                    });
        }
        EXPECT_EQ(outL, expectedL);
        EXPECT_EQ(outR, expectedR);

        // Mono runs only the first unit.
        rig.wrapper.reset();
        rig.right->lastLength = 0;
        std::vector<double> mono(256);
        rig.wrapper.processMono(left.data(), mono.data(), 256);
        EXPECT_EQ(rig.right->lastLength, 0);
        EXPECT_EQ(rig.left->lastLength, 256 * factor);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(mono[(size_t)i], expectedL[(size_t)i]) << i;

        // With factor 1 the units see the host block itself.
        if (factor == 1)
        {
            EXPECT_EQ(rig.left->lastInput, left.data());
        }
    }
}

// Two units of one paired type run through the pair entry in stereo (and one after the other
// for a block it declines); a mixed pair and mono never call it. The outputs are those of the
// plain probes in every case.
TEST(PolyphaseIIROversamplerWrapper, PairedUnitsRunThroughThePairEntryInStereoOnly)
{
    struct Case
    {
        const char* name;
        bool rightPaired;
        bool decline;
        bool stereo;
        int expectedPairCalls, expectedPairedBlocks;
    };
    const Case cases[] = {
        { "a pair in stereo", true, false, true, 4, 4 },
        { "a pair that declines", true, true, true, 4, 0 },
        { "a paired unit beside a plain one", false, false, true, 0, 0 },
        { "a pair in mono", true, false, false, 0, 0 },
    };
    const auto left = SignalKit::randomSignal<double>(512, 5), right = SignalKit::randomSignal<double>(512, 6);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PolyphaseIIROversamplerWrapper<double, 1> wrapper(makeDefaultPolyphasePrototypes(), 44100.0f);
        auto* first = new PairedProbeUnit(0.5);
        first->decline = c.decline;
        wrapper.addProcessor(first);
        ProbeUnit* second = c.rightPaired ? new PairedProbeUnit(2.0) : new ProbeUnit(2.0);
        wrapper.addProcessor(second);
        Rig plain;
        for (auto* w : { &wrapper, &plain.wrapper })
        {
            w->setOversamplingFactor(4);
            w->setBlockSize(128);
        }

        std::vector<double> outL(512), outR(512), expectedL(512), expectedR(512);
        for (int at = 0; at < 512; at += 128)
        {
            if (c.stereo)
            {
                wrapper.processStereo(left.data() + at, right.data() + at, outL.data() + at, outR.data() + at, 128);
                plain.wrapper.processStereo(left.data() + at, right.data() + at, expectedL.data() + at, expectedR.data() + at, 128);
            }
            else
            {
                wrapper.processMono(left.data() + at, outL.data() + at, 128);
                plain.wrapper.processMono(left.data() + at, expectedL.data() + at, 128);
            }
        }
        EXPECT_EQ(outL, expectedL);
        EXPECT_EQ(outR, expectedR);
        EXPECT_EQ(first->pairCalls, c.expectedPairCalls);
        EXPECT_EQ(first->pairedBlocks, c.expectedPairedBlocks);
        EXPECT_EQ(second->lastLength, c.stereo ? 4 * 128 : 0);
    }
}

TEST(PolyphaseIIROversamplerWrapper, ResetAndTempoReachTheUnits)
{
    Rig rig;
    rig.wrapper.setOversamplingFactor(4);
    rig.wrapper.setBlockSize(128);
    const auto x = SignalKit::randomSignal<double>(128, 9);
    std::vector<double> first(128), again(128);
    rig.wrapper.processMono(x.data(), first.data(), 128);
    rig.wrapper.reset();
    EXPECT_EQ(rig.left->resets, 1);
    EXPECT_EQ(rig.right->resets, 1);
    rig.wrapper.processMono(x.data(), again.data(), 128);
    EXPECT_EQ(again, first); // the stages forgot the first block

    rig.wrapper.setTempo(140.0f);
    EXPECT_EQ(rig.left->getTempo(), 140.0f);
    EXPECT_EQ(rig.right->getTempo(), 140.0f);
    EXPECT_EQ(rig.left->tempoCalls, 1);
    rig.wrapper.setTempo(140.0f);
    EXPECT_EQ(rig.left->tempoCalls, 1);
}

// Without units the wrapper is the up- and downsampling alone: unity DC gain, and a delay at low
// frequencies equal to the reported latency.
TEST(PolyphaseIIROversamplerWrapper, WithoutUnitsDelaysByItsLatency)
{
    PolyphaseIIROversamplerWrapper<double, 1> wrapper(makeDefaultPolyphasePrototypes(), 48000.0f);
    wrapper.setOversamplingFactor(4);
    wrapper.setBlockSize(512);
    std::vector<double> x(1 << 14, 0.0), h(1 << 14);
    x[0] = 1.0;
    for (size_t at = 0; at < x.size(); at += 512)
        wrapper.processMono(x.data() + at, h.data() + at, 512);

    double sum = 0.0, weighted = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
    {
        sum += h[n];
        weighted += (double)n * h[n];
    }
    EXPECT_NEAR(sum, 1.0, 1e-9);
    EXPECT_NEAR(weighted / sum, wrapper.getLatency(), 1e-4);
    EXPECT_NEAR(wrapper.getLatency(), 6.8594, 1e-4);

    // The float entry converts around the same processing.
    std::vector<float> xf(512, 0.0f), yf(512);
    xf[0] = 1.0f;
    wrapper.reset();
    wrapper.processMono(xf.data(), yf.data(), 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(yf[(size_t)i], (float)h[(size_t)i]) << i;
}

} // namespace
