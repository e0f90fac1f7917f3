// What the model adds around the network: the gain ramps, the gate, the 15 Hz high-pass, the
// impulse-response stages, the block-length rules, and processing without allocation.

#include "NeuralTestKit.h"
#include "dsp/AllocationCounter.h"

#include "Source/neural/NeuralModelFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace NeuralTestKit;

const std::vector<ArrayShape> smallShape = { { 1, 1, 4, 6, 3, { 1, 2, 4 }, false }, { 6, 1, 1, 4, 2, { 1, 8 }, true } };

Ostrum::NamModelHandle smallModel(std::optional<double> rate = {}, int postIr = 0)
{
    DocumentOptions options;
    options.sampleRate = rate;
    options.postIrSize = postIr;
    return Ostrum::loadNeuralModel(makeModelDocument(smallShape, 3, options));
}

TEST(NamModelRuntime, GainRampsRiseByAConstantFactorOverFiftyMilliseconds)
{
    for (const auto& [rate, length] : { std::pair{ 48000.0, 2400 }, std::pair{ 44100.0, 2205 } })
    {
        auto model = smallModel(rate);
        EXPECT_EQ(model->getInputGain().getCurrentValue(), 0.001f);
        std::vector<double> x(1, 0.1);
        std::vector<float> in, out;
        for (int t = 0; t < length + 10; ++t)
        {
            model->process(x.data(), x.data(), 1, Ostrum::FastTanh, false, 2.0f, 0.5f, -92.0f);
            in.push_back(model->getInputGain().getCurrentValue());
            out.push_back(model->getOutputGain().getCurrentValue());
        }
        // Constant factors of (2 / 0.001) and (0.5 / 0.001) to the power 1 / length, ending exactly
        // on the targets at the last sample of the ramp.
        EXPECT_NEAR(in[0] / 0.001, std::pow(2.0 / 0.001, 1.0 / length), 1e-6) << rate;
        EXPECT_NEAR(in[1000] / in[999], std::pow(2.0 / 0.001, 1.0 / length), 1e-5) << rate;
        EXPECT_NEAR(out[1000] / out[999], std::pow(0.5 / 0.001, 1.0 / length), 1e-5) << rate;
        EXPECT_LT(in[static_cast<std::size_t>(length - 2)], 2.0f) << rate;
        EXPECT_EQ(in[static_cast<std::size_t>(length - 1)], 2.0f) << rate;
        EXPECT_EQ(out[static_cast<std::size_t>(length + 5)], 0.5f) << rate;
        EXPECT_FALSE(model->getInputGain().isSmoothing()) << rate;
    }
}

TEST(NamModelRuntime, GateClosesAtNineAndOpensAtFourMilliseconds)
{
    auto model = smallModel();
    const double fs = 48000.0;
    EXPECT_FLOAT_EQ(model->getGate().attack, static_cast<float>(1.0 - std::exp(-1.0 / 192.0)));
    EXPECT_FLOAT_EQ(model->getGate().release, static_cast<float>(1.0 - std::exp(-1.0 / 432.0)));
    EXPECT_FLOAT_EQ(model->getGate().threshold, static_cast<float>(std::pow(10.0, -4.6)));

    // Silence at the threshold (not above it) closes the gate with the 9 ms coefficient ...
    std::vector<double> quiet(480, std::pow(10.0, -4.6) * 0.999), out(480);
    model->process(quiet.data(), out.data(), quiet.size(), Ostrum::FastTanh, true, 1.0f, 1.0f, -92.0f);
    const double release = 1.0 - std::exp(-1000.0 / (9.0 * fs));
    EXPECT_NEAR(model->getGate().gain, std::pow(1.0 - release, 480.0), 1e-5);

    // ... with the gate off the gain keeps its value ...
    const float closed = model->getGate().gain;
    model->process(quiet.data(), out.data(), quiet.size(), Ostrum::FastTanh, false, 1.0f, 1.0f, -92.0f);
    EXPECT_EQ(model->getGate().gain, closed);

    // ... and a louder input opens it with the 4 ms coefficient.
    std::vector<double> loud(96, 0.5);
    model->process(loud.data(), out.data(), loud.size(), Ostrum::FastTanh, true, 1.0f, 1.0f, -92.0f);
    const double attack = 1.0 - std::exp(-1000.0 / (4.0 * fs));
    EXPECT_NEAR(model->getGate().gain, 1.0 - (1.0 - closed) * std::pow(1.0 - attack, 96.0), 1e-5);
}

