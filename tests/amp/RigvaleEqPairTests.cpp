// Two channels' equalisers run as a pair give, per channel and to the last bit, what each gives
// alone through processMono: outputs, the memory of every section (running or passing its input)
// and the choice of the running sections, whatever each side is set to and however its bands move
// between running and passing.

#include "Source/amp/RigvaleEq.h"
#include "tests/dsp/AllocationCounter.h"
#include "tests/dsp/PairTestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace Ostrum;
using PairTestKit::Signal;

namespace
{

// One channel's knobs, normalised as the equaliser takes them (0.5 is 0 dB on the gains).
struct Side
{
    float highPass = 0.0f, lowShelfGain = 0.5f, peak1Gain = 0.5f, peak2Gain = 0.5f, peak2Q = 0.5f, highShelfGain = 0.5f;
    float lowPass = 1.0f, level = 0.5f;
    Signal signal = Signal::guitar;
    double peak = 1.0;
};

// What changes after the first third of the blocks.
enum class Change
{
    none,
    highShelfBackToZeroLeft, // a band rings out, then passes its input, on one side only
    peak1OnRight,            // a passing band joins in again from its memory
    frequencyAndLevelLeft,
    bypassRight, // the pair declines: each runs its own status
};

struct Case
{
    const char* name;
    Side left, right;
    int block;
    Change change = Change::none;
    bool inPlace = true;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void apply(RigvaleEq& eq, const Side& s)
{
    eq.setParameter(RigvaleEq::highPassFrequencyParameter, s.highPass);
    eq.setParameter(RigvaleEq::lowShelfGainParameter, s.lowShelfGain);
    eq.setParameter(RigvaleEq::peak1GainParameter, s.peak1Gain);
    eq.setParameter(RigvaleEq::peak2GainParameter, s.peak2Gain);
    eq.setParameter(RigvaleEq::peak2QParameter, s.peak2Q);
    eq.setParameter(RigvaleEq::highShelfGainParameter, s.highShelfGain);
    eq.setParameter(RigvaleEq::lowPassFrequencyParameter, s.lowPass);
    eq.setParameter(RigvaleEq::levelParameter, s.level);
}

void change(RigvaleEq& left, RigvaleEq& right, Change c)
{
    switch (c)
    {
        case Change::none: break;
        case Change::highShelfBackToZeroLeft: left.setParameter(RigvaleEq::highShelfGainParameter, 0.5f); break;
        case Change::peak1OnRight: right.setParameter(RigvaleEq::peak1GainParameter, 0.15f); break;
        case Change::frequencyAndLevelLeft:
            left.setParameter(RigvaleEq::highPassFrequencyParameter, 0.6f);
            left.setParameter(RigvaleEq::levelParameter, 0.8f);
            break;
        case Change::bypassRight: right.setParameter(RigvaleEq::statusParameter, 0.0f); break;
    }
}

// Every band away from 0 dB, so that every section runs and shows the memory it kept.
void openEveryBand(RigvaleEq& eq)
{
    for (int index : { RigvaleEq::lowShelfGainParameter, RigvaleEq::peak1GainParameter, RigvaleEq::peak2GainParameter,
                       RigvaleEq::highShelfGainParameter })
        eq.setParameter(index, 0.3f);
    eq.setParameter(RigvaleEq::statusParameter, 1.0f);
}

std::unique_ptr<RigvaleEq> makeEq()
{
    auto eq = std::make_unique<RigvaleEq>(String::fromUTF8("Rigvale Eq"), 44100.0f);
    eq->setSampleRate(48000.0f);
    eq->setBlockSize(512);
    return eq;
}

const Case cases[] = {
    { "Defaults", {}, {}, 128 },
    { "DifferentSignalsAndLevels",
      { .level = 0.8f, .peak = 0.01 },
      { .level = 0.2f, .signal = Signal::burst, .peak = 30.0 },
      512,
      Change::none,
      false },
    { "AsManySectionsOfOtherBands", { .lowShelfGain = 0.9f }, { .peak2Gain = 0.1f, .peak2Q = 0.9f }, 7 },
    { "MoreSectionsOnOneSide", { .peak1Gain = 0.8f, .highShelfGain = 0.3f }, { .signal = Signal::burst }, 128, Change::none, false },
    { "EveryBandBesideNone",
      { .highPass = 0.4f, .lowShelfGain = 0.2f, .peak1Gain = 0.7f, .peak2Gain = 0.6f, .highShelfGain = 0.9f, .lowPass = 0.3f },
      { .signal = Signal::silence },
      512 },
    { "ABandRingsOutOnTheLeft", { .highShelfGain = 0.95f, .peak = 3.0 }, { .highShelfGain = 0.95f }, 128, Change::highShelfBackToZeroLeft },
    { "ABandRingsOutInSingleSamples", { .highShelfGain = 0.95f }, { .signal = Signal::burst }, 1, Change::highShelfBackToZeroLeft },
    { "ABandJoinsInOnTheRight", {}, { .peak = 5.0 }, 7, Change::peak1OnRight, false },
    { "FrequencyAndLevelOnTheLeft", { .peak1Gain = 0.7f }, { .peak1Gain = 0.7f }, 512, Change::frequencyAndLevelLeft },
    { "BypassedOnTheRight", { .lowShelfGain = 0.7f }, { .lowShelfGain = 0.7f }, 128, Change::bypassRight },
};

class RigvaleEqPair : public testing::TestWithParam<Case>
{
};

TEST_P(RigvaleEqPair, MatchesTheChannelsOneAfterTheOther)
{
    const Case& c = GetParam();
    std::unique_ptr<RigvaleEq> sequential[2] = { makeEq(), makeEq() }, paired[2] = { makeEq(), makeEq() };
    const Side* sides[2] = { &c.left, &c.right };
    for (int s = 0; s < 2; ++s)
    {
        apply(*sequential[s], *sides[s]);
        apply(*paired[s], *sides[s]);
    }
    const int blocks = c.block == 1 ? 6000 : c.block == 7 ? 900 : 60;
    const size_t total = (size_t)(c.block * blocks);
    std::vector<double> in[2], seq[2], pair[2];
    for (int s = 0; s < 2; ++s)
    {
        in[s] = PairTestKit::makeSignal(sides[s]->signal, total, sides[s]->peak, 3 + (unsigned)s);
        seq[s].assign(total, 0.0);
        pair[s] = c.inPlace ? in[s] : seq[s];
    }
    // Whether the running sections of a side ever changed, and whether the pair ever declined.
    bool switched[2] = { false, false };
    bool declined = false;
    int runningBefore[2] = { -1, -1 };
    for (int b = 0; b < blocks; ++b)
    {
        if (b == blocks / 3)
            for (auto* eqs : { sequential, paired })
                change(*eqs[0], *eqs[1], c.change);
        const size_t at = (size_t)(b * c.block);
        for (int s = 0; s < 2; ++s)
            sequential[s]->processMono(in[s].data() + at, seq[s].data() + at, c.block);
        const double* x[2] = { (c.inPlace ? pair : in)[0].data() + at, (c.inPlace ? pair : in)[1].data() + at };
        if (!paired[0]->processMonoPair(*paired[1], x[0], pair[0].data() + at, x[1], pair[1].data() + at, c.block))
        {
            declined = true;
            for (int s = 0; s < 2; ++s)
                paired[s]->processMono(x[s], pair[s].data() + at, c.block);
        }
        for (int s = 0; s < 2; ++s)
        {
            ASSERT_EQ(paired[s]->getRunningSectionCount(), sequential[s]->getRunningSectionCount()) << "side " << s << ", block " << b;
            const int count = sequential[s]->getRunningSectionCount();
            switched[s] = switched[s] || (runningBefore[s] >= 0 && count != runningBefore[s]);
            runningBefore[s] = count;
        }
    }
    // The fixture reaches what the case names.
    if (c.change == Change::highShelfBackToZeroLeft)
    {
        EXPECT_TRUE(switched[0]) << "the band never came to pass its input";
    }
    if (c.change == Change::peak1OnRight)
    {
        EXPECT_TRUE(switched[1]);
    }
    EXPECT_EQ(declined, c.change == Change::bypassRight);

    for (int s = 0; s < 2; ++s)
    {
        SCOPED_TRACE(s == 0 ? "left" : "right");
        EXPECT_TRUE(PairTestKit::sameBits(seq[s], pair[s])) << "first differs at " << PairTestKit::firstDifference(seq[s], pair[s]);
        // The memory of every section, passing ones included: with every band open, one more
        // block alone from a step.
        openEveryBand(*sequential[s]);
        openEveryBand(*paired[s]);
        seq[s].assign(512, 0.7);
        pair[s] = seq[s];
        sequential[s]->processMono(seq[s].data(), seq[s].data(), 512);
        paired[s]->processMono(pair[s].data(), pair[s].data(), 512);
        EXPECT_TRUE(PairTestKit::sameBits(seq[s], pair[s]));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RigvaleEqPair, testing::ValuesIn(cases), [](const auto& info) { return std::string(info.param.name); });

TEST(RigvaleEqPairAllocation, PairedBlocksAllocateNothing)
{
    auto left = makeEq(), right = makeEq();
    right->setParameter(RigvaleEq::peak1GainParameter, 0.8f);
    std::vector<double> l = PairTestKit::makeSignal(Signal::guitar, 512, 1.0, 3), r = l;
    left->processMonoPair(*right, l.data(), l.data(), r.data(), r.data(), 512);
    left->setParameter(RigvaleEq::highShelfGainParameter, 0.1f);
    AllocationCounter::Scope scope;
    for (int b = 0; b < 8; ++b)
        EXPECT_TRUE(left->processMonoPair(*right, l.data(), l.data(), r.data(), r.data(), 512));
    EXPECT_EQ(scope.count(), 0);
}

} // namespace
