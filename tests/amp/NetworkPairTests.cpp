// The preamplifier's interstage networks, its knob networks behind their smoothers and the
// tonestack smoother: a left and a right instance run in one loop against the two run one after
// the other, to the last bit of every output and of the state the blocks after them see.

#include "Source/amp/CircuitTonestacks.h"
#include "Source/amp/PreampChain.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/RigvaleCore.h"
#include "Source/amp/RigvalePreampModel.h"
#include "tests/dsp/PairTestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <vector>

using namespace Ostrum;
using PairTestKit::Signal;

namespace
{

constexpr float rate = 192000.0f;

// A smoother pairs its filters only when the filter type has a paired kernel; without one the
// tests below would pass on the fallback alone.
template <typename F>
constexpr bool hasPairKernel = requires(F& f, const double* in, double* out)
{
    F::processPair(f, f, in, out, in, out, 1);
};
static_assert(
    hasPairKernel<Ac30Filter1> && hasPairKernel<BassmanFilter2> && hasPairKernel<VantorFilter5> && hasPairKernel<RigvaleTonestackFilter>);

// A network that does more in its process than its filter: the pair form of the filter it derives
// from would skip that, so the type must not offer one, and the chain runner then runs its own
// process on each side.
class HalvedAc30Filter1 : public Ac30Filter1
{
public:
    using Ac30Filter1::Ac30Filter1;

