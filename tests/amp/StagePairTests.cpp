// Two valve stages run as a pair (the left and the right of a stereo chain in one loop, or as
// the two lanes of one vector recurrence) must give, to the last bit, the outputs and the state of
// running them one after the other: the pair only reorders independent work. Every triode and
// every transfer stage record of every model is run with different signals on the two sides,
// signals chosen to send the two sides down different paths of a sample, in place and not, in
// blocks of several sizes, and so are pairs of different records that share a kernel; a block run
// singly after the pair shows that the state the pair left behind is the sequential one,
// including the parts of it the record does not show.

#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"
#include "Source/amp/generated/PreampStages.h"

#include "tests/dsp/SignalKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using namespace Ostrum;

constexpr float rate = 176400.0f;
constexpr int length = 1100;

// A plucked note with some noise at the given peak voltage.
std::vector<double> guitar(double peak, double hz, unsigned seed)
{
    const std::vector<double> noise = SignalKit::randomSignal<double>(length, seed);
    std::vector<double> x(length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / (double)rate;
        x[(size_t)i] = peak * std::exp(-30.0 * t) * (0.9 * std::sin(2.0 * M_PI * hz * t) + 0.1 * noise[(size_t)i]);
    }
    return x;
}

// Full-scale swings of a hundred volts between stretches of silence.
std::vector<double> burst()
{
    std::vector<double> x(length, 0.0);
    for (int i = 300; i < 700; ++i)
        x[(size_t)i] = 100.0 * std::sin(2.0 * M_PI * 3000.0 * i / (double)rate);
    return x;
}

// A straight line from one voltage to another over the signal.
std::vector<double> sweep(double from, double to)
{
    std::vector<double> x(length);
    for (int i = 0; i < length; ++i)
        x[(size_t)i] = from + (to - from) * i / (length - 1);
    return x;
}

// A sine of the given peak voltage, from the first sample on.
std::vector<double> sine(double peak, double hz)
{
    std::vector<double> x(length);
    for (int i = 0; i < length; ++i)
        x[(size_t)i] = peak * std::sin(2.0 * M_PI * hz * i / (double)rate);
    return x;
}

struct SignalPair
{
    const char* name;
    std::vector<double> left, right;
};

const std::vector<SignalPair>& signalPairs()
{
    const std::vector<double> silence(length, 0.0);
    static const std::vector<SignalPair> pairs = {
        { "guitar at 0.5 V and 5 V", guitar(0.5, 110.0, 1), guitar(5.0, 147.0, 2) },
        { "guitar at 60 V and silence", guitar(60.0, 82.0, 3), silence },
        { "burst and guitar at 2 V", burst(), guitar(2.0, 196.0, 4) },
        // The two sides on different paths of a sample, each way round: a slow sweep from below
        // the plate-current table through cut-off (and the intervals around it where the grid
        // law's weight changes) into grid current, against silence at the operating point, whose
        // steps are too short for the difference quotient.
        { "slow sweep through cut-off and silence", sweep(-10.0, 10.0), silence },
        { "silence and slow sweep through cut-off", silence, sweep(-10.0, 10.0) },
        // A steep sweep past the knees of the grid current and of its solution, and off the top
        // of the table, against a signal that stays inside.
        { "steep sweep past the knees and guitar at 2 V", sweep(-60.0, 900.0), guitar(2.0, 220.0, 5) },
        { "guitar at 2 V and steep sweep past the knees", guitar(2.0, 220.0, 6), sweep(-60.0, 900.0) },
        // Grid current on a slow creep: the grid law compresses the input's steps, long enough
        // for the quotient, into steps of the effective grid voltage that are not.
        { "slow creep in grid current and guitar at 2 V", sweep(5.0, 5.05), guitar(2.0, 330.0, 7) },
        { "silence on both sides", silence, silence },
        { "hard drive on both sides", sine(400.0, 1000.0), sine(300.0, 1300.0) },
    };
    return pairs;
}

