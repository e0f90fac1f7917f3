#include "Source/neural/NamModelSlot.h"
#include "Source/neural/NeuralTracePlayer.h"
#include "Source/neural/NeuralTracePlayerVocabulary.h"
#include "tests/neural/TracePlayerTestKit.h"

#include "framework/core/Base64.h"
#include "framework/dsp/Accumulators.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Ostrum;
using namespace Ostrum::TracePlayerVocabulary;

constexpr double rate = 44100.0;
constexpr int block = 512;
constexpr double pi = 3.14159265358979323846;

// A small model made at 48 kHz, so that matching converts the rate around it.
std::string smallModelText() { return TracePlayerTestKit::smallModelText(48000.0); }

void writeWav(const std::string& path, const std::vector<double>& x, int fileRate)
{
    SF_INFO info{};
    info.samplerate = fileRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << path;
    sf_write_double(f, x.data(), (sf_count_t)x.size());
    sf_close(f);
}

// The synthetic device: the tone through a peak of +9 dB at 1 kHz and a second-order low-pass
// at 6 kHz.
std::vector<double> device(const std::vector<double>& x)
{
    auto biquad = [](std::vector<double> s, double b0, double b1, double b2, double a1, double a2) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : s)
        {
            const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = v, y2 = y1, y1 = y, v = y;
        }
        return s;
    };
    // Cookbook peak and low-pass.
    const double A = std::pow(10.0, 9.0 / 40.0), w = 2 * pi * 1000.0 / rate, alpha = std::sin(w) / 2.0;
    const double a0 = 1 + alpha / A;
    std::vector<double> y =
        biquad(x, (1 + alpha * A) / a0, -2 * std::cos(w) / a0, (1 - alpha * A) / a0, -2 * std::cos(w) / a0, (1 - alpha / A) / a0);
    const double wl = 2 * pi * 6000.0 / rate, al = std::sin(wl) / (2 * 0.7071), c = std::cos(wl), l0 = 1 + al;
    return biquad(y, (1 - c) / 2 / l0, (1 - c) / l0, (1 - c) / 2 / l0, -2 * c / l0, (1 - al) / l0);
}

std::vector<double> noise(std::size_t n, unsigned seed, double level)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-level, level);
    std::vector<double> x(n);
    for (double& v : x)
        v = d(rng);
    return x;
}

// Average magnitude spectrum in dB of x from `from` on.
std::vector<double> spectrumDb(const std::vector<double>& x, std::size_t from) { return TracePlayerTestKit::spectrumDb(x, from, x.size()); }

std::vector<float> decodeFloats(const String& text)
{
    HeapBlock<uint8_t> bytes;
    int64_t length = 0;
    if (!decodeBase64(text.toUTF8(), text.getSizeInBytes(), base64Alphabet, bytes, length))
        return {};
    std::vector<float> v((size_t)length / 4);
    std::memcpy(v.data(), bytes.getData(), v.size() * 4);
    return v;
}

class Matching : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("trace-matching-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // Two seconds of white noise; three seconds of tone (noise and a sweep), and the
        // device's recording of it.
        writeWav(path("noise.wav"), noise(2 * (size_t)rate, 1, 0.5), (int)rate);
        tone = noise(3 * (size_t)rate, 2, 0.05);
        for (std::size_t i = 0; i < tone.size(); ++i)
        {
            const double t = (double)i / rate;
            tone[i] += 0.03 * std::sin(2 * pi * 40.0 * 3.0 / std::log(400.0) * (std::exp(t / 3.0 * std::log(400.0)) - 1.0));
        }
        writeWav(path("tone.wav"), tone, (int)rate);
        writeWav(path("recording.wav"), device(tone), (int)rate);
        writeWav(path("short.wav"), noise(1000, 3, 0.5), (int)rate);
    }

    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string path(const char* name) const { return (folder / name).string(); }
    String file(const char* name) const { return String::fromUTF8(path(name).c_str()); }

    std::unique_ptr<NeuralTracePlayer> makePlayer(const char* traceType)
    {
        auto player = std::make_unique<NeuralTracePlayer>(String::fromUTF8("Player"), (float)rate);
        player->setBlockSize(block);
        set(*player, traceTypeKey, traceType);
        set(*player, tonestackModelKey, "TonestackModelFenderTwin");
        set(*player, namModelDataKey, smallModelText().c_str());
        player->setMetadata(metadataKey(cabMatchingAudioFileStartTimeKey), Variant::fromDouble(0.0));
        player->setMetadata(metadataKey(cabMatchingAudioFileEndTimeKey), Variant::fromDouble(1.0));
        return player;
    }

    static void set(NeuralTracePlayer& player, MetadataKey key, const char* value)
    {
        ASSERT_TRUE(player.setMetadata(metadataKey(key), Variant::fromUTF8(value)).ok);
    }

    static String text(NeuralTracePlayer& player, MetadataKey key) { return player.getMetadata(metadataKey(key)).getString(); }

    std::vector<double> play(NeuralTracePlayer& player, const std::vector<double>& in)
    {
        std::vector<double> out(in.size());
        for (std::size_t i = 0; i + block <= in.size(); i += block)
            player.processMono(in.data() + i, out.data() + i, block);
        return out;
    }

    std::filesystem::path folder;
    std::vector<double> tone;
};

