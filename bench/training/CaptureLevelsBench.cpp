// The capture level check on the two 32 s recordings of tools/capturefixtures (the test tone
// and the device's recording, 24-bit PCM) at 48 kHz and at 44.1 kHz, checked at 48 kHz: at
// 44.1 kHz both files are converted. The reference is reading the same two files alone in the
// same run; the figure to compare is the ratio of CheckCaptureLevels to ReadTwoFiles at the same
// rate.

#include "Source/neural_mimeon/training/CaptureLevels.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using namespace Ostrum;

std::string benchFile(const char* role, int64_t rate)
{
    return std::string(RIGVALE_CAPTURE_FIXTURES) + "/bench-" + role + "-" + std::to_string(rate) + ".wav";
}

void ReadTwoFiles(benchmark::State& state)
{
    const std::string reference = benchFile("reference", state.range(0)), processed = benchFile("processed", state.range(0));
    for (auto _ : state)
    {
        CaptureRecording a = readCaptureRecording(reference);
        CaptureRecording b = readCaptureRecording(processed);
        benchmark::DoNotOptimize(a.samples.data());
        benchmark::DoNotOptimize(b.samples.data());
    }
}

void CheckCaptureLevels(benchmark::State& state)
{
    const std::string reference = benchFile("reference", state.range(0)), processed = benchFile("processed", state.range(0));
    for (auto _ : state)
    {
        auto result = check_capture_levels(reference, processed, 8192, 48000);
        if (!result->report.ok)
            state.SkipWithError(result->report.message.c_str());
        benchmark::DoNotOptimize(result.get());
    }
}

BENCHMARK(ReadTwoFiles)->Arg(48000)->Arg(44100)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckCaptureLevels)->Arg(48000)->Arg(44100)->Unit(benchmark::kMillisecond);

} // namespace
