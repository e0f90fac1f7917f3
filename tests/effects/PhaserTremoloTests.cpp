// The phaser's all-pass stages (first sample, DC, the static notch pattern, the span of the sweep)
// and the tremolo's gain law over its waveforms and depths.

#include "Source/effects/Phaser.h"
#include "Source/effects/Tremolo.h"

#include "UnitTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Ostrum;

TEST(Phaser, FirstSampleOfAStepIsTheStageRatioToTheFourth)
{
    PhaserCore<double> core(LowFrequencyOscillator::sine, 10.0, 0.5, 1.0, 44100.0f);
    const auto& stage = core.getStage(0);
    const double gc = 2.0 * 47e-9 * 44100.0;
    EXPECT_DOUBLE_EQ(stage.capacitorConductance, gc);
    EXPECT_DOUBLE_EQ(stage.conductance, 1.0 / 24000.0);
    const double ratio = (gc - stage.conductance) / (gc + stage.conductance);
    const double x = 1.0;
    double y = 0.0;
    core.process(&x, &y, 1);
    EXPECT_NEAR(y, std::pow(ratio, 4), 1e-14);
}

TEST(Phaser, ConstantInputSettlesAtUnitGainThroughTheSweep)
{
    PhaserCore<double> core(LowFrequencyOscillator::triangle, 2.0, 1.0, 1.0, 44100.0f);
    std::vector<double> x(44100, 1.0), y(x.size());
    core.process(x.data(), y.data(), static_cast<int>(x.size()));
    for (std::size_t i = 40000; i < y.size(); ++i)
        ASSERT_NEAR(y[i], 1.0, 1e-9) << i;
}

TEST(Phaser, SweepSpansThe90DegreeFrequencyFrom1693HzTo141Hz)
{
    PhaserCore<double> core(LowFrequencyOscillator::triangle, 5.0, 1.0, 1.0, 44100.0f);
    double lowest = 1e9, highest = 0.0;
    double x = 0.0, y = 0.0;
    for (int i = 0; i < 44100 / 5 + 1; ++i)
    {
        core.process(&x, &y, 1);
        const double r = 1.0 / core.getStage(0).conductance;
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        for (int s = 1; s < 4; ++s)
            ASSERT_EQ(core.getStage(s).conductance, core.getStage(0).conductance);
    }
    const double c = 47e-9, twoPi = 2.0 * UnitTestKit::pi;
    EXPECT_NEAR(1.0 / (twoPi * lowest * c), 1693.1, 0.1);
    EXPECT_NEAR(1.0 / (twoPi * highest * c), 141.1, 0.1);
}

TEST(Phaser, DepthZeroIsAStaticAllPassAndMixZeroThePlainInput)
{
    PhaserCore<double> allPass(LowFrequencyOscillator::sine, 2.0, 0.0, 1.0, 44100.0f);
    Phaser unit(String::fromUTF8("Phaser"));
    unit.setBlockSize(256);
    unit.setParameter(Phaser::mixParameter, 0.0f);
    const std::vector<double> in = SignalKit::randomSignal<double>(2000, 3);
    EXPECT_EQ(UnitTestKit::processMono(unit, in), in);

    // The wet path alone keeps the level of a sine at every frequency.
    for (double f : { 100.0, 1000.0, 1693.0, 8000.0 })
    {
        const int n = 20000;
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i)
            x[static_cast<std::size_t>(i)] = std::sin(2.0 * UnitTestKit::pi * f * i / 44100.0);
        allPass.process(x.data(), y.data(), n);
        const double peak = *std::max_element(y.begin() + n / 2, y.end());
        EXPECT_NEAR(peak, 1.0, 2e-3) << f;
    }
}

TEST(Phaser, DefaultsAndTheTriangleAtTheTopOfTheWaveformSwitch)
{
    Phaser unit(String::fromUTF8("Phaser"));
    EXPECT_NEAR(unit.getCore().oscillator.frequency, 2.009, 1e-5);
    EXPECT_EQ(unit.getCore().depth, 0.5);
    EXPECT_EQ(unit.getCore().mix, 0.25);
    unit.setParameter(Phaser::waveformParameter, 1.0f);
    unit.applySettingsNow();
    EXPECT_EQ(unit.getCore().oscillator.waveform, LowFrequencyOscillator::triangle);
}

TEST(Tremolo, GainFollowsTheWaveformBetweenOneAndOneLessDepth)
{
    // Rate 10 Hz at 40960 Hz: a phase step of 1/4096, exact, so the phase at sample n is n / 4096.
    const auto m = [](int waveform, double p) {
        switch (waveform)
        {
            case 0: return 0.5 * std::sin(2.0 * UnitTestKit::pi * p) + 0.5;
            case 1: return p < 0.5 ? 1.0 : 0.0;
            case 2: return p;
            case 3: return 1.0 - p;
            default: return p < 0.5 ? 2.0 * p : 2.0 - 2.0 * p;
        }
    };
    const struct
    {
        float waveform;
        float depth;
    } cases[] = { { 0.0f, 0.5f }, { 0.0f, 1.0f }, { 0.2f, 1.0f }, { 0.4f, 0.3f },
                  { 0.6f, 0.7f }, { 0.8f, 1.0f }, { 1.0f, 0.5f }, { 0.2f, 0.0f } };
    for (const auto& c : cases)
    {
        Tremolo tremolo(String::fromUTF8("Tremolo"));
        tremolo.setSampleRate(40960.0f);
        tremolo.setBlockSize(512);
        tremolo.setParameter(Tremolo::waveformParameter, c.waveform);
        tremolo.setParameter(Tremolo::depthParameter, c.depth);
        tremolo.setParameter(Tremolo::rateParameter, 1.0f);
        const std::vector<double> out = UnitTestKit::processMono(tremolo, std::vector<double>(8192, 1.0));
        const int w = waveformFromNormalised(c.waveform);
        for (int n = 0; n < 8192; n += 97)
        {
            const double p = static_cast<double>(n % 4096) / 4096.0;
            ASSERT_NEAR(out[static_cast<std::size_t>(n)], 1.0 - m(w, p) * c.depth, 1e-12)
                << "waveform " << w << " depth " << c.depth << " sample " << n;
        }
    }
}

TEST(Tremolo, RunsTenHertzAtHalfDepthUntilParametersArriveAndRestartsOnReset)
{
    Tremolo tremolo(String::fromUTF8("Tremolo"));
    tremolo.setBlockSize(256);
    const auto expected = [](int n) { return 1.0 - 0.5 * (0.5 * std::sin(2.0 * UnitTestKit::pi * 10.0 * n / 44100.0) + 0.5); };
    std::vector<double> out = UnitTestKit::processMono(tremolo, std::vector<double>(3000, 1.0));
    for (int n = 0; n < 3000; ++n)
        ASSERT_NEAR(out[static_cast<std::size_t>(n)], expected(n), 1e-9) << n;
    tremolo.reset();
    out = UnitTestKit::processMono(tremolo, std::vector<double>(10, 1.0));
    EXPECT_DOUBLE_EQ(out[0], 0.75);
    EXPECT_NEAR(out[9], expected(9), 1e-12);
}