TEST_F(Matching, TheMatchedPlayerSoundsLikeTheDevice)
{
    auto player = makePlayer("AmpCab");
    testing::internal::CaptureStdout();
    const Result r = player->match(file("noise.wav"), file("recording.wav"), file("tone.wav"));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.message.toStdString(), "OK");
    EXPECT_EQ(out, "NeuralTracePlayer::match started...\nNo resampling required - copying metadata...\n"
                   "...NeuralTracePlayer::match finished!\n");

    const std::vector<float> stored = decodeFloats(text(*player, compensationSpectrumKey));
    ASSERT_EQ(stored.size(), 2049u);
    EXPECT_EQ(stored[0], 44100.0f);
    EXPECT_EQ(decodeFloats(text(*player, processedMimeonAudioFileSpectrumKey)).size(), 2051u * 2);

    // The player, with every stage, now gives the device's spectrum: within 1 dB from 170 Hz to
    // 10 kHz, within 2 dB from 60 Hz (where 2048 samples resolve the response coarsely).
    EXPECT_EQ(player->getStatus(), UnitStatus::On);
    const std::vector<double> played = play(*player, tone);
    const std::vector<double> a = spectrumDb(played, (size_t)rate / 2);
    const std::vector<double> b = spectrumDb(device(tone), (size_t)rate / 2);
    double worstLow = 0.0, worst = 0.0;
    for (int k = 3; k <= 464; ++k)
        (k < 8 ? worstLow : worst) = std::max(k < 8 ? worstLow : worst, std::fabs(a[(size_t)k] - b[(size_t)k]));
    EXPECT_LT(worst, 1.0);
    EXPECT_LT(worstLow, 2.0);
}

TEST_F(Matching, TracesWithoutACabinetNeedNoToneAndKeepTheToneStackResponse)
{
    for (const char* type : { "Amp", "StompAmp", "Stomp" })
    {
        SCOPED_TRACE(type);
        auto player = makePlayer(type);
        const Result r = player->match(file("noise.wav"), String::fromUTF8(""), String::fromUTF8(""));
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        const std::vector<float> stored = decodeFloats(text(*player, compensationSpectrumKey));
        ASSERT_EQ(stored.size(), 2049u);
        EXPECT_EQ(stored[0], 44100.0f);
    }
}

