// The consolidated mode: the measured chain played by plain convolvers sounds like the chain.

#include "framework/dsp/IRCabinetConsolidation.h"

#include "AllocationCounter.h"

#include "SignalKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using DualCabinet = Ostrum::IRCabinetDualChannelProcessor<float, 1>;

namespace
{

using SignalKit::randomSignal;

std::vector<float> cabinetResponse()
{
    auto h = randomSignal(2000, 3);
    for (int i = 0; i < 2000; ++i)
        h[static_cast<std::size_t>(i)] *= 0.3f * std::exp(-static_cast<float>(i) / 300.0f);
    return h;
}

/** The same settings on a chain: response, resonance, delay, gains, sections, pan. */
void configure(DualCabinet& chain, const std::vector<float>& response)
{
    chain.setSampleRate(48000.0f);
    chain.setImpulseResponse(response.data(), static_cast<int>(response.size()));
    chain.setHighPassFrequency(80.0f);
    chain.setLowPassFrequency(9000.0f);
    chain.setPan(0.5f);
    for (int c = 0; c < 2; ++c)
    {
        auto& channel = chain.getChannel(c);
        channel.setResonanceAmount(0.4f);
        channel.setDelayTime(1.5f);
        channel.setInputGain(0.8f);
        channel.setOutputGain(1.25f);
    }
}

} // namespace

TEST(IRCabinetConsolidation, ConsolidatedMonoSoundsLikeTheLiveChain)
{
    const auto response = cabinetResponse();
    DualCabinet live;
    configure(live, response);
    live.setBlockSize(256);
    // Let the live chain settle (its delay fades in, its history is silence).
    std::vector<float> silence(256 * 200, 0.0f), scratch(256 * 200);
    for (std::size_t k = 0; k < silence.size(); k += 256)
        live.processMono(silence.data() + k, scratch.data() + k, 256);

    Ostrum::IRCabinetConsolidation consolidation;
    configure(consolidation.getChain(), response);
    consolidation.setBlockSize(256);
    consolidation.consolidate();

    const auto x = randomSignal(6000, 4);
    std::vector<float> expected(x.size()), y(x.size());
    for (std::size_t k = 0; k < x.size(); k += 256)
    {
        const int n = static_cast<int>(std::min<std::size_t>(256, x.size() - k));
        live.processMono(x.data() + k, expected.data() + k, n);
        consolidation.processMono(x.data() + k, y.data() + k, n, 1.0f);
    }
    double peak = 0.0;
    for (float v : expected)
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
    ASSERT_GT(peak, 0.01);
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], expected[i], 1e-4 * peak) << i;

    // The unit gain scales the consolidated output.
    std::vector<float> halved(256);
    Ostrum::IRCabinetConsolidation again;
    configure(again.getChain(), response);
    again.setBlockSize(256);
    again.consolidate();
    again.processMono(x.data(), halved.data(), 256, 0.5f);
    for (std::size_t i = 0; i < 256; ++i)
        ASSERT_NEAR(halved[i], 0.5f * y[i], 1e-6f);
}

TEST(IRCabinetConsolidation, StereoMeasurementsFollowThePan)
{
    const auto response = cabinetResponse();
    Ostrum::IRCabinetConsolidation consolidation;
    configure(consolidation.getChain(), response); // pan 0.5, both channels alike
    consolidation.getChain().setPan(0.25f);
    consolidation.consolidate();
    const float* mono = consolidation.getStore(0);
    const float* left = consolidation.getStore(1);
    const float* right = consolidation.getStore(2);
    for (int i = 0; i < Ostrum::IRCabinetConsolidation::renderLength; ++i)
    {
        // Both channel processors measure the mono response: L' = R' = M.
        ASSERT_NEAR(left[i], 0.75f * 2.0f * mono[i], 1e-6f) << i;
        ASSERT_NEAR(right[i], 0.25f * 2.0f * mono[i], 1e-6f) << i;
    }

    const auto x = randomSignal(512, 5);
    std::vector<float> outL(512), outR(512), plainL(512), plainR(512);
    consolidation.setBlockSize(512);
    consolidation.processStereoPanned(x.data(), x.data(), outL.data(), outR.data(), 512, 1.0f, 2.0f);
    consolidation.processStereoPlain(x.data(), x.data(), plainL.data(), plainR.data(), 512, 1.0f);
    for (std::size_t i = 0; i < 512; ++i)
    {
        ASSERT_NEAR(outL[i], 1.5f * plainL[i], 1e-4f) << i;
        ASSERT_NEAR(outR[i], 2.0f * 0.5f * plainR[i], 1e-4f) << i;
    }
}

