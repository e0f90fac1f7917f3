// The neural players inside the chain, playing real model files: a captured amplifier under the
// neural amplifier type and a captured pedal among the stomps.

#include "dsp/AllocationCounter.h"
#include "processor/ChainTestKit.h"
#include "tests/neural/TracePlayerTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Ostrum;
using ChainTestKit::makeChain;
using ChainTestKit::setText;

namespace
{

// The cabinets hold their responses at 44.1 kHz: another rate would convert them first (slow).
constexpr float rate = 44100.0f;
constexpr int block = 128;

// A plucked low string: a decaying tone with a few harmonics, at a guitar's level.
std::vector<double> guitar(std::size_t n)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        x[i] = 0.25 * std::exp(-3.0 * t)
               * (std::sin(2.0 * 3.14159265358979 * 82.4 * t) + 0.5 * std::sin(2.0 * 3.14159265358979 * 164.8 * t)
                  + 0.25 * std::sin(2.0 * 3.14159265358979 * 247.2 * t));
    }
    return x;
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

// A chain whose amplifier is the standard captured amplifier, with its cabinet and a flat
// compensation response (without one an amplifier trace is silent).
std::unique_ptr<RigvaleMimeon> neuralAmplifierChain()
{
    auto chain = makeChain(rate, block);
    setText(*chain, "PlayerAmpType", "PlayerAmpTypeNeuralMimeon");
    setText(*chain, "NeuralMimeonAmpTraceType", "AmpCab");
    setText(*chain, "NeuralMimeonAmpTonestackModel", "NeuralMimeonTonestackModelJCM800");
    setText(*chain, "NeuralMimeonAmpCompensationSpectrum", ChainTestKit::floatsText({ 44100.0f, 1.0f, 0.0f, 0.0f, 0.0f }));
    setText(*chain, "NeuralMimeonAmpNamModelData", NeuralTestKit::readFixtureDocument("wavenet_standard.nam").dump());
    return chain;
}

} // namespace

TEST(ChainNeural, TheStandardAmplifierTracePlaysFiniteAndAudibleWithoutAllocating)
{
    auto chain = neuralAmplifierChain();
    ASSERT_TRUE(chain->getAmpPlayer().hasModel());

    const std::vector<double> in = guitar(static_cast<std::size_t>(rate / 5));
    std::vector<double> left(in.size()), right(in.size());
    long allocations = 0;
    for (std::size_t at = 0; at < in.size(); at += block)
    {
        const int n = static_cast<int>(std::min<std::size_t>(block, in.size() - at));
        AllocationCounter::Scope scope;
        chain->processStereo(in.data() + at, in.data() + at, left.data() + at, right.data() + at, n);
        allocations += scope.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(chain->getAmpPlayer().getStatus(), UnitStatus::On);
    double peak = 0.0;
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
        peak = std::max(peak, std::abs(left[i]));
    }
    EXPECT_GT(peak, 1e-3);
    EXPECT_LT(peak, 8.0);
    EXPECT_EQ(left, right);

    // The same guitar through the circuit amplifier, and with "AmpStatus" off (the cores then
    // play only their pedals): both differ from the trace.
    chain->setParameter(ChainParameters::ampStatus, 0.0f);
    chain->reset();
    const auto withoutPlayer = ChainTestKit::processStereo(*chain, in, in, block).left;
    EXPECT_GT(largestDifference(withoutPlayer, left), 1e-3);
    chain->setParameter(ChainParameters::ampStatus, 1.0f);
    setText(*chain, "PlayerAmpType", "PlayerAmpTypeRigvaleMimeon");
    chain->reset();
    const auto circuit = ChainTestKit::processStereo(*chain, in, in, block).left;
    EXPECT_GT(largestDifference(circuit, left), 1e-3);
}

TEST(ChainNeural, ACapturedPedalPlaysAmongTheStompsWhileItsSwitchIsOn)
{
    auto chain = makeChain(rate, block);
    setText(*chain, "NeuralMimeonStomp2NamModelData", TracePlayerTestKit::smallModelText(rate));
    ASSERT_TRUE(chain->getStompPlayer(1).hasModel());
    const std::vector<double> in = guitar(8192);
    // Each render starts from cleared units (the pedal's model has not played before "on").
    auto render = [&] {
        chain->reset();
        return ChainTestKit::processStereo(*chain, in, in, block).left;
    };

    const auto off = render();
    chain->setParameter(ChainParameters::stomp2Status, 1.0f);
    const auto on = render();
    EXPECT_EQ(chain->getStompPlayer(1).getStatus(), UnitStatus::On);
    EXPECT_GT(largestDifference(on, off), 1e-3);
    for (double x : on)
        ASSERT_TRUE(std::isfinite(x));

    // "Stomps Status" off bypasses it with the rest of the section: the rig sounds as before.
    chain->setParameter(ChainParameters::stompsStatus, 0.0f);
    const auto sectionOff = render();
    EXPECT_EQ(chain->getStompPlayer(1).getStatus(), UnitStatus::Bypassed);
    EXPECT_LT(largestDifference(sectionOff, off), 1e-9);
}
