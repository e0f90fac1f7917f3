// One channel's chain through the pipelined loop of all its elements (PreampChainPipeline.h) must
// give, to the last bit, what running its elements one after another gives, and leave the same
// state (a further block, run element by element after the run, shows it): for blocks shorter
// than the chain and longer than the loop's local piece, at guitar level and driven hard, with a
// knob gliding for a stretch, during which the pipeline declines; for the stages of every kernel the
// models take, named in their types, and a plain stage of another kernel, which it declines.
// Run so, as the models run their chains at rest, it allocates nothing.

#include "Source/amp/RigvalePreampModels.h"
#include "Source/amp/speed/PreampChainPipeline.h"

#include "../dsp/AllocationCounter.h"
#include "../dsp/PairTestKit.h"
#include "PreampChainKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrum;
using PairTestKit::Signal;
using PreampChainKit::rate;

namespace
{

constexpr int length = 6000;
// Where the knobs turn: their glide (some 2400 samples at this rate) ends before the signal does,
// so the pipeline declines for a stretch and takes blocks again after.
constexpr int glideAt = 1500;
// The block through each chain after the run that shows the state it was left in.
constexpr int stateBlock = 512;

struct Level
{
    const char* name;
    Signal signal;
    double peak;
};

// Guitar level, and a full-scale burst that drives every stage into grid current and cut-off.
const Level levels[] = { { "quiet", Signal::guitar, 0.1 }, { "hard", Signal::burst, 20.0 } };

constexpr int blockSizes[] = { 1, 3, 9, 64, 100, 512 };

// Runs one chain of the kind through runPreampChain and a twin element by element, and compares.
// Returns how many blocks the pipeline took.
template <typename Chain>
int expectPipelinedChainMatchesElements(const Level& level, int block)
{
    auto chains = std::make_unique<Chain[]>(2); // 0 as the models run it, 1 element by element
    const std::vector<double> in = PairTestKit::makeSignal(level.signal, length, level.peak, 7);
    std::vector<double> out[2] = { std::vector<double>(length), std::vector<double>(length) };
    int taken = 0;
    for (int at = 0; at < length; at += block)
    {
        const int n = std::min(block, length - at);
        if (at >= glideAt && at < glideAt + block)
            for (int c = 0; c < 2; ++c)
                chains[c].turnKnobs(0.85f);
        // An empty block changes nothing.
        PreampChainKit::run(chains[0], in.data() + at, out[0].data() + at, 0);
        const bool takes = preampChainPipelineTakes(chains[0].elements(), n);
        taken += takes ? 1 : 0;
        // A glide's redesigns split its element's block: the pipeline must decline it.
        if (chains[0].gliding())
        {
            EXPECT_FALSE(takes) << "at " << at;
        }
        PreampChainKit::run(chains[0], in.data() + at, out[0].data() + at, n);
        PreampChainKit::runElements(chains[1], in.data() + at, out[1].data() + at, n);
    }
    for (int c = 0; c < 2; ++c)
    {
        std::vector<double> more(stateBlock);
        PreampChainKit::runElements(chains[c], in.data(), more.data(), stateBlock);
        out[c].insert(out[c].end(), more.begin(), more.end());
    }
    EXPECT_EQ(PairTestKit::firstDifference(out[0], out[1]), -1);
    return taken;
}

struct ChainCase
{
    const char* name;
    int (*run)(const Level&, int);
    bool pipelines; // whether any block of the run goes through the pipeline
};

const ChainCase chainCases[] = {
    { "high gain", expectPipelinedChainMatchesElements<PreampChainKit::HighGainChain>, true },
    { "default", expectPipelinedChainMatchesElements<PreampChainKit::DefaultStageChain>, true },
    { "short", expectPipelinedChainMatchesElements<PreampChainKit::ShortChain>, true },
    { "sections and gains", expectPipelinedChainMatchesElements<PreampChainKit::SectionsAndGainsChain>, true },
    { "table-form triode", expectPipelinedChainMatchesElements<PreampChainKit::TableFormChain>, true },
    { "plain table-form triode", expectPipelinedChainMatchesElements<PreampChainKit::PlainTableFormChain>, false },
    { "second-order means", expectPipelinedChainMatchesElements<PreampChainKit::SecondOrderChain>, true },
    { "polynomial law", expectPipelinedChainMatchesElements<PreampChainKit::PolynomialChain>, true },
    { "polynomial output", expectPipelinedChainMatchesElements<PreampChainKit::PolynomialOutputChain>, true },
    { "three-point mean", expectPipelinedChainMatchesElements<PreampChainKit::ThreePointChain>, true },
};

TEST(PreampChainPipeline, OneChannelGivesWhatItsElementsGiveOneAfterAnother)
{
    for (const ChainCase& chain : chainCases)
        for (const Level& level : levels)
            for (int block : blockSizes)
            {
                SCOPED_TRACE(std::string(chain.name) + ", " + level.name + ", block " + std::to_string(block));
                const int taken = chain.run(level, block);
                if (chain.pipelines)
                    EXPECT_GT(taken, 0);
                else
                    EXPECT_EQ(taken, 0);
            }
}

// A network that declares a process of its own is not run as its filter would be: no step, so a
// chain that holds it runs element by element.
struct NetworkOfItsOwnProcess : FixedPreampNetwork<2>
{
    using FixedPreampNetwork<2>::FixedPreampNetwork;
    void process(const double* in, double* out, int n) override { FixedPreampNetwork<2>::process(in, out, n); }
};
static_assert(PreampChainPipelined<1, FixedPreampNetwork<2>, TransferStage>);
static_assert(!PreampChainPipelined<1, NetworkOfItsOwnProcess, TransferStage>);
static_assert(!PreampChainPipelined<2, NetworkOfItsOwnProcess, TransferStage>);

// The pipelines are audio-thread code: at rest, where they run, they allocate nothing.
template <typename Chain>
int runAtRestCountingAllocations(long& allocations)
{
    auto chains = std::make_unique<Chain[]>(2);
    std::vector<double> x = PairTestKit::makeSignal(Signal::guitar, 512, 0.5, 5);
    std::vector<double> y = PairTestKit::makeSignal(Signal::guitar, 512, 0.5, 6);
    int taken = 0;
    AllocationCounter::Scope scope;
    for (int block = 0; block < 4; ++block)
    {
        taken += preampChainPipelineTakes(chains[0].elements(), 512) ? 1 : 0;
        PreampChainKit::run(chains[0], x.data(), x.data(), 512);
        runPreampChainPair(x.data(), x.data(), y.data(), y.data(), 512, chains[0].elements(), chains[1].elements());
    }
    allocations = scope.count();
    return taken;
}

TEST(PreampChainPipeline, RunsAtRestAllocatingNothing)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in this build";
    long allocations = -1;
    EXPECT_EQ(runAtRestCountingAllocations<PreampChainKit::DefaultStageChain>(allocations), 4);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(runAtRestCountingAllocations<PreampChainKit::SectionsAndGainsChain>(allocations), 4);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(runAtRestCountingAllocations<PreampChainKit::SecondOrderChain>(allocations), 4);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(runAtRestCountingAllocations<PreampChainKit::PolynomialChain>(allocations), 4);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(runAtRestCountingAllocations<PreampChainKit::ThreePointChain>(allocations), 4);
    EXPECT_EQ(allocations, 0);
    // And every model's chains, one channel and pairs.
    std::vector<double> x = PairTestKit::makeSignal(Signal::guitar, 512, 0.5, 5);
    std::vector<double> y = PairTestKit::makeSignal(Signal::guitar, 512, 0.5, 6);
    for (int index = 0; index < rigvalePreampModelCount; ++index)
    {
        std::unique_ptr<RigvalePreampModel> models[2] = { makeRigvalePreampModel(index, rate), makeRigvalePreampModel(index, rate) };
        AllocationCounter::Scope scope;
        for (int block = 0; block < 4; ++block)
        {
            models[0]->processStages(x.data(), x.data(), 512);
            models[0]->processOutputStage(x.data(), x.data(), 512);
            models[0]->processStagesPair(*models[1], x.data(), x.data(), y.data(), y.data(), 512);
            models[0]->processOutputStagePair(*models[1], x.data(), x.data(), y.data(), y.data(), 512);
        }
        EXPECT_EQ(scope.count(), 0) << "model " << index;
    }
}

} // namespace
