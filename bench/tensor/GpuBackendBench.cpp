// The GPU back end's fixed costs, in milliseconds:
//   GpuStartUp           a whole ggml_wgpu_init and ggml_wgpu_free; its counters split it into the
//                        device (instance, adapter, device, buffers, layouts) and the compilation
//                        of the 44 kernel pipelines (the time spent in module and pipeline
//                        creation), with the mean per pipeline;
//   GpuRoundTrip1MiB     a 1 MiB tensor uploaded and read back (one set_tensor and one get_tensor,
//                        which waits for the copy), beside the same bytes copied there and back on
//                        the host in the same run (vs_host_copy: how many times slower the device's
//                        round trip is).
// On this machine the device is Mesa's software rasteriser through OpenGL ES; a graphics card
// changes every figure. The kernels compiled are the prelude with stand-in kernels until the
// kernels' own texts replace them.

#include "Source/neural_mimeon/training/ggml/ggml-wgpu.h"
#include "Source/neural_mimeon/training/ggml/ggml.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

const ggml_wgpu_port* benchPort()
{
    // The library the build's set-up installed, unless the environment names another.
    setenv(GGML_WGPU_LIBRARY_VARIABLE, RIGVALE_WEBGPU_LIBRARY_PATH, 0);
    return ggml_wgpu_default_port();
}

// The port with its two compiling functions timed.
const ggml_wgpu_port* timedPort = nullptr;
double compileMilliseconds = 0;

WGPUShaderModule timedModule(WGPUDevice device, const WGPUShaderModuleDescriptor* descriptor)
{
    const auto start = Clock::now();
    WGPUShaderModule module = timedPort->DeviceCreateShaderModule(device, descriptor);
    compileMilliseconds += millisecondsSince(start);
    return module;
}

WGPUComputePipeline timedPipeline(WGPUDevice device, const WGPUComputePipelineDescriptor* descriptor)
{
    const auto start = Clock::now();
    WGPUComputePipeline pipeline = timedPort->DeviceCreateComputePipeline(device, descriptor);
    compileMilliseconds += millisecondsSince(start);
    return pipeline;
}

void GpuStartUp(benchmark::State& state)
{
    timedPort = benchPort();
    ggml_wgpu_port port = *timedPort;
    port.DeviceCreateShaderModule = timedModule;
    port.DeviceCreateComputePipeline = timedPipeline;
    double total = 0;
    double compiling = 0;
    for (auto _ : state)
    {
        compileMilliseconds = 0;
        const auto start = Clock::now();
        std::string failure;
        ggml_wgpu_context* ctx = ggml_wgpu_init_on(&port, &failure);
        if (ctx == nullptr)
        {
            state.SkipWithError(("no WebGPU device: " + failure).c_str());
            return;
        }
        ggml_wgpu_free(ctx);
        const double elapsed = millisecondsSince(start);
        state.SetIterationTime(elapsed / 1000);
        total += elapsed;
        compiling += compileMilliseconds;
    }
    const double n = double(state.iterations());
    state.counters["device_ms"] = (total - compiling) / n;
    state.counters["pipelines_ms"] = compiling / n;
    state.counters["per_pipeline_ms"] = compiling / n / double(GGML_WGPU_KERNEL_COUNT);
}

void GpuRoundTrip1MiB(benchmark::State& state)
{
    ggml_wgpu_context* ctx = ggml_wgpu_init_on(benchPort(), nullptr);
    if (ctx == nullptr)
    {
        state.SkipWithError("no WebGPU device");
        return;
    }
    constexpr int64_t elements = (1 << 20) / sizeof(float);
    std::vector<float> block(elements);
    std::vector<float> copy(elements);
    for (int64_t i = 0; i < elements; ++i)
        block[size_t(i)] = float(i % 1000) * 0.25f;
    ggml_context* records = ggml_init({ size_t(1) << 12, nullptr, true });
    const int64_t ne[1] = { elements };
    ggml_tensor* t = ggml_new_tensor_impl(records, GGML_TYPE_F32, 1, ne, nullptr, 0);
    t->data = block.data();
    if (!ggml_wgpu_add_buffer(ctx, "bench", block.data(), block.size() * sizeof(float), block.size() * sizeof(float)))
        state.SkipWithError(ggml_wgpu_last_error(ctx));

    double device = 0;
    double host = 0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        const bool moved = ggml_wgpu_set_tensor(ctx, t) && ggml_wgpu_get_tensor(ctx, t);
        const double elapsed = millisecondsSince(start);
        if (!moved)
        {
            state.SkipWithError(ggml_wgpu_last_error(ctx));
            break;
        }
        start = Clock::now();
        std::memcpy(copy.data(), block.data(), block.size() * sizeof(float));
        benchmark::ClobberMemory();
        std::memcpy(block.data(), copy.data(), block.size() * sizeof(float));
        benchmark::ClobberMemory();
        host += millisecondsSince(start);
        device += elapsed;
        state.SetIterationTime(elapsed / 1000);
    }
    state.counters["host_copy_ms"] = host / double(state.iterations());
    state.counters["vs_host_copy"] = host > 0 ? device / host : 0;
    ggml_free(records);
    ggml_wgpu_free(ctx);
}

} // namespace

BENCHMARK(GpuStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GpuRoundTrip1MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
