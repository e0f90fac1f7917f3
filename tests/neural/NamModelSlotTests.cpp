// The model holder: converter set-up per rate pair, the converted path without a model, model
// loading and its failures, splitting long blocks, and processing without allocation.

#include "NeuralTestKit.h"
#include "dsp/AllocationCounter.h"

#include "Source/neural/NamModelSlot.h"
#include "Source/neural/NeuralModelFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace
{

using namespace NeuralTestKit;
using Ostrum::NamModelSlot;

const std::vector<ArrayShape> smallShape = { { 1, 1, 4, 6, 3, { 1, 2, 4 }, false }, { 6, 1, 1, 4, 2, { 1, 8 }, true } };

nlohmann::json smallDocument(std::optional<double> rate, unsigned seed = 3)
{
    DocumentOptions options;
    options.sampleRate = rate;
    return makeModelDocument(smallShape, seed, options);
}

std::vector<double> sine(double frequency, double rate, std::size_t n, double amplitude = 0.5)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate);
    return x;
}

std::vector<double> runMono(NamModelSlot& slot, const std::vector<double>& input, int block)
{
    std::vector<double> out(input.size());
    for (std::size_t at = 0; at < input.size(); at += static_cast<std::size_t>(block))
    {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), input.size() - at));
        slot.processMono(input.data() + at, out.data() + at, n);
    }
    return out;
}

struct Fit
{
    double amplitude, delay, snrDb;
};

