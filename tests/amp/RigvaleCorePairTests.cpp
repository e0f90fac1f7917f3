// The amplifier core's pair entry: two cores run as a pair give, per channel and to the last bit,
// what each gives alone through processMono, whatever each side is set to, and in the rig's
// stereo path through the oversampler as well.

#include "Source/amp/RigvaleCore.h"
#include "framework/dsp/PolyphaseIIROversamplerWrapper.h"

#include "../dsp/AllocationCounter.h"
#include "../dsp/PairTestKit.h"
#include "../dsp/SignalKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrum;

namespace
{

constexpr float coreRate = 192000.0f;
constexpr int preparedBlock = 512;
constexpr int preEqStatus = 2;
constexpr int amplifierStatus = 6;
constexpr int preEqLowShelfGain = 41;
constexpr int preEqHighShelfGain = 49;
constexpr int od808Status = 11;
constexpr int preampGain = 52;
constexpr int treble = 55;
constexpr int directDryLevel = 63;

using PairTestKit::Signal;

// What one side (one channel's core) is set to for a stretch of blocks.
struct Side
{
    int preamp = 5;
    int tonestackType = 0;
    float gain = 0.5f;
    float treble = 0.5f;
    bool amplifierOn = true;
    float dryLevel = 0.0f;
    bool od808On = false;
    // The pre-equaliser's shelves (0.5 is 0 dB, where a shelf passes its input) and switch.
    float lowShelf = 0.5f;
    float highShelf = 0.5f;
    bool preEqOn = true;
    Signal signal = Signal::guitar;
    double level = 0.5;
    unsigned seed = 1;
};

void configure(RigvaleCore& core, const Side& s)
{
    core.setPreampIndex(s.preamp);
    core.setTonestackType(s.tonestackType);
    core.setParameter(preampGain, s.gain);
    core.setParameter(treble, s.treble);
    core.setParameter(amplifierStatus, s.amplifierOn ? 1.0f : 0.0f);
    core.setParameter(directDryLevel, s.dryLevel);
    core.setParameter(od808Status, s.od808On ? 1.0f : 0.0f);
    core.setParameter(preEqLowShelfGain, s.lowShelf);
    core.setParameter(preEqHighShelfGain, s.highShelf);
    core.setParameter(preEqStatus, s.preEqOn ? 1.0f : 0.0f);
}

std::unique_ptr<RigvaleCore> makeCore()
{
    auto core = std::make_unique<RigvaleCore>(44100.0f);
    core->setBlockSize(preparedBlock);
    core->setSampleRate(coreRate);
    for (int stompStatus : { 7, 11, 15, 20, 22, 27, 32 })
        core->setParameter(stompStatus, 0.0f);
    return core;
}

// Two cores that run as a pair and two twins of them that run alone, each pair of twins set and
// fed alike, so that any difference is the pair entry's.
struct Twins
{
    std::unique_ptr<RigvaleCore> paired[2] = { makeCore(), makeCore() };
    std::unique_ptr<RigvaleCore> alone[2] = { makeCore(), makeCore() };
    std::vector<double> in[2];
    std::vector<double> pairedOut[2] = { std::vector<double>(preparedBlock), std::vector<double>(preparedBlock) };
    std::vector<double> aloneOut[2] = { std::vector<double>(preparedBlock), std::vector<double>(preparedBlock) };
    int position = 0;

    // Both sides' settings, and their inputs for the next `samples` samples.
    void set(const Side& left, const Side& right, int samples)
    {
        const Side* sides[2] = { &left, &right };
        for (int c = 0; c < 2; ++c)
        {
            configure(*paired[c], *sides[c]);
            configure(*alone[c], *sides[c]);
            in[c] = PairTestKit::makeSignal(sides[c]->signal, (std::size_t)samples, sides[c]->level, sides[c]->seed + (unsigned)c);
        }
        position = 0;
    }

    // The next n samples through both forms; false when the pair entry declined. A declined
    // block runs each paired core through processMono, as the oversampler then does.
    bool run(int n)
    {
        const double* x[2] = { in[0].data() + position, in[1].data() + position };
        position += n;
        const bool took = paired[0]->processMonoPair(*paired[1], x[0], pairedOut[0].data(), x[1], pairedOut[1].data(), n);
        if (!took)
            for (int c = 0; c < 2; ++c)
                paired[c]->processMono(x[c], pairedOut[c].data(), n);
        for (int c = 0; c < 2; ++c)
            alone[c]->processMono(x[c], aloneOut[c].data(), n);
        return took;
    }

