// The user impulse-response unit: the table of files and paths, its parameters (gains with the
// polarity, the section ends, status and solo), the consolidated mode and the reload at a new
// rate.

#include "Source/neural/Nadrel.h"

#include "framework/dsp/Resampling.h"

#include "UserIRFixtures.h"
#include "core/TemporaryFolder.h"
#include "dsp/SignalKit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

using Ostrum::Nadrel;
using Ostrum::String;
using Ostrum::Variant;
using namespace UserIRFixtures;

namespace
{

using UserIR = Nadrel<float, 1, 1>;

String str(const std::string& s) { return String::fromUTF8(s.c_str()); }

const String pathKey = String::fromUTF8("IRPath0");

double absoluteSum(const std::vector<float>& x)
{
    return std::accumulate(x.begin(), x.end(), 0.0, [](double s, float v) { return s + std::fabs(v); });
}

std::vector<float> run(Ostrum::AudioProcessor& unit, const std::vector<float>& x)
{
    std::vector<float> y(x.size());
    unit.processMono(x.data(), y.data(), static_cast<int>(x.size()));
    return y;
}

/** The response the first channel of the playing pair holds (trimmed as installed). */
std::vector<float> installed(UserIR& unit)
{
    std::vector<float> r;
    unit.getChannelPair().getChannel(0).getConvolvers().readPublished(
        [&r](const auto& c) { r.assign(c.getImpulseResponse(), c.getImpulseResponse() + c.getImpulseResponseLength()); });
    return r;
}

class UserImpulseResponse : public testing_support::TemporaryFolderTest
{
protected:
    std::string file(const std::string& name, const std::string& bytes)
    {
        writeBytes(name, bytes);
        return path(name);
    }
};

} // namespace

TEST_F(UserImpulseResponse, FilesAreCheckedReadConvertedAndNormalised)
{
    const auto left = response(1000);
    const auto right = std::vector<float>(1000, 0.9f);
    const std::string stereo48 = file("stereo48.wav", floatFile(interleave(left, right), 2, 48000));
    const std::string inverted = file("inverted.wav", floatFile(response(500, true), 1, 44100));
    const std::string aiff = file("mono.aif", floatFile(response(300), 1, 44100, true));
    const std::string long44 = file("long.wav", floatFile(std::vector<float>(30000, 0.001f), 1, 44100));
    const std::string silent = file("silent.wav", floatFile(std::vector<float>(800, 0.0f), 1, 44100));
    const std::string empty = file("empty.wav", floatFile({}, 1, 44100));
    const std::string slow = file("slow.wav", floatFile(response(100), 1, 4000));
    const std::string text = file("notes.wav", "just some words");
    makeFolder("folder.wav");
    const std::string missing = path("missing.wav");
    ::mkfifo(path("pipe.wav").c_str(), 0600);

    UserIR unit(str("External IR Processor"), 44100.0f);
    const struct
    {
        const char* what;
        std::string path;
        const char* message; // the text after "File: <path>", or nullptr for "OK"
        int count;           // samples of the derived response
    } cases[] = {
        { "48 kHz stereo: channel 0, converted", stereo48, nullptr, static_cast<int>(1000 * 44100 / 48000) + 1 },
        { "inverted main peak", inverted, nullptr, 500 },
        { "AIFF", aiff, nullptr, 300 },
        { "30000 frames are cut", long44, nullptr, 20000 },
        { "silent", silent, nullptr, 800 },
        { "missing", missing, " does not exist", -1 },
        { "no audio", text, " is not a valid audio format", -1 },
        { "a folder", path("folder.wav"), " is not a valid audio format", -1 },
        { "a named pipe", path("pipe.wav"), " is not a valid audio format", -1 },
        { "rate below 8 kHz", slow, " is not a valid audio format", -1 },
        { "no frames", empty, " is empty", -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        unit.setMetadata(pathKey, Variant::fromUTF8(""));
        const Ostrum::Result result = unit.setMetadata(pathKey, Variant::fromUTF8(c.path.c_str()));
        if (c.message == nullptr)
        {
            ASSERT_TRUE(result.ok) << result.message.toStdString();
            EXPECT_EQ(result.message.toStdString(), "OK");
            const auto r = unit.getLoadedResponse();
            EXPECT_EQ(static_cast<int>(r.size()), c.count);
            if (c.path == silent)
            {
                EXPECT_EQ(absoluteSum(r), 0.0) << "a silent file plays silence";
                continue;
            }
            EXPECT_NEAR(absoluteSum(r), 4.0, 4e-4); // summed in single precision
            EXPECT_GT(*std::max_element(r.begin(), r.end()), -*std::min_element(r.begin(), r.end())) << "main peak positive";
        }
        else
        {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.message.toStdString(), "File: " + c.path + c.message);
            EXPECT_TRUE(unit.getMetadata(pathKey).getString().isEmpty()) << "a refused path is not stored";
        }
    }

    // Channel 0 converted from 48 kHz, scaled by 48000 / 44100, then to an absolute sum of 4.
    unit.setMetadata(pathKey, Variant::fromUTF8(stereo48.c_str()));
    std::vector<float> expected(static_cast<std::size_t>(1000 * 44100 / 48000) + 1);
    Ostrum::resampleBuffer(left.data(), 1000, expected.data(), static_cast<int64_t>(expected.size()), 48000.0, 44100.0);
    const double scale = 4.0 / absoluteSum(expected);
    const auto r = unit.getLoadedResponse();
    for (std::size_t i = 0; i < r.size(); i += 37)
        EXPECT_NEAR(r[i], expected[i] * scale, 1e-5) << i;

    // A refused path keeps the response that plays; an empty one plays the unit impulse.
    const auto playing = installed(unit);
    EXPECT_FALSE(unit.setMetadata(pathKey, Variant::fromUTF8(missing.c_str())).ok);
    EXPECT_EQ(unit.getMetadata(pathKey).getString().toStdString(), stereo48);
    EXPECT_EQ(installed(unit), playing);
    EXPECT_TRUE(unit.setMetadata(pathKey, Variant::fromUTF8("")).ok);
    const auto unitImpulse = installed(unit);
    ASSERT_EQ(unitImpulse.size(), 64u);
    EXPECT_EQ(unitImpulse[0], 1.0f);
}

