#include "Source/amp/DefaultPoweramp.h"
#include "tests/dsp/AllocationCounter.h"
#include "tests/dsp/PairTestKit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace Ostrum;
using PairTestKit::Signal;

namespace
{

// One channel's settings; every parameter normalised as the model takes them.
struct Side
{
    int tube = valveEL34;
    float resonance = 0.5f, presence = 0.5f, bias = 0.5f, sag = 0.0f, level = 0.5f;
    Signal signal = Signal::guitar;
    double peak = 1.0;
};

// What changes on one side after the first block.
enum class Change
{
    none,
    presenceLeft, // the filter glides on the left while the right rests
    resonanceRight,
    tubeRight,
    sagLeft,
    biasAndLevelRight
};

struct Case
{
    const char* name;
    Side left, right;
    int block;
    Change change;
    bool inPlace;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void apply(DefaultPoweramp& amp, const Side& s)
{
    amp.setTube(s.tube);
    amp.setParameter(DefaultPoweramp::resonanceParameter, s.resonance);
    amp.setParameter(DefaultPoweramp::presenceParameter, s.presence);
    amp.setParameter(DefaultPoweramp::biasParameter, s.bias);
    amp.setParameter(DefaultPoweramp::sagParameter, s.sag);
    amp.setParameter(DefaultPoweramp::levelParameter, s.level);
}

void change(DefaultPoweramp& left, DefaultPoweramp& right, Change c)
{
    switch (c)
    {
        case Change::none: break;
        case Change::presenceLeft: left.setParameter(DefaultPoweramp::presenceParameter, 0.95f); break;
        case Change::resonanceRight: right.setParameter(DefaultPoweramp::resonanceParameter, 0.05f); break;
        case Change::tubeRight: right.setTube((right.getTube() + 2) % 5); break;
        case Change::sagLeft: left.setParameter(DefaultPoweramp::sagParameter, 1.0f); break;
        case Change::biasAndLevelRight:
            right.setParameter(DefaultPoweramp::biasParameter, 0.9f);
            right.setParameter(DefaultPoweramp::levelParameter, 0.8f);
            break;
    }
}

// A left and a right amplifier as the core builds them, at 4x 48 kHz.
struct Channels
{
    explicit Channels(const Case& c) : left(192000.0f), right(192000.0f)
    {
        apply(left, c.left);
        apply(right, c.right);
    }
    DefaultPoweramp left, right;
};

const Case cases[] = {
    { "SameSettings", {}, {}, 512, Change::none, true },
    { "DifferentSignalsAndKnobs",
      { valveEL34, 0.2f, 0.8f, 0.3f, 0.0f, 0.6f, Signal::guitar, 30.0 },
      { valveEL34, 0.7f, 0.1f, 0.6f, 0.0f, 0.4f, Signal::burst, 80.0 },
      512,
      Change::none,
      false },
    { "SilenceBesideFullScale", { .signal = Signal::silence }, { .signal = Signal::burst, .peak = 100.0 }, 128, Change::none, true },
    { "GlideOnTheLeftOnly", { .peak = 20.0 }, { .peak = 5.0 }, 128, Change::presenceLeft, true },
    { "GlideOnTheRightOnly", {}, { .signal = Signal::burst }, 7, Change::resonanceRight, false },
    { "TubeChangeOnOneSide", { .peak = 10.0 }, { .tube = valve6L6, .peak = 10.0 }, 512, Change::tubeRight, true },
    { "DifferentTubes", { .tube = valveKT88 }, { .tube = valveEL84 }, 128, Change::none, false },
    { "SagChangeOnOneSide", { .peak = 150.0 }, { .sag = 1.0f, .peak = 150.0 }, 128, Change::sagLeft, true },
    { "BiasAndLevelOnOneSide", { .peak = 3.0 }, { .peak = 3.0 }, 7, Change::biasAndLevelRight, false },
    { "SingleSamples",
      { .sag = 0.5f, .peak = 60.0 },
      { .sag = 0.5f, .signal = Signal::burst, .peak = 60.0 },
      1,
      Change::presenceLeft,
      true },
};

class PowerampPair : public testing::TestWithParam<Case>
{
};

// The paired entry against the two channels one after the other, from the same start: the outputs
// of every block and, through the blocks after the change, the state each side carries.
TEST_P(PowerampPair, MatchesTheChannelsOneAfterTheOther)
{
    const Case& c = GetParam();
    Channels sequential(c), paired(c);
    const int blocks = c.block == 1 ? 600 : 6;
    const size_t total = (size_t)(c.block * blocks);
    const auto inL = PairTestKit::makeSignal(c.left.signal, total, c.left.peak, 1);
    const auto inR = PairTestKit::makeSignal(c.right.signal, total, c.right.peak, 2);

    std::vector<double> seqL(total), seqR(total), pairL(total), pairR(total);
    for (int b = 0; b < blocks; ++b)
    {
        if (b == 1)
        {
            change(sequential.left, sequential.right, c.change);
            change(paired.left, paired.right, c.change);
        }
        const size_t at = (size_t)(b * c.block);
        sequential.left.process(inL.data() + at, seqL.data() + at, c.block);
        sequential.right.process(inR.data() + at, seqR.data() + at, c.block);
        if (c.inPlace)
        {
            std::copy(inL.begin() + (long)at, inL.begin() + (long)at + c.block, pairL.begin() + (long)at);
            std::copy(inR.begin() + (long)at, inR.begin() + (long)at + c.block, pairR.begin() + (long)at);
            paired.left.processPaired(paired.right, pairL.data() + at, pairL.data() + at, pairR.data() + at, pairR.data() + at, c.block);
        }
        else
            paired.left.processPaired(paired.right, inL.data() + at, pairL.data() + at, inR.data() + at, pairR.data() + at, c.block);
    }
    EXPECT_TRUE(PairTestKit::sameBits(seqL, pairL)) << "left first differs at " << PairTestKit::firstDifference(seqL, pairL);
    EXPECT_TRUE(PairTestKit::sameBits(seqR, pairR)) << "right first differs at " << PairTestKit::firstDifference(seqR, pairR);

    // The outputs can agree while the state does not (a stale smoother step, say): one more block
    // through the single entry shows it.
    for (auto* v : { &seqL, &seqR, &pairL, &pairR })
        v->assign((size_t)c.block, 0.7);
    sequential.left.process(seqL.data(), seqL.data(), c.block);
    sequential.right.process(seqR.data(), seqR.data(), c.block);
    paired.left.process(pairL.data(), pairL.data(), c.block);
    paired.right.process(pairR.data(), pairR.data(), c.block);
    EXPECT_TRUE(PairTestKit::sameBits(seqL, pairL));
    EXPECT_TRUE(PairTestKit::sameBits(seqR, pairR));
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerampPair, testing::ValuesIn(cases), [](const auto& info) { return std::string(info.param.name); });

TEST(PowerampPairAllocation, PairedBlocksAllocateNothing)
{
    DefaultPoweramp left(192000.0f), right(192000.0f);
    right.setParameter(DefaultPoweramp::sagParameter, 0.7f);
    std::vector<double> l = PairTestKit::makeSignal(Signal::guitar, 512, 40.0, 3), r = l;
    left.processPaired(right, l.data(), l.data(), r.data(), r.data(), 512);
    left.setParameter(DefaultPoweramp::presenceParameter, 0.1f);
    AllocationCounter::Scope scope;
    for (int b = 0; b < 8; ++b)
        left.processPaired(right, l.data(), l.data(), r.data(), r.data(), 512);
    EXPECT_EQ(scope.count(), 0);
}

} // namespace
