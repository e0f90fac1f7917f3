// The six tanh forms against std::tanh and against anti-aliased references computed here by
// numerical integration (the first-order form is the mean of tanh between two inputs, the
// second-order form the second divided difference of the integral of ln cosh).

#include "Source/neural/NamActivations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

using Ostrum::NamActivationState;
using Ostrum::NamTensor;

// Simpson's rule with 20000 intervals.
template <typename F>
double integrate(F&& f, double a, double b)
{
    const int n = 20000;
    const double h = (b - a) / n;
    double sum = f(a) + f(b);
    for (int i = 1; i < n; ++i)
        sum += f(a + i * h) * (i % 2 == 1 ? 4.0 : 2.0);
    return sum * h / 3.0;
}

double lnCosh(double x) { return std::fabs(x) + std::log1p(std::exp(-2.0 * std::fabs(x))) - std::log(2.0); }

double integralOfLnCosh(double x) { return integrate(lnCosh, 0.0, x); }

// One channel's frames through one form, as a 1 x n frame-row block.
std::vector<float> applyOnce(NamActivationState& state, std::int32_t kind, const std::vector<float>& x)
{
    NamTensor<float> z;
    z.resizeFrameRows(1, x.size());
    for (std::size_t t = 0; t < x.size(); ++t)
        z.at(0, t) = x[t];
    state.apply(kind, z);
    std::vector<float> y(x.size());
    for (std::size_t t = 0; t < x.size(); ++t)
        y[t] = z.at(0, t);
    return y;
}

std::vector<float> steps(std::size_t n, unsigned seed, float spread)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-spread, spread);
    std::vector<float> x(n);
    for (float& v : x)
        v = dist(rng);
    return x;
}

TEST(NamActivations, FastTanhAgainstTheExactFunction)
{
    EXPECT_EQ(Ostrum::fastTanh(0.0f), 0.0f);
    EXPECT_EQ(Ostrum::fastTanh(7.7539053f), 1.0f);
    double worst = 0.0;
    for (float x = -9.0f; x <= 9.0f; x += 0.0007f)
    {
        EXPECT_EQ(Ostrum::fastTanh(-x), -Ostrum::fastTanh(x));
        if (std::fabs(x) > 7.7539053f)
        {
            EXPECT_EQ(Ostrum::fastTanh(x), std::copysign(1.0f, x));
        }
        worst = std::max(worst, std::fabs(static_cast<double>(Ostrum::fastTanh(x)) - std::tanh(static_cast<double>(x))));
    }
    EXPECT_LT(worst, 6e-7);
}

TEST(NamActivations, DilogarithmAndAntiderivatives)
{
    const double pi = 3.14159265358979323846;
    EXPECT_NEAR(Ostrum::dilogarithm(1.0), pi * pi / 6.0, 1e-15);
    EXPECT_NEAR(Ostrum::dilogarithm(-1.0), -pi * pi / 12.0, 1e-15);
    EXPECT_NEAR(Ostrum::dilogarithm(0.5), pi * pi / 12.0 - std::log(2.0) * std::log(2.0) / 2.0, 1e-15);
    EXPECT_TRUE(std::isnan(Ostrum::dilogarithm(1.5)));
    for (double x : { -30.0, -3.0, -0.9, -0.2, 0.1, 0.45, 0.7, 0.95 })
        EXPECT_NEAR(Ostrum::dilogarithm(x), integrate([](double t) { return t == 0.0 ? 1.0 : -std::log1p(-t) / t; }, 0.0, x), 1e-12) << x;

    for (double x : { -6.0, -1.3, -0.01, 0.0, 0.4, 2.5, 9.0 })
    {
        EXPECT_NEAR(Ostrum::tanhFirstAntiderivative(x), std::log(std::cosh(x)), 1e-13) << x; // ln 2 as 0.69314718056
        EXPECT_NEAR(Ostrum::tanhSecondAntiderivative(x), integralOfLnCosh(x), 1e-11) << x;
    }
    // Far out the antiderivatives stay finite: ln cosh x is |x| - ln 2, its integral odd.
    EXPECT_NEAR(Ostrum::tanhFirstAntiderivative(-500.0), 500.0 - std::log(2.0), 1e-12);
    const double far = 500.0 * 500.0 / 2.0 - std::log(2.0) * 500.0 + pi * pi / 24.0;
    EXPECT_NEAR(Ostrum::tanhSecondAntiderivative(-500.0), -far, 1e-9 * far);
}

