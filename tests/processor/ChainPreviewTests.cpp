// The preview modes: the reference recording alone, the direct recording through the circuit
// path, their shared loop region and buffer length.

#include "dsp/AllocationCounter.h"
#include "dsp/SignalKit.h"
#include "processor/ChainTestKit.h"
#include "tests/neural/TracePlayerTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ostrum;
using ChainTestKit::makeChain;
using ChainTestKit::setText;

namespace
{

constexpr float rate = 44100.0f;

std::vector<double> noise(std::size_t n, unsigned seed) { return SignalKit::randomSignal<double>(n, seed); }

} // namespace

TEST(ChainPreview, LoopReferencePlaysTheRecordingTimesItsGainWhateverTheInputAndTheRig)
{
    AudioFixtures::TemporaryFolder folder;
    const int frames = 2000;
    std::vector<float> take = ChainTestKit::ramp(frames, 1.0f / frames);
    for (float& x : take)
        x += 1.0f / frames; // no zero in the recording itself
    const std::string path = folder.write("reference.wav", ChainTestKit::monoWav(take, 44100));

    for (bool neuralType : { false, true })
    {
        auto chain = makeChain(rate, 128);
        setText(*chain, "AudioReference", path);
        setText(*chain, "OutputMode", "LoopReference");
        chain->setParameter(ChainParameters::referenceLevel, 0.25f); // -9 dB
        chain->setParameter(ChainParameters::stompsStatus, 0.0f);
        chain->setParameter(ChainParameters::postEqHpFreq, 0.9f);
        if (neuralType)
            setText(*chain, "PlayerAmpType", "PlayerAmpTypeNeuralMimeon");
        const double gain = chain->getReferenceGain();
        EXPECT_NEAR(gain, std::pow(10.0, -0.45), 1e-6);

        // The players keep their buffers in milliseconds, so a loop may carry one sample of
        // silence after the recording.
        const std::size_t n = 3 * frames + 77;
        const auto out = ChainTestKit::processStereo(*chain, noise(n, 1), noise(n, 2), 128);
        const std::size_t period = out.left[frames] == 0.0 && out.left[frames + 1] != 0.0 ? frames + 1 : frames;
        for (std::size_t i = 0; i < n; ++i)
        {
            const std::size_t at = i % period;
            const double expected = at < static_cast<std::size_t>(frames) ? static_cast<double>(take[at]) * gain : 0.0;
            ASSERT_DOUBLE_EQ(out.left[i], expected) << i;
            ASSERT_EQ(out.right[i], out.left[i]) << i;
        }
        // The mono entry plays it just the same.
        const auto mono = ChainTestKit::processMono(*chain, noise(256, 3), 64);
        EXPECT_DOUBLE_EQ(mono[0], n % period < static_cast<std::size_t>(frames) ? static_cast<double>(take[n % period]) * gain : 0.0);
    }
}

