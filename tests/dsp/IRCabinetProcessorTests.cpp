// The mono cabinet stage and the dual-channel cabinet processor.

#include "framework/dsp/IRCabinetDualChannelProcessor.h"
#include "framework/dsp/IRCabinetProcessor.h"

#include "AllocationCounter.h"

#include "SignalKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

using Cabinet = Ostrum::IRCabinetProcessor<float, 1>;
using DualCabinet = Ostrum::IRCabinetDualChannelProcessor<float, 1>;

namespace
{

using SignalKit::randomSignal;

std::vector<float> impulse(int n, int at = 0)
{
    std::vector<float> x(static_cast<std::size_t>(n), 0.0f);
    x[static_cast<std::size_t>(at)] = 1.0f;
    return x;
}

/** Runs x through the unit's mono entry in blocks. */
std::vector<float> runMono(Ostrum::AudioProcessor& unit, const std::vector<float>& x, int block)
{
    std::vector<float> y(x.size());
    for (std::size_t k = 0; k < x.size(); k += static_cast<std::size_t>(block))
    {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), x.size() - k));
        unit.processMono(x.data() + k, y.data() + k, n);
    }
    return y;
}

/** A cabinet at the rate and block size whose sections are switched off (mix 0), so that the
    delay, gains and convolution can be read exactly. */
std::unique_ptr<Cabinet> bareCabinet(float rate, int block)
{
    auto cabinet = std::make_unique<Cabinet>(rate);
    cabinet->setBlockSize(block);
    cabinet->setHighPassMix(0.0f);
    cabinet->setLowPassMix(0.0f);
    return cabinet;
}

double magnitudeAt(const Ostrum::SpeakerResonanceFilter<double>& filter, double hz, double rate)
{
    const double w = 2.0 * 3.141592653589793 * hz / rate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    std::complex<double> num = 0.0, den = 0.0, zk = 1.0;
    for (int k = 0; k <= 4; ++k)
    {
        num += filter.digitalNumerator[k] * zk;
        den += filter.digitalDenominator[k] * zk;
        zk *= z1;
    }
    return std::abs(num / den);
}

} // namespace

TEST(IRCabinetProcessor, NewProcessorIsTransparentApartFromItsSections)
{
    Cabinet cabinet(48000.0f);
    cabinet.setBlockSize(256);
    const auto x = randomSignal(4096, 1);
    const auto y = runMono(cabinet, x, 256);

    Ostrum::VicanekFilter<double> hp, lp;
    Ostrum::init(hp, Ostrum::VicanekFilter<double>::highPass, 10.0f, 0.70710677f, 48000.0f);
    Ostrum::init(lp, Ostrum::VicanekFilter<double>::lowPass, 22000.0f, 0.70710677f, 48000.0f);
    auto expected = x;
    hp.processFloat(expected.data(), expected.data(), 4096);
    lp.processFloat(expected.data(), expected.data(), 4096);
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], expected[i], 2e-6f) << i;

    EXPECT_EQ(cabinet.getInputGain(), 1.0f);
    EXPECT_EQ(cabinet.getOutputGain(), 1.0f);
    EXPECT_EQ(cabinet.getResonanceAmount(), 0.0f);
    EXPECT_FALSE(cabinet.isPhaseInverted());
    EXPECT_EQ(cabinet.getDelayCrossfader().getA().mix, 0.0f);
    EXPECT_EQ(cabinet.getDelayCrossfader().getA().getDelay(), 480);
}

TEST(IRCabinetProcessor, SpeakerResonanceFilterHasItsDocumentedShape)
{
    Ostrum::SpeakerResonanceFilter<double> filter(48000.0f);
    auto dB = [&](double hz) { return 20.0 * std::log10(magnitudeAt(filter, hz, 48000.0)); };
    EXPECT_NEAR(dB(0.0), -1.45, 0.05);
    double peak = -100.0, peakHz = 0.0;
    for (double hz = 40.0; hz < 120.0; hz += 0.5)
        if (dB(hz) > peak)
        {
            peak = dB(hz);
            peakHz = hz;
        }
    EXPECT_NEAR(peak, 6.73, 0.1);
    EXPECT_NEAR(peakHz, 70.5, 2.0);
    for (double hz : { 300.0, 400.0, 500.0 })
        EXPECT_NEAR(dB(hz), 0.0, 0.15) << hz;
}

