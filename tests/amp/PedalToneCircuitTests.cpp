#include "Source/amp/PedalToneCircuits.h"
#include "tests/amp/CircuitFilterKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Ostrum;
using CircuitFilterKit::analogDecibels;
using CircuitFilterKit::tableFrequencies;

namespace
{

struct ResponseCase
{
    const char* name;
    int filter;    // 0 Plumer, 1 Klon, 2 TC, 3 Bass Driver
    int parameter; // -1: every position at 0.5
    float value;
    double expected[8]; // dB at tableFrequencies
};

const ResponseCase responseCases[] = {
    { "Plumer, all 0.5", 0, -1, 0.5f, { -6.84, -6.82, -6.80, -6.78, -6.78, -6.78, -6.78, -6.78 } },
    { "Plumer, tone 0", 0, 0, 0.0f, { -6.87, -6.95, -7.24, -8.81, -11.82, -15.79, -19.56, -20.63 } },
    { "Plumer, tone 1", 0, 0, 1.0f, { -6.82, -6.73, -6.40, -4.62, -1.38, 2.71, 6.53, 7.60 } },
    { "Plumer, level 0", 0, 1, 0.0f, { -46.84, -46.82, -46.80, -46.78, -46.78, -46.78, -46.78, -46.78 } },
    { "Plumer, level 1", 0, 1, 1.0f, { -0.86, -0.84, -0.82, -0.81, -0.80, -0.80, -0.80, -0.80 } },
    { "Klon, tone 0.5", 1, -1, 0.5f, { 0.01, 0.05, 0.18, 0.86, 1.79, 2.48, 2.79, 2.84 } },
    { "Klon, tone 0", 1, 0, 0.0f, { -0.03, -0.12, -0.44, -2.04, -4.34, -6.24, -7.20, -7.37 } },
    { "Klon, tone 1", 1, 0, 1.0f, { 0.05, 0.21, 0.77, 3.39, 7.35, 11.79, 15.70, 16.77 } },
    { "TC, all 0.5", 2, -1, 0.5f, { -2.63, -1.86, -0.75, 0.16, 0.35, 0.79, 1.51, 1.73 } },
    { "TC, bass 0", 2, 0, 0.0f, { -18.52, -16.69, -12.43, -3.21, 1.48, 1.98, 1.86, 1.83 } },
    { "TC, bass 1", 2, 0, 1.0f, { 8.41, 7.44, 5.63, 3.45, 2.48, 2.02, 1.86, 1.83 } },
    { "TC, treble 0", 2, 1, 0.0f, { -2.15, -1.53, -1.42, -2.65, -5.73, -10.80, -16.81, -19.00 } },
    { "TC, treble 1", 2, 1, 1.0f, { -2.73, -2.16, -1.38, -0.19, 2.42, 7.25, 14.16, 17.41 } },
    { "TC, volume 1", 2, 2, 1.0f, { 17.37, 18.14, 19.25, 20.16, 20.35, 20.79, 21.51, 21.73 } },
    { "Bass Driver, all 0.5", 3, -1, 0.5f, { -4.36, -2.24, -1.28, -1.16, -1.32, -1.45, -1.50, -1.51 } },
    { "Bass Driver, bass 0", 3, 0, 0.0f, { -18.21, -13.11, -8.69, -4.55, -2.65, -1.84, -1.57, -1.53 } },
    { "Bass Driver, bass 1", 3, 0, 1.0f, { 15.77, 10.95, 6.45, 1.88, -0.25, -1.15, -1.45, -1.50 } },
    { "Bass Driver, treble 0", 3, 1, 0.0f, { -4.04, -2.01, -1.71, -3.46, -6.58, -11.10, -16.92, -19.51 } },
    { "Bass Driver, treble 1", 3, 1, 1.0f, { -4.72, -2.44, -0.40, 2.22, 4.47, 6.24, 7.13, 7.29 } },
};

// The analog magnitudes of one filter type at one setting.
template <typename Filter>
std::vector<double> responseAt(int parameter, float value)
{
    Filter filter(44100.0f);
    if (parameter >= 0)
        filter.setParameter(parameter, value, true);
    std::vector<double> dB;
    for (double f : tableFrequencies)
        dB.push_back(analogDecibels(filter, f));
    return dB;
}

std::vector<double> responseOf(const ResponseCase& c)
{
    switch (c.filter)
    {
        case 0: return responseAt<EarthQuakerDevicesPlumerToneLevelFilter>(c.parameter, c.value);
        case 1: return responseAt<KlonCentaurToneFilter>(c.parameter, c.value);
        case 2: return responseAt<TCIntegratedPreampCompleteCircuitFilter>(c.parameter, c.value);
        default: return responseAt<Tech21BassDriverDIEqFilter>(c.parameter, c.value);
    }
}

} // namespace