TEST(NamModelRuntime, HighPassAtFifteenHertz)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0 })
    {
        auto model = smallModel(fs);
        const Ostrum::NamModel::HighPass& h = model->getHighPass();
        const double k = std::tan(M_PI * 15.0 / fs), n = 1.0 + std::sqrt(2.0) * k + k * k;
        EXPECT_NEAR(h.b0, 1.0 / n, 1e-15) << fs;
        EXPECT_NEAR(h.b1, -2.0 / n, 1e-15) << fs;
        EXPECT_NEAR(h.b2, 1.0 / n, 1e-15) << fs;
        EXPECT_NEAR(h.a1, 2.0 * (k * k - 1.0) / n, 1e-15) << fs;
        EXPECT_NEAR(h.a2, (1.0 - std::sqrt(2.0) * k + k * k) / n, 1e-15) << fs;
    }

    // A constant input becomes a constant network output, which the high-pass takes to 0.
    auto model = smallModel();
    std::vector<double> x(48000, 0.3);
    model->process(x.data(), x.data(), x.size(), Ostrum::FastTanh, false, 1.0f, 1.0f, -92.0f);
    double early = 0.0;
    for (std::size_t t = 2400; t < 4800; ++t)
        early = std::max(early, std::fabs(x[t]));
    EXPECT_GT(early, 1e-3);
    EXPECT_LT(std::fabs(x.back()), early * 1e-3);
}

TEST(NamModelRuntime, SilentOutputResponseSilencesTheModel)
{
    DocumentOptions options;
    options.postIrSize = 32;
    nlohmann::json document = makeModelDocument(smallShape, 3, options);
    auto& weights = document["weights"];
    for (std::size_t i = weights.size() - 32; i < weights.size(); ++i)
        weights[i] = 5e-7;
    auto model = Ostrum::loadNeuralModel(document);
    std::vector<double> x(256, 0.4);
    model->process(x.data(), x.data(), x.size(), Ostrum::FastTanh, false, 1.0f, 1.0f, -92.0f);
    for (const double v : x)
        ASSERT_EQ(v, 0.0);
}

TEST(NamModelRuntime, BlockLengthLimit)
{
    auto model = Ostrum::loadNeuralModel(readFixtureDocument("wavenet_standard.nam"));
    const std::uint64_t longest = 65536 - model->getMaximumHistory();
    std::vector<double> x(longest + 1, 0.1);
    model->process(x.data(), x.data(), 64, Ostrum::FastTanh, true, 1.0f, 1.0f, -92.0f);
    try
    {
        model->process(x.data(), x.data(), longest + 1, Ostrum::FastTanh, true, 1.0f, 1.0f, -92.0f);
        ADD_FAILURE() << "a block of " << longest + 1 << " frames was accepted";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Asked to accept a buffer that is too large");
    }
    EXPECT_EQ(model->getFrameCount(), 64u);
    EXPECT_NO_THROW(model->process(x.data(), x.data(), longest, Ostrum::FastTanh, true, 1.0f, 1.0f, -92.0f));
}

TEST(NamModelRuntime, LengthChangeKeepsTheHistoryAndRestartsTheAntiAliasing)
{
    // Two models see the same signal, one in blocks of 64, the other in 64, 32, 32: their outputs
    // agree up to the length change, where the first-order form restarts from its zero state (the
    // network history itself carries over: with the stateless forms any split gives the same
    // output, see BlockSplitsGiveTheSameOutput).
    auto steady = smallModel();
    auto changing = smallModel();
    std::vector<double> x(128);
    for (std::size_t t = 0; t < x.size(); ++t)
        x[t] = 0.5 * std::sin(0.05 * static_cast<double>(t));
    std::vector<double> a(x.size()), b(x.size());
    steady->process(x.data(), a.data(), 64, Ostrum::XTanhDealiaser1, false, 1.0f, 1.0f, -92.0f);
    steady->process(x.data() + 64, a.data() + 64, 64, Ostrum::XTanhDealiaser1, false, 1.0f, 1.0f, -92.0f);
    changing->process(x.data(), b.data(), 64, Ostrum::XTanhDealiaser1, false, 1.0f, 1.0f, -92.0f);
    changing->process(x.data() + 64, b.data() + 64, 32, Ostrum::XTanhDealiaser1, false, 1.0f, 1.0f, -92.0f);
    changing->process(x.data() + 96, b.data() + 96, 32, Ostrum::XTanhDealiaser1, false, 1.0f, 1.0f, -92.0f);
    for (std::size_t t = 0; t < 64; ++t)
        ASSERT_EQ(a[t], b[t]) << t;
    EXPECT_NE(a[64], b[64]);
}

TEST(NamModelRuntime, PreparedBlocksAllocateNothing)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in this build";
    auto model = Ostrum::loadNeuralModel(readFixtureDocument("wavenet_standard.nam"));
    model->prepareForFrames(2048);
    std::vector<double> x(2048, 0.2);
    // Every length up to the prepared one, every activation kind, across history rewinds.
    const std::vector<std::uint64_t> lengths = { 64, 2048, 1, 100, 513, 2048, 2048, 7, 1024, 64 };
    AllocationCounter::Scope scope;
    for (int kind = 0; kind <= 5; ++kind)
        for (const std::uint64_t n : lengths)
            model->process(x.data(), x.data(), n, kind, true, 1.0f, 1.0f, -92.0f);
    EXPECT_EQ(scope.count(), 0);
}

} // namespace