TEST(IRCabinetProcessor, ResonanceAmountBlendsTheSpeakerFilter)
{
    for (float amount : { 1.0f, 0.25f })
    {
        auto cabinet = bareCabinet(48000.0f, 128);
        cabinet->setResonanceAmount(amount);
        const auto x = randomSignal(1024, 2);
        const auto y = runMono(*cabinet, x, 128);
        Ostrum::SpeakerResonanceFilter<double> reference(48000.0f);
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const float filtered = static_cast<float>(reference.processSample(static_cast<double>(x[i])));
            ASSERT_NEAR(y[i], amount * filtered + (1.0f - amount) * x[i], 2e-6f) << i;
        }
    }
}

TEST(IRCabinetProcessor, GainsScaleBeforeAndAfterTheConvolution)
{
    auto cabinet = bareCabinet(48000.0f, 64);
    std::vector<float> response(64, 0.0f);
    response[2] = 1.0f;
    cabinet->setImpulseResponse(response.data(), 64);
    cabinet->setInputGain(-2.0f);
    cabinet->setOutputGain(0.5f);
    const auto y = runMono(*cabinet, impulse(64), 64);
    EXPECT_NEAR(y[2], -1.0f, 1e-6f);
    EXPECT_NEAR(y[0], 0.0f, 1e-6f);
}

TEST(IRCabinetProcessor, ResponsesAreTrimmedButNeverBelow64)
{
    const struct
    {
        int length;
        int loudUntil; // samples [0, loudUntil) are loud, the rest 1e-7
        int kept;
    } cases[] = { { 1000, 300, 300 }, { 1000, 10, 64 }, { 40, 1, 40 }, { 64, 1, 64 }, { 200, 200, 200 } };
    for (const auto& c : cases)
    {
        auto response = randomSignal(c.length, 3);
        for (int i = c.loudUntil; i < c.length; ++i)
            response[static_cast<std::size_t>(i)] = 1e-7f;
        response[static_cast<std::size_t>(c.loudUntil - 1)] = 0.5f;
        Cabinet cabinet(48000.0f);
        cabinet.setImpulseResponse(response.data(), c.length);
        int kept = 0;
        cabinet.getConvolvers().readPublished([&](const auto& conv) { kept = conv.getImpulseResponseLength(); });
        EXPECT_EQ(kept, c.kept) << c.length << " samples, loud until " << c.loudUntil;
    }
}

TEST(IRCabinetProcessor, TwoResponsesBeforeOneBlockPlayOnlyTheSecond)
{
    auto cabinet = bareCabinet(48000.0f, 128);
    std::vector<float> first(64, 0.0f), second(64, 0.0f);
    first[1] = 1.0f;
    second[5] = 1.0f;
    runMono(*cabinet, randomSignal(256, 4), 128);
    cabinet->setImpulseResponse(first.data(), 64);
    cabinet->setImpulseResponse(second.data(), 64);
    const auto y = runMono(*cabinet, impulse(128), 128);
    for (int i = 0; i < 128; ++i)
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], i == 5 ? 1.0f : 0.0f, 1e-6f) << i;
}

TEST(IRCabinetProcessor, NewResponseFromTheFirstSampleOfTheNextBlockWithoutTheOldTail)
{
    // The old response rings for 4000 samples; the block after the hand-over hears only the new
    // one (silence in gives exact silence out), and the new one from its first sample.
    auto cabinet = bareCabinet(48000.0f, 128);
    const auto longResponse = randomSignal(4000, 5);
    cabinet->setImpulseResponse(longResponse.data(), 4000);
    runMono(*cabinet, randomSignal(512, 6), 128);
    const auto shortResponse = randomSignal(100, 7);
    cabinet->setImpulseResponse(shortResponse.data(), 100);
    const auto silent = runMono(*cabinet, std::vector<float>(128, 0.0f), 128);
    for (float v : silent)
        ASSERT_EQ(v, 0.0f);
    const auto y = runMono(*cabinet, impulse(128), 128);
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], shortResponse[static_cast<std::size_t>(i)], 1e-6f) << i;

    cabinet->clearImpulseResponse();
    const auto x = randomSignal(128, 8);
    const auto passed = runMono(*cabinet, x, 128);
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(passed[i], x[i], 1e-6f);
}

