// The built-in cabinet: its unit with the crossfaded microphone, and the post processor with the
// microphone-angle stage.

#include "Source/neural/BuiltInCabinetGrid.h"
#include "Source/neural/RigvaleIRPostProcessor.h"

#include "framework/dsp/Resampling.h"

#include "../dsp/AllocationCounter.h"
#include "../dsp/SignalKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Ostrum::RigvaleIRPostProcessor;
using Ostrum::Zephal;
namespace Grid = Ostrum::BuiltInCabinet;

namespace
{

std::vector<float> runBlocks(Ostrum::AudioProcessor& unit, const std::vector<float>& x, int block)
{
    std::vector<float> y(x.size());
    for (std::size_t k = 0; k < x.size(); k += static_cast<std::size_t>(block))
    {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), x.size() - k));
        unit.processMono(x.data() + k, y.data() + k, n);
    }
    return y;
}

float maxDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float m = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i)
        m = std::max(m, std::fabs(a[i] - b[i]));
    return m;
}

} // namespace

TEST(BuiltInCabinet, AtConstructionTheInputMeetsTheCentreResponseThroughTheDefaultStages)
{
    RigvaleIRPostProcessor<float> post(44100.0f);
    post.setBlockSize(256);
    Ostrum::IRCabinetProcessor<float, 1> reference(44100.0f);
    reference.setBlockSize(256);
    reference.setImpulseResponse(Grid::responses[Grid::responseIndex(0, 0, 0)], Grid::responseLength);
    reference.setLowPassFrequency(22050.0f);
    const auto x = SignalKit::randomSignal(4096, 3);
    const auto y = runBlocks(post, x, 256);
    const auto expected = runBlocks(reference, x, 256);
    EXPECT_LT(maxDifference(y, expected), 1e-5f);
    EXPECT_EQ(post.getMicAngle(), 0.0f) << "nothing of the angle stage before an owner sets it";
}

TEST(BuiltInCabinet, MicrophoneMovesFadeAndASecondMoveWaitsForTheFade)
{
    // The unit plays the grid in place: it must outlive the unit.
    const auto grid = RigvaleIRPostProcessor<float>::makeBuiltInGrid();
    Zephal cabinet(*grid, 44100.0f);
    cabinet.setSampleRate(48000.0f);
    cabinet.setBlockSize(480);
    auto& fader = cabinet.getCrossfader();
    EXPECT_EQ(fader.getFadeLength(), 9600); // ceil(0.2 * 48000)
    const std::vector<float> x = SignalKit::randomSignal(480, 4);
    std::vector<float> y(480);

    cabinet.setParameter(1, 1.0f); // X to the right edge
    EXPECT_FALSE(fader.isFading()) << "parked until the next block";
    long allocations = 0;
    {
        AllocationCounter::Scope scope;
        cabinet.processMono(x.data(), y.data(), 480);
        allocations = scope.count();
    }
    if (AllocationCounter::available())
    {
        EXPECT_EQ(allocations, 0) << "the idle voice re-blends at the block start without allocating";
    }
    EXPECT_TRUE(fader.isFading());
    EXPECT_NEAR(cabinet.getIdleCore().getRadialProcessor().getCell().ring.fraction, 1.0f, 1e-6f);

    cabinet.setParameter(1, 0.25f);
    cabinet.setParameter(1, 0.75f); // during the fade: the last value counts, after the fade
    for (int b = 1; b < 20; ++b)
        cabinet.processMono(x.data(), y.data(), 480);
    EXPECT_FALSE(fader.isFading()) << "20 blocks of 480 complete 9600 samples";
    EXPECT_EQ(cabinet.getActiveCore().getParameterValue(1), 1.0f);
    cabinet.processMono(x.data(), y.data(), 480);
    EXPECT_TRUE(fader.isFading());
    EXPECT_EQ(cabinet.getIdleCore().getParameterValue(1), 0.75f);

    // Other parameters act at once on both voices, without a fade.
    Zephal other(*grid, 44100.0f);
    other.setParameter(4, 1.0f);
    other.setParameter(6, 0.0f);
    other.processMono(x.data(), y.data(), 480);
    EXPECT_FALSE(other.getCrossfader().isFading());
    for (Zephal::Core* core : { &other.getActiveCore(), &other.getIdleCore() })
    {
        core->processMono(x.data(), y.data(), 480);
        EXPECT_EQ(core->getRadialProcessor().getCabinet().getResonanceAmount(), 1.0f);
        EXPECT_EQ(core->getRadialProcessor().getCabinet().getLowPassFrequency(), 6000.0f);
    }
}