TEST(PedalToneCircuits, AnalogResponsesMatchTheTables)
{
    for (const auto& c : responseCases)
    {
        const auto dB = responseOf(c);
        for (size_t i = 0; i < tableFrequencies.size(); ++i)
            EXPECT_NEAR(dB[i], c.expected[i], 0.05) << c.name << " at " << tableFrequencies[i] << " Hz";
    }
}

TEST(PedalToneCircuits, CoefficientsAtConstruction)
{
    const EarthQuakerDevicesPlumerToneLevelFilter plumer(44100.0f);
    EXPECT_DOUBLE_EQ(plumer.analogDenominator[0], 22000040000000.0);
    EXPECT_DOUBLE_EQ(plumer.analogDenominator[1], 27464918536.11);
    EXPECT_DOUBLE_EQ(plumer.analogNumerator[0], 10000010000000.0);
    EXPECT_DOUBLE_EQ(plumer.analogNumerator[1], 12584045584.033);

    const KlonCentaurToneFilter klon(44100.0f);
    EXPECT_DOUBLE_EQ(klon.analogDenominator[0], 1650000165.0);
    EXPECT_DOUBLE_EQ(klon.analogNumerator[0], -1650000165.0);
    EXPECT_DOUBLE_EQ(klon.analogDenominator[1], 290924.4556124427);
    EXPECT_DOUBLE_EQ(klon.analogNumerator[1], -404024.47823244386);
}

// The Klon and Bass Driver stages invert: the DC gain is b0 / a0 of the analog prototype.
TEST(PedalToneCircuits, InvertingStagesAtDC)
{
    const KlonCentaurToneFilter klon(44100.0f);
    EXPECT_DOUBLE_EQ(klon.analogNumerator[0] / klon.analogDenominator[0], -1.0);
    const Tech21BassDriverDIEqFilter bassDriver(44100.0f);
    EXPECT_NEAR(bassDriver.analogNumerator[0] / bassDriver.analogDenominator[0], -0.391, 0.0005);

    // The digital design keeps the DC gain: an impulse response sums to it.
    Tech21BassDriverDIEqFilter digital(44100.0f);
    std::vector<double> h(200000);
    digital.getImpulseResponse(h.data(), (int)h.size(), 44100.0f);
    double sum = 0.0;
    for (double v : h)
        sum += v;
    EXPECT_NEAR(sum, bassDriver.analogNumerator[0] / bassDriver.analogDenominator[0], 1e-6);
}

// Volume 0 zeroes every numerator coefficient: silence with a valid denominator, no 0/0.
TEST(PedalToneCircuits, TCVolumeZeroIsSilence)
{
    TCIntegratedPreampCompleteCircuitFilter tc(44100.0f);
    tc.setParameter(TCIntegratedPreampCompleteCircuitFilter::volumeParameter, 0.0f, true);
    for (int k = 0; k <= 4; ++k)
    {
        EXPECT_EQ(tc.analogNumerator[k], 0.0);
        EXPECT_TRUE(std::isfinite(tc.digitalDenominator[k]));
        EXPECT_EQ(tc.digitalNumerator[k], 0.0);
    }
    EXPECT_GT(tc.analogDenominator[0], 0.0);
    std::vector<double> x(512, 1.0), y(512, 1.0);
    tc.process(x.data(), y.data(), 512);
    for (double v : y)
        ASSERT_EQ(v, 0.0);
}

// Each filter stays stable at every rate the rig runs its players at, knobs at their ends.
TEST(PedalToneCircuits, StableAtRigRatesAndKnobEnds)
{
    auto check = [](auto& filter, const char* name) {
        for (float rate : { 44100.0f, 48000.0f, 96000.0f, 176400.0f, 192000.0f })
            for (float knob : { 0.0f, 1.0f })
            {
                filter.setSampleRate(rate);
                CircuitFilterKit::setAllPositions(filter, knob);
                std::vector<double> h((size_t)rate * 2);
                filter.getImpulseResponse(h.data(), (int)h.size(), rate);
                double tail = 0.0;
                for (size_t i = h.size() - 1000; i < h.size(); ++i)
                    tail = std::max(tail, std::abs(h[i]));
                EXPECT_TRUE(std::isfinite(tail)) << name << " at " << rate;
                EXPECT_LT(tail, 1e-9) << name << " at " << rate << " knobs " << knob;
            }
    };
    EarthQuakerDevicesPlumerToneLevelFilter plumer(44100.0f);
    KlonCentaurToneFilter klon(44100.0f);
    TCIntegratedPreampCompleteCircuitFilter tc(44100.0f);
    Tech21BassDriverDIEqFilter bassDriver(44100.0f);
    check(plumer, "Plumer");
    check(klon, "Klon");
    check(tc, "TC");
    check(bassDriver, "Bass Driver");
}