TEST(IRCabinetProcessor, BlockSizeChangeRebuildsTheResponseForTheNewSize)
{
    auto cabinet = bareCabinet(48000.0f, 64);
    const auto response = randomSignal(500, 9);
    cabinet->setImpulseResponse(response.data(), 500);
    cabinet->setBlockSize(100);
    const auto y = runMono(*cabinet, impulse(600), 100);
    EXPECT_EQ(cabinet->getConvolvers().current().getBlockSize(), 128);
    EXPECT_EQ(cabinet->getScratchSize(), 100);
    EXPECT_GE(cabinet->getDelayCrossfader().getWorkSize(), 128);
    for (int i = 0; i < 500; ++i)
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], response[static_cast<std::size_t>(i)], 1e-6f) << i;
    // A response set after the change is built at the new size as well.
    cabinet->setImpulseResponse(response.data(), 300);
    runMono(*cabinet, impulse(100), 100);
    EXPECT_EQ(cabinet->getConvolvers().current().getBlockSize(), 128);
}

TEST(IRCabinetProcessor, DelayOffAtOnceThenOnWithTheOldTimeFadingToTheNew)
{
    // At 48 kHz the stage starts with a 10 ms (480-sample) delay, switched off.
    auto cabinet = bareCabinet(48000.0f, 512);
    const auto x = randomSignal(512, 10);
    auto expectDry = [&](const std::vector<float>& y, const char* what) {
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(y[i], x[i], 1e-6f) << what << ", sample " << i;
    };
    cabinet->setDelayTime(0.0f);
    expectDry(runMono(*cabinet, x, 512), "switched off: the dry signal, no fade");
    // The line keeps recording while switched off; a silent block flushes x out of it.
    runMono(*cabinet, std::vector<float>(512, 0.0f), 512);

    cabinet->setDelayTime(5.0f);
    // Switched on at once with the old 480 samples; the fade to 240 samples runs 480 samples:
    // out = (1 - t) * x[i - 480] + t * x[i - 240] with t = i / 480, held at 1 after it.
    const auto y = runMono(*cabinet, impulse(512), 512);
    EXPECT_NEAR(y[240], 0.5f, 1e-6f);
    EXPECT_NEAR(y[480], 0.0f, 1e-6f);
    for (int i = 0; i < 512; ++i)
    {
        if (i != 240)
        {
            ASSERT_NEAR(y[static_cast<std::size_t>(i)], 0.0f, 1e-6f) << i;
        }
    }
    EXPECT_FALSE(cabinet->getDelayCrossfader().isFading());
    EXPECT_EQ(cabinet->getDelayCrossfader().getA().getDelay(), 240);
    EXPECT_EQ(cabinet->getDelayCrossfader().getB().getDelay(), 240);

    const auto z = runMono(*cabinet, impulse(512), 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR(z[static_cast<std::size_t>(i)], i == 240 ? 1.0f : 0.0f, 1e-6f) << i;

    // Non-finite times switch the delay off, like 0.
    cabinet->setDelayTime(std::numeric_limits<float>::quiet_NaN());
    expectDry(runMono(*cabinet, x, 512), "a non-finite time");
}

TEST(IRCabinetProcessor, DelayCrossfadeKeepsItsTimeAcrossRateChanges)
{
    Cabinet cabinet(44100.0f);
    EXPECT_EQ(cabinet.getDelayCrossfader().getFadeLength(), 441);
    EXPECT_EQ(cabinet.getDelayCrossfader().getA().getDelay(), 441);
    cabinet.setSampleRate(48000.0f);
    EXPECT_EQ(cabinet.getDelayCrossfader().getFadeLength(), 480);
    EXPECT_EQ(cabinet.getDelayCrossfader().getA().getDelay(), 480);
    EXPECT_FLOAT_EQ(cabinet.getHighPass().sampleRate, 48000.0f);
    EXPECT_FLOAT_EQ(cabinet.getLowPass().sampleRate, 48000.0f);
    EXPECT_FLOAT_EQ(cabinet.getSpeakerResonanceFilter().getSampleRate(), 48000.0f);
    cabinet.setSampleRate(192000.0f);
    EXPECT_EQ(cabinet.getDelayCrossfader().getFadeLength(), 1920);
    // The lines hold the longest delay at the new rate.
    EXPECT_GT(cabinet.getDelayCrossfader().getA().getCapacity(), 19200);
    EXPECT_GT(cabinet.getDelayCrossfader().getB().getCapacity(), 19200);
}

TEST(IRCabinetProcessor, SectionSettingsReachTheAudioThreadAtTheNextBlock)
{
    Cabinet cabinet(48000.0f);
    cabinet.setBlockSize(64);
    cabinet.setHighPassFrequency(200.0f);
    cabinet.setLowPassMix(0.0f);
    EXPECT_EQ(cabinet.getHighPass().frequency, 10.0f) << "nothing changes under the audio thread";
    runMono(cabinet, randomSignal(64, 11), 64);
    EXPECT_EQ(cabinet.getHighPass().frequency, 200.0f);
    EXPECT_EQ(cabinet.getLowPass().mix, 0.0f);
}

TEST(IRCabinetProcessor, StereoCallsWriteNothing)
{
    Cabinet cabinet(48000.0f);
    cabinet.setBlockSize(64);
    const auto x = randomSignal(64, 12);
    std::vector<float> left(64, 7.0f), right(64, 7.0f);
    cabinet.processStereo(x.data(), x.data(), left.data(), right.data(), 64);
    cabinet.processDual(x.data(), x.data(), left.data(), right.data(), 64);
    for (std::size_t i = 0; i < 64; ++i)
    {
        ASSERT_EQ(left[i], 7.0f);
        ASSERT_EQ(right[i], 7.0f);
    }
}

TEST(IRCabinetProcessor, ResetClearsTheSignalState)
{
    auto cabinet = bareCabinet(48000.0f, 128);
    const auto response = randomSignal(1000, 13);
    cabinet->setImpulseResponse(response.data(), 1000);
    cabinet->setResonanceAmount(0.5f);
    cabinet->setDelayTime(2.0f);
    runMono(*cabinet, randomSignal(1024, 14), 128);
    cabinet->reset();
    // After a reset only the convolver's input history is left (the owners' reset clears its
    // overlap only); with a response no longer than a block nothing of the past is heard.
    std::vector<float> shortResponse(64, 0.0f);
    shortResponse[0] = 1.0f;
    cabinet->setImpulseResponse(shortResponse.data(), 64);
    runMono(*cabinet, std::vector<float>(128, 0.0f), 128);
    cabinet->reset();
    for (float v : runMono(*cabinet, std::vector<float>(1024, 0.0f), 128))
        ASSERT_EQ(v, 0.0f);
}

TEST(IRCabinetProcessor, ProcessingAllocatesNothing)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in the sanitizer builds";
    Cabinet cabinet(48000.0f);
    cabinet.setBlockSize(128);
    const auto response = randomSignal(3000, 15);
    const auto x = randomSignal(128, 16);
    std::vector<float> y(128);
    long allocations = 0;
    for (int round = 0; round < 20; ++round)
    {
        cabinet.setImpulseResponse(response.data(), 1000 + 100 * round);
        // Up to and past the longest delay the stage holds: never a reallocation in the block.
        cabinet.setDelayTime(round % 5 == 0 ? 0.0f : static_cast<float>(round) * 7.0f);
        cabinet.setHighPassFrequency(10.0f + static_cast<float>(round));
        cabinet.setResonanceAmount(0.05f * static_cast<float>(round));
        AllocationCounter::Scope scope;
        for (int b = 0; b < 6; ++b)
            cabinet.processMono(x.data(), y.data(), 128);
        allocations += scope.count();
    }
    EXPECT_EQ(allocations, 0);
}