// The transfer stages' lanes take each form of the mean and each side of the table by a per-lane
// choice, so their signals also drive one lane through a form the other does not take: swings
// past every table's ends, a sweep across all of them with noise (a lane going in and out of its
// table from sample to sample), and signals for the closer forms of the mean. A staircase holds
// each level, so its steps are zero after spans that are not (the midpoint form of the step), as
// are half the steps of an uneven rise; an alternation at half the rate comes back to where it
// was (the folded form over a ramp); noise of a fraction of a millivolt and a constant have spans
// of under a millivolt (the curve at the centroid); an uneven rise and a creep have steps and
// spans on either side of the thresholds.
std::vector<double> noiseAround(double level, double size, unsigned seed)
{
    std::vector<double> x = SignalKit::randomSignal<double>(length, seed);
    for (double& v : x)
        v = level + size * v;
    return x;
}

std::vector<double> sweepWithNoise()
{
    std::vector<double> x = sweep(-420.0, 420.0);
    const std::vector<double> noise = noiseAround(0.0, 0.5, 5);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += noise[i];
    return x;
}

std::vector<double> staircase()
{
    const std::vector<double> levels = noiseAround(0.0, 10.0, 6);
    std::vector<double> x(length);
    for (int i = 0; i < length; ++i)
        x[(size_t)i] = levels[(size_t)(i / 5 * 5)];
    return x;
}

// Steps of 50 mV and steps of up to 20 uV in turn: spans wide enough for the quotient after steps
// short enough for the midpoint, and steps on either side of the shortest quotient step.
std::vector<double> unevenRise()
{
    const std::vector<double> small = noiseAround(0.0, 2e-5, 12);
    std::vector<double> x(length);
    double v = -5.0;
    for (int i = 0; i < length; ++i)
        x[(size_t)i] = v += i % 2 == 0 ? 0.05 : small[(size_t)i];
    return x;
}

// A creep by steps of 0.45 to 0.55 mV, whose spans fall on either side of the shortest span.
std::vector<double> creepAcrossTheShortestSpan()
{
    const std::vector<double> jitter = noiseAround(5e-4, 5e-5, 16);
    std::vector<double> x(length);
    double v = 3.0;
    for (int i = 0; i < length; ++i)
        x[(size_t)i] = v += jitter[(size_t)i];
    return x;
}

std::vector<double> alternation(double around, double swing)
{
    std::vector<double> x(length);
    for (int i = 0; i < length; ++i)
        x[(size_t)i] = around + (i % 2 == 0 ? swing : -swing);
    return x;
}

const std::vector<SignalPair>& transferSignalPairs()
{
    static const std::vector<SignalPair> pairs = [] {
        std::vector<SignalPair> all = signalPairs();
        all.push_back({ "guitar at 400 V and alternation of 0.5 mV", guitar(400.0, 98.0, 7), alternation(-2.0, 0.0005) });
        all.push_back({ "noisy sweep past every table and alternation of 3 mV", sweepWithNoise(), alternation(1.0, 0.003) });
        all.push_back({ "staircase and a constant 2 V", staircase(), std::vector<double>(length, 2.0) });
        // Where the curve is steep enough for the last bit of the centroid to show.
        all.push_back({ "0.3 mV noise around -1.3 V and guitar at 30 V", noiseAround(-1.3, 3e-4, 8), guitar(30.0, 220.0, 9) });
        all.push_back({ "uneven rise and 0.3 mV noise around 40 V", unevenRise(), noiseAround(40.0, 3e-4, 13) });
        // The thresholds against a side on the quotient forms throughout.
        all.push_back({ "guitar at 30 V and uneven rise", guitar(30.0, 260.0, 14), unevenRise() });
        all.push_back({ "creep across the shortest span and guitar at 20 V", creepAcrossTheShortestSpan(), guitar(20.0, 180.0, 15) });
        return all;
    }();
    return pairs;
}

constexpr int blockSizes[] = { 1, 7, 128, 512 };

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