// Least-squares fit of a sine of known frequency (and a constant) to y[from .. to): its
// amplitude, its delay against sin(2 pi f t) in samples, and the ratio of its power to what the
// fit leaves over.
Fit fitSine(const std::vector<double>& y, double frequency, double rate, std::size_t from, std::size_t to)
{
    double ss = 0, sc = 0, cc = 0, s1 = 0, c1 = 0, ys = 0, yc = 0, y1 = 0, n = 0;
    for (std::size_t i = from; i < to; ++i)
    {
        const double w = 2.0 * M_PI * frequency * static_cast<double>(i) / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s, sc += s * c, cc += c * c, s1 += s, c1 += c, ys += y[i] * s, yc += y[i] * c, y1 += y[i], n += 1;
    }
    // Solve the 3 x 3 normal equations by Cramer's rule.
    const double m[3][3] = { { ss, sc, s1 }, { sc, cc, c1 }, { s1, c1, n } };
    const double r[3] = { ys, yc, y1 };
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
               + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    double solution[3];
    for (int k = 0; k < 3; ++k)
    {
        double mk[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                mk[i][j] = j == k ? r[i] : m[i][j];
        solution[k] = det(mk) / det(m);
    }
    double residue = 0;
    for (std::size_t i = from; i < to; ++i)
    {
        const double w = 2.0 * M_PI * frequency * static_cast<double>(i) / rate;
        const double e = y[i] - (solution[0] * std::sin(w) + solution[1] * std::cos(w) + solution[2]);
        residue += e * e;
    }
    const double amplitude = std::hypot(solution[0], solution[1]);
    const double phase = std::atan2(solution[1], solution[0]);
    return { amplitude, -phase * rate / (2.0 * M_PI * frequency), 10.0 * std::log10(amplitude * amplitude / 2.0 / (residue / n)) };
}

TEST(NamModelSlot, ConvertersPerRatePair)
{
    struct Case
    {
        double host;
        std::optional<double> modelRate; // none: the default 48000
        int inL, inM, inPriming, outL, outM, outPriming;
    };
    const std::vector<Case> cases = {
        { 44100, {}, 160, 147, 14, 147, 160, 15 },    { 96000, {}, 1, 2, 16, 2, 1, 14 }, { 88200, 44100, 1, 2, 16, 2, 1, 14 },
        { 44100, 96000, 320, 147, 14, 147, 320, 16 }, { 48000, {}, 0, 0, 0, 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        NamModelSlot slot;
        slot.setMaximumBlockSize(256);
        slot.setModel(smallDocument(c.modelRate));
        slot.setHostSampleRate(c.host);
        const NamModelSlot::Description d = slot.describe();
        EXPECT_EQ(d.converting, c.inL != 0) << c.host;
        EXPECT_EQ(d.inputStep, c.inL) << c.host;
        EXPECT_EQ(d.outputStep, c.inM) << c.host;
        EXPECT_EQ(d.inputPriming, c.inPriming) << c.host;
        EXPECT_EQ(d.reverseInputStep, c.outL) << c.host;
        EXPECT_EQ(d.reverseOutputStep, c.outM) << c.host;
        EXPECT_EQ(d.outputPriming, c.outPriming) << c.host;
        EXPECT_EQ(d.ringLength, 256 + 30) << c.host;
        EXPECT_EQ(d.ringHeadStart, 10) << c.host;
        if (d.converting)
        {
            EXPECT_EQ(d.modelBufferSize, static_cast<int>(d.modelRate / c.host * 256 * 1.2)) << c.host;
        }
    }
}

TEST(NamModelSlot, WithoutAModelTheConvertersGiveTheInputBackDelayed)
{
    // The host rate through the model's 48 kHz and back: a 1 kHz sine comes back whole, and the
    // band within 0.1 dB, for any block length; equal rates pass the input through untouched.
    for (const auto& [rate, block] : { std::pair{ 44100.0, 512 }, std::pair{ 44100.0, 37 }, std::pair{ 96000.0, 128 } })
    {
        NamModelSlot slot;
        slot.setMaximumBlockSize(512);
        slot.setHostSampleRate(rate);
        for (const double f : { 1000.0, 20.0, 10000.0, 18000.0 })
        {
            const std::vector<double> out = runMono(slot, sine(f, rate, 1 << 16), block);
            const Fit fit = fitSine(out, f, rate, 8192, out.size());
            EXPECT_NEAR(20.0 * std::log10(fit.amplitude / 0.5), 0.0, 0.1) << rate << " Hz, " << f << " Hz";
            if (f == 1000.0)
            {
                EXPECT_GT(fit.snrDb, 90.0) << rate << " Hz, blocks of " << block;
                std::printf("1 kHz at %.0f Hz through 48 kHz and back, blocks of %d: SNR %.1f dB\n", rate, block, fit.snrDb);
            }
        }
    }

    NamModelSlot same;
    const std::vector<double> x = sine(440.0, 48000.0, 1000);
    EXPECT_EQ(runMono(same, x, 100), x);
}

TEST(NamModelSlot, EqualRatesPlayTheModelWithNoDelay)
{
    const nlohmann::json document = smallDocument({});
    NamModelSlot slot;
    slot.setMaximumBlockSize(64);
    slot.setModel(document);
    auto model = Ostrum::loadNeuralModel(document);
    const std::vector<double> x = sine(220.0, 48000.0, 640);
    std::vector<double> expected(x.size());
    for (std::size_t at = 0; at < x.size(); at += 64)
        model->process(x.data() + at, expected.data() + at, 64, Ostrum::FastTanh, true, 1.0f, 1.0f, -92.0f);
    EXPECT_EQ(runMono(slot, x, 64), expected);
}

TEST(NamModelSlot, FailedLoadsReportAndKeepTheModelAndItsRate)
{
    NamModelSlot slot;
    slot.setHostSampleRate(48000.0);
    slot.setModel(smallDocument(44100.0));
    const NamModelSlot::Description before = slot.describe();
    ASSERT_EQ(before.modelRate, 44100.0);

    const std::vector<std::pair<std::string, std::string>> cases = {
        { "{ not json", "Caught exception \"[json.exception.parse_error.101]" },
        { readFixtureDocument("wavenet_tiny.nam").dump(), "Caught exception \"Model config is an unsupported version\"\n" },
        { [] {
             nlohmann::json d = smallDocument(96000.0);
             d["architecture"] = "LSTM";
             return d.dump();
         }(),
          "Caught exception \"Unrecognized architecture\"\n" },
        // Hostile files: nesting far deeper than the format's (which the JSON library would copy
        // and walk recursively), a text past the size cap, a rate no converter can take, and a
        // head scale beyond a float.
        { "{\"version\": \"0.5.1\", \"metadata\": " + std::string(300000, '[') + std::string(300000, ']') + "}",
          "Caught exception \"Model file nests deeper than 32 levels\"\n" },
        { std::string(17 << 20, ' ') + smallDocument(96000.0).dump(), "Caught exception \"Model file is too large (" },
        { smallDocument(1e300).dump(), "Caught exception \"Model samplerate must be between 8000 and 384000 Hz\"\n" },
        { [] {
             nlohmann::json d = smallDocument(96000.0);
             d["weights"].back() = 1e39;
             return d.dump();
         }(),
          "Caught exception \"Model weight " + std::to_string(weightCount(smallShape, {})) + " is out of range (1e+39)" },
    };
    for (const auto& [text, printed] : cases)
    {
        testing::internal::CaptureStdout();
        slot.loadModelText(text);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(output.substr(0, printed.size()), printed);
        const NamModelSlot::Description after = slot.describe();
        EXPECT_EQ(after.generation, before.generation);
        EXPECT_EQ(after.modelRate, 44100.0);
        EXPECT_TRUE(after.hasModel);
    }

    // A document whose rate is not a whole number converts at its truncated value, with a
    // warning for each converter that uses it.
    testing::internal::CaptureStderr();
    slot.setModel(smallDocument(44100.5));
    const std::string warnings = testing::internal::GetCapturedStderr();
    std::size_t count = 0;
    for (std::size_t at = warnings.find("Expected long-like sample rate; got 44100.5 instead! Truncating..."); at != std::string::npos;
         at = warnings.find("Expected long-like", at + 1))
        ++count;
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(slot.describe().inputStep, 147);
}

TEST(NamModelSlot, LongBlocksAndPreparedProcessingAllocateNothing)
{
    NamModelSlot slot;
    slot.setMaximumBlockSize(256);
    slot.setModel(readFixtureDocument("wavenet_standard.nam"));
    slot.setHostSampleRate(44100.0);
    std::vector<double> left(1000, 0.1), right(1000, -0.1);
    slot.processStereo(left.data(), right.data(), left.data(), right.data(), 256); // the engine is taken
    if (!AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in this build";
    AllocationCounter::Scope scope;
    for (const int n : { 256, 1, 1000, 77, 256 }) // 1000 is processed as 256 + 256 + 256 + 232
    {
        slot.processStereo(left.data(), right.data(), left.data(), right.data(), n);
        slot.processMono(left.data(), left.data(), n);
    }
    EXPECT_EQ(scope.count(), 0);
}

} // namespace
