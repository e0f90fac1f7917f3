// The training engine: its buffers, the gradients of its training graph against finite
// differences, the causal alignment of the network, and the model file it writes, which the
// neural player loads and plays as the engine computes.

#include "tests/training/TrainingNetworkKit.h"

#include "Source/neural/NeuralModelFile.h"
#include "Source/neural_mimeon/training/TrainingConfigurations.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace
{

using nlohmann::json;
using Ostrum::TrainingWrapper;

TEST(TrainingEngine, StandardNetworkAtFullBatchHasItsFixedBufferShapesAndLossScale)
{
    // The buffers are sized once for the whole batch. An output window of 8192 samples needs 12284
    // input samples, so the receptive field is 12284 - 8192 + 1 = 4093.
    const TrainingWrapper engine(json{ { "config", Ostrum::predefinedConfigJson(2) } }, 8192, 16, false, 1);
    EXPECT_EQ(engine.fixedBufferSize(), 1314052u);
    EXPECT_EQ(engine.input()->ne[0], 12284);
    EXPECT_EQ(engine.input()->ne[2], 16);
    EXPECT_EQ(engine.output()->ne[0], 8192);
    EXPECT_EQ(engine.totalMemory(), engine.fixedBufferSize() + engine.networkBufferSize() + engine.graphBufferSize() + (size_t{ 4 } << 20));
    EXPECT_EQ(engine.gradientScale(), 1.0f);
    EXPECT_EQ(engine.loss()->src[1]->type, GGML_TYPE_F32);
    // The squared errors are scaled by one over the samples of the whole batch, 8192 * 16 =
    // 131072. Another window length or batch size changes this constant together with the shapes
    // above.
    EXPECT_EQ(ggml_get_f32_1d(engine.loss()->src[1], 0), 1.0f / 131072.0f);
}

TEST(TrainingEngine, GradientsOfTheTinyNetworkWithBothResponsesMatchFiniteDifferences)
{
    TrainingWrapper engine(json{ { "config", training_test::tinyConfig() } }, 8, 2, false, 1);
    training_test::fillSeries(engine.input(), 7, 0.8f);
    training_test::fillSeries(engine.target(), 8, 0.5f);
    // The gradients' own storage is reused later in the step, so they are read from the
    // optimiser's first moments: with beta1 0 and a step size of 0 one step leaves m = gradient
    // and the parameters as they are.
    engine.setAdamParameters(0.0f, 1.0f, 1.0f);
    // Op parameter 0 of an Adam node is beta1. At 0 the update m = beta1 * m + (1 - beta1) * g
    // stores the plain gradient, whatever m held before.
    for (ggml_tensor* node : engine.adamNodes())
        ggml_set_op_params_f32(node, 0, 0.0f);
    engine.computeTrainingStep();

    // The count comes to 2 responses + 2 * 12 array tensors + 1 head bias - 2 unread tensors = 25.
    // A tensor that loses its optimiser node is caught here, before the loop below could silently
    // leave it out.
    const std::vector<ggml_tensor*> adam = engine.adamNodes();
    // Both responses, two arrays with one head bias, less the last layer's 1x1 filter and bias,
    // whose output nothing reads.
    ASSERT_EQ(adam.size(), 2u + 2 * (1 + 2 * 5 + 1) + 1u - 2u);
    int checked = 0;
    for (ggml_tensor* node : adam)
    {
        ggml_tensor* p = node->src[0];
        const ggml_tensor* gradient = node->src[2];
        for (int i2 = 0; i2 < p->ne[2]; ++i2)
            for (int i1 = 0; i1 < p->ne[1]; ++i1)
                for (int i0 = 0; i0 < p->ne[0]; ++i0)
                {
                    // Each parameter is moved by h to both sides and then written back from the
                    // saved value, so that the next one is probed on the unchanged network. The
                    // central difference cancels the first-order error that a one-sided one would
                    // have.
                    const float original = ggml_get_f32_nd(p, i0, i1, i2, 0);
                    const float h = 1e-2f;
                    ggml_set_f32_nd(p, i0, i1, i2, 0, original + h);
                    const double up = engine.computeLoss();
                    ggml_set_f32_nd(p, i0, i1, i2, 0, original - h);
                    const double down = engine.computeLoss();
                    ggml_set_f32_nd(p, i0, i1, i2, 0, original);
                    const double numeric = (up - down) / (2.0 * h);
                    // The moment tensor still holds the gradient of the single training step,
                    // since computeLoss() in the loops above runs no optimiser step.
                    const double analytic = ggml_get_f32_nd(gradient, i0, i1, i2, 0);
                    // The fixed part of the tolerance covers gradients near zero, the relative
                    // part the larger ones: for a numeric slope of 0.1 the two may differ by 2e-4
                    // + 2e-3 = 2.2e-3.
                    EXPECT_NEAR(analytic, numeric, 2e-4 + 2e-2 * std::fabs(numeric)) << p->name << " " << i0 << " " << i1 << " " << i2;
                    ++checked;
                }
    }
    // Counts single values, where the assertion above counts tensors, so a parameter tensor of the
    // wrong size fails here.
    EXPECT_EQ(checked, Ostrum::readNetworkShape(training_test::tinyConfig()).optimisedCount());
}

TEST(TrainingEngine, EachOutputSampleDependsOnTheReceptiveFieldEndingAtItsInputSampleOnly)
{
    TrainingWrapper engine(json{ { "config", training_test::tinyConfig() } }, 8, 1, false, 1);
    const int64_t r = engine.network().receptiveField();
    // One sample, plus 2 for each 3-tap response, plus 1 + 2 for the dilations of each of the two
    // arrays: 1 + 4 + 6 = 11. With 8 outputs the input therefore has 18 samples.
    ASSERT_EQ(r, 11);
    training_test::fillSeries(engine.input(), 3, 0.8f);
    engine.computeLoss();
    std::vector<float> before(8);
    for (int t = 0; t < 8; ++t)
        before[static_cast<size_t>(t)] = ggml_get_f32_1d(engine.output(), t);

    // Output t lines up with input t + R - 1: a change there moves output t and no earlier one,
    // and output t still depends on input t (the oldest sample of its field).
    for (const int t : { 7, 3, 0 })
    {
        // For t = 7 this is input 17, the last one; for t = 0 it is input 10, and the loop over
        // earlier outputs has nothing to check.
        const int at = t + static_cast<int>(r) - 1;
        const float saved = ggml_get_f32_1d(engine.input(), at);
        ggml_set_f32_1d(engine.input(), at, saved + 0.5f);
        engine.computeLoss();
        for (int u = 0; u < t; ++u)
            EXPECT_EQ(ggml_get_f32_1d(engine.output(), u), before[static_cast<size_t>(u)]) << "input " << at << " reached output " << u;
        EXPECT_NE(ggml_get_f32_1d(engine.output(), t), before[static_cast<size_t>(t)]) << t;
        // Put back before the second probe, so that a change seen there can come only from the
        // oldest sample.
        ggml_set_f32_1d(engine.input(), at, saved);

        ggml_set_f32_1d(engine.input(), t, ggml_get_f32_1d(engine.input(), t) + 0.5f);
        engine.computeLoss();
        EXPECT_NE(ggml_get_f32_1d(engine.output(), t), before[static_cast<size_t>(t)]) << "output " << t << " misses its oldest input";
        ggml_set_f32_1d(engine.input(), t, ggml_get_f32_1d(engine.input(), t) - 0.5f);
    }
}

TEST(TrainingEngine, TheModelFilePlaysInTheNeuralPlayerAsTheEngineComputes)
{
    for (const int index : { 0, 2 })
    {
        TrainingWrapper engine(json{ { "config", Ostrum::predefinedConfigJson(index) } }, 512, 1, false, 4);
        training_test::fillSeries(engine.input(), 11, 0.7f);
        // Only the output of this pass is compared. The loss value itself is not used, which is
        // why no target is filled in.
        engine.computeLoss();

        const json model = engine.network().toModelJson();
        const Ostrum::NamModelHandle player = Ostrum::loadNeuralModel(model);
        const int64_t n = engine.input()->ne[0];
        std::vector<float> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
        for (int64_t t = 0; t < n; ++t)
            x[static_cast<size_t>(t)] = ggml_get_f32_1d(engine.input(), static_cast<int>(t));
        player->prepareForFrames(512);
        // The player is fed the whole input in order, in blocks no longer than the 512 frames it
        // was prepared for, and the last block may be shorter. It carries its state from one block
        // to the next, so the split must not show in the result.
        for (int64_t at = 0; at < n; at += 512)
        {
            const int64_t frames = std::min<int64_t>(512, n - at);
            player->processNetwork(x.data() + at, y.data() + at, static_cast<uint64_t>(frames), Ostrum::XTanhDealiaser0);
        }
        // The player gives one output per input, while the engine gives only those whose receptive
        // field is complete. The last 512 player samples are those outputs: with a receptive field
        // of 4093 the input has 4604 samples and the comparison starts at 4092.
        const int64_t offset = n - 512;
        float largest = 0.0f;
        for (int t = 0; t < 512; ++t)
        {
            EXPECT_NEAR(y[static_cast<size_t>(offset + t)], ggml_get_f32_1d(engine.output(), t), 1e-5f) << index << " " << t;
            largest = std::max(largest, std::fabs(ggml_get_f32_1d(engine.output(), t)));
        }
        // Two silent outputs would agree within the tolerance above and prove nothing.
        EXPECT_GT(largest, 1e-3f) << "the comparison needs a signal";
    }
}

TEST(TrainingEngine, ModelWeightsAndMomentsGoOutAndBackInBitForBitAndGiveTheSameLoss)
{
    for (const bool responses : { true, false })
    {
        TrainingWrapper first(json{ { "config", training_test::tinyConfig(responses) } }, 8, 2, false, 1);
        training_test::fillSeries(first.input(), 5, 0.8f);
        training_test::fillSeries(first.target(), 6, 0.5f);
        for (int t = 1; t <= 3; ++t)
        {
            // The step size and the second moment's factor carry Adam's bias corrections for step
            // t: 0.004 / 0.1 = 0.04 and 1 / 0.001 = 1000 at t = 1, with both shrinking as t grows.
            first.setAdamParameters(0.004f / (1.0f - std::pow(0.9f, float(t))), 1.0f / (1.0f - std::pow(0.999f, float(t))), 1.0f);
            first.computeTrainingStep();
        }
        const float trainedLoss = first.computeLoss();
        const json model = first.network().toModelJson();
        EXPECT_EQ(model["version"], "0.5.0");
        EXPECT_EQ(model["architecture"], "WaveNet");
        EXPECT_EQ(model.dump().find("\"architecture\""), 1u) << "keys are written sorted";

        // Going through text makes the test cover the printed form of the weights too: a float
        // printed with too few digits would come back with other bits.
        json settings = json::parse(model.dump());
        std::vector<float> moments;
        for (ggml_tensor* node : first.adamNodes())
        {
            // For each node the first moment comes before the second, in the order of adamNodes().
            // The second engine takes the flat list apart in this order, so a change here has to
            // be made on both sides.
            Ostrum::appendTensorValues(node->src[2], moments);
            Ostrum::appendTensorValues(node->src[3], moments);
        }
        settings["optimizer_data"] = moments;
        TrainingWrapper second(settings, 8, 2, false, 1);
        training_test::fillSeries(second.input(), 5, 0.8f);
        training_test::fillSeries(second.target(), 6, 0.5f);
        std::vector<float> a, b;
        first.network().collectWeights(a);
        second.network().collectWeights(b);
        ASSERT_EQ(a.size(), b.size());
        // Comparing bits also tells -0 from 0, which == would treat as equal.
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(b[i])) << i;
        EXPECT_EQ(second.computeLoss(), trainedLoss);
        std::vector<float> resumed;
        for (ggml_tensor* node : second.adamNodes())
        {
            Ostrum::appendTensorValues(node->src[2], resumed);
            Ostrum::appendTensorValues(node->src[3], resumed);
        }
        EXPECT_EQ(resumed, moments);

        // With both responses the list starts with the pre response and ends with the post
        // response after the head scale.
        if (responses)
        {
            EXPECT_EQ(model["config"]["pre_ir_size"], 3);
            EXPECT_EQ(model["config"]["post_ir_size"], 3);
            // The last three weights are the taps of the post response, so the fourth from the end
            // is the head scale, 0.5 in the tiny configuration.
            EXPECT_EQ(model["weights"][model["weights"].size() - 4].get<double>(), 0.5);
        }
        else
            EXPECT_FALSE(model["config"].contains("pre_ir_size") || model["config"].contains("post_ir_size"));
    }
}

} // namespace
