#include "Source/amp/DefaultPoweramp.h"
#include "tests/amp/QuadsTestKit.h"
#include "tests/dsp/AllocationCounter.h"
#include "tests/dsp/PairTestKit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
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

// A left and a right amplifier as the core builds them, at 4x 48 kHz, with the loops of four
// samples or without.
struct Channels
{
    Channels(const Case& c, bool quads) : left(192000.0f), right(192000.0f)
    {
        apply(left, c.left);
        apply(right, c.right);
        left.getStage().setQuads(quads);
        right.getStage().setQuads(quads);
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
    // The sag detectors follow a piece behind the valves: a block that ends in a part piece,
    // with both compressors at work.
    { "SagOnBothSidesWithAPartPiece",
      { .sag = 0.3f, .peak = 200.0 },
      { .sag = 0.8f, .signal = Signal::burst, .peak = 250.0 },
      100,
      Change::sagLeft,
      false },
    { "BiasAndLevelOnOneSide", { .peak = 3.0 }, { .peak = 3.0 }, 7, Change::biasAndLevelRight, false },
    // Both filters at rest, stepped in the stages' loop, through blocks that end in part groups of
    // four and part pieces, with the valves driven past their curves' ends.
    { "HardSwingsThroughPartGroups",
      { .tube = valveEL84, .sag = 0.6f, .signal = Signal::burst, .peak = 400.0 },
      { .tube = valveKT88, .sag = 0.2f, .peak = 300.0 },
      67,
      Change::tubeRight,
      true },
    { "SingleSamples",
      { .sag = 0.5f, .peak = 60.0 },
      { .sag = 0.5f, .signal = Signal::burst, .peak = 60.0 },
      1,
      Change::presenceLeft,
      true },
};

class PowerampPair : public testing::TestWithParam<QuadsTestKit::WithQuads<Case>>
{
};

// The paired entry against the two channels' plain forms (processPlain) one after the other, from
// the same start: the outputs of every block and, through the blocks after the change, the state each side carries; with the
// loops of four samples (where the processor has AVX2) and without.
TEST_P(PowerampPair, MatchesTheChannelsOneAfterTheOther)
{
    const Case& c = std::get<0>(GetParam());
    const bool quads = std::get<1>(GetParam());
    if (quads && !pushPullQuadsSupported())
        GTEST_SKIP() << "this processor has no AVX2";
    Channels sequential(c, quads), paired(c, quads);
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
        sequential.left.processPlain(inL.data() + at, seqL.data() + at, c.block);
        sequential.right.processPlain(inR.data() + at, seqR.data() + at, c.block);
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

INSTANTIATE_TEST_SUITE_P(Cases, PowerampPair, testing::Combine(testing::ValuesIn(cases), testing::Bool()), QuadsTestKit::CaseName());

// The push-pull stages alone, where the pair runs as one two-lane recurrence (or, with quads,
// each pair's curves four samples at a time): each side's own type, bias and signal, from
// whispers to swings that drive the grids past both ends of the curves' splines onto their
// straight continuations (on one side only, or both), a type change on one side between blocks,
// blocks that end in part groups of four.
struct StageSide
{
    int tube = valveEL34;
    double bias = -45.0;
    Signal signal = Signal::guitar;
    double peak = 40.0;
};

struct StageCase
{
    const char* name;
    StageSide left, right;
    int block;
    bool tubeChangeRight = false;
};

void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }

const StageCase stageCases[] = {
    { "SameTypeAndBias", {}, { .peak = 40.0 }, 512 },
    { "EveryTypeBesideAnother", { .tube = valveKT88 }, { .tube = valveEL84 }, 128 },
    { "SixL6BesideKT77", { .tube = valve6L6, .peak = 90.0 }, { .tube = valveKT77, .signal = Signal::burst, .peak = 20.0 }, 7 },
    { "BiasPerSide", { .bias = -60.0 }, { .bias = -30.0 }, 128 },
    { "QuietBesideHard", { .peak = 0.01 }, { .signal = Signal::burst, .peak = 400.0 }, 512 },
    { "BothPastTheSplines",
      { .tube = valveEL84, .signal = Signal::burst, .peak = 600.0 },
      { .signal = Signal::burst, .peak = 300.0 },
      128 },
    { "SilenceBesideGuitar", { .signal = Signal::silence }, { .tube = valveKT88, .bias = -52.0 }, 7 },
    { "TypeChangeOnTheRight", { .peak = 60.0 }, { .tube = valve6L6, .peak = 60.0 }, 128, true },
    { "SingleSamples", { .tube = valveKT77, .bias = -38.0 }, { .signal = Signal::burst, .peak = 250.0 }, 1, true },
    { "PartGroupsAndPieces",
      { .tube = valveEL84, .peak = 200.0 },
      { .tube = valveKT88, .signal = Signal::burst, .peak = 500.0 },
      67,
      true },
};

// The stage's samples one at a time through the pair's own formula for one sample
// (BasePushPullCoupledStages::process of two grid voltages), no loop of the stage's.
void referenceStage(DefaultPowerStage& stage, double* x, int n)
{
    const int type = stage.getTube();
    const double bias = stage.getBias() + DefaultPowerStage::tubeOffset[(size_t)type];
    BasePushPullCoupledStages& pair = stage.getStages(type);
    for (int i = 0; i < n; ++i)
        x[i] = pair.process(bias + x[i], bias + DefaultPowerStage::phaseGain * x[i]);
}

class PushPullPair : public testing::TestWithParam<QuadsTestKit::WithQuads<StageCase>>
{
};

// Outputs of every block, the coupling state of every type on both sides after, and one more
// block through the single entry, for the pair against the stages one after the other and both
// against the formula for one sample; with the loops of four samples (where the processor has
// AVX2) and without.
TEST_P(PushPullPair, MatchesTheStagesOneAfterTheOther)
{
    const StageCase& c = std::get<0>(GetParam());
    const bool quads = std::get<1>(GetParam());
    if (quads && !pushPullQuadsSupported())
        GTEST_SKIP() << "this processor has no AVX2";
    DefaultPowerStage reference[2] = { DefaultPowerStage(192000.0), DefaultPowerStage(192000.0) };
    DefaultPowerStage sequential[2] = { DefaultPowerStage(192000.0), DefaultPowerStage(192000.0) };
    DefaultPowerStage paired[2] = { DefaultPowerStage(192000.0), DefaultPowerStage(192000.0) };
    const StageSide* sides[2] = { &c.left, &c.right };
    for (int s = 0; s < 2; ++s)
        for (DefaultPowerStage* stage : { &reference[s], &sequential[s], &paired[s] })
        {
            stage->setTube(sides[s]->tube);
            stage->setBias(sides[s]->bias);
            stage->setQuads(quads);
        }
    const int blocks = c.block == 1 ? 600 : 6;
    const size_t total = (size_t)(c.block * blocks);
    std::vector<double> ref[2], seq[2], pair[2];
    for (int s = 0; s < 2; ++s)
        ref[s] = seq[s] = pair[s] = PairTestKit::makeSignal(sides[s]->signal, total, sides[s]->peak, 5 + (unsigned)s);
    for (int b = 0; b < blocks; ++b)
    {
        if (b == blocks / 2 && c.tubeChangeRight)
            for (DefaultPowerStage* stage : { &reference[1], &sequential[1], &paired[1] })
                stage->setTube((stage->getTube() + 3) % valveTypeCount);
        const size_t at = (size_t)(b * c.block);
        for (int s = 0; s < 2; ++s)
        {
            referenceStage(reference[s], ref[s].data() + at, c.block);
            sequential[s].process(seq[s].data() + at, c.block);
        }
        DefaultPowerStage::processPair(paired[0], pair[0].data() + at, paired[1], pair[1].data() + at, c.block);
    }
    for (int s = 0; s < 2; ++s)
    {
        SCOPED_TRACE(s == 0 ? "left" : "right");
        EXPECT_TRUE(PairTestKit::sameBits(ref[s], seq[s])) << "alone first differs at " << PairTestKit::firstDifference(ref[s], seq[s]);
        EXPECT_TRUE(PairTestKit::sameBits(ref[s], pair[s])) << "paired first differs at " << PairTestKit::firstDifference(ref[s], pair[s]);
        for (int type = 0; type < valveTypeCount; ++type)
        {
            const std::vector<double> expected = { reference[s].getStages(type).getPreviousDifference(),
                                                   reference[s].getStages(type).getPreviousOutput() };
            for (DefaultPowerStage* stage : { &sequential[s], &paired[s] })
                EXPECT_TRUE(PairTestKit::sameBits(
                    expected, { stage->getStages(type).getPreviousDifference(), stage->getStages(type).getPreviousOutput() }))
                    << "state of type " << type;
        }
        seq[s].assign((size_t)c.block, 0.7);
        pair[s] = seq[s];
        sequential[s].process(seq[s].data(), c.block);
        paired[s].process(pair[s].data(), c.block);
        EXPECT_TRUE(PairTestKit::sameBits(seq[s], pair[s]));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PushPullPair, testing::Combine(testing::ValuesIn(stageCases), testing::Bool()), QuadsTestKit::CaseName());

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
