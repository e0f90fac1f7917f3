// The neural amplifier's cabinets: the transparent cabinet, the four-axis cabinet unit with its
// peaks, pan, level range and grid hand-over, and the two-slot mixer.

#include "Source/neural/RigvaleCabinetV2.h"
#include "Source/neural/RigvaleIRPostProcessorV2.h"
#include "Source/neural/Zephal4CabinetHandler.h"

#include "UserIRFixtures.h"
#include "core/TemporaryFolder.h"
#include "dsp/SignalKit.h"
#include "effects/UnitTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

using Ostrum::RadialIR4DCabinetProcessor;
using Ostrum::RigvaleIRPostProcessorV2;
using Ostrum::Zephal4;
using Ostrum::Zephal4CabinetHandler;

namespace
{

using Slots = RigvaleIRPostProcessorV2<float>;

const RadialIR4DCabinetProcessor::IRHandler& transparent() { return Zephal4CabinetHandler::getInstance().getIRSet(); }

std::vector<float> run(Ostrum::AudioProcessor& unit, const std::vector<float>& x, int block = 256)
{
    std::vector<float> y(x.size());
    for (std::size_t k = 0; k < x.size(); k += static_cast<std::size_t>(block))
        unit.processMono(x.data() + k, y.data() + k, block);
    return y;
}

float maxDifference(const std::vector<float>& a, const std::vector<float>& b, float scaleB = 1.0f)
{
    float d = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(a[i] - scaleB * b[i]));
    return d;
}

/** The unit's gain in dB at a frequency, from its impulse response. */
double gainAt(Ostrum::AudioProcessor& unit, double frequency)
{
    std::vector<float> impulse(8192, 0.0f);
    impulse[0] = 1.0f;
    const auto y = run(unit, impulse);
    const std::vector<double> h(y.begin(), y.end());
    return FilterTestKit::decibels(std::abs(UnitTestKit::responseOf(h, frequency, 44100.0)));
}

/** A 4-D grid of scaled unit impulses: entry e (in table order) holds e + 1. */
struct NumberedGrid
{
    std::vector<std::vector<float>> samples;
    RadialIR4DCabinetProcessor::IRHandler set{ 2, 2, 2, 2, 64, 44100.0f };

    NumberedGrid()
    {
        for (std::size_t e = 0; e < set.responses.size(); ++e)
        {
            samples.emplace_back(64, 0.0f);
            samples.back()[0] = static_cast<float>(e + 1);
            set.responses[e] = samples.back().data();
        }
    }
};

} // namespace

TEST(TransparentCabinet, IsOneSharedGridOfUnitImpulses)
{
    Zephal4CabinetHandler* seen[2] = {};
    std::thread other([&seen] { seen[1] = &Zephal4CabinetHandler::getInstance(); });
    seen[0] = &Zephal4CabinetHandler::getInstance();
    other.join();
    EXPECT_EQ(seen[0], seen[1]);
    const auto& handler = *seen[0];
    EXPECT_TRUE(handler.getStatus().ok);
    EXPECT_EQ(handler.getStatus().message.toStdString(), "Transparent Cabinet");
    const auto& set = handler.getIRSet();
    EXPECT_TRUE(set.isUsable());
    EXPECT_EQ(set.responses.size(), 16u);
    EXPECT_EQ(set.filterResponse, nullptr);
    EXPECT_FALSE(set.distanceDelay);
    for (const float* r : set.responses)
    {
        EXPECT_EQ(r[0], 1.0f);
        EXPECT_EQ(std::count(r, r + 64, 0.0f), 63);
    }
}

TEST(CabinetSlots, AFreshMixerIsHalfOfEachSlotThroughTheCabinetStages)
{
    Slots slots(44100.0f);
    slots.setBlockSize(256);
    Ostrum::IRCabinetProcessor<float, 1> reference(44100.0f);
    reference.setBlockSize(256);
    reference.setLowPassFrequency(22050.0f);
    const auto x = SignalKit::randomSignal(256 * 8, 7);
    const auto expected = run(reference, x);
    const auto y = run(slots, x);
    EXPECT_LT(maxDifference(y, expected), 1e-5f);

    // Slot 0 alone gives (1 - balance) of it; no slot gives silence.
    slots.setSlotEnabled(1, false);
    slots.setBalance(0.25f);
    slots.reset();
    reference.reset();
    EXPECT_LT(maxDifference(run(slots, x), run(reference, x), 0.75f), 1e-5f);
    slots.setSlotEnabled(0, false);
    const auto silent = run(slots, x);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
}

class CabinetSlotSources : public testing_support::TemporaryFolderTest
{
};

TEST_F(CabinetSlotSources, ASlotPlaysItsUserResponseWhileItsCabinetStillTakesTheSetters)
{
    Slots slots(44100.0f);
    slots.setBlockSize(256);
    writeBytes("ir.wav", UserIRFixtures::floatFile(UserIRFixtures::response(400), 1, 44100));
    ASSERT_TRUE(slots.setExternalImpulseResponsePath(0, Ostrum::String::fromUTF8(path("ir.wav").c_str())).ok);
    EXPECT_FALSE(slots.setExternalImpulseResponsePath(0, Ostrum::String::fromUTF8(path("none.wav").c_str())).ok);
    slots.setSlotSource(0, 1);
    slots.setSlotEnabled(1, false);
    slots.setBalance(0.0f);
    slots.setResonance(0, 0.3f);

    std::vector<float> impulse(512, 0.0f);
    impulse[0] = 1.0f;
    const auto y = run(slots, impulse);
    const auto r = slots.getUserImpulseResponse(0).getLoadedResponse();
    // The user response as loaded (the unit's parameters not applied: gains 1, sections open).
    EXPECT_NEAR(y[2], r[2], 0.02f);
    EXPECT_NEAR(y[3], r[3], 0.02f);
    EXPECT_EQ(slots.getCabinet(0).getParameterValue(5), 0.3f) << "the cabinet receives every setter";
    EXPECT_EQ(slots.getUserImpulseResponse(0).getParameterValue(2), 0.3f);
}