    bool same(int channel, int n) const
    {
        return std::memcmp(pairedOut[channel].data(), aloneOut[channel].data(), (size_t)n * sizeof(double)) == 0;
    }
};

struct PairCase
{
    std::string name;
    Side left, right;
    int block;
    int blocks;
};

std::vector<PairCase> pairCases()
{
    std::vector<PairCase> cases;
    // Every preamplifier with each tonestack circuit (FMV, PV, Baxandall), the two sides at
    // different gains and levels, the block sizes in turn.
    const int blocks[] = { 1, 7, 128, 512 };
    int row = 0;
    for (int preamp = 0; preamp < RigvaleCore::preampCount; ++preamp)
        for (int type : { 1, 5, 8 })
        {
            Side left{ .preamp = preamp, .tonestackType = type, .gain = 0.3f, .level = 0.2 };
            Side right{ .preamp = preamp, .tonestackType = type, .gain = 0.9f, .treble = 0.8f, .level = 0.7 };
            const int block = blocks[row++ % 4];
            cases.push_back(
                { "preamp " + std::to_string(preamp) + " tonestack " + std::to_string(type), left, right, block, block == 1 ? 40 : 3 });
        }

    // The cases below run one after another on the same cores, each from the state the one
    // before left.
    const Side rest{};
    Side glidingRight = rest;
    glidingRight.gain = 0.95f;
    glidingRight.treble = 0.1f;
    Side silent = rest;
    silent.signal = Signal::silence;
    Side burst = rest;
    burst.signal = Signal::burst;
    burst.level = 1.0;
    Side otherModel = rest;
    otherModel.preamp = 7;
    Side otherTonestack = rest;
    otherTonestack.tonestackType = 8;
    Side dry = rest;
    dry.dryLevel = 0.6f;
    Side off = rest;
    off.amplifierOn = false;
    Side stomp = rest;
    stomp.od808On = true;
    cases.push_back({ "both at rest", rest, rest, 128, 4 });
    cases.push_back({ "the right knobs change: one side glides", rest, glidingRight, 7, 30 });
    cases.push_back({ "the right glides on at block size 512", rest, glidingRight, 512, 2 });
    cases.push_back({ "silence left, full-scale burst right", silent, burst, 128, 4 });
    cases.push_back({ "another preamplifier on the right (one after the other)", rest, otherModel, 128, 4 });
    cases.push_back({ "another tonestack on the right (one after the other)", rest, otherTonestack, 7, 20 });
    cases.push_back({ "the same again after the change back", rest, rest, 128, 4 });
    cases.push_back({ "dry level on the left", dry, rest, 128, 4 });
    cases.push_back({ "dry level on both", dry, dry, 1, 40 });
    cases.push_back({ "amplifier off on the right", rest, off, 128, 4 });
    cases.push_back({ "amplifier off on both", off, off, 7, 20 });
    cases.push_back({ "a stomp on the left", stomp, rest, 512, 2 });

    // The pre-equalisers: as many sections of other bands; a shelf back at 0 dB that still runs
    // while it rings (as many sections as the other side's two shelves), then one on the right
    // that rings out and passes its input (fewer sections than the left); one bypassed.
    Side lowShelf = rest;
    lowShelf.lowShelf = 0.8f;
    Side highShelf = rest;
    highShelf.highShelf = 0.2f;
    Side bothShelves = highShelf;
    bothShelves.lowShelf = 0.3f;
    Side lowShelfOnly = bothShelves;
    lowShelfOnly.highShelf = 0.5f;
    Side preEqOff = lowShelf;
    preEqOff.preEqOn = false;
    cases.push_back({ "pre-equalisers with other bands", lowShelf, highShelf, 128, 4 });
    cases.push_back({ "a left shelf back to 0 dB still rings beside both on the right", highShelf, bothShelves, 7, 20 });
    cases.push_back({ "a right shelf back to 0 dB rings out, then passes", bothShelves, lowShelfOnly, 512, 12 });
    cases.push_back({ "pre-equaliser bypassed on the left", preEqOff, lowShelf, 128, 4 });
    cases.push_back({ "pre-equaliser on again", lowShelf, lowShelf, 1, 40 });
    return cases;
}

} // namespace

TEST(RigvaleCorePair, EachChannelIsBitIdenticalToItsCoreAlone)
{
    Twins twins;
    for (const PairCase& c : pairCases())
    {
        SCOPED_TRACE(c.name + ", block " + std::to_string(c.block));
        twins.set(c.left, c.right, c.block * c.blocks);
        for (int b = 0; b < c.blocks; ++b)
        {
            ASSERT_TRUE(twins.run(c.block)) << "the pair entry declined a block of an On core";
            ASSERT_TRUE(twins.same(0, c.block)) << "left, block " << b;
            ASSERT_TRUE(twins.same(1, c.block)) << "right, block " << b;
        }
    }
    // The silence and burst cases reached the cores: the outputs are not trivially equal zeros.
    double energy = 0.0;
    for (double v : twins.pairedOut[0])
        energy += v * v;
    EXPECT_GT(energy, 0.0);
}