TEST_F(Matching, FailuresKeepTheCompensationAndGiveTheStatusBack)
{
    const struct
    {
        const char* name;
        const char* traceType;
        const char* noise;
        const char* recording;
        const char* tone;
        const char* storedSpectrum; // "" leaves none
        const char* message;
        const char* line; // on the standard output, or null
    } cases[] = {
        { "no noise file", "AmpCab", "missing.wav", "recording.wav", "tone.wav", "", "Can't load audio file for tone stack matching",
          "FILE CAN'T LOAD" },
        { "no recording", "AmpCab", "noise.wav", "missing.wav", "tone.wav", "", "Can't load audio file for matching",
          "processedMimeonAudioFile CAN'T LOAD" },
        { "no stored spectrum", "AmpCab", "noise.wav", nullptr, "tone.wav", "", "Data for cabinet matching does not exist", nullptr },
        { "a spectrum of the wrong length", "AmpCab", "noise.wav", nullptr, "tone.wav", "AAAAAAAAAAAAAAAA",
          "Incompatible data size for cabinet matching", nullptr },
        { "no tone", "StompAmpCab", "noise.wav", "recording.wav", "missing.wav", "", "Can't load audio file for cabinet matching",
          "unprocessedMimeonAudioFile CAN'T LOAD" },
        { "an empty tone path", "AmpCab", "noise.wav", "recording.wav", nullptr, "", "Can't load audio file for cabinet matching",
          "unprocessedMimeonAudioFile CAN'T LOAD" },
        // A section shorter than one analysis frame would average no frame at all.
        { "a short noise file", "Amp", "short.wav", nullptr, nullptr, "", "Audio file too short for tone stack matching", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto player = makePlayer(c.traceType);
        const String kept = TracePlayerTestKit::compensationText(44100.0f, { 1.0f });
        ASSERT_TRUE(player->setMetadata(metadataKey(compensationSpectrumKey), Variant::fromString(kept)).ok);
        if (*c.storedSpectrum != 0)
            set(*player, processedMimeonAudioFileSpectrumKey, c.storedSpectrum);
        player->setParameter(0, 0.0f);
        testing::internal::CaptureStdout();
        const Result r = player->match(file(c.noise), c.recording ? file(c.recording) : String::fromUTF8(""),
                                       c.tone ? file(c.tone) : String::fromUTF8(""));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.message.toStdString(), c.message);
        if (c.line != nullptr)
        {
            EXPECT_NE(out.find(std::string(c.line) + "\n"), std::string::npos) << out;
        }
        EXPECT_EQ(out.find("finished"), std::string::npos);
        EXPECT_EQ(text(*player, compensationSpectrumKey).toStdString(), kept.toStdString());
        EXPECT_EQ(player->getStatus(), UnitStatus::Bypassed);
    }
}

TEST_F(Matching, TheDefaultSectionIsTooShortAndStoresNothing)
{
    auto player = makePlayer("AmpCab");
    player->setMetadata(metadataKey(cabMatchingAudioFileEndTimeKey), Variant::fromDouble(0.0));
    const Result r = player->match(file("noise.wav"), file("recording.wav"), file("tone.wav"));
    EXPECT_EQ(r.message.toStdString(), "Audio section too short for matching");
    EXPECT_TRUE(text(*player, processedMimeonAudioFileSpectrumKey).isEmpty());
    EXPECT_TRUE(text(*player, compensationSpectrumKey).isEmpty());
}

TEST_F(Matching, AStoredSpectrumOfAnotherRateIsResampled)
{
    // A first match stores the recording's spectrum at 44.1 kHz; the same values relabelled as
    // 48 kHz are read onto the 44.1 kHz grid.
    auto player = makePlayer("AmpCab");
    ASSERT_TRUE(player->match(file("noise.wav"), file("recording.wav"), file("tone.wav")).ok);
    HeapBlock<uint8_t> bytes;
    int64_t length = 0;
    const String stored = text(*player, processedMimeonAudioFileSpectrumKey);
    ASSERT_TRUE(decodeBase64(stored.toUTF8(), stored.getSizeInBytes(), base64Alphabet, bytes, length));
    ASSERT_EQ(length, 2051 * 8);
    const double relabelled = 48000.0;
    std::memcpy(bytes.getData(), &relabelled, sizeof relabelled);
    player->setMetadata(metadataKey(processedMimeonAudioFileSpectrumKey),
                        Variant::fromString(String::fromOwnedBuffer(encodeBase64(bytes.getData(), length, base64Alphabet))));

    testing::internal::CaptureStdout();
    const Result r = player->match(file("noise.wav"), String::fromUTF8(""), file("tone.wav"));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_NE(out.find("Resampling required... (from 48000 to 44100)\n"), std::string::npos) << out;
    EXPECT_EQ(decodeFloats(text(*player, compensationSpectrumKey)).size(), 2049u);
}