TEST(NamActivations, EveryFormAgainstItsReference)
{
    struct Case
    {
        std::int32_t kind;
        int order; // 0: tanh itself, 1 and 2: anti-aliasing order
        double tolerance;
    };
    const std::vector<Case> cases = {
        { Ostrum::FastTanh, 0, 6e-7 },
        { Ostrum::XTanhDealiaser0, 0, 1e-7 },
        { Ostrum::XTanhDealiaser1, 1, 1e-6 },
        { Ostrum::TableFirstOrder, 1, 2e-5 },
        { Ostrum::XTanhDealiaser2, 2, 1e-6 },
        { Ostrum::ScalarSecondOrder, 2, 1e-6 },
        { 7, 0, 1e-7 },
    };
    const std::vector<float> x = steps(300, 5, 3.0f);
    for (const Case& c : cases)
    {
        NamActivationState state;
        state.prepare(1);
        const std::vector<float> y = applyOnce(state, c.kind, x);
        double worst = 0.0;
        for (std::size_t t = 2; t < x.size(); ++t)
        {
            const double x0 = x[t], x1 = x[t - 1], x2 = x[t - 2];
            double expected = std::tanh(x0);
            if (c.order == 1)
                expected = (lnCosh(x0) - lnCosh(x1)) / (x0 - x1);
            if (c.order == 2)
            {
                auto d1 = [](double a, double b) { return (integralOfLnCosh(a) - integralOfLnCosh(b)) / (a - b); };
                expected = (d1(x0, x1) - d1(x1, x2)) * 2.0 / (x0 - x2);
            }
            worst = std::max(worst, std::fabs(y[t] - expected));
        }
        EXPECT_LT(worst, c.tolerance) << "kind " << c.kind;
    }
}

TEST(NamActivations, ConstantInputGivesTanhOnceTheHistoryHoldsIt)
{
    // First-order forms from the second frame (the midpoint branch), second-order forms from the
    // third; the first frame divides against the zero state.
    for (const auto& [kind, settled] : { std::pair{ 1, 1 }, std::pair{ 4, 1 }, std::pair{ 2, 2 }, std::pair{ 5, 2 } })
    {
        NamActivationState state;
        state.prepare(1);
        const std::vector<float> y = applyOnce(state, kind, std::vector<float>(6, 0.8f));
        EXPECT_NE(y[0], std::tanh(0.8f)) << "kind " << kind;
        for (std::size_t t = static_cast<std::size_t>(settled); t < y.size(); ++t)
            EXPECT_NEAR(y[t], std::tanh(0.8f), 1e-7) << "kind " << kind << ", frame " << t;

        // The states carry over from block to block, and start again after clear.
        EXPECT_NEAR(applyOnce(state, kind, { 0.8f })[0], std::tanh(0.8f), 1e-7) << "kind " << kind;
        state.clear();
        EXPECT_EQ(applyOnce(state, kind, { 0.8f })[0], y[0]) << "kind " << kind;
    }
}

TEST(NamActivations, FormsThatWalkFramesNeedFrameRows)
{
    for (const auto& [kind, text] :
         { std::pair{ 3, "XTanhDealiaser0: input is not contiguous" }, std::pair{ 1, "XTanhDealiaser1: input is not contiguous" },
           std::pair{ 2, "XTanhDealiaser2: input is not contiguous" } })
    {
        NamActivationState state;
        state.prepare(2);
        NamTensor<float> columnMajor;
        columnMajor.resize(2, 3);
        try
        {
            state.apply(kind, columnMajor);
            ADD_FAILURE() << "kind " << kind << " accepted a column-major block";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), text);
        }
    }
}

} // namespace
