// The noise gate unit: its start before any parameter is applied, the threshold's equality rule,
// the attack and decay times measured on a burst, and bypass.

#include "Source/effects/NoiseGate.h"

#include "UnitTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrum;

namespace
{

NoiseGate makeGate(float rate = 44100.0f) { return NoiseGate(String::fromUTF8("Noise Gate"), rate); }

/** The first sample index at which the gate's gain (output over a constant input) reaches level
    in the direction of travel. */
int firstReaching(const std::vector<double>& out, double input, double level, bool rising)
{
    for (std::size_t n = 0; n < out.size(); ++n)
        if (rising ? out[n] / input >= level : out[n] / input <= level)
            return (int)n;
    return -1;
}

} // namespace

TEST(NoiseGateTest, BeforeParametersAreAppliedItWorksWithZeroDecibelsAndFixedTimes)
{
    // Built at 48 kHz: the engine keeps its 44.1 kHz coefficients until the first rate change.
    NoiseGate gate(String::fromUTF8("Noise Gate"), 48000.0f);
    EXPECT_EQ(gate.getGate().getLastGain(), 1.0);
    EXPECT_EQ(gate.getGate().getGainState(), 0.0);
    EXPECT_DOUBLE_EQ(gate.getGate().getAttackFollower().getCoefficient(), 1.0 - std::exp(-1000.0 / (10.0 * 44100.0)));
    EXPECT_DOUBLE_EQ(gate.getGate().getReleaseFollower().getCoefficient(), 1.0 - std::exp(-1000.0 / (100.0 * 44100.0)));
    EXPECT_EQ(gate.getParameterValue(NoiseGate::thresholdParameter), 0.4f) << "the default is declared, not applied";

    // Below 0 dB (amplitude 1) everything is gated.
    for (double y : UnitTestKit::processMono(gate, std::vector<double>(2000, 0.9)))
        ASSERT_EQ(y, 0.0);
    EXPECT_EQ(gate.getGate().getLastGain(), 0.0);

    gate.setSampleRate(96000.0f);
    EXPECT_DOUBLE_EQ(gate.getGate().getAttackFollower().getCoefficient(), 1.0 - std::exp(-1000.0 / (10.0 * 96000.0)));
}

TEST(NoiseGateTest, AMagnitudeEqualToTheThresholdCountsAsClosed)
{
    NoiseGate gate = makeGate();
    gate.setParameter(NoiseGate::thresholdParameter, 0.4f); // -54 dB
    gate.applySettingsNow();
    const double threshold = gate.getGate().getThresholdLinear();
    EXPECT_NEAR(threshold, std::pow(10.0, -54.0 / 20.0), 1e-12);

    const struct
    {
        double magnitude;
        bool opens;
    } cases[] = { { threshold, false }, { -threshold, false }, { std::nextafter(threshold, 1.0), true }, { -0.5, true } };
    for (const auto& c : cases)
    {
        gate.reset();
        const std::vector<double> out = UnitTestKit::processMono(gate, std::vector<double>(100, c.magnitude));
        EXPECT_EQ(out.back() != 0.0, c.opens) << c.magnitude;
    }
}

TEST(NoiseGateTest, AttackAndDecayTimesOnABurst)
{
    const struct
    {
        float attack, decay; // normalised
        double attackMs, decayMs;
    } cases[] = { { 0.1f, 0.25f, 5.009, 50.75 }, { 0.5f, 0.0f, 25.005, 1.0 }, { 0.0f, 1.0f, 0.01, 200.0 } };
    for (const float rate : { 44100.0f, 96000.0f })
        for (const auto& c : cases)
        {
            NoiseGate gate = makeGate();
            gate.setSampleRate(rate);
            gate.setParameter(NoiseGate::thresholdParameter, 0.4f);
            gate.setParameter(NoiseGate::attackParameter, c.attack);
            gate.setParameter(NoiseGate::decayParameter, c.decay);

            // A burst above the threshold opens the gate with the attack time constant: 1 - 1/e
            // after attackMs. A signal of 0.001, below -54 dB, then closes it with the decay time
            // constant: 1/e after decayMs.
            const auto burst = (std::size_t)(1.0 * rate);
            std::vector<double> in(burst, 0.5);
            in.resize(burst + (std::size_t)(1.5 * rate), 0.001);
            const std::vector<double> out = UnitTestKit::processMono(gate, in);
            const double samplesPerMs = rate / 1000.0;
            const double opened = firstReaching(out, 0.5, 1.0 - std::exp(-1.0), true) + 1;
            EXPECT_NEAR(opened / samplesPerMs, c.attackMs, 1.0 / samplesPerMs + 1e-3 * c.attackMs) << "attack at " << rate;
            EXPECT_NEAR(out[burst - 1], 0.5, 1e-9) << "fully open after the burst";

            const std::vector<double> tail(out.begin() + (long)burst, out.end());
            const double closed = firstReaching(tail, 0.001, std::exp(-1.0), false) + 1;
            EXPECT_NEAR(closed / samplesPerMs, c.decayMs, 1.0 / samplesPerMs + 1e-3 * c.decayMs) << "decay at " << rate;
            EXPECT_LT(std::abs(out.back()), 1e-3 * 0.001) << "gated to silence";
        }
}

TEST(NoiseGateTest, BypassPassesTheInputAndKeepsTheGain)
{
    NoiseGate gate = makeGate();
    gate.setParameter(NoiseGate::thresholdParameter, 0.4f);
    UnitTestKit::processMono(gate, std::vector<double>(300, 0.5));
    const double gain = gate.getGate().getGainState();
    ASSERT_GT(gain, 0.0);
    ASSERT_LT(gain, 1.0);

    gate.setParameter(NoiseGate::statusParameter, 0.4999f);
    const std::vector<double> in = SignalKit::randomSignal<double>(500, 4);
    EXPECT_EQ(UnitTestKit::processMono(gate, in), in);
    EXPECT_EQ(gate.getStatus(), UnitStatus::Bypassed);
    EXPECT_EQ(gate.getGate().getGainState(), gain);

    gate.setParameter(NoiseGate::statusParameter, 0.5f);
    gate.reset();
    for (double y : UnitTestKit::processMono(gate, std::vector<double>(100, 0.0)))
        ASSERT_EQ(y, 0.0) << "silence after a reset stays silent";
    EXPECT_EQ(gate.getGate().getGainState(), 0.0);
}
