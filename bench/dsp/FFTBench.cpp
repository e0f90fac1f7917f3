// The FFT layer against FFTW3 called directly and juce::dsp::FFT, sizes 256 to 8192.
//
// Three workloads, each run by the layer and by the references in the same process:
//   ForwardPacked:   real signal -> spectrum of n/2 + 1 bins (the layer's packed layout; the
//                    references give their own layouts, unconverted).
//   RoundTripPacked: forward then inverse in place, normalised (spectral units, pitch detector).
//   RoundTripSplitFloat: float signal -> split spectrum -> float signal (the convolver's path).
// FFTW references are planned with FFTW_ESTIMATE (the plans the layer uses) and FFTW_MEASURE.

#include "framework/dsp/FFTProcessor.h"

#include "BenchKit.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr int minSize = 256;
constexpr int maxSize = 8192;

std::vector<double> signal(std::size_t n) { return SignalKit::randomSignal<double>(n, 1); }

struct FFTWBuffer
{
    explicit FFTWBuffer(std::size_t n) : data(fftw_alloc_real(n)) {}
    ~FFTWBuffer() { fftw_free(data); }
    double* data;
};

struct FFTWFloatBuffer
{
    explicit FFTWFloatBuffer(std::size_t n) : data(fftwf_alloc_real(n)) {}
    ~FFTWFloatBuffer() { fftwf_free(data); }
    float* data;
};

// ---- ForwardPacked -------------------------------------------------------------------------

void BM_ForwardPacked_Layer(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    Ostrum::OouraFFTProcessor fft;
    fft.setSize(n);
    FFTWBuffer in(n), out(n + 2);
    const auto x = signal(n);
    std::copy(x.begin(), x.end(), in.data);
    for (auto _ : state)
    {
        fft.forward(in.data, out.data);
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
}

void forwardFFTW(benchmark::State& state, unsigned flags)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    FFTWBuffer in(n), out(n + 2);
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data, reinterpret_cast<fftw_complex*>(out.data), flags);
    const auto x = signal(n);
    std::copy(x.begin(), x.end(), in.data);
    for (auto _ : state)
    {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
}

void BM_ForwardPacked_FFTWEstimate(benchmark::State& state) { forwardFFTW(state, FFTW_ESTIMATE); }
void BM_ForwardPacked_FFTWMeasure(benchmark::State& state) { forwardFFTW(state, FFTW_MEASURE); }

