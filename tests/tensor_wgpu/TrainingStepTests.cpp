#include "tests/tensor/TrainingKit.h"
#include "tests/tensor_wgpu/GpuTestKit.h"

#include "Source/neural_mimeon/training/ggml/ggml-backend.h"
#include "Source/neural_mimeon/training/ggml/ggml-context.h"
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-backend.h"

#include <algorithm>
#include <cmath>
#include <memory>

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

void expectClose(double actual, double expected, double tolerance, const std::string& what)
{
    EXPECT_LE(std::fabs(actual - expected), tolerance * (1 + std::fabs(expected)))
        << what << ": device " << actual << ", processor " << expected;
}

/** Every element of actual within tolerance of expected, relative to expected's largest magnitude. */
void expectCloseSeries(const Series& actual, const Series& expected, double tolerance, const std::string& what)
{
    double largest = 0;
    for (double e : expected.v)
        largest = std::max(largest, std::fabs(e));
    for (size_t i = 0; i < expected.v.size(); ++i)
        EXPECT_LE(std::fabs(actual.v[i] - expected.v[i]), tolerance * largest)
            << what << " element " << i << ": device " << actual.v[i] << ", processor " << expected.v[i];
}

/** The back end over the shared context; deleting it leaves the context to the other tests. */
std::unique_ptr<ggml_backend> sharedBackend(ggml_wgpu_context* ctx) { return std::unique_ptr<ggml_backend>(ggml_backend_wgpu_init(ctx)); }

/** One step of the backward graph through the back end's table, as the trainer runs it: the two
    areas registered (which uploads them), the graph computed, the loss fetched and the areas read
    back. Nothing else is registered: the constants of the gradient rules must be in the fixed
    area, or the run stops. */
void stepOnDevice(ggml_backend* backend, TrainingGraphs& training)
{
    const ggml_backend_i& i = backend->iface;
    ASSERT_TRUE(i.add_buffer(backend, "mBuffFixed", ggml_backend_buffer_get_base(training.fixedBuffer()), training.fixedBuffer()->size,
                             training.fixedBuffer()->size));
    ASSERT_TRUE(i.add_buffer(backend, "mBuffGraph", ggml_backend_buffer_get_base(training.graphBuffer()), training.graphBuffer()->size,
                             training.graphBuffer()->size));
    const std::string failed = gpu_test::failedAssertion([&] { i.graph_compute(backend, training.backward()); });
    ASSERT_EQ(failed, "");
    i.get_tensor_device(backend, training.loss());
    i.read_back_buffer(backend, "mBuffFixed");
    i.read_back_buffer(backend, "mBuffGraph");
    gpu_test::clearRegistry(ggml_backend_wgpu_context(backend));
    ASSERT_FALSE(ggml_backend_wgpu_take_failure(backend)) << ggml_wgpu_last_error(ggml_backend_wgpu_context(backend));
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
    ASSERT_NO_FATAL_FAILURE(stepOnDevice(sharedBackend(ctx).get(), *gpu));

    expectClose(ggml_get_f32_1d(gpu->loss(), 0), cpuLoss, 1e-5, "loss");
    for (size_t k = 0; k < cpu->params().size(); ++k)
    {
        const Series expected = readSeries(cpu->params()[k]);
        const Series actual = readSeries(gpu->params()[k]);
        for (size_t i = 0; i < expected.v.size(); ++i)
            expectClose(actual.v[i], expected.v[i], 1e-5, "parameter " + std::to_string(k) + " element " + std::to_string(i));
    }
}

// The device computes in half precision what the processor computes in single precision from the
// same (rounded) values: the loss and every gradient agree within 1e-2 of their scale, and the
// master copies move as the processor's parameters do.
TEST(GpuTrainingTests, OneWaveNetStepInF16MatchesTheProcessorsStep)
{
    GPU_TEST_REQUIRE_DEVICE(ctx);
    const WaveNetShape shape = smallNet();
    const auto cpu = waveNetTraining(shape, 1);
    const auto gpu = waveNetTraining(shape, 1, GGML_TYPE_F16);
    prepare(*gpu, shape);
    gpu->refreshMasterCopies();
    for (size_t k = 0; k < gpu->params().size(); ++k)
        writeSeries(cpu->params()[k], readSeries(gpu->params()[k]));
    for (size_t k = 0; k < gpu->inputs().size(); ++k)
        writeSeries(cpu->inputs()[k], readSeries(gpu->inputs()[k]));
    cpu->setAdamStep(1);
    const float cpuLoss = cpu->step();
    ASSERT_NO_FATAL_FAILURE(stepOnDevice(sharedBackend(ctx).get(), *gpu));

    expectClose(ggml_get_f32_1d(gpu->loss(), 0), cpuLoss, 1e-2, "loss");
    const std::vector<ggml_tensor*> adam = gpu->adamNodes();
    ASSERT_EQ(adam.size(), gpu->params().size() - 2);
    for (size_t k = 0; k < cpu->params().size(); ++k)
    {
        // The last layer's residual convolution feeds nothing: its parameters are outside the graph.
        const auto step = std::find_if(adam.begin(), adam.end(), [&](const ggml_tensor* n) { return n->src[0] == gpu->params()[k]; });
        if (step == adam.end())
            continue;
        const std::string what = "parameter " + std::to_string(k);
        expectCloseSeries(readSeries(gpu->params()[k]->grad), readSeries(cpu->params()[k]->grad), 1e-2, what + " gradient");
        ASSERT_NE((*step)->src[4], nullptr);
        const Series expected = readSeries(cpu->params()[k]);
        const Series master = readSeries((*step)->src[4]);
        for (size_t i = 0; i < expected.v.size(); ++i)
            expectClose(master.v[i], expected.v[i], 1e-2, what + " master copy element " + std::to_string(i));
    }
}
