// One training step of the standard network at 48 kHz (16 segments of 8192 output samples:
// forward, backward and the optimiser update) on 1 and 4 threads, and its reference, the forward
// graph alone (the loss of the same batch) in the same run. The batch is taken from the capture
// fixtures of tools/capturefixtures (the reference test tone and a device's recording of it).
// Times are the process's CPU time over all threads; the engine's buffers are reported as
// "engine_MiB" and the process's peak resident size as "peak_rss_MiB".

#include "Source/neural_mimeon/training/CaptureRecording.h"
#include "Source/neural_mimeon/training/TrainingWrapper.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <string>

namespace
{
using namespace Ostrum;

/** An engine of the standard network with a batch of the fixtures in place. */
std::unique_ptr<TrainingWrapper> standardEngine(int threads)
{
    auto engine = std::make_unique<TrainingWrapper>(nlohmann::json{ { "config", predefinedConfigJson(2) } }, 8192, 16, false, threads);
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

void TrainingStep(benchmark::State& state)
{
    const auto engine = standardEngine(static_cast<int>(state.range(0)));
    int t = 0;
    float loss = 0.0f;
    for (auto _ : state)
    {
        ++t;
        engine->setAdamParameters(0.004f / (1.0f - std::pow(0.9f, static_cast<float>(t))),
                                  1.0f / (1.0f - std::pow(0.999f, static_cast<float>(t))), 1.0f);
        loss = engine->computeTrainingStep();
    }
    state.counters["last_loss"] = loss;
    reportMemory(state, *engine);
}

BENCHMARK(ForwardLoss)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(5.0);
BENCHMARK(TrainingStep)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(5.0);

} // namespace