TEST(IRCabinetConsolidation, SilentChainConsolidatesToSilence)
{
    Ostrum::IRCabinetConsolidation consolidation;
    configure(consolidation.getChain(), cabinetResponse());
    consolidation.getChain().setStatus(Ostrum::UnitStatus::Silent);
    consolidation.consolidate();
    for (int s = 0; s < 4; ++s)
    {
        int length = 0;
        float peak = 1.0f;
        consolidation.getSet(s).readPublished([&](const auto& c) {
            length = c.getImpulseResponseLength();
            peak = 0.0f;
            for (int i = 0; i < length; ++i)
                peak = std::max(peak, std::fabs(c.getImpulseResponse()[i]));
        });
        EXPECT_EQ(length, 64) << "set " << s;
        EXPECT_EQ(peak, 0.0f) << "set " << s << ": silence, not a unit impulse";
    }
    const auto x = randomSignal(256, 6);
    std::vector<float> y(256, 1.0f), r(256, 1.0f);
    consolidation.processMono(x.data(), y.data(), 256, 1.0f);
    consolidation.processMonoToStereo(x.data(), y.data(), r.data(), 256, 1.0f);
    for (std::size_t i = 0; i < 256; ++i)
    {
        ASSERT_EQ(y[i], 0.0f);
        ASSERT_EQ(r[i], 0.0f);
    }
}

TEST(IRCabinetConsolidation, BlockSizeChangeRebuildsEverySetAndProcessingAllocatesNothing)
{
    Ostrum::IRCabinetConsolidation consolidation;
    configure(consolidation.getChain(), cabinetResponse());
    consolidation.consolidate();
    EXPECT_EQ(consolidation.getBlockSize(), 64);
    consolidation.setBlockSize(300);
    EXPECT_EQ(consolidation.getBlockSize(), 300);

    const auto x = randomSignal(300, 7);
    std::vector<float> a(300), b(300), c(300), d(300);
    AllocationCounter::Scope scope;
    consolidation.processMono(x.data(), a.data(), 300, 1.0f);
    consolidation.processMonoToStereo(x.data(), b.data(), c.data(), 300, 1.0f);
    consolidation.processStereoPanned(x.data(), x.data(), c.data(), d.data(), 300, 1.0f, 1.0f);
    consolidation.processStereoPlain(x.data(), x.data(), c.data(), d.data(), 300, 1.0f);
    const long allocations = scope.count();
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(consolidation.getSet(s).current().getBlockSize(), 512) << "set " << s;
    if (AllocationCounter::available())
    {
        EXPECT_EQ(allocations, 0);
    }

    // In place: the input copy keeps the second output right.
    auto inPlace = x;
    std::vector<float> second(300);
    Ostrum::IRCabinetConsolidation fresh;
    configure(fresh.getChain(), cabinetResponse());
    fresh.setBlockSize(300);
    fresh.consolidate();
    fresh.processMonoToStereo(inPlace.data(), inPlace.data(), second.data(), 300, 1.0f);
    for (std::size_t i = 0; i < 300; ++i)
        ASSERT_NEAR(second[i], inPlace[i], 1e-6f) << i;
}
