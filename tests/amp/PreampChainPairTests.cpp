// Two preamplifier models of one type run as a pair, whether their chains go through the pipeline
// of all elements or element by element, must give each channel, to the last bit, what its model
// gives alone, and leave the state that running alone leaves (the last block, run
// singly after the pair, shows it), with one side's gain gliding for a stretch of the signal.
// The pipelined loop of a chain's elements (PreampChainPipeline.h): it takes a block where every
// element's pair step does, declines while a knob glides or where a stage has another kernel,
// and matches each chain run alone, for blocks shorter than the chain and longer than its local
// piece.

#include "Source/amp/PreampChain.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/RigvalePreampModels.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"
#include "Source/amp/generated/PreampNetworkData.h"
#include "Source/amp/generated/PreampStages.h"
#include "Source/amp/speed/PreampChainPipeline.h"

#include "../dsp/PairTestKit.h"
#include "PreampChainKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace Ostrum;

namespace
{

constexpr float rate = 192000.0f;
constexpr int length = 6000;
// Where one side's gain knob moves: its glide (some 2400 samples at this rate) ends before the
// signal does, so the pair declines the pipeline for a stretch and takes it again after.
constexpr int glideAt = 1500;

using PairTestKit::Signal;

struct Level
{
    const char* name;
    Signal signal;
    double left, right;
};

// Guitar level at the input, and a full-scale burst on one side against a hard guitar on the
// other, which drives every stage into grid current and cut-off.
const Level levels[] = {
    { "quiet", Signal::guitar, 0.05, 0.3 },
    { "hard", Signal::burst, 20.0, 8.0 },
};

constexpr int blockSizes[] = { 1, 3, 9, 64, 100, 512 };

struct ModelCase
{
    int model;
    const char* name;
};

// Models whose chains go through the pipeline at rest (with equaliser sections and plain gains
// among their elements, too), and those whose stages of other kernels (a table-form triode; the
// second-order mean; the polynomial grid law) or three-point mean go through it with the kernels
// their types name.
const ModelCase models[] = {
    { 0, "Bassman" }, { 3, "Evh5153" }, { 5, "Uber" },   { 6, "Pv5150" }, { 1, "Wizard" },
    { 9, "Svt" },     { 4, "Ac30" },    { 7, "TCrown" }, { 8, "Vh4" },    { 10, "Vantor" },
};

std::unique_ptr<RigvalePreampModel> makeModel(int index)
{
    auto model = makeRigvalePreampModel(index, 44100.0f);
    model->setSampleRate(rate);
    return model;
}

TEST(PreampChainPair, PairedModelsGiveWhatEachGivesAlone)
{
    for (const ModelCase& m : models)
        for (const Level& level : levels)
            for (int block : blockSizes)
            {
                SCOPED_TRACE(std::string(m.name) + ", " + level.name + ", block " + std::to_string(block));
                std::unique_ptr<RigvalePreampModel> paired[2] = { makeModel(m.model), makeModel(m.model) };
                std::unique_ptr<RigvalePreampModel> alone[2] = { makeModel(m.model), makeModel(m.model) };
                for (auto* model : { paired[1].get(), alone[1].get() })
                    model->setParameter(0, 0.8f);
                const std::vector<double> in[2] = { PairTestKit::makeSignal(level.signal, length, level.left, 3),
                                                    PairTestKit::makeSignal(level.signal, length, level.right, 4) };
                std::vector<double> pairedOut[2] = { std::vector<double>(length), std::vector<double>(length) };
                std::vector<double> aloneOut[2] = { std::vector<double>(length), std::vector<double>(length) };
                // The last block is left for each model alone.
                const int pairedLength = length - block;
                bool glided = false;
                for (int at = 0; at < length; at += block)
                {
                    const int n = std::min(block, length - at);
                    if (!glided && at >= glideAt)
                    {
                        for (auto* model : { paired[0].get(), alone[0].get() })
                            model->setParameter(0, 0.2f);
                        glided = true;
                    }
                    for (int c = 0; c < 2; ++c)
                    {
                        alone[c]->processStages(in[c].data() + at, aloneOut[c].data() + at, n);
                        alone[c]->processOutputStage(aloneOut[c].data() + at, aloneOut[c].data() + at, n);
                    }
                    double* y[2] = { pairedOut[0].data() + at, pairedOut[1].data() + at };
                    if (at < pairedLength)
                    {
                        paired[0]->processStagesPair(*paired[1], in[0].data() + at, y[0], in[1].data() + at, y[1], n);
                        paired[0]->processOutputStagePair(*paired[1], y[0], y[0], y[1], y[1], n);
                    }
                    else
                        for (int c = 0; c < 2; ++c)
                        {
                            paired[c]->processStages(in[c].data() + at, y[c], n);
                            paired[c]->processOutputStage(y[c], y[c], n);
                        }
                }
                for (int c = 0; c < 2; ++c)
                {
                    SCOPED_TRACE("channel " + std::to_string(c));
                    EXPECT_EQ(PairTestKit::firstDifference(pairedOut[c], aloneOut[c]), -1);
                }
            }
}

// Runs two chains of the kind as a pair (through the pipeline where it takes the block, else as
// the models run pairs) and two twins each alone element by element, the right side's knob turned
// for a stretch, and compares outputs and the state left behind. Returns the blocks the pipeline
// took and those during which a knob glided.
template <typename Chain>
std::pair<int, int> expectPipelinedPairMatchesEachChainAlone(int block)
{
    auto paired = std::make_unique<Chain[]>(2);
    auto alone = std::make_unique<Chain[]>(2);
    const std::vector<double> in[2] = { PairTestKit::makeSignal(Signal::guitar, length, 0.5, 5),
                                        PairTestKit::makeSignal(Signal::burst, length, 10.0, 6) };
    std::vector<double> pairedOut[2] = { std::vector<double>(length), std::vector<double>(length) };
    std::vector<double> aloneOut[2] = { std::vector<double>(length), std::vector<double>(length) };
    int taken = 0, gliding = 0;
    for (int at = 0; at < length; at += block)
    {
        const int n = std::min(block, length - at);
        if (at >= glideAt && at < glideAt + block)
        {
            paired[1].turnKnobs(0.9f);
            alone[1].turnKnobs(0.9f);
        }
        const bool takes = preampChainPipelineTakes(paired[0].elements(), paired[1].elements(), n);
        taken += takes ? 1 : 0;
        // While a glide runs, the pipeline must decline: a redesign splits the smoother's block.
        if (paired[1].gliding())
        {
            ++gliding;
            EXPECT_FALSE(takes);
        }
        double* y[2] = { pairedOut[0].data() + at, pairedOut[1].data() + at };
        if (takes)
            runPreampChainPipeline(in[0].data() + at, y[0], in[1].data() + at, y[1], n, paired[0].elements(), paired[1].elements());
        else
            runPreampChainPair(in[0].data() + at, y[0], in[1].data() + at, y[1], n, paired[0].elements(), paired[1].elements());
        for (int c = 0; c < 2; ++c)
            PreampChainKit::runElements(alone[c], in[c].data() + at, aloneOut[c].data() + at, n);
    }
    // The state each chain was left in: a block more through each alone.
    for (int c = 0; c < 2; ++c)
        for (std::vector<double>* out : { &pairedOut[c], &aloneOut[c] })
        {
            std::vector<double> more(512);
            PreampChainKit::runElements(out == &pairedOut[c] ? paired[c] : alone[c], in[c].data(), more.data(), 512);
            out->insert(out->end(), more.begin(), more.end());
        }
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE("channel " + std::to_string(c));
        EXPECT_EQ(PairTestKit::firstDifference(pairedOut[c], aloneOut[c]), -1);
    }
    return { taken, gliding };
}

