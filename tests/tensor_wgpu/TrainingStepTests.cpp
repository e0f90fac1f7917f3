#include "tests/tensor/TrainingKit.h"
#include "tests/tensor_wgpu/GpuTestKit.h"

#include "Source/neural_mimeon/training/ggml/ggml-backend.h"
#include "Source/neural_mimeon/training/ggml/ggml-context.h"
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-graph.h"

#include <cmath>

// One training step of a small WaveNet on the device against the same step on the processor:
// the loss, every gradient and every Adam update of one backward graph.

namespace
{

using namespace tensor_test;

WaveNetShape smallNet()
{
    WaveNetShape s;
    s.channels = 4;
    s.batch = 2;
    s.outputLen = 61; // rows of every length modulo 4 along the network
    return s;
}

/** Parameters from fixed seeds, and the target y = 0.8 tanh(2.5 x) of a noise input x. */
void prepare(TrainingGraphs& training, const WaveNetShape& shape)
{
    uint32_t seed = 7;
    for (ggml_tensor* t : training.params())
        writeSeries(t, randomSeries(t->ne[0], t->ne[1], t->ne[2], seed++, 0.5));
    const Series x = randomSeries(shape.inputLen(), 1, shape.batch, 100);
    Series y(shape.outputLen, 1, shape.batch);
    for (int64_t n = 0; n < shape.batch; ++n)
        for (int64_t j = 0; j < shape.outputLen; ++j)
            y.at(j, 0, n) = 0.8 * std::tanh(2.5 * x.at(shape.history() + j, 0, n));
    writeSeries(training.inputs()[0], x);
    writeSeries(training.inputs()[1], y);
    training.setAdamStep(1);
    ggml_set_f32(training.loss()->grad, 1.0f);
}

void registerBuffer(ggml_wgpu_context* ctx, const char* name, void* data, size_t size)
{
    ASSERT_TRUE(ggml_wgpu_add_buffer(ctx, name, data, size, size)) << name << ": " << ggml_wgpu_last_error(ctx);
}

void expectClose(double actual, double expected, double tolerance, const std::string& what)
{
    EXPECT_LE(std::fabs(actual - expected), tolerance * (1 + std::fabs(expected)))
        << what << ": device " << actual << ", processor " << expected;
}

} // namespace

TEST(GpuTrainingTests, OneWaveNetStepInF32MatchesTheProcessorsStep)
{
    GPU_TEST_REQUIRE_DEVICE(ctx);
    const WaveNetShape shape = smallNet();
    const auto cpu = waveNetTraining(shape, 1);
    const auto gpu = waveNetTraining(shape, 1);
    prepare(*cpu, shape);
    prepare(*gpu, shape);
    const float cpuLoss = cpu->step();

    // The trainer's areas, and the context's own pool, where the gradient rules keep their
    // scalar constants: a source outside every registered range would stop the run.
    ggml_context* records = gpu->context();
    registerBuffer(ctx, "mBuffFixed", ggml_backend_buffer_get_base(gpu->fixedBuffer()), gpu->fixedBuffer()->size);
    registerBuffer(ctx, "mBuffGraph", ggml_backend_buffer_get_base(gpu->graphBuffer()), gpu->graphBuffer()->size);
    registerBuffer(ctx, "mBuffContext", records->mem_buffer, records->mem_size);
    const std::string failed =
        gpu_test::failedAssertion([&] { EXPECT_TRUE(ggml_wgpu_graph_compute(ctx, gpu->backward())) << ggml_wgpu_last_error(ctx); });
    ASSERT_EQ(failed, "");
    ASSERT_TRUE(ggml_wgpu_get_tensor(ctx, gpu->loss())) << ggml_wgpu_last_error(ctx);
    ASSERT_TRUE(ggml_wgpu_read_back_buffer(ctx, "mBuffFixed")) << ggml_wgpu_last_error(ctx);
    gpu_test::clearRegistry(ctx);

    expectClose(ggml_get_f32_1d(gpu->loss(), 0), cpuLoss, 1e-5, "loss");
    for (size_t k = 0; k < cpu->params().size(); ++k)
    {
        const Series expected = readSeries(cpu->params()[k]);
        const Series actual = readSeries(gpu->params()[k]);
        for (size_t i = 0; i < expected.v.size(); ++i)
            expectClose(actual.v[i], expected.v[i], 1e-5, "parameter " + std::to_string(k) + " element " + std::to_string(i));
    }
}