template <typename Record>
bool sameBits(const Record& a, const Record& b)
{
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

// Runs the signals through a paired and a sequential couple of stages in blocks, then one block
// more through each stage singly, and checks that both couples gave the same bits.
template <typename Stage>
void expectPairMatchesSequence(Stage& pairA, Stage& pairB, Stage& singleA, Stage& singleB,
                               const std::vector<SignalPair>& pairs = signalPairs())
{
    for (const SignalPair& signals : pairs)
        for (int block : blockSizes)
            for (bool inPlace : { false, true })
            {
                SCOPED_TRACE(std::string(signals.name) + ", block " + std::to_string(block) + (inPlace ? ", in place" : ""));
                for (Stage* s : { &pairA, &pairB, &singleA, &singleB })
                    s->reset();
                std::vector<double> pairedA = signals.left, pairedB = signals.right;
                std::vector<double> outA(length), outB(length);
                std::vector<double> singlyA(length), singlyB(length);
                // The last block is left for the stages singly.
                const int paired = length - block;
                for (int at = 0; at < paired; at += block)
                {
                    const int n = std::min(block, paired - at);
                    double* a = inPlace ? pairedA.data() + at : outA.data() + at;
                    double* b = inPlace ? pairedB.data() + at : outB.data() + at;
                    Stage::processPair(pairA, pairB, pairedA.data() + at, a, pairedB.data() + at, b, n);
                    singleA.process(signals.left.data() + at, singlyA.data() + at, n);
                    singleB.process(signals.right.data() + at, singlyB.data() + at, n);
                }
                EXPECT_TRUE(sameBits(pairA.getRecord(), singleA.getRecord()));
                EXPECT_TRUE(sameBits(pairB.getRecord(), singleB.getRecord()));
                for (auto [stage, in, out] : { std::tuple{ &pairA, signals.left.data(), inPlace ? pairedA.data() : outA.data() },
                                               std::tuple{ &pairB, signals.right.data(), inPlace ? pairedB.data() : outB.data() },
                                               std::tuple{ &singleA, signals.left.data(), singlyA.data() },
                                               std::tuple{ &singleB, signals.right.data(), singlyB.data() } })
                    stage->process(in + paired, out + paired, length - paired);
                EXPECT_TRUE(sameBits(inPlace ? pairedA : outA, singlyA));
                EXPECT_TRUE(sameBits(inPlace ? pairedB : outB, singlyB));
                EXPECT_TRUE(sameBits(pairA.getRecord(), singleA.getRecord()));
                EXPECT_TRUE(sameBits(pairB.getRecord(), singleB.getRecord()));
            }
}

// A stage record of the models' stage tables, by name.
template <typename Constants>
struct RecordCase
{
    const char* name;
    const Constants* constants;
};

// Every triode record of the models' stage tables.
const RecordCase<TriodeStageConstants> triodeCases[] = {
    { "bassmanT1", &PreampStages::bassmanT1 }, { "evh5153T1", &PreampStages::evh5153T1 }, { "evh5153T2", &PreampStages::evh5153T2 },
    { "evh5153T3", &PreampStages::evh5153T3 }, { "wizardT1", &PreampStages::wizardT1 },   { "ac30T1", &PreampStages::ac30T1 },
    { "ac30T2", &PreampStages::ac30T2 },       { "uberT1", &PreampStages::uberT1 },       { "uberT2", &PreampStages::uberT2 },
    { "uberT3", &PreampStages::uberT3 },       { "pv5150T1", &PreampStages::pv5150T1 },   { "pv5150T2", &PreampStages::pv5150T2 },
    { "pv5150T3", &PreampStages::pv5150T3 },   { "tCrownT1", &PreampStages::tCrownT1 },   { "tCrownT2", &PreampStages::tCrownT2 },
    { "tCrownT3", &PreampStages::tCrownT3 },   { "vh4T1", &PreampStages::vh4T1 },         { "vh4T2", &PreampStages::vh4T2 },
    { "vh4T3", &PreampStages::vh4T3 },         { "vantorT1", &PreampStages::vantorT1 },   { "vantorT2", &PreampStages::vantorT2 },
    { "vantorT3", &PreampStages::vantorT3 },   { "vantorT4", &PreampStages::vantorT4 },   { "vantorT5", &PreampStages::vantorT5 },
};

TEST(StagePair, TriodePairsGiveTheSequentialOutputAndState)
{
    // Each record with either mean, so that every kernel (grid law, plate form, mean) is paired.
    for (const auto& c : triodeCases)
        for (TriodeCurveMean mean : { TriodeCurveMean::firstOrder, TriodeCurveMean::secondOrder })
        {
            SCOPED_TRACE(std::string(c.name) + (mean == TriodeCurveMean::secondOrder ? ", second order" : ", first order"));
            TriodeStage pairA(*c.constants, rate, mean), pairB(*c.constants, rate, mean);
            TriodeStage singleA(*c.constants, rate, mean), singleB(*c.constants, rate, mean);
            expectPairMatchesSequence(pairA, pairB, singleA, singleB);
        }
}

// The records of the two sides of a pair and what else each side's stage is made with: a
// triode's mean, a transfer stage's rate.
template <typename Constants, typename Setting>
struct SidesOf
{
    const char* name;
    const Constants* a;
    Setting settingA;
    const Constants* b;
    Setting settingB;
};

using Sides = SidesOf<TriodeStageConstants, TriodeCurveMean>;
using TransferSides = SidesOf<TransferStageConstants, float>;

TriodeStage makeStage(const TriodeStageConstants& constants, TriodeCurveMean mean) { return TriodeStage(constants, rate, mean); }
TransferStage makeStage(const TransferStageConstants& constants, float stageRate) { return TransferStage(constants, stageRate); }

template <typename Constants, typename Setting>
void expectSidesPairAsSequence(const SidesOf<Constants, Setting>& c, const std::vector<SignalPair>& pairs = signalPairs())
{
    SCOPED_TRACE(c.name);
    auto pairA = makeStage(*c.a, c.settingA), pairB = makeStage(*c.b, c.settingB);
    auto singleA = makeStage(*c.a, c.settingA), singleB = makeStage(*c.b, c.settingB);
    expectPairMatchesSequence(pairA, pairB, singleA, singleB, pairs);
}

TEST(StagePair, TriodesWithDifferentKernelsRunOneAfterTheOther)
{
    const Sides cases[] = {
        { "first and second order", &PreampStages::vh4T2, TriodeCurveMean::firstOrder, &PreampStages::vh4T2, TriodeCurveMean::secondOrder },
        { "load line and table form", &PreampStages::vantorT2, TriodeCurveMean::firstOrder, &PreampStages::vantorT4,
          TriodeCurveMean::firstOrder },
        { "two grid laws", &PreampStages::vantorT1, TriodeCurveMean::firstOrder, &PreampStages::pv5150T2, TriodeCurveMean::firstOrder },
    };
    for (const Sides& c : cases)
        expectSidesPairAsSequence(c);
}

TEST(StagePair, TriodesOfDifferentRecordsWithOneKernelPairSideBySide)
{
    // One kernel, but each side with its own tables, source conductance, cathode and load: every
    // constant and every lookup must be the side's own.
    const Sides cases[] = {
        { "quadratic law, load line", &PreampStages::uberT1, TriodeCurveMean::firstOrder, &PreampStages::uberT3,
          TriodeCurveMean::firstOrder },
        { "polynomial law, load line", &PreampStages::vantorT3, TriodeCurveMean::firstOrder, &PreampStages::vantorT1,
          TriodeCurveMean::firstOrder },
        { "quadratic law, table form", &PreampStages::tCrownT3, TriodeCurveMean::firstOrder, &PreampStages::ac30T2,
          TriodeCurveMean::firstOrder },
    };
    for (const Sides& c : cases)
        expectSidesPairAsSequence(c);
}

// Every transfer stage record of the models' stage tables.
const RecordCase<TransferStageConstants> transferCases[] = {
    { "bassmanS1", &PreampStages::bassmanS1 }, { "evh5153S1", &PreampStages::evh5153S1 }, { "evh5153S2", &PreampStages::evh5153S2 },
    { "wizardS1", &PreampStages::wizardS1 },   { "wizardS2", &PreampStages::wizardS2 },   { "uberS1", &PreampStages::uberS1 },
    { "uberS2", &PreampStages::uberS2 },       { "pv5150S1", &PreampStages::pv5150S1 },   { "pv5150S2", &PreampStages::pv5150S2 },
    { "pv5150S3", &PreampStages::pv5150S3 },   { "tCrownS1", &PreampStages::tCrownS1 },   { "vh4S1", &PreampStages::vh4S1 },
    { "svtS1", &PreampStages::svtS1 },         { "svtS2", &PreampStages::svtS2 },         { "svtS3", &PreampStages::svtS3 },
    { "vantorS1", &PreampStages::vantorS1 },
};

TEST(StagePair, TransferPairsGiveTheSequentialOutputAndState)
{
    for (const auto& c : transferCases)
        expectSidesPairAsSequence(TransferSides{ c.name, c.constants, rate, c.constants, rate }, transferSignalPairs());
}

TEST(StagePair, TransferStagesOfDifferentRecordsOrRatesPairSideBySide)
{
    // Each lane with its own table, outside rules (a constant or a line), output scale and DC
    // blocker.
    const TransferSides cases[] = {
        { "a narrow and a wide table", &PreampStages::uberS1, rate, &PreampStages::uberS2, rate },
        { "a line and a constant above", &PreampStages::pv5150S2, rate, &PreampStages::pv5150S3, rate },
        { "two rates", &PreampStages::svtS3, rate, &PreampStages::svtS3, 0.5f * rate },
    };
    for (const TransferSides& c : cases)
        expectSidesPairAsSequence(c, transferSignalPairs());
}

// A lane that a NaN or an infinity reaches runs through the scalar code for as long as its steps
// are not finite: the other lane keeps its bits, and the broken lane gives NaNs where the stage
// alone does and the same numbers elsewhere.
TEST(StagePair, ANonFiniteSampleInOneTransferLaneLeavesTheOtherExact)
{
    struct Break
    {
        const char* name;
        int lane;
        double value;
    };
    const Break breaks[] = { { "NaN on the left", 0, std::nan("") }, { "infinity on the right", 1, HUGE_VAL } };
    const auto sameOrBothNaN = [](const std::vector<double>& a, const std::vector<double>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (std::isnan(a[i]) != std::isnan(b[i]) || (!std::isnan(a[i]) && std::memcmp(&a[i], &b[i], sizeof(double)) != 0))
                return false;
        return true;
    };
    for (const Break& b : breaks)
    {
        SCOPED_TRACE(b.name);
        TransferStage paired[2] = { TransferStage(PreampStages::uberS2, rate), TransferStage(PreampStages::uberS2, rate) };
        TransferStage single[2] = { TransferStage(PreampStages::uberS2, rate), TransferStage(PreampStages::uberS2, rate) };
        std::vector<double> in[2] = { guitar(50.0, 110.0, 14), guitar(5.0, 147.0, 15) };
        in[b.lane][500] = b.value;
        std::vector<double> pairedOut[2] = { std::vector<double>(length), std::vector<double>(length) };
        std::vector<double> singlyOut[2] = { std::vector<double>(length), std::vector<double>(length) };
        for (int at = 0; at < length; at += 128)
        {
            const int n = std::min(128, length - at);
            TransferStage::processPair(paired[0], paired[1], in[0].data() + at, pairedOut[0].data() + at, in[1].data() + at,
                                       pairedOut[1].data() + at, n);
            for (int l = 0; l < 2; ++l)
                single[l].process(in[l].data() + at, singlyOut[l].data() + at, n);
        }
        const int other = 1 - b.lane;
        EXPECT_TRUE(sameBits(pairedOut[other], singlyOut[other]));
        EXPECT_TRUE(sameBits(paired[other].getRecord(), single[other].getRecord()));
        EXPECT_TRUE(sameOrBothNaN(pairedOut[b.lane], singlyOut[b.lane]));
        EXPECT_TRUE(std::isnan(singlyOut[b.lane].back())) << "the break reached the stage's output";
    }
}

} // namespace
