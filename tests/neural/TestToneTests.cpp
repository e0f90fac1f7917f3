// The capture recordings the build installs: what a capture and matching need of them.

#include "framework/dsp/AudioFile.h"
#include "tests/neural/TracePlayerTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace Ostrum;

const std::string audioFolder = std::string(RIGVALE_BUILD_DATA_ROOT) + "/Korvane/Rigvale Sola/Audio/";

std::vector<double> loadMono(const std::string& name, std::uint32_t& rate)
{
    AudioFile file;
    EXPECT_EQ(file.loadFromFile(String::fromUTF8((audioFolder + name).c_str())), AudioFile::loaded) << name;
    EXPECT_EQ(file.getChannels(), 1);
    rate = file.getSampleRate();
    const float* samples = file.getSamples();
    return std::vector<double>(samples, samples + file.getFrameCount());
}

using TracePlayerTestKit::spectrumDb;

TEST(TestTones, TheToneDrivesTheWholeBandWithoutClippingAndStartsFromSilence)
{
    std::uint32_t rate = 0;
    const std::vector<double> tone = loadMono("MimeonTone.wav", rate);
    ASSERT_EQ(rate, 48000u);
    ASSERT_GE(tone.size(), 60u * rate);

    double peak = 0.0;
    for (double v : tone)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, std::pow(10.0, -1.0 / 20.0));
    EXPECT_GT(peak, 0.5);
    // An onset to align a recording on: nothing before the marker.
    EXPECT_TRUE(std::all_of(tone.begin(), tone.begin() + rate / 2, [](double v) { return v == 0.0; }));

    // The section cabinet matching analyses by default reaches every bin from 30 Hz to 18 kHz
    // within 50 dB of its strongest.
    const std::size_t n = tone.size();
    const std::vector<double> section = spectrumDb(tone, (std::size_t)(0.088 * (double)n), (std::size_t)(0.335 * (double)n));
    const double strongest = *std::max_element(section.begin(), section.end());
    for (int k = (int)std::ceil(30.0 * 2048 / rate); k <= (int)(18000.0 * 2048 / rate); ++k)
        ASSERT_GT(section[(size_t)k], strongest - 50.0) << "bin " << k;

    // Every tenth of the tone after the marker carries signal.
    for (int tenth = 1; tenth < 10; ++tenth)
    {
        double energy = 0.0;
        for (std::size_t i = n * (size_t)tenth / 10; i < n * (size_t)(tenth + 1) / 10; ++i)
            energy += tone[i] * tone[i];
        EXPECT_GT(energy / (double)(n / 10), 1e-4) << "tenth " << tenth;
    }
}

TEST(TestTones, TheNoiseIsFlat)
{
    std::uint32_t rate = 0;
    const std::vector<double> noise = loadMono("WhiteNoise.wav", rate);
    ASSERT_GE(noise.size(), 5u * rate);
    const std::vector<double> dB = spectrumDb(noise, 0, noise.size());
    // Octave-wide averages from 60 Hz up agree within 1 dB.
    std::vector<double> bands;
    for (int lo = 3; lo < 1024; lo *= 2)
    {
        double sum = 0.0;
        for (int k = lo; k < std::min(2 * lo, 1000); ++k)
            sum += dB[(size_t)k];
        bands.push_back(sum / (std::min(2 * lo, 1000) - lo));
    }
    const auto [low, high] = std::minmax_element(bands.begin(), bands.end());
    EXPECT_LT(*high - *low, 1.0);
}

} // namespace