TEST(IRCabinetProcessor, ReservedStageInstallsResponsesOnTheProcessingThreadWithoutAllocating)
{
    // An owner that re-derives its response at a block start installs it from the processing
    // thread: after the reservation (and after a block-size change) nothing is allocated, and the
    // response plays from that block on.
    auto cabinet = bareCabinet(48000.0f, 64);
    cabinet->reserveImpulseResponse(2500);
    cabinet->setBlockSize(256);
    EXPECT_TRUE(cabinet->getConvolvers().fitsReservation(2500));
    const auto x = impulse(256);
    std::vector<float> y(256);
    long allocations = 0;
    for (int round = 0; round < 6; ++round)
    {
        const auto response = randomSignal(static_cast<std::size_t>(2500 - 300 * round), 50 + static_cast<unsigned>(round));
        {
            AllocationCounter::Scope scope;
            cabinet->setImpulseResponse(response.data(), static_cast<int>(response.size()));
            cabinet->processMono(x.data(), y.data(), 256);
            allocations += scope.count();
        }
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR(y[static_cast<std::size_t>(i)], response[static_cast<std::size_t>(i)], 1e-5f) << round << " " << i;
    }
    if (AllocationCounter::available())
    {
        EXPECT_EQ(allocations, 0);
    }
}

