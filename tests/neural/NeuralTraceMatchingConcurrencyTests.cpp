// Matching on a worker thread while the audio thread keeps calling the player: the audio thread
// never waits for matching, plays silence while it runs, and plays again afterwards.

#include "Source/neural/NeuralTracePlayer.h"
#include "Source/neural/NeuralTracePlayerVocabulary.h"
#include "tests/neural/TracePlayerTestKit.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

namespace
{
using namespace Ostrum;
using namespace Ostrum::TracePlayerVocabulary;

TEST(NeuralTraceMatchingConcurrency, TheAudioThreadPlaysOnWhileMatchingRuns)
{
    const auto folder = std::filesystem::temp_directory_path() / ("trace-matching-concurrency-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string noisePath = (folder / "noise.wav").string();
    {
        std::vector<float> noise(44100);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(-0.5f, 0.5f);
        for (float& v : noise)
            v = d(rng);
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open(noisePath.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        sf_write_float(f, noise.data(), (sf_count_t)noise.size());
        sf_close(f);
    }

    NeuralTracePlayer player(String::fromUTF8("Player"), 48000.0f);
    player.setBlockSize(128);
    NeuralTestKit::DocumentOptions options;
    options.sampleRate = 48000.0;
    player.setMetadata(metadataKey(traceTypeKey), Variant::fromUTF8("Amp"));
    std::vector<float> unitImpulse(64, 0.0f);
    unitImpulse[0] = 1.0f;
    player.setMetadata(metadataKey(compensationSpectrumKey),
                       Variant::fromString(TracePlayerTestKit::compensationText(44100.0f, unitImpulse)));
    player.setMetadata(
        metadataKey(namModelDataKey),
        Variant::fromUTF8(NeuralTestKit::makeModelDocument({ { 1, 1, 1, 4, 3, { 1, 2 }, true } }, 9, options).dump().c_str()));

    std::atomic<bool> matching{ true };
    std::atomic<bool> finite{ true };
    std::atomic<long> loudBlocksAfter{ 0 };
    std::thread audio([&] {
        std::vector<double> in(128), out(128);
        for (int i = 0; i < 128; ++i)
            in[(size_t)i] = 0.3 * std::sin(0.07 * i);
        bool done = false;
        for (int b = 0; !done || b < 400; ++b)
        {
            done = done || !matching.load();
            player.processMono(in.data(), out.data(), 128);
            double peak = 0.0;
            for (double v : out)
            {
                if (!std::isfinite(v))
                    finite = false;
                peak = std::max(peak, std::fabs(v));
            }
            if (done && peak > 0.0)
                ++loudBlocksAfter;
            if (done)
                std::this_thread::yield();
        }
    });
    const Result r = player.match(String::fromUTF8(noisePath.c_str()), String::fromUTF8(""), String::fromUTF8(""));
    matching = false;
    audio.join();
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(finite);
    EXPECT_GT(loudBlocksAfter.load(), 0);
}

} // namespace
