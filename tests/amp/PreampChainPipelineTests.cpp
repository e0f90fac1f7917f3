// One channel's chain through the pipelined loop of all its elements (PreampChainPipeline.h) must
// give, to the last bit, what running its elements one after another gives, and leave the same
// state (a further block, run element by element after the run, shows it): for blocks shorter
// than the chain and longer than the loop's local piece, at guitar level and driven hard, with a
// knob gliding for a stretch, during which the pipeline declines.
//
// The models' pass of their whole channel (the stage chain, the tonestack and the output chain as
// one loop), of one channel and of a pair, must give what their three calls give, for every model
// (those whose elements have no steps decline it), and allocate nothing.

#include "Source/amp/PreampChainPipeline.h"
#include "Source/amp/RigvalePreampModels.h"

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
    { "channel with tonestack", expectPipelinedChainMatchesElements<PreampChainKit::ChannelChain>, true },
    { "short", expectPipelinedChainMatchesElements<PreampChainKit::ShortChain>, true },
    { "sections and gains", expectPipelinedChainMatchesElements<PreampChainKit::SectionsAndGainsChain>, true },
    { "table-form triode", expectPipelinedChainMatchesElements<PreampChainKit::TableFormChain>, false },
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

// A model with its own tonestack smoother, each built at the oversampled rate.
struct Channel
{
    explicit Channel(int model) : preamp(makeRigvalePreampModel(model, 44100.0f)) { preamp->setSampleRate(rate); }

    // The three calls of the channel's amplifier path.
    void processInThreeCalls(const double* in, double* out, int n)
    {
        preamp->processStages(in, out, n);
        tonestack.process(out, out, n);
        preamp->processOutputStage(out, out, n);
    }

    void turnKnobs(float gain, float treble)
    {
        preamp->setParameter(0, gain);
        tonestack.setParameter(RigvaleTonestackModel::trebleKnob, treble);
    }

    std::unique_ptr<RigvalePreampModel> preamp;
    PreampTonestack tonestack{ std::make_unique<FMVTonestack>(rate), 0.001f, 0.01f };
};

// The models whose whole channel has a step for every element: all but those with table-form
// triodes, the polynomial grid law, second-order stages or the three-point mean.
bool pipelinesWholeChannel(int model) { return model != 4 && model != 7 && model != 8 && model != 10; }

