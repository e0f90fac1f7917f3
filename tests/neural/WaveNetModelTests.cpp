// The WaveNet runtime against the naive reference: generated models of awkward shapes and the
// standard reference model, over blocks of changing lengths that cross history rewinds.

#include "NaiveWaveNet.h"
#include "NeuralTestKit.h"

#include "Source/neural/NeuralModelFile.h"
#include "Source/neural/WaveNetKernels.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace
{

using namespace NeuralTestKit;

// Lengths that change from block to block (one sample, odd sizes, sizes above the buffers' room
// for blocks) and add up to more than a rewind period.
const std::vector<std::size_t> blockPattern = { 64, 64, 100, 7, 1, 513, 2048, 3000, 64, 33, 1024 };

// Every kernel build this processor runs (the model starts on the fastest).
std::vector<const Ostrum::WaveNetKernels::Table*> everyKernelBuild()
{
    int count = 0;
    const Ostrum::WaveNetKernels::Table* const* tables = Ostrum::WaveNetKernels::available(count);
    return { tables, tables + count };
}

std::vector<double> testSignal(std::size_t n, unsigned seed)
{
    // Noise with a slow swell, so the activations visit both their linear and saturated ranges.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = dist(rng) * (0.2 + 0.8 * std::fabs(std::sin(static_cast<double>(i) * 0.002)));
    return x;
}

// The network alone, block by block, as floats.
std::vector<double> runNetwork(Ostrum::NamModel& model, const std::vector<double>& input, const std::vector<std::size_t>& blocks,
                               std::int32_t kind)
{
    std::vector<double> out;
    std::vector<float> in, result;
    std::size_t at = 0, b = 0;
    while (at < input.size())
    {
        const std::size_t n = std::min(blocks[b++ % blocks.size()], input.size() - at);
        in.assign(input.begin() + static_cast<std::ptrdiff_t>(at), input.begin() + static_cast<std::ptrdiff_t>(at + n));
        result.assign(n, 0.0f);
        model.processNetwork(in.data(), result.data(), n, kind);
        out.insert(out.end(), result.begin(), result.end());
        at += n;
    }
    return out;
}

std::vector<double> runRuntime(Ostrum::NamModel& model, const std::vector<double>& input, const std::vector<std::size_t>& blocks,
                               std::int32_t kind, float inputGain, float outputGain, bool gateOn, float thresholdDb)
{
    std::vector<double> out(input.size());
    std::size_t at = 0, b = 0;
    while (at < input.size())
    {
        const std::size_t n = std::min(blocks[b++ % blocks.size()], input.size() - at);
        model.process(input.data() + at, out.data() + at, n, kind, gateOn, inputGain, outputGain, thresholdDb);
        at += n;
    }
    return out;
}

struct GeneratedCase
{
    const char* name;
    std::vector<ArrayShape> arrays;
    DocumentOptions options;
};

std::vector<GeneratedCase> generatedCases()
{
    return {
        // Channel counts that split into several register groups, a kernel of 1 (no history), a
        // head bias, and a head scale in the list that differs from the one in "config".
        { "three arrays",
          { { 1, 1, 6, 20, 3, { 1, 2, 4, 8 }, false }, { 20, 1, 17, 6, 2, { 3, 5 }, true }, { 6, 1, 1, 17, 1, { 1 }, true } },
          { 0, 0, 0.7, 0.02, {}, "0.5.1" } },
        // Long taps (a history of 1902 frames) and both impulse responses.
        { "long kernel with responses", { { 1, 1, 1, 3, 7, { 1, 16, 300 }, true } }, { 5, 9, 0.9, 0.5, {}, "0.5.0" } },
        // The standard model's shape, whose speed the benchmark measures.
        { "standard shape", standardShape(), {} },
    };
}

class GeneratedModels : public ::testing::TestWithParam<GeneratedCase>
{
};

TEST_P(GeneratedModels, NetworkMatchesTheNaiveReferenceAcrossRewindsAndLengthChanges)
{
    const GeneratedCase& c = GetParam();
    const nlohmann::json document = makeModelDocument(c.arrays, 7, c.options);
    const NaiveWaveNet::Model reference(document);
    const std::vector<double> input = testSignal(9000, 3);

    for (const auto& [kind, tanh] :
         { std::pair{ Ostrum::FastTanh, NaiveWaveNet::Tanh::Rational }, std::pair{ Ostrum::XTanhDealiaser0, NaiveWaveNet::Tanh::Exact } })
    {
        const std::vector<double> expected = reference.network(input, tanh);
        for (const Ostrum::WaveNetKernels::Table* kernels : everyKernelBuild())
        {
            auto model = Ostrum::loadNeuralModel(document);
            model->setKernels(*kernels);
            EXPECT_LT(relativeError(runNetwork(*model, input, blockPattern, kind), expected), 1e-5)
                << c.name << ", kind " << kind << ", " << kernels->name;
        }
    }
}

TEST_P(GeneratedModels, RuntimeMatchesTheNaiveReference)
{
    const GeneratedCase& c = GetParam();
    const nlohmann::json document = makeModelDocument(c.arrays, 11, c.options);
    const NaiveWaveNet::Model reference(document);
    // Quiet stretches close the gate and louder ones open it again.
    std::vector<double> input = testSignal(7000, 5);
    for (std::size_t i = 3000; i < 4000; ++i)
        input[i] *= 1e-6;

    const std::vector<double> expected = reference.runtime(input, NaiveWaveNet::Tanh::Rational, 1.3, 0.8, true, -60.0);
    for (const Ostrum::WaveNetKernels::Table* kernels : everyKernelBuild())
    {
        auto model = Ostrum::loadNeuralModel(document);
        model->setKernels(*kernels);
        EXPECT_LT(relativeError(runRuntime(*model, input, blockPattern, Ostrum::FastTanh, 1.3f, 0.8f, true, -60.0f), expected), 1e-5)
            << c.name << ", " << kernels->name;
    }
}

INSTANTIATE_TEST_SUITE_P(WaveNet, GeneratedModels, ::testing::ValuesIn(generatedCases()), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

TEST(WaveNetReferenceModel, StandardModelMatchesTheNaiveReferenceOnTheReferenceInput)
{
    const nlohmann::json document = readFixtureDocument("wavenet_standard.nam");
    const NaiveWaveNet::Model reference(document);
    std::vector<double> input = readWav(fixturePath("input.wav"));
    input.resize(12000);

    for (const auto& [kind, tanh] :
         { std::pair{ Ostrum::FastTanh, NaiveWaveNet::Tanh::Rational }, std::pair{ Ostrum::XTanhDealiaser0, NaiveWaveNet::Tanh::Exact } })
    {
        const std::vector<double> expected = reference.network(input, tanh);
        for (const Ostrum::WaveNetKernels::Table* kernels : everyKernelBuild())
        {
            auto model = Ostrum::loadNeuralModel(document);
            model->setKernels(*kernels);
            EXPECT_LT(relativeError(runNetwork(*model, input, { 256, 256, 77, 1024, 4096 }, kind), expected), 1e-5)
                << "kind " << kind << ", " << kernels->name;
        }
    }
}

TEST(WaveNetReferenceModel, BlockSplitsGiveTheSameOutput)
{
    // The history rewind and the padded vector tails leave no trace: one long run equals runs
    // of single samples and odd block lengths, sample for sample.
    const nlohmann::json document = readFixtureDocument("wavenet_standard.nam");
    const std::vector<double> input = testSignal(5000, 9);
    for (const Ostrum::WaveNetKernels::Table* kernels : everyKernelBuild())
    {
        auto whole = Ostrum::loadNeuralModel(document);
        auto split = Ostrum::loadNeuralModel(document);
        whole->setKernels(*kernels);
        split->setKernels(*kernels);
        const std::vector<double> a = runNetwork(*whole, input, { 5000 }, Ostrum::FastTanh);
        const std::vector<double> b = runNetwork(*split, input, { 1, 15, 16, 17, 2047, 64 }, Ostrum::FastTanh);
        EXPECT_EQ(a, b) << kernels->name;
    }
}

} // namespace