TEST(RigvaleCorePair, DeclinesBlocksACoreWouldNotProcessWhole)
{
    Twins twins;
    const Side side{};
    twins.set(side, side, 5 * 64);
    ASSERT_TRUE(twins.run(64));

    // A core bypassed by its owner: the pair declines, each runs its own status.
    twins.paired[1]->setStatus(UnitStatus::Bypassed);
    twins.alone[1]->setStatus(UnitStatus::Bypassed);
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_FALSE(twins.run(64));
        EXPECT_TRUE(twins.same(0, 64));
        EXPECT_TRUE(twins.same(1, 64));
    }
    twins.paired[1]->setStatus(UnitStatus::On);
    twins.alone[1]->setStatus(UnitStatus::On);
    EXPECT_TRUE(twins.run(64));
    EXPECT_TRUE(twins.same(0, 64));
    EXPECT_TRUE(twins.same(1, 64));

    // A block longer than the cores are prepared for goes through in slices, one core at a time.
    std::vector<double> inL(2 * preparedBlock, 0.1), inR(2 * preparedBlock, -0.1), out(2 * preparedBlock, 7.0);
    EXPECT_FALSE(twins.paired[0]->processMonoPair(*twins.paired[1], inL.data(), out.data(), inR.data(), out.data(), 2 * preparedBlock));
    EXPECT_EQ(out[0], 7.0) << "a declined block is left as it was";
}

TEST(RigvaleCorePair, PairEntryAllocatesNothing)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "no allocation counter in the sanitizer builds";
    Twins twins;
    Side left{};
    Side right{ .preamp = 5, .gain = 0.8f, .dryLevel = 0.5f };
    twins.set(left, right, 128);
    twins.run(128);
    right.treble = 0.9f;
    twins.set(left, right, 128);
    long allocations = 0;
    {
        AllocationCounter::Scope scope;
        for (int b = 0; b < 8; ++b)
            twins.paired[0]->processMonoPair(*twins.paired[1], twins.in[0].data(), twins.pairedOut[0].data(), twins.in[1].data(),
                                             twins.pairedOut[1].data(), 128);
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
}

// The rig's stereo path: two cores inside the oversampler at four times 48 kHz, as the chain runs
// them, against each core alone in its own oversampler.
TEST(RigvaleCorePair, OversampledStereoEqualsEachChannelAlone)
{
    auto makeWrapper = [](int cores) {
        auto wrapper = std::make_unique<PolyphaseIIROversamplerWrapper<double, 1>>(makeDefaultPolyphasePrototypes(), 44100.0f);
        for (int c = 0; c < cores; ++c)
            wrapper->addProcessor(new RigvaleCore(44100.0f));
        wrapper->setSampleRate(48000.0f);
        wrapper->setOversamplingFactor(4);
        wrapper->setBlockSize(128);
        return wrapper;
    };
    auto stereo = makeWrapper(2);
    std::unique_ptr<PolyphaseIIROversamplerWrapper<double, 1>> mono[2] = { makeWrapper(1), makeWrapper(1) };
    auto core = [](PolyphaseIIROversamplerWrapper<double, 1>& w, int c) -> RigvaleCore& {
        return static_cast<RigvaleCore&>(*w.getProcessors()[c]);
    };
    for (int c = 0; c < 2; ++c)
        for (RigvaleCore* each : { &core(*stereo, c), &core(*mono[c], 0) })
        {
            each->setParameter(preampGain, c == 0 ? 0.4f : 0.85f);
            each->setPreampIndex(c == 0 ? 5 : 6);
        }

    const auto noise = SignalKit::randomSignal<double>(128 * 12, 3);
    std::vector<double> x[2] = { std::vector<double>(128), std::vector<double>(128) };
    std::vector<double> y[2] = { std::vector<double>(128), std::vector<double>(128) };
    for (int b = 0; b < 12; ++b)
    {
        // The right core switches to the left's model after four blocks: first one after the
        // other, then as a pair.
        if (b == 4)
            for (RigvaleCore* each : { &core(*stereo, 1), &core(*mono[1], 0) })
                each->setPreampIndex(5);
        for (int i = 0; i < 128; ++i)
        {
            x[0][(size_t)i] = 0.6 * noise[(size_t)(b * 128 + i)];
            x[1][(size_t)i] = std::sin(0.05 * (b * 128 + i));
        }
        stereo->processStereo(x[0].data(), x[1].data(), y[0].data(), y[1].data(), 128);
        for (int c = 0; c < 2; ++c)
        {
            std::vector<double> alone(128);
            mono[c]->processMono(x[c].data(), alone.data(), 128);
            ASSERT_EQ(std::memcmp(alone.data(), y[c].data(), sizeof(double) * 128), 0) << "channel " << c << ", block " << b;
        }
    }
}