TEST(BuiltInCabinet, PhaseInvertsOncePerChangeOfItsSwitch)
{
    RigvaleIRPostProcessor<float> post(44100.0f);
    const auto x = SignalKit::randomSignal(512, 5);
    const auto plain = runBlocks(post, x, 512);
    const struct
    {
        float value;
        float sign;
    } steps[] = { { 0.7f, -1.0f }, { 0.9f, -1.0f }, { 0.3f, 1.0f } };
    for (const auto& s : steps)
    {
        post.getCabinetUnit().setParameter(8, s.value);
        post.reset();
        const auto y = runBlocks(post, x, 512);
        for (std::size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR(y[i], s.sign * plain[i], 1e-5f) << s.value << " sample " << i;
    }
}

TEST(BuiltInCabinet, AngleStageMixesTheConvolutionWithTheAngleResponse)
{
    const auto x = SignalKit::randomSignal(1024, 6);
    auto outputAt = [&x](float angle) {
        RigvaleIRPostProcessor<float> post(44100.0f);
        post.setMicAngle(angle);
        return runBlocks(post, x, 256);
    };
    const auto dry = outputAt(0.0f);
    const auto wet = outputAt(1.0f);
    const auto half = outputAt(0.5f);
    // Fully wet: the cabinet's output convolved with the 138 samples.
    for (std::size_t t = 0; t < wet.size(); ++t)
    {
        double sum = 0.0;
        for (std::size_t j = 0; j < 138 && j <= t; ++j)
            sum += static_cast<double>(Grid::angleResponse[j]) * dry[t - j];
        ASSERT_NEAR(wet[t], sum, 1e-4) << t;
        ASSERT_NEAR(half[t], 0.5f * (dry[t] + wet[t]), 1e-5f) << t;
    }

    // Its data, and its conversion: 138 samples at 44.1 kHz, 151 scaled by 0.91875 at 48 kHz.
    double sum = 0.0, squares = 0.0;
    for (float v : Grid::angleResponse)
    {
        sum += v;
        squares += static_cast<double>(v) * v;
    }
    EXPECT_NEAR(sum, 1.14178, 1e-4);
    EXPECT_NEAR(std::sqrt(squares), 0.72662, 1e-4);
    EXPECT_NEAR(Grid::angleResponse[0], 0.69183f, 1e-5f);

    RigvaleIRPostProcessor<float> at48(48000.0f);
    std::vector<float> expected(151);
    Ostrum::resampleBuffer(Grid::angleResponse, 138, expected.data(), 151, 44100.0, 48000.0);
    at48.getAngleConvolvers().readPublished([&expected](const Ostrum::ConvolverExchange::Convolver& c) {
        ASSERT_EQ(c.getImpulseResponseLength(), 151);
        for (int i = 0; i < 151; ++i)
            EXPECT_NEAR(c.getImpulseResponse()[i], expected[static_cast<std::size_t>(i)] * 0.91875f, 1e-6f) << i;
    });
    RigvaleIRPostProcessor<float> at44(44100.0f);
    at44.getAngleConvolvers().readPublished([](const Ostrum::ConvolverExchange::Convolver& c) {
        ASSERT_EQ(c.getImpulseResponseLength(), 138);
        EXPECT_EQ(c.getImpulseResponse()[5], Grid::angleResponse[5]);
    });
}

TEST(BuiltInCabinet, RightEdgeHearsTheOuterRingAtAngleZero)
{
    RigvaleIRPostProcessor<float> post(44100.0f);
    post.setMicPosition(1.0f, 0.5f);
    post.processMono(std::vector<float>(64).data(), std::vector<float>(64).data(), 64);
    const auto& p = post.getCabinetUnit().getIdleCore().getRadialProcessor();
    EXPECT_EQ(p.getCell().ring.low, 2);
    EXPECT_NEAR(p.getCell().ring.fraction, 1.0f, 1e-6f);
    EXPECT_EQ(p.getCell().angle.low, 0);
    EXPECT_EQ(p.getCell().angle.fraction, 0.0f);
    const float* edge = Grid::responses[Grid::responseIndex(3, 0, 0)];
    for (int i = 0; i < Grid::responseLength; ++i)
        ASSERT_NEAR(p.getHandedResponse()[i], edge[i], 1e-6f) << i;
}

// Every instance and channel of the built-in cabinet plays the same responses: they are converted
// once a rate for the process, and the shared table holds what a conversion of its own would.
TEST(BuiltInCabinet, ResponsesAreConvertedOnceARateAndShared)
{
    std::vector<const float*> entries;
    for (const auto& response : Grid::responses)
        entries.push_back(response);
    const int count = static_cast<int>(entries.size());
    const auto shared = [&](float rate) {
        return Ostrum::RadialResponseTable::shared(entries.data(), count, Grid::responseLength, Grid::sampleRate, rate, nullptr);
    };
    const auto first = shared(48000.0f);
    EXPECT_EQ(shared(48000.0f), first);
    EXPECT_NE(shared(96000.0f), first);

    const auto own = Ostrum::RadialResponseTable::build(entries.data(), count, Grid::responseLength, Grid::sampleRate, 48000.0f, nullptr);
    ASSERT_EQ(first->getLength(), own->getLength());
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < own->getLength(); ++k)
            ASSERT_EQ(first->entry(i)[k], own->entry(i)[k]) << "response " << i << ", sample " << k;

    // Two cabinets at one rate play alike.
    RigvaleIRPostProcessor<float> a(48000.0f), b(48000.0f);
    const std::vector<float> x = [] {
        std::vector<float> v(4096, 0.0f);
        v[0] = 1.0f;
        v[1000] = -0.5f;
        return v;
    }();
    EXPECT_EQ(maxDifference(runBlocks(a, x, 256), runBlocks(b, x, 256)), 0.0f);
}
