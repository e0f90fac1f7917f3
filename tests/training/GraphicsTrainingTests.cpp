// The training engine on the graphics card: the same network and batches train on the device as
// on the processor, in single precision step for step, and in half precision with an error that
// falls alike. The batches come from the capture fixtures of tools/capturefixtures (the reference
// test tone and a device's recording of it).

#include "Source/neural_mimeon/training/CaptureRecording.h"
#include "Source/neural_mimeon/training/TrainingConfigurations.h"
#include "Source/neural_mimeon/training/TrainingWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

using nlohmann::json;
using Ostrum::TrainingWrapper;

constexpr int64_t segment = 2048;
constexpr int64_t batch = 4;
constexpr int batchesPerEpoch = 4;

struct Recordings
{
    Ostrum::CaptureRecording reference = Ostrum::readCaptureRecording(std::string(RIGVALE_CAPTURE_FIXTURES) + "/bench-reference-48000.wav");
    Ostrum::CaptureRecording processed = Ostrum::readCaptureRecording(std::string(RIGVALE_CAPTURE_FIXTURES) + "/bench-processed-48000.wav");
};

const Recordings& recordings()
{
    static const Recordings r;
    return r;
}

/** Writes batch k (segments one after another from the recordings' start; k < 0: the validation
    batch, from 10 s on) into the engine. */
void fillBatch(TrainingWrapper& engine, int k)
{
    const Recordings& r = recordings();
    const int64_t n = engine.input()->ne[0], history = n - segment;
    const int64_t start = k < 0 ? 480000 : k * batch * segment;
    for (int b = 0; b < batch; ++b)
        for (int64_t t = 0; t < n; ++t)
        {
            const size_t at = static_cast<size_t>(start + b * segment + t);
            ggml_set_f32_nd(engine.input(), static_cast<int>(t), 0, b, 0, static_cast<float>(r.reference.samples.at(at)));
            if (t >= history)
                ggml_set_f32_nd(engine.target(), static_cast<int>(t - history), 0, b, 0, static_cast<float>(r.processed.samples.at(at)));
        }
}

/** The smallest configuration, on the device when asked (and one starts). */
std::unique_ptr<TrainingWrapper> feather(bool graphicsCard, bool lowPrecision = false)
{
    json settings{ { "config", Ostrum::predefinedConfigJson(0) } };
    if (lowPrecision)
        settings["precision"] = json{ { "low", true }, { "gradient_scale", 256.0 } };
    return std::make_unique<TrainingWrapper>(settings, segment, batch, graphicsCard, 1);
}

/** The validation loss before training and after each of three epochs. */
std::vector<double> threeEpochs(TrainingWrapper& engine)
{
    std::vector<double> losses;
    const auto validate = [&] {
        fillBatch(engine, -1);
        losses.push_back(engine.computeLoss() / engine.gradientScale());
    };
    validate();
    int t = 0;
    for (int epoch = 0; epoch < 3; ++epoch)
    {
        for (int k = 0; k < batchesPerEpoch; ++k)
        {
            ++t;
            engine.setAdamParameters(0.004f / (1.0f - std::pow(0.9f, static_cast<float>(t))),
                                     1.0f / (1.0f - std::pow(0.999f, static_cast<float>(t))), 1.0f / engine.gradientScale());
            fillBatch(engine, k);
            engine.computeTrainingStep();
        }
        validate();
    }
    return losses;
}

} // namespace

/** Ends a test when no device starts: a failure under CI (a broken set-up must not pass), a
    skip elsewhere. */
#define REQUIRE_GRAPHICS_CARD(engine)                                                                                                      \
    if (!(engine).onGraphicsCard())                                                                                                        \
    {                                                                                                                                      \
        if (std::getenv("CI") != nullptr && *std::getenv("CI") != '\0')                                                                    \
            FAIL() << "no WebGPU device under CI";                                                                                         \
        GTEST_SKIP() << "no WebGPU device";                                                                                                \
    }

TEST(GraphicsTraining, ThreeEpochsOfTheSmallestNetworkFollowTheProcessorsStepForStep)
{
    const auto gpu = feather(true);
    REQUIRE_GRAPHICS_CARD(*gpu);
    const auto cpu = feather(false);
    ASSERT_FALSE(cpu->onGraphicsCard());
    const std::vector<double> expected = threeEpochs(*cpu);
    const std::vector<double> actual = threeEpochs(*gpu);
    for (size_t e = 0; e < expected.size(); ++e)
    {
        EXPECT_NEAR(actual[e], expected[e], 1e-4 * expected[e]) << "after epoch " << e;
        if (e > 0)
        {
            EXPECT_LT(expected[e], expected[e - 1]) << "epoch " << e;
        }
    }

    // The parameters come back from the device only when read back.
    gpu->readBack("mBuffNet");
    std::vector<float> cpuWeights, gpuWeights;
    cpu->network().collectWeights(cpuWeights);
    gpu->network().collectWeights(gpuWeights);
    ASSERT_EQ(gpuWeights.size(), cpuWeights.size());
    for (size_t i = 0; i < cpuWeights.size(); ++i)
        EXPECT_NEAR(gpuWeights[i], cpuWeights[i], 1e-4 * (1 + std::fabs(cpuWeights[i]))) << "weight " << i;
}

TEST(GraphicsTraining, AtLowPrecisionTheErrorFallsAsTheProcessorsDoes)
{
    const auto gpu = feather(true, true);
    REQUIRE_GRAPHICS_CARD(*gpu);
    EXPECT_TRUE(gpu->lowPrecision());
    EXPECT_EQ(gpu->input()->type, GGML_TYPE_F16);
    EXPECT_EQ(gpu->loss()->src[1]->type, GGML_TYPE_F16);
    const std::vector<double> expected = threeEpochs(*feather(false));
    const std::vector<double> actual = threeEpochs(*gpu);
    for (size_t e = 0; e < expected.size(); ++e)
    {
        EXPECT_NEAR(actual[e], expected[e], 1e-2 * expected[e]) << "after epoch " << e;
        if (e > 0)
        {
            EXPECT_LT(actual[e], actual[e - 1]) << "epoch " << e;
        }
    }
}

TEST(GraphicsTraining, LowPrecisionOnTheProcessorIsRefused) { EXPECT_THROW(feather(false, true), std::runtime_error); }