TEST(IRCabinetProcessorConcurrency, SettingThreadSwapsResponsesAndDelaysWhileBlocksRun)
{
    // 10 000 changes from a setting thread (responses, delay times, gains, sections) against the
    // audio thread: no race, no allocation on the audio thread, every sample finite and bounded.
    Cabinet cabinet(48000.0f);
    cabinet.setBlockSize(64);
    std::vector<std::vector<float>> responses;
    for (int r = 0; r < 4; ++r)
    {
        auto h = randomSignal(64 + 200 * r, 40u + static_cast<unsigned>(r));
        for (auto& v : h)
            v *= 0.05f;
        responses.push_back(h);
    }

    std::atomic<bool> done{ false };
    std::thread setter([&] {
        std::mt19937 rng(5);
        for (int i = 0; i < 10000; ++i)
        {
            const auto& h = responses[static_cast<std::size_t>(rng() % responses.size())];
            if (i % 4 == 0)
                cabinet.setImpulseResponse(h.data(), static_cast<int>(h.size()));
            cabinet.setDelayTime(static_cast<float>(rng() % 30));
            cabinet.setInputGain(0.5f + 0.001f * static_cast<float>(i % 100));
            cabinet.setHighPassFrequency(10.0f + static_cast<float>(rng() % 100));
            cabinet.setResonanceAmount(static_cast<float>(rng() % 2));
            if (i % 32 == 0)
                std::this_thread::yield();
        }
        done.store(true);
    });

    const auto x = randomSignal(64, 17);
    std::vector<float> y(64);
    long allocations = 0;
    bool bounded = true;
    int blocks = 0;
    while (!done.load() || blocks < 10)
    {
        AllocationCounter::Scope scope;
        cabinet.processMono(x.data(), y.data(), 64);
        allocations += scope.count();
        for (float v : y)
            bounded = bounded && std::isfinite(v) && std::fabs(v) < 100.0f;
        ++blocks;
    }
    setter.join();
    EXPECT_TRUE(bounded);
    EXPECT_EQ(allocations, 0);
}

// ---- dual channel --------------------------------------------------------------------------

