// The neural model at 48 kHz on one core: ns per sample, real-time factor and the effective
// floating-point rate of a model of the standard shape for blocks of 32 to 2048 frames, on every
// kernel build this processor runs, beside the core's fused multiply-add peak for 512-bit and
// 256-bit registers (the yardsticks of the same run; the baseline build is another), and with the
// render mode's exact tanh.
//
//   bench_neural [benchmark options]
//   bench_neural --render MODEL.nam IN.wav OUT.wav [--kernels avx512|avx2|baseline]
//
// The render mode writes the network's raw output (layer arrays and head only: no gain ramp,
// gate or high-pass; history starting at zeros; exact tanh) as a 32-bit float WAV file, for
// sample-by-sample comparisons with other implementations of the model format, and prints the
// time the network took. --kernels runs another build than the fastest this processor runs.

#include "bench/neural/NeuralBenchKit.h"

#include "Source/neural/NeuralModelFile.h"
#include "bench/dsp/BenchKit.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <immintrin.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace
{

// Floating-point operations per sample of the standard model: the rechannel, ten layers of 16
// channels (3 taps, mixin, one-by-one output) and the 8-row head, then ten layers of 8 channels
// and the one-row head, counted as a multiply and an add per weight.
constexpr double standardModelFlopsPerSample = 26640.0;
constexpr double modelRate = 48000.0;

Ostrum::NamModelHandle loadStandardModel() { return Ostrum::loadNeuralModel(NeuralBenchKit::standardModelDocument()); }

void BM_StandardModel(benchmark::State& state, const Ostrum::WaveNetKernels::Table* kernels, std::int32_t activation)
{
    BenchKit::ScopedFlushToZero ftz;
    const int block = static_cast<int>(state.range(0));
    Ostrum::NamModelHandle model = loadStandardModel();
    model->setKernels(*kernels);
    model->prepareForFrames(static_cast<std::uint64_t>(block));
    const std::vector<double> input = SignalKit::randomSignal<double>(static_cast<std::size_t>(block), 3);
    std::vector<double> output(input.size());
    for (auto _ : state)
    {
        model->process(input.data(), output.data(), static_cast<std::uint64_t>(block), activation, true, 1.0f, 1.0f, -92.0f);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    BenchKit::reportNanosecondsPerSample(state, block);
    // Real-time factor: seconds of audio per second of computing (one core).
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(block) / modelRate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["GFLOPs"] =
        benchmark::Counter(static_cast<double>(block) * standardModelFlopsPerSample * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(kernels->name);
}

// The core's own peak in the same run: independent chains of 512-bit or 256-bit fused
// multiply-adds, each counted as two operations per lane, so that each build's GFLOP/s reads as a
// fraction of what the core can do with its instruction set at that moment (the AVX-512 build
// against the 512-bit peak, the AVX2 build against the 256-bit one). Every chain's result is
// used, or the compiler drops the chains: the AVX2 figure once summed one chain of twelve and
// read 50 % above the peak (one chain's latency taken for twelve chains' work).
constexpr int peakChains = 12;

__attribute__((target("avx512f"))) float peakAvx512(long turns)
{
    __m512 a[peakChains];
    for (int i = 0; i < peakChains; ++i)
        a[i] = _mm512_set1_ps(1.0f + 0.001f * static_cast<float>(i));
    const __m512 b = _mm512_set1_ps(0.999999f), c = _mm512_set1_ps(1e-7f);
    for (long t = 0; t < turns; ++t)
    {
#pragma GCC unroll 12
        for (int i = 0; i < peakChains; ++i)
            a[i] = _mm512_fmadd_ps(a[i], b, c);
    }
    __m512 sum = a[0];
    for (int i = 1; i < peakChains; ++i)
        sum = _mm512_add_ps(sum, a[i]);
    float lanes[16];
    _mm512_storeu_ps(lanes, sum);
    return lanes[0];
}

__attribute__((target("avx2,fma"))) float peakAvx2(long turns)
{
    __m256 a[peakChains];
    for (int i = 0; i < peakChains; ++i)
        a[i] = _mm256_set1_ps(1.0f + 0.001f * static_cast<float>(i));
    const __m256 b = _mm256_set1_ps(0.999999f), c = _mm256_set1_ps(1e-7f);
    for (long t = 0; t < turns; ++t)
    {
#pragma GCC unroll 12
        for (int i = 0; i < peakChains; ++i)
            a[i] = _mm256_fmadd_ps(a[i], b, c);
    }
    __m256 sum = a[0];
    for (int i = 1; i < peakChains; ++i)
        sum = _mm256_add_ps(sum, a[i]);
    float lanes[8];
    _mm256_storeu_ps(lanes, sum);
    return lanes[0];
}

void BM_CorePeak(benchmark::State& state, bool wide)
{
    constexpr long turns = 10000;
    for (auto _ : state)
    {
        long n = turns; // hidden from the optimiser, so each call is made
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(wide ? peakAvx512(n) : peakAvx2(n));
    }
    const double flops = static_cast<double>(turns) * peakChains * (wide ? 32.0 : 16.0);
    state.counters["GFLOPs"] = benchmark::Counter(flops * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(wide ? "avx512 fma" : "avx2 fma");
}

void registerModelBenchmarks()
{
    if (__builtin_cpu_supports("avx512f"))
        benchmark::RegisterBenchmark("BM_CorePeak/avx512", BM_CorePeak, true);
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        benchmark::RegisterBenchmark("BM_CorePeak/avx2", BM_CorePeak, false);
    int count = 0;
    const Ostrum::WaveNetKernels::Table* const* tables = Ostrum::WaveNetKernels::available(count);
    for (int i = 0; i < count; ++i)
    {
        const std::string name = std::string("BM_StandardModel/") + tables[i]->name;
        benchmark::RegisterBenchmark(name.c_str(), BM_StandardModel, tables[i], Ostrum::FastTanh)
            ->Arg(32)
            ->Arg(64)
            ->Arg(128)
            ->Arg(512)
            ->Arg(2048);
    }
    // The exact tanh of the render mode, at the render mode's block length.
    for (int i = 0; i < count; ++i)
    {
        const std::string name = std::string("BM_StandardModelExactTanh/") + tables[i]->name;
        benchmark::RegisterBenchmark(name.c_str(), BM_StandardModel, tables[i], Ostrum::XTanhDealiaser0)->Arg(4096);
    }
}

// The build named, or the fastest one when name is null; null when this processor runs no build of
// that name.
const Ostrum::WaveNetKernels::Table* kernelsNamed(const char* name)
{
    int count = 0;
    const Ostrum::WaveNetKernels::Table* const* tables = Ostrum::WaveNetKernels::available(count);
    for (int i = 0; i < count; ++i)
        if (name == nullptr || std::strcmp(tables[i]->name, name) == 0)
            return tables[i];
    return nullptr;
}

int render(const char* modelPath, const char* inputPath, const char* outputPath, const Ostrum::WaveNetKernels::Table& kernels)
{
    try
    {
        Ostrum::NamModelHandle model = Ostrum::loadNeuralModel(NeuralBenchKit::readDocument(modelPath));
        model->setKernels(kernels);
        SF_INFO info{};
        SNDFILE* in = sf_open(inputPath, SFM_READ, &info);
        if (in == nullptr)
            throw std::runtime_error(std::string("cannot read ") + inputPath + ": " + sf_strerror(nullptr));
        std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
        sf_readf_float(in, interleaved.data(), info.frames);
        sf_close(in);
        std::vector<float> samples(static_cast<std::size_t>(info.frames));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = interleaved[i * static_cast<std::size_t>(info.channels)];

        constexpr std::size_t block = 4096;
        std::vector<float> result(samples.size());
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < samples.size(); at += block)
        {
            const std::size_t n = std::min(block, samples.size() - at);
            model->processNetwork(samples.data() + at, result.data() + at, n, Ostrum::XTanhDealiaser0);
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        SF_INFO outInfo{};
        outInfo.samplerate = info.samplerate;
        outInfo.channels = 1;
        outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* out = sf_open(outputPath, SFM_WRITE, &outInfo);
        if (out == nullptr)
            throw std::runtime_error(std::string("cannot write ") + outputPath + ": " + sf_strerror(nullptr));
        const sf_count_t written = sf_writef_float(out, result.data(), static_cast<sf_count_t>(result.size()));
        sf_close(out);
        if (written != static_cast<sf_count_t>(result.size()))
            throw std::runtime_error(std::string("cannot write ") + outputPath);
        std::cout << "rendered " << result.size() << " samples with the " << model->getKernelName() << " kernels in " << elapsed.count()
                  << " s\n";
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "bench_neural: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--render") == 0)
    {
        const bool named = argc == 7 && std::strcmp(argv[5], "--kernels") == 0;
        if (argc != 5 && !named)
        {
            std::cerr << "usage: bench_neural --render MODEL.nam IN.wav OUT.wav [--kernels avx512|avx2|baseline]\n";
            return 2;
        }
        const Ostrum::WaveNetKernels::Table* kernels = kernelsNamed(named ? argv[6] : nullptr);
        if (kernels == nullptr)
        {
            std::cerr << "bench_neural: this processor runs no kernels named " << argv[6] << "\n";
            return 2;
        }
        return render(argv[2], argv[3], argv[4], *kernels);
    }
    registerModelBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