TEST_F(UserImpulseResponse, InvertedAndSilentFilesPlaySafely)
{
    UserIR unit(str("External IR Processor"), 44100.0f);
    unit.setBlockSize(256);
    unit.setMetadata(pathKey, Variant::fromUTF8(file("inverted.wav", floatFile(response(200, true), 1, 44100)).c_str()));
    const auto r = unit.getLoadedResponse();
    EXPECT_GT(r[2], 0.0f) << "stored flipped: the first peak is positive";
    EXPECT_LT(r[3], 0.0f);

    unit.setMetadata(pathKey, Variant::fromUTF8(file("silent.wav", floatFile(std::vector<float>(300, 0.0f), 1, 44100)).c_str()));
    const auto y = run(unit, SignalKit::randomSignal(256, 3));
    EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return v == 0.0f; })) << "silence, never a non-finite sample";
}

TEST(UserImpulseResponseKeys, KeysAndInstances)
{
    UserIR unit(str("External IR Processor"), 44100.0f);
    EXPECT_EQ(unit.getParameter(0).name.toStdString(), "Status0");
    EXPECT_EQ(unit.getParameter(9).name.toStdString(), "Solo0");
    EXPECT_EQ(unit.getParameter(10).name.toStdString(), "Consolidate");
    EXPECT_TRUE(unit.checkMetadata(str("IRPath"), Variant::fromUTF8("")).ok);
    EXPECT_EQ(unit.checkMetadata(str("Gain"), Variant::fromUTF8("")).message.toStdString(), "Unknown Metadata key: Gain");
    const struct
    {
        const char* key;
        int instance;
    } keys[] = { { "IRPath0", 0 }, { "IRPath12", 12 }, { "IRPath", -1 }, { "IRPath0x", -1 }, { "IRPath-1", -1 }, { "Gain", -1 } };
    for (const auto& k : keys)
        EXPECT_EQ(UserIR::instanceFromMetadataKey(str(k.key)), k.instance) << k.key;
}

