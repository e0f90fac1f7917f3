// One training step of the standard network at 48 kHz (16 segments of 8192 output samples:
// forward, backward and the optimiser update) on 1 and 4 threads, and its reference, the forward
// graph alone (the loss of the same batch) in the same run. The batch is taken from the capture
// fixtures of tools/capturefixtures (the reference test tone and a device's recording of it).
// Times are the process's CPU time over all threads; the engine's buffers are reported as
// "engine_MiB" and the process's peak resident size as "peak_rss_MiB".
//
// GpuTrainingStep is the same step on the graphics card (wall time: the device's work runs on
// threads of the WebGPU implementation), beside the same number of steps of the processor's
// engine on 4 threads in the same run ("vs_processor": how many times slower the device is). On
// this machine the device is Mesa's software rasteriser through OpenGL ES, so it is slower.

#include "Source/neural_mimeon/training/CaptureRecording.h"
#include "Source/neural_mimeon/training/TrainingWrapper.h"
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-port.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
using namespace Ostrum;

/** An engine of the standard network with a batch of the fixtures in place. */
std::unique_ptr<TrainingWrapper> standardEngine(int threads, bool graphicsCard = false)
{
    auto engine =
        std::make_unique<TrainingWrapper>(nlohmann::json{ { "config", predefinedConfigJson(2) } }, 8192, 16, graphicsCard, threads);
    const std::string folder = RIGVALE_CAPTURE_FIXTURES;
    const CaptureRecording reference = readCaptureRecording(folder + "/bench-reference-48000.wav");
    const CaptureRecording processed = readCaptureRecording(folder + "/bench-processed-48000.wav");
    const int64_t n = engine->input()->ne[0], history = n - 8192;
    for (int b = 0; b < 16; ++b)
        for (int64_t t = 0; t < n; ++t)
        {
            const size_t at = static_cast<size_t>(b * 8192 + t) % reference.samples.size();
            ggml_set_f32_nd(engine->input(), static_cast<int>(t), 0, b, 0, static_cast<float>(reference.samples[at]));
            if (t >= history)
                ggml_set_f32_nd(engine->target(), static_cast<int>(t - history), 0, b, 0,
                                static_cast<float>(processed.samples[at % processed.samples.size()]));
        }
    // One step first: the buffers' pages are touched, so the loop times the steady state.
    engine->setAdamParameters(0.0f, 1.0f, 1.0f);
    engine->computeTrainingStep();
    return engine;
}

void reportMemory(benchmark::State& state, const TrainingWrapper& engine)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["engine_MiB"] = static_cast<double>(engine.totalMemory()) / 1048576.0;
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void ForwardLoss(benchmark::State& state)
{
    const auto engine = standardEngine(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->computeLoss());
    reportMemory(state, *engine);
}

/** Step t of the optimiser's schedule; returns the loss. */
float step(TrainingWrapper& engine, int t)
{
    engine.setAdamParameters(0.004f / (1.0f - std::pow(0.9f, static_cast<float>(t))),
                             1.0f / (1.0f - std::pow(0.999f, static_cast<float>(t))), 1.0f);
    return engine.computeTrainingStep();
}

void TrainingStep(benchmark::State& state)
{
    const auto engine = standardEngine(static_cast<int>(state.range(0)));
    int t = 0;
    float loss = 0.0f;
    for (auto _ : state)
        loss = step(*engine, ++t);
    state.counters["last_loss"] = loss;
    reportMemory(state, *engine);
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void GpuTrainingStep(benchmark::State& state)
{
    // The library the build's set-up installed, unless the environment names another.
    setenv(GGML_WGPU_LIBRARY_VARIABLE, RIGVALE_WEBGPU_LIBRARY_PATH, 0);
    auto gpu = standardEngine(4, true);
    if (!gpu->onGraphicsCard())
    {
        state.SkipWithError("no WebGPU device");
        return;
    }
    int t = 0;
    double gpuSeconds = 0;
    float loss = 0.0f;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        loss = step(*gpu, ++t);
        const double elapsed = secondsSince(start);
        state.SetIterationTime(elapsed);
        gpuSeconds += elapsed;
    }
    state.counters["last_loss"] = loss;
    reportMemory(state, *gpu);

    // The reference: as many steps of the processor's engine, after the device's is gone.
    const auto steps = t;
    const float gpuLoss = loss;
    gpu.reset();
    const auto cpu = standardEngine(4);
    const auto start = Clock::now();
    for (int k = 1; k <= steps; ++k)
        loss = step(*cpu, k);
    const double cpuSeconds = secondsSince(start);
    state.counters["processor_s"] = cpuSeconds / steps;
    state.counters["vs_processor"] = gpuSeconds / cpuSeconds;
    state.counters["loss_difference"] = std::fabs(gpuLoss - loss);
}

BENCHMARK(ForwardLoss)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(5.0);
BENCHMARK(TrainingStep)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(5.0);
BENCHMARK(GpuTrainingStep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
