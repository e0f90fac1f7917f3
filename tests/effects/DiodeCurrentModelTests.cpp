#include "Source/effects/DiodeCurrentModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Ostrum;

namespace
{

struct Law
{
    const char* name;
    const DiodeCurrentModel& model;
};

const Law laws[] = {
    { "single diode", DiodeLaws::singleDiode },
    { "pair, symmetric member", DiodeLaws::antiparallelPairA.firstLaw() },
    { "pair, asymmetric member", DiodeLaws::antiparallelPairA.secondLaw() },
};

// Node voltages that keep every exponential finite, on both sides of zero.
const double voltages[][2] = { { 0.0, 0.0 }, { 0.0, 0.45 }, { 0.3, -0.2 }, { -1.0, -0.4 }, { 2.0, 2.6 }, { 0.0, -1.5 }, { 0.7, 0.1 } };

void expectClose(double actual, double expected, const char* what, const char* law, double va, double vb)
{
    EXPECT_NEAR(actual, expected, 1e-12 * std::abs(expected) + 1e-30) << what << ", " << law << " at (" << va << ", " << vb << ")";
}

} // namespace

TEST(DiodeCurrentModelTest, EvaluateAgreesWithTheSeparateLaws)
{
    for (const Law& law : laws)
        for (const auto& v : voltages)
        {
            double i = 0.0, didva = 0.0, didvb = 0.0;
            law.model.evaluate(v[0], v[1], i, didva, didvb);
            expectClose(i, law.model.current(v[0], v[1]), "current", law.name, v[0], v[1]);
            expectClose(didva, law.model.currentDerivativeA(v[0], v[1]), "d/dva", law.name, v[0], v[1]);
            expectClose(didvb, law.model.currentDerivativeB(v[0], v[1]), "d/dvb", law.name, v[0], v[1]);
            EXPECT_EQ(didva, -didvb) << law.name;

            // The derivative is the slope of the current (within the rounding of the difference).
            const double h = 1e-7;
            const double above = law.model.current(v[0], v[1] + h);
            const double below = law.model.current(v[0], v[1] - h);
            const double rounding = 4.0 * std::numeric_limits<double>::epsilon() * (std::abs(above) + std::abs(below)) / (2.0 * h);
            EXPECT_NEAR(didvb, (above - below) / (2.0 * h), 1e-6 * std::abs(didvb) + rounding)
                << law.name << " at (" << v[0] << ", " << v[1] << ")";
        }
}

TEST(DiodeCurrentModelTest, NoCurrentWithoutVoltageAndTheSymmetricPairIsOdd)
{
    for (const Law& law : laws)
        for (double v : { 0.0, -3.0, 1.25 })
            EXPECT_EQ(law.model.current(v, v), 0.0) << law.name;

    const DiodeCurrentModel& symmetric = DiodeLaws::antiparallelPairA.firstLaw();
    for (double v : { 0.05, 0.3, 0.6, 1.1 })
    {
        EXPECT_NEAR(symmetric.current(0.0, -v), -symmetric.current(0.0, v), 1e-15 * std::abs(symmetric.current(0.0, v)));
        EXPECT_NEAR(symmetric.currentDerivativeB(0.0, -v), symmetric.currentDerivativeB(0.0, v),
                    1e-15 * symmetric.currentDerivativeB(0.0, v));
    }
    const DiodeCurrentModel& asymmetric = DiodeLaws::antiparallelPairA.secondLaw();
    EXPECT_GT(asymmetric.current(0.0, 0.5), -2.0 * asymmetric.current(0.0, -0.5)) << "the reverse branch conducts less";
}

TEST(DiodeCurrentModelTest, FixedInstances)
{
    const DiodeParameters* single = DiodeLaws::singleDiode.parameters();
    EXPECT_EQ(single->Is, 2.23e-8);
    EXPECT_EQ(single->k, 8.846);
    EXPECT_EQ(single->g, 0.0);

    for (const auto* pair : { &DiodeLaws::antiparallelPairA, &DiodeLaws::antiparallelPairB })
    {
        EXPECT_EQ(pair->parameters(), pair->firstLaw().parameters()) << "a pair shows its first member's record";
        EXPECT_EQ(pair->parameters()->k, 17.691988579516337);
        const AsymmetricDiodeParameters& second = pair->secondLaw().getRecord();
        EXPECT_EQ(second.k2, second.k / 2.0) << "the record the asymmetric law's forms agree on";
        EXPECT_NEAR(second.g2, 1.5 * second.g, 1e-22);

        // The pair forwards to its members.
        double i = 0, da = 0, db = 0, memberI = 0, memberA = 0, memberB = 0;
        pair->evaluateFirst(0.0, 0.4, i, da, db);
        pair->firstLaw().evaluate(0.0, 0.4, memberI, memberA, memberB);
        EXPECT_EQ(i, memberI);
        EXPECT_EQ(db, memberB);
        pair->evaluateSecond(0.0, 0.4, i, da, db);
        pair->secondLaw().evaluate(0.0, 0.4, memberI, memberA, memberB);
        EXPECT_EQ(i, memberI);
        EXPECT_EQ(db, memberB);
    }
}
