#include "Source/amp/DefaultPowerFilter.h"
#include "Source/amp/DefaultPowerampFilterOnly.h"
#include "tests/amp/CircuitFilterKit.h"
#include "tests/dsp/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrum;
using CircuitFilterKit::analogDecibels;

TEST(DefaultPowerFilter, AnalogResponseTable)
{
    const double frequencies[] = { 20.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 };
    struct Case
    {
        float resonance, presence;
        double expected[8];
    };
    const Case cases[] = {
        { 0.5f, 0.5f, { 25.89, 26.08, 26.32, 26.41, 26.15, 25.85, 25.68, 25.65 } },
        { 0.0f, 0.0f, { 24.21, 24.60, 24.94, 25.15, 25.19, 25.19, 25.14, 25.08 } },
        { 1.0f, 0.0f, { 26.41, 26.55, 26.60, 26.24, 25.66, 25.23, 25.05, 25.02 } },
        { 0.0f, 1.0f, { 24.19, 24.36, 24.81, 26.30, 27.43, 27.94, 28.12, 28.15 } },
        { 1.0f, 1.0f, { 26.40, 26.40, 26.42, 26.64, 27.16, 27.74, 28.08, 28.14 } },
    };
    for (const auto& c : cases)
    {
        DefaultPowerFilter filter(44100.0f);
        filter.setParameter(DefaultPowerFilter::resonanceParameter, c.resonance, true);
        filter.setParameter(DefaultPowerFilter::presenceParameter, c.presence, true);
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(analogDecibels(filter, frequencies[i]), c.expected[i], 0.05)
                << "resonance " << c.resonance << " presence " << c.presence << " at " << frequencies[i] << " Hz";
    }
}

// The tapers and clamps run in single precision and are widened afterwards.
TEST(DefaultPowerFilter, PotResistances)
{
    struct Case
    {
        double value, expected;
    };
    const Case resonance[] = { { DefaultPowerFilter::resonanceResistance(0.5f), 153846.1595773697 },
                               { DefaultPowerFilter::resonanceResistance(0.0f), 4999.999888241291 },
                               { DefaultPowerFilter::resonanceResistance(1.0f), 995000.0047683716 },
                               { DefaultPowerFilter::presenceResistance(0.5f), 5000.0 },
                               { DefaultPowerFilter::presenceResistance(0.0f), 9950.000001117587 },
                               { DefaultPowerFilter::presenceResistance(1.0f), 49.99995231628418 } };
    for (const auto& c : resonance)
        EXPECT_DOUBLE_EQ(c.value, c.expected);

    // Every coefficient stays negative over both pots' travel, so H never changes sign.
    DefaultPowerFilter filter(44100.0f);
    for (float r : { 0.0f, 0.5f, 1.0f })
        for (float p : { 0.0f, 0.5f, 1.0f })
        {
            filter.setParameter(0, r, false);
            filter.setParameter(1, p, true);
            for (int k = 0; k <= 4; ++k)
            {
                EXPECT_LT(filter.analogNumerator[k], 0.0);
                EXPECT_LT(filter.analogDenominator[k], 0.0);
            }
            EXPECT_EQ(filter.digitalDenominator[0], 1.0);
        }
}

TEST(DefaultPowerampFilterOnly, LevelAndUnknownIndices)
{
    DefaultPowerampFilterOnly unit(44100.0f);
    EXPECT_EQ(unit.getLevel(), 1.0);
    const struct
    {
        float value;
        double expected;
    } levels[] = { { 0.0f, 0.1258925 }, { 0.5f, 1.0 }, { 1.0f, 7.943283 } };
    for (const auto& c : levels)
    {
        unit.setParameter(DefaultPowerampFilterOnly::levelParameter, c.value);
        EXPECT_NEAR(unit.getLevel(), c.expected, 1e-6);
    }
    unit.setParameter(DefaultPowerampFilterOnly::levelParameter, 0.5f);
    EXPECT_EQ(unit.getLevel(), 1.0);

    unit.setParameter(3, 0.9f);
    unit.setParameter(-1, 0.9f);
    EXPECT_EQ(unit.getLevel(), 1.0);
    EXPECT_FALSE(unit.getFilter().isActive());
}

// The unit's output is the filter's followed by the level; knob changes glide on the audio
// thread without allocating, and a repeated value ends its glide at the next step.
TEST(DefaultPowerampFilterOnly, ProcessGlidesAndScales)
{
    DefaultPowerampFilterOnly unit(48000.0f);
    unit.setSampleRate(192000.0f);
    DefaultPowerFilter reference(192000.0f);

    std::vector<double> x(4096), y(4096), r(4096);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.01 * (double)i);
    unit.setParameter(DefaultPowerampFilterOnly::levelParameter, 1.0f);
    unit.process(x.data(), y.data(), (int)x.size());
    reference.process(x.data(), r.data(), (int)x.size());
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], r[i] * unit.getLevel(), 1e-9 * std::abs(r[i]) + 1e-12);

    unit.setParameter(DefaultPowerampFilterOnly::presenceParameter, 1.0f);
    {
        AllocationCounter::Scope scope;
        unit.process(x.data(), y.data(), (int)x.size());
        EXPECT_EQ(scope.count(), 0);
    }
    // 4096 samples at four samples per step: more than the 619 steps from 0.5 to within 0.001.
    EXPECT_FALSE(unit.getFilter().isActive());
    EXPECT_NEAR(unit.getFilter().getFilter().getParameter(1), 1.0f, 0.001f);

    unit.reset();
    for (int i = 0; i < 200; ++i)
        unit.process(x.data(), y.data(), (int)x.size());
    EXPECT_FALSE(unit.getFilter().isActive());
    for (double v : y)
        ASSERT_TRUE(std::isfinite(v));

    // The value it already holds: marked changed, cleared after one step.
    unit.setParameter(DefaultPowerampFilterOnly::resonanceParameter, unit.getFilter().getFilter().getParameter(0));
    EXPECT_TRUE(unit.getFilter().isActive());
    unit.process(x.data(), y.data(), unit.getFilter().getUpdateInterval());
    EXPECT_FALSE(unit.getFilter().isActive());
}