TEST(UserImpulseResponseParameters, GainsSectionsStatusAndSolo)
{
    UserIR unit(str("External IR Processor"), 44100.0f);
    unit.setBlockSize(64);
    std::vector<float> x(64, 0.0f);
    auto& pair = unit.getChannelPair();

    unit.setParameter(1, 1.0f); // Input Level0 at 18 dB
    unit.setParameter(8, 1.0f); // Phase0 on
    unit.setParameter(3, 0.0f); // HPF Frequency0 at its minimum: off
    unit.setParameter(4, 1.0f); // LPF Frequency0 at its maximum: off
    run(unit, x);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR(pair.getChannel(c).getInputGain(), -7.943f, 1e-3f);
        EXPECT_EQ(pair.getChannel(c).getHighPassMix(), 0.0f);
        EXPECT_EQ(pair.getChannel(c).getLowPassMix(), 0.0f);
    }
    unit.setParameter(3, 0.5f);
    unit.setParameter(8, 0.0f);
    run(unit, x);
    EXPECT_EQ(pair.getChannel(1).getHighPassMix(), 1.0f);
    EXPECT_NEAR(pair.getChannel(1).getHighPassFrequency(), 205.0f, 1e-3f);
    EXPECT_NEAR(pair.getChannel(1).getInputGain(), 7.943f, 1e-3f);

    const struct
    {
        float status, solo;
        Ostrum::UnitStatus expected;
    } cases[] = {
        { 1.0f, 0.0f, Ostrum::UnitStatus::On },
        { 0.0f, 0.0f, Ostrum::UnitStatus::Silent },
        { 0.0f, 1.0f, Ostrum::UnitStatus::On }, // soloed while switched off: it plays
        { 1.0f, 1.0f, Ostrum::UnitStatus::On },
    };
    for (const auto& c : cases)
    {
        unit.setParameter(0, c.status);
        unit.setParameter(9, c.solo);
        run(unit, x);
        run(unit, x);
        EXPECT_EQ(pair.getStatus(), c.expected) << c.status << " " << c.solo;
    }
}

TEST_F(UserImpulseResponse, ConsolidatedModePlaysTheMeasuredChain)
{
    UserIR unit(str("External IR Processor"), 44100.0f);
    unit.setBlockSize(256);
    unit.applyAllParameters();
    unit.setMetadata(pathKey, Variant::fromUTF8(file("ir.wav", floatFile(response(1500), 1, 44100)).c_str()));
    unit.setParameter(1, 0.7f); // some input level
    unit.setParameter(3, 0.2f); // a high-pass
    const auto x = SignalKit::randomSignal(256 * 8, 5);
    std::vector<float> direct(x.size()), consolidated(x.size());
    for (std::size_t k = 0; k < x.size(); k += 256)
        unit.processMono(x.data() + k, direct.data() + k, 256);

    unit.reset();
    unit.setParameter(10, 1.0f);
    for (std::size_t k = 0; k < x.size(); k += 256)
        unit.processMono(x.data() + k, consolidated.data() + k, 256);
    double error = 0.0, energy = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        error += (direct[i] - consolidated[i]) * (direct[i] - consolidated[i]);
        energy += direct[i] * direct[i];
    }
    EXPECT_GT(energy, 1.0);
    EXPECT_LT(error / energy, 1e-8) << "the measured chain plays as the chain itself";
}

TEST_F(UserImpulseResponse, ARateChangeReadsTheFileForTheNewRate)
{
    UserIR unit(str("External IR Processor"), 44100.0f);
    const std::string ir = file("ir48.wav", floatFile(response(960), 1, 48000));
    unit.setMetadata(pathKey, Variant::fromUTF8(ir.c_str()));
    EXPECT_EQ(unit.getLoadedResponse().size(), static_cast<std::size_t>(960 * 44100 / 48000) + 1);
    unit.setSampleRate(48000.0f);
    EXPECT_EQ(unit.getLoadedResponse().size(), 960u) << "at the file's rate the samples are taken as they are";
}
