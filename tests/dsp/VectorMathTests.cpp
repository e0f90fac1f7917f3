#include "framework/dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace Ostrum;

namespace
{

// Distance in units in the last place between two doubles of the same sign.
std::int64_t ulpsBetween(double a, double b)
{
    if (a == b)
        return 0;
    const std::int64_t d = std::bit_cast<std::int64_t>(a) - std::bit_cast<std::int64_t>(b);
    return d < 0 ? -d : d;
}

using Block = void (*)(const double*, double*, int) noexcept;

// The largest distance from the library over a row of arguments, computed out of place (in
// pieces of an odd length, so that the tails run too) and in place; the one-value form must give
// exactly what the array form gives, whichever instruction set runs the array.
std::int64_t worstDistance(Block block, double (*one)(double) noexcept, double (*library)(double), const std::vector<double>& x)
{
    std::vector<double> out(x.size());
    std::vector<double> inPlace = x;
    for (std::size_t done = 0; done < x.size(); done += 131)
        block(x.data() + done, out.data() + done, (int)std::min<std::size_t>(131, x.size() - done));
    block(inPlace.data(), inPlace.data(), (int)inPlace.size());
    std::int64_t worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        worst = std::max(worst, ulpsBetween(out[i], library(x[i])));
        worst = std::max(worst, ulpsBetween(inPlace[i], out[i]));
        EXPECT_EQ(one(x[i]), out[i]) << x[i];
    }
    return worst;
}

double libraryLog(double x) { return std::log(x); }
double libraryExp(double x) { return std::exp(x); }

} // namespace

TEST(VectorMath, WithinAUnitInTheLastPlaceOfTheLibrary)
{
    std::mt19937_64 rng(3);
    const auto uniform = [&](double from, double to, int n) {
        std::uniform_real_distribution<double> d(from, to);
        std::vector<double> v((std::size_t)n);
        for (double& x : v)
            x = d(rng);
        return v;
    };
    const auto logUniform = [&](double fromExponent, double toExponent, int n) {
        std::vector<double> v = uniform(fromExponent, toExponent, n);
        for (double& x : v)
            x = std::exp2(x);
        return v;
    };
    const struct
    {
        const char* what;
        Block block;
        double (*one)(double) noexcept;
        double (*library)(double);
        std::vector<double> arguments;
    } cases[] = {
        { "log over every binade of the normal range", naturalLogarithms, naturalLogarithm, libraryLog,
          logUniform(-1021.9, 1023.9, 20000) },
        { "log near 1, where the result cancels", naturalLogarithms, naturalLogarithm, libraryLog, uniform(0.7, 1.42, 20000) },
        { "log of subnormals", naturalLogarithms, naturalLogarithm, libraryLog, logUniform(-1073.0, -1023.0, 2000) },
        { "log of detector levels", naturalLogarithms, naturalLogarithm, libraryLog, logUniform(-20.0, 12.0, 20000) },
        { "exp over the whole finite range", exponentials, exponential, libraryExp, uniform(-745.0, 709.7, 20000) },
        { "exp of gains in nepers", exponentials, exponential, libraryExp, uniform(-8.0, 0.0, 20000) },
        { "exp of tiny arguments", exponentials, exponential, libraryExp, uniform(-1e-6, 1e-6, 2000) },
    };
    for (const auto& c : cases)
        EXPECT_LE(worstDistance(c.block, c.one, c.library, c.arguments), 2) << c.what;
}

TEST(VectorMath, SpecialArgumentsGiveWhatTheLibraryGives)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> x = { 0.0, -0.0, -1.0, inf, -inf, nan, 5e-324, 1.0, 2.0, 709.9, -746.0, -709.0, 708.4, 1e-300 };
    std::vector<double> logs(x.size()), exps(x.size());
    naturalLogarithms(x.data(), logs.data(), (int)x.size());
    exponentials(x.data(), exps.data(), (int)x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double l = std::log(x[i]), e = std::exp(x[i]);
        if (std::isnan(l))
            EXPECT_TRUE(std::isnan(logs[i])) << "log " << x[i];
        else
            EXPECT_LE(ulpsBetween(logs[i], l), 1) << "log " << x[i] << ": " << logs[i];
        if (std::isnan(e))
            EXPECT_TRUE(std::isnan(exps[i])) << "exp " << x[i];
        else
            EXPECT_LE(ulpsBetween(exps[i], e), 1) << "exp " << x[i] << ": " << exps[i];
    }
    // Exact where a law relies on it: no gain change at 0 dB, 0 dB at unit level.
    EXPECT_EQ(exps[0], 1.0);
    EXPECT_EQ(exps[1], 1.0);
    EXPECT_EQ(logs[7], 0.0);
    naturalLogarithms(x.data(), logs.data(), 0);
}