TEST_F(Matching, ThePlayerAtAnotherRateMatchesAtTheMatchingRateAndPlaysOnAfterwards)
{
    auto player = makePlayer("AmpCab");
    player->setSampleRate(48000.0f);
    player->setBlockSize(block);
    ASSERT_TRUE(player->match(file("noise.wav"), file("recording.wav"), file("tone.wav")).ok);
    EXPECT_EQ(player->getModelSlot().describe().hostRate, 48000.0);
    EXPECT_EQ(decodeFloats(text(*player, compensationSpectrumKey))[0], 44100.0f);
    const std::vector<double> out = play(*player, tone);
    double energy = 0.0;
    for (double v : out)
    {
        ASSERT_TRUE(std::isfinite(v));
        energy += v * v;
    }
    EXPECT_GT(energy, 0.0);
}

// Third-octave band levels in dB (centres from `from` while the band's top stays below `to`) of
// an averaged spectrum in dB (1025 bins at 44.1 kHz): the 2048-sample analysis matching works on
// smooths what a cabinet does within a bin or two, so single bins keep up to some 0.13 dB of it.
std::vector<double> thirdOctaveLevels(const std::vector<double>& dB, double from, double to)
{
    std::vector<double> levels;
    for (double f = from; f * std::pow(2.0, 1.0 / 6.0) <= to; f *= std::pow(2.0, 1.0 / 3.0))
    {
        const int lo = (int)std::ceil(f * std::pow(2.0, -1.0 / 6.0) * 2048 / rate),
                  hi = (int)std::floor(f * std::pow(2.0, 1.0 / 6.0) * 2048 / rate);
        double power = 0.0;
        for (int k = lo; k <= std::max(lo, hi); ++k)
            power += std::pow(10.0, dB[(size_t)k] / 10.0);
        levels.push_back(10.0 * std::log10(power));
    }
    return levels;
}

TEST_F(Matching, AmpCabTracesPlayTheDevice)
{
    // The matched player, as the rig plays it, against the device it was matched to: within 0.1 dB
    // in every third-octave band from 80 Hz to 8 kHz, and no bin louder than the device anywhere
    // (the cabinet's roll-offs, where the compensation boosts the most, stay bounded).
    const struct
    {
        const char* name;
        bool filtered;
        float micX, micY;
    } cases[] = {
        { "a flat device", false, 0.5f, 0.5f },
        { "a known filter, the microphone moved", true, 0.3f, 0.65f },
    };
    // A steady tone: the 2048-sample analysis of a sweep depends on how fast it moves, and the
    // device and the player would be compared on frames that hold different parts of it.
    const std::vector<double> steady = noise(6 * (size_t)rate, 4, 0.05);
    writeWav(path("steady.wav"), steady, (int)rate);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<double> recorded = c.filtered ? device(steady) : steady;
        writeWav(path("device.wav"), recorded, (int)rate);
        auto player = makePlayer("AmpCab");
        player->setParameter(NeuralTracePlayer::cabMicXPositionParameter, c.micX);
        player->setParameter(NeuralTracePlayer::cabMicYPositionParameter, c.micY);
        ASSERT_TRUE(player->match(file("noise.wav"), file("device.wav"), file("steady.wav")).ok);

        // The whole tone as matching analysed it, after a second of silence that lets the
        // player's stages settle.
        std::vector<double> input((size_t)rate, 0.0);
        input.insert(input.end(), steady.begin(), steady.end());
        const std::vector<double> played = spectrumDb(play(*player, input), (size_t)rate);
        const std::vector<double> expected = spectrumDb(recorded, 0);
        const std::vector<double> a = thirdOctaveLevels(played, 80.0, 10000.0), b = thirdOctaveLevels(expected, 80.0, 10000.0);
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 0.1) << "band " << 80.0 * std::pow(2.0, (double)i / 3.0) << " Hz";
        double loudest = -1e9;
        for (int k = 1; k <= 1000; ++k)
            loudest = std::max(loudest, played[(size_t)k] - expected[(size_t)k]);
        EXPECT_LT(loudest, 0.5);
    }
}

} // namespace