TEST(ChainPreview, LoopDirectRunsTheCircuitPathAndSkipsTheNeuralUnits)
{
    AudioFixtures::TemporaryFolder folder;
    std::vector<float> take(4410);
    for (std::size_t i = 0; i < take.size(); ++i)
        take[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    const std::string path = folder.write("direct.wav", ChainTestKit::monoWav(take, 44100));

    // Two neural rigs that differ audibly: one plays a captured amplifier through a quiet neural
    // cabinet, the other has neither.
    auto render = [&](bool neuralUnitsOn, const char* mode) {
        auto chain = makeChain(rate, 128);
        setText(*chain, "AudioDirect", path);
        setText(*chain, "PlayerAmpType", "PlayerAmpTypeNeuralMimeon");
        setText(*chain, "NeuralMimeonAmpTraceType", "Amp");
        chain->setParameter(ChainParameters::cabLevel, 0.0f); // slot levels at their lowest
        chain->setParameter(ChainParameters::cab2Level, 0.0f);
        if (neuralUnitsOn)
        {
            setText(*chain, "NeuralMimeonAmpCompensationSpectrum", ChainTestKit::floatsText({ 44100.0f, 1.0f }));
            setText(*chain, "NeuralMimeonAmpNamModelData", TracePlayerTestKit::smallModelText(rate));
        }
        else
        {
            chain->setParameter(ChainParameters::cabStatus, 0.0f);
            chain->setParameter(ChainParameters::cab2Status, 0.0f);
        }
        setText(*chain, "OutputMode", mode);
        const std::size_t n = 8192;
        return ChainTestKit::processStereo(*chain, noise(n, 4), noise(n, 5), 128).left;
    };
    const auto withCabinet = render(true, "LoopDirect");
    const auto withoutCabinet = render(false, "LoopDirect");
    ASSERT_EQ(withCabinet, withoutCabinet);
    double energy = 0.0;
    for (double x : withCabinet)
        energy += x * x;
    EXPECT_GT(energy, 1.0) << "the direct recording is heard";

    // In stream mode the same difference is heard.
    EXPECT_NE(render(true, "Stream"), render(false, "Stream"));
}

TEST(ChainPreview, LoopDirectWithoutARecordingPlaysSilence)
{
    auto chain = makeChain(rate, 64);
    setText(*chain, "OutputMode", "LoopDirect");
    const auto out = ChainTestKit::processStereo(*chain, noise(1024, 6), noise(1024, 7), 64);
    for (std::size_t i = 0; i < out.left.size(); ++i)
        ASSERT_NEAR(out.left[i], 0.0, 1e-12) << i;
}

TEST(ChainPreview, ARegionChangeGovernsTheBlocksAfterTheNextOne)
{
    AudioFixtures::TemporaryFolder folder;
    const int frames = 4000;
    const std::vector<float> take = ChainTestKit::ramp(frames, 1.0f);
    auto chain = makeChain(rate, 100);
    setText(*chain, "AudioReference", folder.write("reference.wav", ChainTestKit::monoWav(take, 44100)));
    setText(*chain, "OutputMode", "LoopReference");

    // The recording's samples are their own positions.
    std::vector<double> in(100, 0.0), out(100);
    chain->processMono(in.data(), out.data(), 100);          // 0 .. 99
    chain->setParameter(ChainParameters::regionStart, 0.5f); // the loop is to start near 2000
    chain->processMono(in.data(), out.data(), 100);          // read before the change is taken: 100 .. 199
    EXPECT_EQ(out[0], 100.0);
    EXPECT_EQ(out[99], 199.0);
    chain->processMono(in.data(), out.data(), 100); // from the new start on
    const double start = out[0];
    EXPECT_GE(start, 2000.0);
    EXPECT_LE(start, 2001.0);
    EXPECT_EQ(out[99], start + 99.0);

    // The end moves the same way: the block after the next one wraps to the region's start.
    chain->setParameter(ChainParameters::regionEnd, 0.5f + 0.05f);
    chain->processMono(in.data(), out.data(), 100);
    EXPECT_EQ(out[0], start + 100.0);
    chain->processMono(in.data(), out.data(), 100);
    int wraps = 0;
    for (int i = 1; i < 100; ++i)
        if (out[static_cast<std::size_t>(i)] < out[static_cast<std::size_t>(i) - 1])
        {
            ++wraps;
            EXPECT_EQ(out[static_cast<std::size_t>(i)], start);
        }
    EXPECT_EQ(wraps, 1);
    for (double x : out)
    {
        EXPECT_GE(x, start);
        EXPECT_LE(x, 2201.0);
    }
}

TEST(ChainPreview, BothPlayersKeepTheLongerRecordingsLength)
{
    AudioFixtures::TemporaryFolder folder;
    const int longFrames = 8820, shortFrames = 4410; // 0.2 s beside 0.1 s
    const std::string longTake = folder.write("direct.wav", ChainTestKit::monoWav(ChainTestKit::constant(longFrames, 0.25f), 44100));
    const std::string shortTake = folder.write("reference.wav", ChainTestKit::monoWav(ChainTestKit::constant(shortFrames, 0.5f), 44100));
    auto chain = makeChain(rate, 441);
    setText(*chain, "AudioDirect", longTake);
    setText(*chain, "AudioReference", shortTake);
    setText(*chain, "OutputMode", "LoopReference");
    EXPECT_EQ(chain->getStatus(), UnitStatus::On);

    // Both loop over the longer length (give or take the one sample of the players' rounding
    // to milliseconds): the short recording, then silence up to the long one's length.
    const auto out = ChainTestKit::processMono(*chain, std::vector<double>(2 * longFrames + 2, 0.0), 441);
    const int period = out[static_cast<std::size_t>(longFrames)] == 0.0 ? longFrames + 1 : longFrames;
    for (int i = 0; i < 2 * longFrames; ++i)
    {
        const int at = i % period;
        ASSERT_EQ(out[static_cast<std::size_t>(i)], at < shortFrames ? 0.5 : 0.0) << i;
    }
}

TEST(ChainPreview, ProcessingAllocatesNothingInAnyMode)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "no allocation counter in this build";
    AudioFixtures::TemporaryFolder folder;
    const std::string path = folder.write("take.wav", ChainTestKit::monoWav(ChainTestKit::constant(4410, 0.1f), 44100));
    auto chain = makeChain(rate, 128);
    setText(*chain, "AudioDirect", path);
    setText(*chain, "AudioReference", path);
    std::vector<double> inL = noise(128, 8), inR = noise(128, 9), outL(128), outR(128);
    struct Case
    {
        const char* mode;
        const char* preamp;
        const char* tonestack;
        const char* tubes;
    };
    for (const Case& c : { Case{ "Stream", "Vantor", "AmpegSVT", "KT88" }, Case{ "LoopReference", "Wizard", "Peavey5150", "EL84" },
                           Case{ "LoopDirect", "AmpegSVT", "VoxAC30", "6L6" } })
    {
        const char* mode = c.mode;
        setText(*chain, "OutputMode", mode);
        chain->processStereo(inL.data(), inR.data(), outL.data(), outR.data(), 128); // first block takes the buffers
        chain->setParameter(ChainParameters::regionStart, 0.25f);
        // The cores take new models (and the tonestack its component set) in the blocks below.
        setText(*chain, "PreampModel", c.preamp);
        setText(*chain, "TonestackModel", c.tonestack);
        setText(*chain, "PowerampTubes", c.tubes);
        AllocationCounter::Scope scope;
        for (int b = 0; b < 20; ++b)
        {
            chain->processStereo(inL.data(), inR.data(), outL.data(), outR.data(), 128);
            chain->processMono(inL.data(), outL.data(), 128);
        }
        EXPECT_EQ(scope.count(), 0) << mode;
    }
}