TEST(CabinetSlots, PeaksLateReflectionsPanningAndLevelRange)
{
    // Peak 1 at its default frequency, 2020 Hz: gain 1.0 raises it by 18 dB, 0.5 is flat.
    Zephal4 cabinet(transparent(), 44100.0f);
    cabinet.setBlockSize(256);
    cabinet.setParameter(16, 1.0f);
    EXPECT_NEAR(gainAt(cabinet, 2020.0), 0.0, 0.05);
    cabinet.setParameter(8, 1.0f);
    EXPECT_NEAR(gainAt(cabinet, 2020.0), 18.0, 0.1);
    cabinet.setParameter(8, 0.5f);

    // "Late Reflections" leaves the output as it is.
    const auto x = SignalKit::randomSignal(1024, 11);
    cabinet.reset();
    const auto before = run(cabinet, x);
    cabinet.setParameter(21, 0.8f);
    cabinet.reset();
    EXPECT_EQ(maxDifference(run(cabinet, x), before), 0.0f);

    // The two-output path: "Panning" 0 all left, 1 all right, 0.5 halves both.
    for (float pan : { 0.0f, 0.5f, 1.0f })
    {
        cabinet.setParameter(20, pan);
        cabinet.reset();
        std::vector<float> left(1024), right(1024);
        for (int k = 0; k < 1024; k += 256)
            cabinet.processMonoToStereo(x.data() + k, left.data() + k, right.data() + k, 256);
        EXPECT_LT(maxDifference(left, before, 1.0f - pan), 1e-6f) << pan;
        EXPECT_LT(maxDifference(right, before, pan), 1e-6f) << pan;
    }

    // The mixer's cabinets range "Level" over -36 .. 0 dB from the next change on.
    Slots slots(44100.0f);
    slots.setBlockSize(256);
    std::vector<float> block(256, 0.0f);
    run(slots, block);
    auto gainOf = [&] { return slots.getCabinet(0).getActiveCore().getRadialProcessor().getCabinet().getOutputGain(); };
    EXPECT_FLOAT_EQ(gainOf(), 1.0f) << "the default still yields 0 dB";
    slots.setLevel(0, 0.5f);
    run(slots, block);
    EXPECT_NEAR(gainOf(), std::pow(10.0f, -18.0f / 20.0f), 1e-6f);
}

TEST(CabinetSlots, GridsReachEachVoiceAtItsNextBlock)
{
    NumberedGrid first, second, third;
    Zephal4 cabinet(first.set, 44100.0f);
    cabinet.setBlockSize(256);
    std::vector<float> block(256, 0.0f);
    run(cabinet, block);
    auto& fader = cabinet.getCrossfader();
    auto gridOf = [](Zephal4::Core& core) { return &core.getRadialProcessor().getIRHandler(); };

    // No fade: the active voice switches at its next block, the idle one at its next fade.
    EXPECT_TRUE(cabinet.setIRHandler(second.set));
    run(cabinet, block);
    EXPECT_EQ(gridOf(cabinet.getActiveCore()), &second.set);
    EXPECT_EQ(gridOf(cabinet.getIdleCore()), &first.set);
    cabinet.setParameter(1, 0.9f);
    run(cabinet, block);
    ASSERT_TRUE(fader.isFading());
    EXPECT_EQ(gridOf(cabinet.getIdleCore()), &second.set);

    // During a fade both voices process, so both switch at the next block.
    EXPECT_TRUE(cabinet.setIRHandler(third.set));
    run(cabinet, block);
    EXPECT_EQ(gridOf(cabinet.getActiveCore()), &third.set);
    EXPECT_EQ(gridOf(cabinet.getIdleCore()), &third.set);

    RadialIR4DCabinetProcessor::IRHandler flat(1, 2, 2, 2, 64, 44100.0f);
    EXPECT_FALSE(cabinet.setIRHandler(flat)) << "an unusable grid is refused";
}

TEST(CabinetSlots, APackageGridPlaysInTheMixer)
{
    const std::string name = std::string(RIGVALE_BUILD_DATA_ROOT) + "/Korvane/Rigvale Sola/Resources/Cabinets/4x12 Cali V30 - Dyn 57.rvc";
    std::ifstream in(name, std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Ostrum::ZipFile zip;
    zip.openFromMemory(archive.data(), archive.size());
    const RigvaleCabinetV2 package(zip);
    ASSERT_TRUE(package.getStatus().ok);

    Slots slots(48000.0f);
    slots.setBlockSize(128);
    const auto x = SignalKit::randomSignal(128 * 16, 13);
    const auto dry = run(slots, x, 128);
    ASSERT_TRUE(slots.getCabinet(1).setIRHandler(*package.getIRSet()));
    slots.reset();
    const auto wet = run(slots, x, 128);
    EXPECT_GT(maxDifference(wet, dry), 0.05f) << "slot 1 plays the package";
    EXPECT_TRUE(std::all_of(wet.begin(), wet.end(), [](float v) { return std::isfinite(v); }));
}