    void process(const double* in, double* out, int n) override
    {
        Ac30Filter1::process(in, out, n);
        for (int i = 0; i < n; ++i)
            out[i] *= 0.5;
    }
};
static_assert(!hasPairKernel<HalvedAc30Filter1>);
static_assert(hasPairKernel<PreampControl<Ac30Filter2>> && hasPairKernel<RigvaleCore::TonestackSmoother>);

// How the two sides are fed: the block size, how many blocks, and whether each block is
// processed in place.
struct Schedule
{
    int block;
    int blocks;
    bool inPlace;
};

// Runs a sequential and a paired couple of elements (made by make) over the same blocks of
// different signals, calls between(left, right, blockIndex) on both couples before every block,
// and compares the outputs, then one block more through each element's own process.
template <typename E, typename Make, typename Between>
void expectPairMatchesSequence(Make make, Between between, const Schedule& s)
{
    std::unique_ptr<E> seqL = make(), seqR = make(), pairL = make(), pairR = make();
    const size_t total = (size_t)(s.block * s.blocks);
    const auto inL = PairTestKit::makeSignal(Signal::guitar, total, 0.9, 6);
    const auto inR = PairTestKit::makeSignal(Signal::burst, total, 1.0, 7);
    std::vector<double> outSeqL(total), outSeqR(total), outPairL = inL, outPairR = inR;
    for (int b = 0; b < s.blocks; ++b)
    {
        between(*seqL, *seqR, b);
        between(*pairL, *pairR, b);
        const size_t at = (size_t)(b * s.block);
        seqL->process(inL.data() + at, outSeqL.data() + at, s.block);
        seqR->process(inR.data() + at, outSeqR.data() + at, s.block);
        const double* fromL = s.inPlace ? outPairL.data() + at : inL.data() + at;
        const double* fromR = s.inPlace ? outPairR.data() + at : inR.data() + at;
        E::processPair(*pairL, *pairR, fromL, outPairL.data() + at, fromR, outPairR.data() + at, s.block);
    }
    EXPECT_TRUE(PairTestKit::sameBits(outSeqL, outPairL)) << "left first differs at " << PairTestKit::firstDifference(outSeqL, outPairL);
    EXPECT_TRUE(PairTestKit::sameBits(outSeqR, outPairR)) << "right first differs at " << PairTestKit::firstDifference(outSeqR, outPairR);

    std::vector<double> nextSeqL(64, 0.5), nextSeqR(64, -0.5), nextPairL(64, 0.5), nextPairR(64, -0.5);
    seqL->process(nextSeqL.data(), nextSeqL.data(), 64);
    seqR->process(nextSeqR.data(), nextSeqR.data(), 64);
    pairL->process(nextPairL.data(), nextPairL.data(), 64);
    pairR->process(nextPairR.data(), nextPairR.data(), 64);
    EXPECT_TRUE(PairTestKit::sameBits(nextSeqL, nextPairL));
    EXPECT_TRUE(PairTestKit::sameBits(nextSeqR, nextPairR));
}

const Schedule schedules[] = { { 512, 12, false }, { 128, 40, true }, { 7, 700, false }, { 1, 3000, true } };

template <typename Network>
void expectFixedNetworkPairs()
{
    for (const Schedule& s : schedules)
    {
        SCOPED_TRACE(testing::Message() << "block " << s.block);
        expectPairMatchesSequence<Network>([] { return std::make_unique<Network>(rate); }, [](Network&, Network&, int) {}, s);
    }
}

TEST(NetworkPair, FixedNetworksOfEveryOrder)
{
    expectFixedNetworkPairs<Ac30Filter1>();    // order 2
    expectFixedNetworkPairs<WizardFilter3>();  // 3
    expectFixedNetworkPairs<Evh5153Filter1>(); // 4
    expectFixedNetworkPairs<VantorFilter3>();  // 5
}

// Knob moves per side, as (block index, side, position): both sides glide to different positions
// from the first block and come to rest at different times; later one side glides again while the
// other rests, and a move to the position a side rests at is a glide of one step.
struct KnobMove
{
    int atBlock; // in blocks of 512 samples; scaled to the schedule's block size
    int side;    // 0 left, 1 right
    float position;
};

const KnobMove knobMoves[] = { { 0, 0, 0.2f }, { 0, 1, 0.85f }, { 8, 0, 0.9f }, { 10, 1, 0.85f }, { 11, 1, 0.3f } };

// Applies the moves that fall into this block (a move at sample t lands before the block holding t).
template <typename Smoother>
void moveKnobs(Smoother& left, Smoother& right, int block, int blockSize)
{
    for (const KnobMove& m : knobMoves)
        if (m.atBlock * 512 / blockSize == block)
            for (int k = 0; k < Smoother::numParameters; ++k)
                (m.side == 0 ? left : right).setParameter(k, k % 2 == 0 ? m.position : 1.0f - m.position);
}

template <typename Smoother, typename... Arguments>
void expectSmootherPairs(Arguments... arguments)
{
    for (const Schedule& s : schedules)
    {
        SCOPED_TRACE(testing::Message() << "block " << s.block);
        expectPairMatchesSequence<Smoother>([=] { return std::make_unique<Smoother>(arguments...); },
                                            [&](Smoother& l, Smoother& r, int b) { moveKnobs(l, r, b, s.block); }, s);
    }
}

TEST(NetworkPair, KnobNetworksBehindTheirSmoothers)
{
    expectSmootherPairs<PreampControl<BassmanFilter2>>(rate);        // pot network, order 3
    expectSmootherPairs<PreampControl<Ac30Filter2>>(rate);           // 4
    expectSmootherPairs<PreampControl<Evh5153Filter2>>(rate);        // 5
    expectSmootherPairs<PreampControl<WizardFilter2>>(rate, 5000.0); // a source-blended network
    expectSmootherPairs<PreampControl<VantorFilter5>>(rate);         // inert knobs
}

TEST(NetworkPair, TonestackSmoothers)
{
    using Smoother = FilterParameterChangeSmoother<double, RigvaleTonestackFilter>;
    const auto makeWith = [](auto tonestack) {
        return [] { return std::make_unique<Smoother>(std::make_unique<typename decltype(tonestack)::type>(rate), 0.001f, 0.01f); };
    };
    for (const Schedule& s : schedules)
    {
        SCOPED_TRACE(testing::Message() << "block " << s.block);
        const auto moves = [&](Smoother& l, Smoother& r, int b) { moveKnobs(l, r, b, s.block); };
        expectPairMatchesSequence<Smoother>(makeWith(std::type_identity<FMVTonestack>{}), moves, s);
        expectPairMatchesSequence<Smoother>(makeWith(std::type_identity<BaxandallTonestack>{}), moves, s);
        expectPairMatchesSequence<Smoother>(makeWith(std::type_identity<PVTonestack>{}), moves, s);
    }
}

TEST(NetworkPair, ANetworkWithItsOwnProcessRunsItOnEachSide)
{
    HalvedAc30Filter1 seqL(rate), seqR(rate), pairL(rate), pairR(rate);
    const auto inL = PairTestKit::makeSignal(Signal::guitar, 128, 0.9, 6);
    const auto inR = PairTestKit::makeSignal(Signal::burst, 128, 1.0, 7);
    std::vector<double> outSeqL(128), outSeqR(128), outPairL(128), outPairR(128);
    seqL.process(inL.data(), outSeqL.data(), 128);
    seqR.process(inR.data(), outSeqR.data(), 128);
    processChainElementPair(pairL, pairR, inL.data(), outPairL.data(), inR.data(), outPairR.data(), 128);
    EXPECT_TRUE(PairTestKit::sameBits(outSeqL, outPairL)) << PairTestKit::firstDifference(outSeqL, outPairL);
    EXPECT_TRUE(PairTestKit::sameBits(outSeqR, outPairR)) << PairTestKit::firstDifference(outSeqR, outPairR);
}

} // namespace