void BM_ForwardPacked_JUCE(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    juce::dsp::FFT fft(static_cast<int>(std::log2(static_cast<double>(n))));
    const auto x = signal(n);
    std::vector<float> in(x.begin(), x.end()), data(2 * n);
    for (auto _ : state)
    {
        std::copy(in.begin(), in.end(), data.begin()); // JUCE transforms in place
        fft.performRealOnlyForwardTransform(data.data(), true);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}

// ---- RoundTripPacked -----------------------------------------------------------------------

void BM_RoundTripPacked_Layer(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    Ostrum::OouraFFTProcessor fft;
    fft.setSize(n);
    FFTWBuffer data(n + 2);
    const auto x = signal(n);
    std::copy(x.begin(), x.end(), data.data);
    for (auto _ : state)
    {
        fft.forwardInPlace(data.data);
        fft.inverseInPlace(data.data);
        benchmark::DoNotOptimize(data.data);
        benchmark::ClobberMemory();
    }
}

void roundTripFFTW(benchmark::State& state, unsigned flags)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    FFTWBuffer data(n + 2);
    auto* c = reinterpret_cast<fftw_complex*>(data.data);
    fftw_plan forward = fftw_plan_dft_r2c_1d(static_cast<int>(n), data.data, c, flags);
    fftw_plan inverse = fftw_plan_dft_c2r_1d(static_cast<int>(n), c, data.data, flags);
    const auto x = signal(n);
    std::copy(x.begin(), x.end(), data.data);
    const double scale = 1.0 / static_cast<double>(n);
    for (auto _ : state)
    {
        fftw_execute(forward);
        fftw_execute(inverse);
        for (std::size_t i = 0; i < n; ++i)
            data.data[i] *= scale;
        benchmark::DoNotOptimize(data.data);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
}

void BM_RoundTripPacked_FFTWEstimate(benchmark::State& state) { roundTripFFTW(state, FFTW_ESTIMATE); }
void BM_RoundTripPacked_FFTWMeasure(benchmark::State& state) { roundTripFFTW(state, FFTW_MEASURE); }

void BM_RoundTripPacked_JUCE(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    juce::dsp::FFT fft(static_cast<int>(std::log2(static_cast<double>(n))));
    const auto x = signal(n);
    std::vector<float> data(2 * n);
    std::copy(x.begin(), x.end(), data.begin());
    for (auto _ : state)
    {
        fft.performRealOnlyForwardTransform(data.data(), true);
        fft.performRealOnlyInverseTransform(data.data());
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}

// ---- RoundTripSplitFloat -------------------------------------------------------------------

void BM_RoundTripSplitFloat_Layer(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    Ostrum::OouraFFTProcessor fft;
    fft.setSize(n);
    const auto x = signal(n);
    std::vector<float> in(x.begin(), x.end()), re(n / 2 + 1), im(n / 2 + 1), out(n);
    for (auto _ : state)
    {
        fft.forwardSplit(in.data(), re.data(), im.data());
        fft.inverseSplit(out.data(), re.data(), im.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// The same double-precision computation called on FFTW directly: the float signal widened, the
// split transforms, the result scaled and narrowed.
void splitFloatFFTW(benchmark::State& state, unsigned flags)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const int len = static_cast<int>(n);
    FFTWBuffer work(n), re(n / 2 + 2), im(n / 2 + 2);
    fftw_iodim dim{ len, 1, 1 };
    fftw_plan forward = fftw_plan_guru_split_dft_r2c(1, &dim, 0, nullptr, work.data, re.data, im.data, flags);
    fftw_plan inverse = fftw_plan_guru_split_dft_c2r(1, &dim, 0, nullptr, re.data, im.data, work.data, flags);
    const auto x = signal(n);
    std::vector<float> in(x.begin(), x.end()), out(n);
    const double scale = 1.0 / static_cast<double>(n);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < n; ++i)
            work.data[i] = in[i];
        fftw_execute(forward);
        fftw_execute(inverse);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<float>(scale * work.data[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
}

void BM_RoundTripSplitFloat_FFTWEstimate(benchmark::State& state) { splitFloatFFTW(state, FFTW_ESTIMATE); }
void BM_RoundTripSplitFloat_FFTWMeasure(benchmark::State& state) { splitFloatFFTW(state, FFTW_MEASURE); }

// Single-precision FFTW for orientation (the layer computes in double by design).
void BM_RoundTripSplitFloat_FFTWSinglePrecision(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const int len = static_cast<int>(n);
    FFTWFloatBuffer work(n), re(n / 2 + 2), im(n / 2 + 2);
    fftwf_iodim dim{ len, 1, 1 };
    fftwf_plan forward = fftwf_plan_guru_split_dft_r2c(1, &dim, 0, nullptr, work.data, re.data, im.data, FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_guru_split_dft_c2r(1, &dim, 0, nullptr, re.data, im.data, work.data, FFTW_MEASURE);
    const auto x = signal(n);
    std::vector<float> in(x.begin(), x.end()), out(n);
    const float scale = 1.0f / static_cast<float>(n);
    for (auto _ : state)
    {
        std::copy(in.begin(), in.end(), work.data);
        fftwf_execute(forward);
        fftwf_execute(inverse);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = scale * work.data[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
}

void BM_RoundTripSplitFloat_JUCE(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    juce::dsp::FFT fft(static_cast<int>(std::log2(static_cast<double>(n))));
    const auto x = signal(n);
    std::vector<float> in(x.begin(), x.end()), data(2 * n), out(n);
    for (auto _ : state)
    {
        std::copy(in.begin(), in.end(), data.begin());
        fft.performRealOnlyForwardTransform(data.data(), true);
        fft.performRealOnlyInverseTransform(data.data());
        std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n), out.begin());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

#define FFT_SIZES RangeMultiplier(2)->Range(minSize, maxSize)

BENCHMARK(BM_ForwardPacked_Layer)->FFT_SIZES;
BENCHMARK(BM_ForwardPacked_FFTWEstimate)->FFT_SIZES;
BENCHMARK(BM_ForwardPacked_FFTWMeasure)->FFT_SIZES;
BENCHMARK(BM_ForwardPacked_JUCE)->FFT_SIZES;
BENCHMARK(BM_RoundTripPacked_Layer)->FFT_SIZES;
BENCHMARK(BM_RoundTripPacked_FFTWEstimate)->FFT_SIZES;
BENCHMARK(BM_RoundTripPacked_FFTWMeasure)->FFT_SIZES;
BENCHMARK(BM_RoundTripPacked_JUCE)->FFT_SIZES;
BENCHMARK(BM_RoundTripSplitFloat_Layer)->FFT_SIZES;
BENCHMARK(BM_RoundTripSplitFloat_FFTWEstimate)->FFT_SIZES;
BENCHMARK(BM_RoundTripSplitFloat_FFTWMeasure)->FFT_SIZES;
BENCHMARK(BM_RoundTripSplitFloat_FFTWSinglePrecision)->FFT_SIZES;
BENCHMARK(BM_RoundTripSplitFloat_JUCE)->FFT_SIZES;
