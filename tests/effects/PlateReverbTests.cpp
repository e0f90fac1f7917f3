// The two plate engines: the long plate's line lengths and parameter switch, the published
// plate's sizes, the crossfaded setting of the long plate, both tails at the extremes, and a
// reset whose lines are zeroed over several blocks.

#include "Source/effects/DattorroReverb.h"
#include "Source/effects/GriesingerHallReverb.h"
#include "Source/effects/PlateReverb.h"
#include "Source/effects/SpaceReverbEngine.h"
#include "dsp/AllocationCounter.h"
#include "effects/ReverbTestKit.h"
#include "framework/dsp/ProcessorCrossfader.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace Ostrum
{
namespace
{

using Dattorro = DattorroReverb<double>;
using Plate = PlateReverb<double>;

TEST(DattorroReverb, ItsDiffusersAreTheMillisecondsConvertedTwice)
{
    Dattorro plate(44100.0f);
    const int lengths[8] = { 9306, 7012, 24785, 18126, 44982, 117659, 60417, 173578 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(plate.getDiffuser(i).getDelay(), lengths[i]) << "diffuser " << i + 1;
    EXPECT_EQ(plate.getPreDelay().getDelay(), 441);

    // A size shortens every diffuser in place and moves the taps; a rate change keeps the time.
    plate.setParameter(Dattorro::sizeParameter, 0.1);
    EXPECT_EQ(plate.getDiffuser(0).getDelay(), 931); // 0.1 * 211 * 44.1 = 930.51
    EXPECT_NEAR(plate.getOutputTaps().offsets[0], 0.1 * 8.93787 * 44.1, 1e-9);
    plate.setParameter(Dattorro::sizeParameter, 1.0);
    plate.setSampleRate(192000.0f);
    EXPECT_EQ(plate.getDiffuser(0).getDelay(), 40512); // 211 ms at 192 kHz
    EXPECT_EQ(plate.getPreDelay().getDelay(), 1920);
    EXPECT_EQ(plate.getOutputTaps().excursion, 104);
}

TEST(DattorroReverb, TheParameterSwitchSetsWhatEachIndexNames)
{
    Dattorro plate(44100.0f);
    struct DecayCase
    {
        double decay, secondDiffusion;
    };
    for (const DecayCase c : { DecayCase{ 0.0, 0.25 }, DecayCase{ 0.2, 0.35 }, DecayCase{ 0.5, 0.5 }, DecayCase{ 0.9, 0.5 } })
    {
        plate.setParameter(Dattorro::decayParameter, c.decay);
        EXPECT_NEAR(plate.getDiffuser(5).gain, c.secondDiffusion, 1e-12);
        EXPECT_NEAR(plate.getDiffuser(7).gain, c.secondDiffusion, 1e-12);
        EXPECT_EQ(plate.getParameter(Dattorro::decayParameter), c.decay);
    }
    plate.setParameter(Dattorro::bandwidthParameter, 1.0);
    EXPECT_EQ(plate.getBandwidthFilter().a, 1.0);
    EXPECT_EQ(plate.getBandwidthFilter().b, 0.0);
    EXPECT_EQ(plate.getReflectionFilter(0).a, 1.0);
    plate.setParameter(Dattorro::bandwidthParameter, 0.5);
    EXPECT_DOUBLE_EQ(plate.getReflectionFilter(1).a, 0.9);
    plate.setParameter(Dattorro::bandwidthParameter, 0.0);
    EXPECT_EQ(plate.getBandwidthFilter().b, 1.0);
    EXPECT_EQ(plate.getReflectionFilter(0).b, 1.0);

    plate.setParameter(Dattorro::dampingParameter, 0.3);
    EXPECT_DOUBLE_EQ(plate.getDampingFilter(0).a, 0.7);
    EXPECT_DOUBLE_EQ(plate.getDampingFilter(1).b, 0.3);
    plate.setParameter(Dattorro::decayDiffusionParameter, 0.45);
    EXPECT_EQ(plate.getDiffuser(4).gain, 0.45);
    EXPECT_EQ(plate.getDiffuser(6).gain, 0.45);

    struct PreDelayCase
    {
        double ms;
        int samples;
    };
    for (const PreDelayCase c : { PreDelayCase{ 0.0, 1 }, PreDelayCase{ -3.0, 1 }, PreDelayCase{ 10.0, 441 }, PreDelayCase{ 200.0, 8820 } })
    {
        plate.setParameter(Dattorro::preDelayParameter, c.ms);
        EXPECT_EQ(plate.getPreDelay().getDelay(), c.samples) << c.ms << " ms";
    }
    EXPECT_EQ(plate.getParameter(42), 0.0);
}

TEST(DattorroReverb, ParameterChangesAtAnyValueNeverAllocate)
{
    Dattorro plate(44100.0f);
    AllocationCounter::Scope scope;
    for (int id = 0; id < 12; ++id)
        for (double v : { -1.0, 0.0, 0.3, 1.0, 250.0, 5000.0 })
            plate.setParameter(id, v);
    plate.setParameter(Dattorro::sizeParameter, 1.0);
    for (int n = 0; n < 256; ++n)
        plate.tick(0.1, -0.1);
    EXPECT_EQ(scope.count(), 0);
    EXPECT_LE(plate.getPreDelay().getDelay(), plate.getPreDelay().getCapacity() - 2);
}

TEST(PlateReverbEngines, AnInputOnOneSideFeedsTheTankWithHalfOfIt)
{
    Dattorro longA(44100.0f), longB(44100.0f);
    const auto one = ReverbTestKit::engineImpulse(longA, 20000, 1.0, 0.0);
    const auto both = ReverbTestKit::engineImpulse(longB, 20000, 0.5, 0.5);
    EXPECT_EQ(one, both);
    EXPECT_GT(ReverbTestKit::peakOf(one.first), 0.0);

    Plate plateA(PlateReverbSettings{}, 44100.0f), plateB(PlateReverbSettings{}, 44100.0f);
    EXPECT_EQ(ReverbTestKit::engineImpulse(plateA, 20000, 1.0, 0.0), ReverbTestKit::engineImpulse(plateB, 20000, 0.5, 0.5));
}

TEST(PlateReverb, SizesRoundUpAndThePreDelayNeverFallsBelowFiveMilliseconds)
{
    Plate plate(PlateReverbSettings{}, 44100.0f);
    EXPECT_EQ(plate.getInputDiffuser(0).getLine().getDelay(), 211);
    EXPECT_EQ(plate.getTankDiffuser(3).getLine().getDelay(), 3936); // 89.24431 ms
    EXPECT_EQ(plate.getOutputTaps().excursion, 24);
    EXPECT_EQ(plate.getBase(0), 1020 - 24);
    EXPECT_EQ(plate.getBase(1), 1370 - 24);

    plate.setParameter(Plate::sizeParameter, 0.1);
    EXPECT_EQ(plate.getInputDiffuser(0).getLine().getDelay(), 22); // 21.04 rounded up
    EXPECT_EQ(plate.getTankDiffuser(3).getLine().getDelay(), 394);
    EXPECT_EQ(plate.getOutputTaps().excursion, 3);
    EXPECT_EQ(plate.getBase(0), 102 - 3);

    plate.setParameter(Plate::preDelayParameter, 0.0);
    EXPECT_EQ(plate.getPreDelay().getDelay(), 221); // 5 ms
    plate.setParameter(Plate::preDelayParameter, 100.0);
    EXPECT_EQ(plate.getPreDelay().getDelay(), 4410);

    plate.setParameter(Plate::decayDiffusionParameter, 0.6);
    EXPECT_EQ(plate.getTankDiffuser(0).getA(), -0.6);
    EXPECT_EQ(plate.getTankDiffuser(2).getA(), -0.6);
    plate.setParameter(Plate::decayParameter, 0.2);
    EXPECT_NEAR(plate.getTankDiffuser(1).getA(), 0.35, 1e-12);
    plate.setParameter(Plate::modulationRateParameter, 1.0);
    EXPECT_EQ(plate.getOscillator().frequency, 5.0);
    plate.setParameter(Plate::modulationDepthParameter, 0.5);
    EXPECT_EQ(plate.getOscillator().depth, 0.25);
}

// The plate crossfader of the multi reverb parks pre-delay and size; everything else reaches
// both plates at once.
struct CrossfadedPlates : testing::Test
{
    CrossfadedPlates() : fader(new Dattorro(44100.0f), new Dattorro(44100.0f), 44100.0f, 500.0f)
    {
        fader.findParameterChange(Dattorro::preDelayParameter);
        fader.findParameterChange(Dattorro::sizeParameter);
    }
    ProcessorCrossfader<Dattorro, double> fader;
};

TEST_F(CrossfadedPlates, OfTwoSizeChangesInOneBlockOnlyTheSecondReachesTheIdlePlate)
{
    fader.setParameter(Dattorro::sizeParameter, 0.5f);
    fader.setParameter(Dattorro::sizeParameter, 0.25f);
    fader.applyDirectChanges();
    fader.takeChanges();
    ASSERT_TRUE(fader.isFading());
    EXPECT_EQ(fader.getB().getParameter(Dattorro::sizeParameter), 0.25);
    EXPECT_EQ(fader.getA().getParameter(Dattorro::sizeParameter), 1.0);
    EXPECT_EQ(fader.getFadeLength(), 22050);
}

TEST_F(CrossfadedPlates, ADampingChangeReachesBothPlatesAtOnceAlsoDuringAFade)
{
    fader.setParameter(Dattorro::preDelayParameter, 50.0f);
    fader.takeChanges();
    ASSERT_TRUE(fader.isFading());
    fader.setParameter(Dattorro::dampingParameter, 0.5f);
    fader.applyDirectChanges();
    EXPECT_EQ(fader.getA().getParameter(Dattorro::dampingParameter), 0.5);
    EXPECT_EQ(fader.getB().getParameter(Dattorro::dampingParameter), 0.5);
    EXPECT_EQ(fader.getB().getPreDelay().getDelay(), 2205);
}

TEST(PlateReverbEngines, TailsStayFiniteAndDieAwayAtTheExtremes)
{
    // The rig's tuning of the long plate (its decay 0 keeps the tank from recirculating) and the
    // plate's own default decay, at the shortest and longest size; the published plate at its
    // decay (the only one the rig gives it) at both sizes. Over 30 s the last second falls
    // below a hundredth of the peak.
    struct Case
    {
        float rate;
        double size, decay;
    };
    const Case cases[] = {
        { 44100.0f, 1.0, 0.0 }, { 44100.0f, 0.1, 0.0 }, { 44100.0f, 1.0, 0.5 }, { 192000.0f, 1.0, 0.0 }, { 192000.0f, 0.1, 0.5 }
    };
    for (const Case c : cases)
    {
        const auto length = static_cast<std::size_t>(30.0 * c.rate);
        const auto lastSecond = static_cast<std::size_t>(c.rate);
        Dattorro longPlate(44100.0f);
        longPlate.setSampleRate(c.rate);
        const std::pair<int, double> tuning[] = { { Dattorro::earlyReflectionsParameter, 0.5 }, { Dattorro::bandwidthParameter, 1.0 },
                                                  { Dattorro::dampingParameter, 0.5 },          { Dattorro::decayDiffusionParameter, 0.45 },
                                                  { Dattorro::decayParameter, c.decay },        { Dattorro::sizeParameter, c.size } };
        for (const auto& [id, value] : tuning)
            longPlate.setParameter(id, value);
        const auto out = ReverbTestKit::engineImpulse(longPlate, length);
        EXPECT_TRUE(ReverbTestKit::finiteAndDying(out.first, lastSecond, 0.01))
            << c.rate << " Hz, size " << c.size << ", decay " << c.decay;
        EXPECT_TRUE(ReverbTestKit::finiteAndDying(out.second, lastSecond, 0.01))
            << c.rate << " Hz, size " << c.size << ", decay " << c.decay;

        if (c.decay == 0.0)
            continue;
        Plate plate(PlateReverbSettings{}, 44100.0f);
        plate.setSampleRate(c.rate);
        plate.setParameter(Plate::sizeParameter, c.size);
        const auto published = ReverbTestKit::engineImpulse(plate, length);
        EXPECT_TRUE(ReverbTestKit::finiteAndDying(published.first, lastSecond, 0.01)) << c.rate << " Hz, size " << c.size;
        EXPECT_TRUE(ReverbTestKit::finiteAndDying(published.second, lastSecond, 0.01)) << c.rate << " Hz, size " << c.size;
    }
}

/** Both sides of a stereo input through the engine with its reflections, as its owners run it. */
std::vector<double> playThrough(Dattorro& plate, const std::vector<double>& x)
{
    std::vector<double> left(x.size()), right(x.size());
    plate.processStereo(x.data(), x.data(), left.data(), right.data(), static_cast<int>(x.size()));
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

std::vector<double> playThrough(Plate& plate, const std::vector<double>& x)
{
    std::vector<double> out;
    for (double v : x)
    {
        const double eL = plate.reflectLeft(v), eR = plate.reflectRight(v);
        plate.tick(v, v);
        out.push_back(plate.outputLeft() + eL);
        out.push_back(plate.outputRight() + eR);
    }
    return out;
}

/** The halls (the multi reverb's and the space reverb's tank) as their owners run them: the
    reflections and the tank a block at a time. */
template <typename Hall>
std::vector<double> playThrough(Hall& hall, const std::vector<double>& x)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> eL(x.size()), eR(x.size()), left(x.size()), right(x.size());
    hall.reflect(x.data(), x.data(), eL.data(), eR.data(), n);
    hall.process(x.data(), x.data(), left.data(), right.data(), n);
    std::vector<double> out;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        out.push_back(left[i] + eL[i]);
        out.push_back(right[i] + eR[i]);
    }
    return out;
}

template <typename Engine>
void expectResetPlaysLikeAFreshEngine(Engine& used, Engine& fresh, const char* name)
{
    // Two seconds of noise leave every line (reflections, pre-delay, tank, diffusers) full;
    // after a reset and any share of its zeroing, the engine plays exactly what a new one plays.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> history(88200), probe(20000);
    for (auto& v : history)
        v = noise(rng);
    for (auto& v : probe)
        v = noise(rng);
    const auto expected = playThrough(fresh, probe);
    for (long share : { 0L, 5000L, 200000L, std::numeric_limits<long>::max() })
    {
        playThrough(used, history);
        used.reset();
        EXPECT_TRUE(used.isClearing()) << name;
        used.stepClear(share);
        if (share == std::numeric_limits<long>::max())
            EXPECT_FALSE(used.isClearing()) << name;
        EXPECT_EQ(playThrough(used, probe), expected) << name << ", share " << share;
        EXPECT_FALSE(used.isClearing()) << name;
    }
    // Lines not used since the last reset (a unit reset when switched off and again when switched
    // on) keep what was zeroed: the second reset has nothing more to do.
    playThrough(used, history);
    used.reset();
    used.stepClear(std::numeric_limits<long>::max());
    used.reset();
    EXPECT_FALSE(used.isClearing()) << name;
    EXPECT_EQ(playThrough(used, probe), expected) << name;
}

TEST(PlateReverbEngines, AResetZeroedOverSeveralBlocksPlaysExactlyAsAFreshEngine)
{
    Dattorro longPlate(44100.0f), freshLongPlate(44100.0f);
    expectResetPlaysLikeAFreshEngine(longPlate, freshLongPlate, "long plate");
    Plate plate(PlateReverbSettings{}, 44100.0f), freshPlate(PlateReverbSettings{}, 44100.0f);
    expectResetPlaysLikeAFreshEngine(plate, freshPlate, "plate");
    GriesingerHallReverb<double> hall(NestedReverbSettings::hall(), 44100.0f), freshHall(NestedReverbSettings::hall(), 44100.0f);
    expectResetPlaysLikeAFreshEngine(hall, freshHall, "hall");
    OstrumSpaceReverbV1<double> space(NestedReverbSettings::space(), 44100.0f), freshSpace(NestedReverbSettings::space(), 44100.0f);
    expectResetPlaysLikeAFreshEngine(space, freshSpace, "space tank");
}

} // namespace
} // namespace Ostrum