TEST(IRCabinetDualChannelProcessor, PanAndChannelForms)
{
    DualCabinet dual;
    dual.setBlockSize(128);
    const auto x = randomSignal(128, 20);
    std::vector<float> left(128), right(128), monoOut(128);
    dual.processMono(x.data(), monoOut.data(), 128);
    const auto reference = monoOut; // channel 0 alone (sections only)

    auto check = [&](const std::vector<float>& v, float gain, const char* what) {
        for (std::size_t i = 0; i < v.size(); ++i)
            ASSERT_NEAR(v[i], gain * reference[i], 1e-6f) << what << " " << i;
    };
    auto fresh = [&] {
        auto d = std::make_unique<DualCabinet>();
        d->setBlockSize(128);
        return d;
    };

    {
        auto d = fresh(); // pan 0: the right output of the panned forms is silent
        d->processMonoToStereo(x.data(), left.data(), right.data(), 128);
        check(left, 1.0f, "mono to stereo, pan 0, left");
        check(right, 0.0f, "mono to stereo, pan 0, right");
    }
    {
        auto d = fresh();
        d->setPan(0.5f);
        d->processMonoToStereo(x.data(), left.data(), right.data(), 128);
        check(left, 0.5f, "mono to stereo, pan 0.5, left");
        check(right, 0.5f, "mono to stereo, pan 0.5, right");
    }
    {
        auto d = fresh(); // the copy form ignores the pan
        d->setPan(0.5f);
        d->processMonoToDual(x.data(), left.data(), right.data(), 128);
        check(left, 1.0f, "copy form, left");
        check(right, 1.0f, "copy form, right");
    }
    {
        auto d = fresh();
        d->setPan(0.5f);
        d->processStereo(x.data(), x.data(), left.data(), right.data(), 128);
        check(left, 0.5f, "panned stereo, left");
        check(right, 0.5f, "panned stereo, right");
    }
    {
        auto d = fresh();
        d->setPan(0.25f);
        d->processDual(x.data(), x.data(), left.data(), right.data(), 128);
        check(left, 1.0f, "plain stereo, left");
        check(right, 1.0f, "plain stereo, right");
    }
}

TEST(IRCabinetDualChannelProcessor, PhaseInversionChangesTheSignOnce)
{
    DualCabinet dual;
    dual.getChannel(0).setInputGain(2.0f);
    dual.getChannel(1).setInputGain(3.0f);
    dual.setPhaseInverted(true);
    dual.setPhaseInverted(true);
    EXPECT_EQ(dual.getChannel(0).getInputGain(), -2.0f);
    EXPECT_EQ(dual.getChannel(1).getInputGain(), -3.0f);
    EXPECT_TRUE(dual.getChannel(0).isPhaseInverted());
    dual.setPhaseInverted(false);
    EXPECT_EQ(dual.getChannel(0).getInputGain(), 2.0f);
    EXPECT_EQ(dual.getChannel(1).getInputGain(), 3.0f);
}

TEST(IRCabinetDualChannelProcessor, SectionSettersSwitchTheSectionsOnAgain)
{
    DualCabinet dual;
    dual.setBlockSize(64);
    for (int c = 0; c < 2; ++c)
    {
        dual.getChannel(c).setHighPassMix(0.0f);
        dual.getChannel(c).setLowPassMix(0.0f);
    }
    dual.setHighPassFrequency(120.0f);
    dual.setLowPassFrequency(8000.0f);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ(dual.getChannel(c).getHighPassFrequency(), 120.0f);
        EXPECT_EQ(dual.getChannel(c).getHighPassMix(), 1.0f);
        EXPECT_EQ(dual.getChannel(c).getLowPassFrequency(), 8000.0f);
        EXPECT_EQ(dual.getChannel(c).getLowPassMix(), 1.0f);
    }
    const auto x = randomSignal(64, 21);
    std::vector<float> left(64), right(64);
    dual.processDual(x.data(), x.data(), left.data(), right.data(), 64);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ(dual.getChannel(c).getHighPass().frequency, 120.0f);
        EXPECT_EQ(dual.getChannel(c).getLowPass().mix, 1.0f);
    }
}

TEST(IRCabinetDualChannelProcessor, ResponsesRatesAndBlockSizesReachBothChannels)
{
    DualCabinet dual;
    dual.setSampleRate(48000.0f);
    dual.setBlockSize(100);
    for (int c = 0; c < 2; ++c)
    {
        dual.getChannel(c).setHighPassMix(0.0f);
        dual.getChannel(c).setLowPassMix(0.0f);
    }
    std::vector<float> response(64, 0.0f);
    response[3] = 0.5f;
    dual.setImpulseResponse(response.data(), 64);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ(dual.getChannel(c).getSampleRate(), 48000.0f);
        EXPECT_EQ(dual.getChannel(c).getBlockSize(), 100);
    }
    const auto x = impulse(100);
    std::vector<float> left(100), right(100);
    dual.processDual(x.data(), x.data(), left.data(), right.data(), 100);
    EXPECT_NEAR(left[3], 0.5f, 1e-6f);
    EXPECT_NEAR(right[3], 0.5f, 1e-6f);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(dual.getChannel(c).getConvolvers().current().getBlockSize(), 128);
}