TEST(PreampChainPipeline, ModelsPassThroughTheTonestackAsTheirThreeCallsDo)
{
    for (int model = 0; model < 11; ++model)
        for (const Level& level : levels)
            for (int block : blockSizes)
            {
                SCOPED_TRACE("model " + std::to_string(model) + ", " + level.name + ", block " + std::to_string(block));
                // One channel through its pass, a pair through theirs, and each side in three calls.
                auto one = std::make_unique<Channel>(model);
                std::unique_ptr<Channel> pair[2] = { std::make_unique<Channel>(model), std::make_unique<Channel>(model) };
                std::unique_ptr<Channel> alone[2] = { std::make_unique<Channel>(model), std::make_unique<Channel>(model) };
                const std::vector<double> in[2] = { PairTestKit::makeSignal(level.signal, length, level.peak, 3),
                                                    PairTestKit::makeSignal(level.signal, length, 0.6 * level.peak, 4) };
                std::vector<double> oneOut(length);
                std::vector<double> pairOut[2] = { std::vector<double>(length), std::vector<double>(length) };
                std::vector<double> aloneOut[2] = { std::vector<double>(length), std::vector<double>(length) };
                int oneTaken = 0, pairTaken = 0;
                for (int at = 0; at < length; at += block)
                {
                    const int n = std::min(block, length - at);
                    if (at >= glideAt && at < glideAt + block)
                    {
                        // The gain glides on the left side, the treble on the right.
                        for (Channel* c : { one.get(), pair[0].get(), alone[0].get() })
                            c->turnKnobs(0.2f, 0.5f);
                        for (Channel* c : { pair[1].get(), alone[1].get() })
                            c->turnKnobs(0.5f, 0.9f);
                    }
                    if (one->preamp->processThroughTonestack(in[0].data() + at, oneOut.data() + at, n, one->tonestack))
                        ++oneTaken;
                    else
                        one->processInThreeCalls(in[0].data() + at, oneOut.data() + at, n);
                    double* y[2] = { pairOut[0].data() + at, pairOut[1].data() + at };
                    if (pair[0]->preamp->processThroughTonestackPair(*pair[1]->preamp, in[0].data() + at, y[0], in[1].data() + at, y[1], n,
                                                                     pair[0]->tonestack, pair[1]->tonestack))
                        ++pairTaken;
                    else
                    {
                        pair[0]->preamp->processStagesPair(*pair[1]->preamp, in[0].data() + at, y[0], in[1].data() + at, y[1], n);
                        processChainElementPair(pair[0]->tonestack, pair[1]->tonestack, y[0], y[0], y[1], y[1], n);
                        pair[0]->preamp->processOutputStagePair(*pair[1]->preamp, y[0], y[0], y[1], y[1], n);
                    }
                    for (int c = 0; c < 2; ++c)
                        alone[c]->processInThreeCalls(in[c].data() + at, aloneOut[c].data() + at, n);
                }
                if (pipelinesWholeChannel(model))
                {
                    EXPECT_GT(oneTaken, 0);
                    EXPECT_GT(pairTaken, 0);
                }
                else
                {
                    EXPECT_EQ(oneTaken, 0);
                    EXPECT_EQ(pairTaken, 0);
                }
                // The state each was left in, through a further block in three calls.
                auto more = [&](Channel& c, const std::vector<double>& x, std::vector<double>& out) {
                    std::vector<double> y(stateBlock);
                    c.processInThreeCalls(x.data(), y.data(), stateBlock);
                    out.insert(out.end(), y.begin(), y.end());
                };
                more(*one, in[0], oneOut);
                for (int c = 0; c < 2; ++c)
                {
                    more(*pair[c], in[c], pairOut[c]);
                    more(*alone[c], in[c], aloneOut[c]);
                }
                EXPECT_EQ(PairTestKit::firstDifference(oneOut, aloneOut[0]), -1) << "one channel";
                for (int c = 0; c < 2; ++c)
                    EXPECT_EQ(PairTestKit::firstDifference(pairOut[c], aloneOut[c]), -1) << "pair, channel " << c;
            }
}

TEST(PreampChainPipeline, ModelsDeclineEmptyBlocksAndOneTonestackOnBothSides)
{
    Channel left(5), right(5);
    std::vector<double> x(64, 0.1), y(64, 0.1);
    EXPECT_FALSE(left.preamp->processThroughTonestack(x.data(), x.data(), 0, left.tonestack));
    EXPECT_FALSE(left.preamp->processThroughTonestackPair(*right.preamp, x.data(), x.data(), y.data(), y.data(), 0, left.tonestack,
                                                          right.tonestack));
    EXPECT_FALSE(left.preamp->processThroughTonestackPair(*right.preamp, x.data(), x.data(), y.data(), y.data(), 64, left.tonestack,
                                                          left.tonestack));
    EXPECT_TRUE(left.preamp->processThroughTonestackPair(*right.preamp, x.data(), x.data(), y.data(), y.data(), 64, left.tonestack,
                                                         right.tonestack));
}

// The pipelined passes are audio-thread code: at rest, where they run, they allocate nothing.
TEST(PreampChainPipeline, PassesAllocateNothing)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in this build";
    for (int model = 0; model < 11; ++model)
    {
        SCOPED_TRACE("model " + std::to_string(model));
        Channel left(model), right(model);
        std::vector<double> x = PairTestKit::makeSignal(Signal::guitar, 512, 0.5, 5);
        std::vector<double> y = PairTestKit::makeSignal(Signal::guitar, 512, 0.5, 6);
        int taken = 0;
        AllocationCounter::Scope scope;
        for (int block = 0; block < 4; ++block)
        {
            left.preamp->processStages(x.data(), x.data(), 512);
            taken += left.preamp->processThroughTonestack(x.data(), x.data(), 512, left.tonestack) ? 1 : 0;
            taken += left.preamp->processThroughTonestackPair(*right.preamp, x.data(), x.data(), y.data(), y.data(), 512, left.tonestack,
                                                              right.tonestack)
                         ? 1
                         : 0;
        }
        EXPECT_EQ(scope.count(), 0);
        EXPECT_EQ(taken, pipelinesWholeChannel(model) ? 8 : 0);
    }
}

} // namespace