struct ChainCase
{
    const char* name;
    std::pair<int, int> (*run)(int);
    bool knob; // whether the chain has a knob that glides
};

// The stages of every kernel the models take, among the other elements' steps.
const ChainCase chainCases[] = {
    { "high gain", expectPipelinedPairMatchesEachChainAlone<PreampChainKit::HighGainChain>, true },
    { "table-form triode", expectPipelinedPairMatchesEachChainAlone<PreampChainKit::TableFormChain>, true },
    { "second-order means", expectPipelinedPairMatchesEachChainAlone<PreampChainKit::SecondOrderChain>, true },
    { "polynomial law", expectPipelinedPairMatchesEachChainAlone<PreampChainKit::PolynomialChain>, true },
    { "polynomial output", expectPipelinedPairMatchesEachChainAlone<PreampChainKit::PolynomialOutputChain>, false },
    { "three-point mean", expectPipelinedPairMatchesEachChainAlone<PreampChainKit::ThreePointChain>, false },
};

TEST(PreampChainPair, PipelineTakesBlocksAtRestAndMatchesEachChainAlone)
{
    for (const ChainCase& chain : chainCases)
        for (int block : { 1, 5, 9, 10, 11, 63, 64, 65, 200, 512 })
        {
            SCOPED_TRACE(std::string(chain.name) + ", block " + std::to_string(block));
            const auto [taken, gliding] = chain.run(block);
            // Every block but those of the glide goes through the pipeline.
            EXPECT_EQ(taken + gliding, (length + block - 1) / block);
            EXPECT_EQ(gliding > 0, chain.knob);
        }
}

TEST(PreampChainPair, PipelineDeclinesStagesOfOtherKernels)
{
    // A table-form triode, and a first-order stage of the usual kernel beside one with the
    // second-order mean.
    FixedPreampNetwork<2> networks[2] = { { rate, PreampNetworkData::ac30Filter1 }, { rate, PreampNetworkData::ac30Filter1 } };
    TriodeStage tableForm[2] = { { PreampStages::ac30T2, rate }, { PreampStages::ac30T2, rate } };
    TriodeStage firstOrder{ PreampStages::evh5153T1, rate };
    TriodeStage secondOrder{ PreampStages::evh5153T1, rate, TriodeCurveMean::secondOrder };
    EXPECT_FALSE(preampChainPipelineTakes(std::tie(networks[0], tableForm[0]), std::tie(networks[1], tableForm[1]), 64));
    EXPECT_FALSE(preampChainPipelineTakes(std::tie(networks[0], firstOrder), std::tie(networks[1], secondOrder), 64));
    TriodeStage other{ PreampStages::evh5153T2, rate };
    EXPECT_TRUE(preampChainPipelineTakes(std::tie(networks[0], firstOrder), std::tie(networks[1], other), 64));
    EXPECT_FALSE(preampChainPipelineTakes(std::tie(networks[0], firstOrder), std::tie(networks[1], other), 0));
}

} // namespace
