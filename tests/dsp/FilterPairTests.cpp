// Two transposed direct form II states run in one loop against the two run one after the other:
// every order with a block kernel, orders above them and two different orders (which fall back to
// one after the other), in place and not, at the block sizes the chains use.

#include "framework/dsp/FilterStates.h"
#include "tests/dsp/PairTestKit.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Ostrum;
using PairTestKit::Signal;

namespace
{

// A stable denominator (the feedback weights' magnitudes sum below 1) and any numerator.
struct Coefficients
{
    std::vector<double> a, b;
};

Coefficients randomCoefficients(int order, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Coefficients c{ std::vector<double>((size_t)order + 1), std::vector<double>((size_t)order + 1) };
    c.a[0] = 1.0;
    for (int j = 1; j <= order; ++j)
        c.a[(size_t)j] = 0.9 * u(rng) / order;
    for (auto& v : c.b)
        v = u(rng);
    return c;
}

struct Case
{
    int orderX, orderY;
    int block;
    bool inPlace;
};

const Case cases[] = {
    { 1, 1, 512, false }, { 2, 2, 128, true }, { 3, 3, 7, false },   { 4, 4, 512, true }, { 5, 5, 1, false },
    { 6, 6, 128, false }, { 7, 7, 7, true },   { 8, 8, 512, false }, { 9, 9, 128, true }, { 15, 15, 7, false },
    { 3, 5, 128, false }, { 8, 2, 7, true },   { 4, 4, 0, false },
};

TEST(TDFIIPair, MatchesTheTwoFiltersOneAfterTheOther)
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "orders " << c.orderX << "/" << c.orderY << " block " << c.block
                                        << (c.inPlace ? " in place" : ""));
        const auto cx = randomCoefficients(c.orderX, (unsigned)c.orderX), cy = randomCoefficients(c.orderY, 100u + (unsigned)c.orderY);
        TDFII<double> seqX(c.orderX), seqY(c.orderY), pairX(c.orderX), pairY(c.orderY);
        const int blocks = 5;
        const size_t total = (size_t)(c.block * blocks);
        const auto inX = PairTestKit::makeSignal(Signal::guitar, total, 0.8, 4);
        const auto inY = PairTestKit::makeSignal(Signal::burst, total, 1.0, 5);
        std::vector<double> seqOutX(total), seqOutY(total), pairOutX = inX, pairOutY = inY;
        for (int k = 0; k < blocks; ++k)
        {
            const size_t at = (size_t)(k * c.block);
            seqX.process(inX.data() + at, seqOutX.data() + at, c.block, cx.a.data(), cx.b.data());
            seqY.process(inY.data() + at, seqOutY.data() + at, c.block, cy.a.data(), cy.b.data());
            const double* fromX = c.inPlace ? pairOutX.data() + at : inX.data() + at;
            const double* fromY = c.inPlace ? pairOutY.data() + at : inY.data() + at;
            TDFII<double>::processPair(pairX, pairY, fromX, pairOutX.data() + at, fromY, pairOutY.data() + at, c.block, cx.a.data(),
                                       cx.b.data(), cy.a.data(), cy.b.data());
        }
        EXPECT_TRUE(PairTestKit::sameBits(seqOutX, pairOutX)) << PairTestKit::firstDifference(seqOutX, pairOutX);
        EXPECT_TRUE(PairTestKit::sameBits(seqOutY, pairOutY)) << PairTestKit::firstDifference(seqOutY, pairOutY);
        const std::vector<double> seqState(seqX.getState(), seqX.getState() + c.orderX),
            pairState(pairX.getState(), pairX.getState() + c.orderX);
        EXPECT_TRUE(PairTestKit::sameBits(seqState, pairState));
        const std::vector<double> seqStateY(seqY.getState(), seqY.getState() + c.orderY),
            pairStateY(pairY.getState(), pairY.getState() + c.orderY);
        EXPECT_TRUE(PairTestKit::sameBits(seqStateY, pairStateY));
    }
}

} // namespace
