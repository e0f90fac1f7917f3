#include "framework/dsp/SincResampler.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <mutex>
#include <vector>

namespace Ostrum
{

/*
    One kernel tabulated at phases + 2 rows of `taps` values: row p, tap k holds
    w(k + p / phases - taps / 2); the last row repeats the one before it, so the slope to the
    next row can be taken at every phase.
*/
struct SincResampler::KernelTable
{
    int halfWidth;
    double beta;
    double cutoff; // fraction of the input's Nyquist frequency
    std::vector<double> values;

    KernelTable(int width, double windowBeta, double cutoffFraction)
        : halfWidth(width), beta(windowBeta), cutoff(cutoffFraction), values(static_cast<std::size_t>((phases + 2) * 2 * width))
    {
        const double pi = 3.14159265358979323846;
        const int taps = 2 * width;
        const double norm = 1.0 / std::cyl_bessel_i(0.0, beta);
        for (int p = 0; p <= phases; ++p)
            for (int k = 0; k < taps; ++k)
            {
                const double h = static_cast<double>(k - width) + static_cast<double>(p) / phases;
                const double r = h / width;
                double v = 0.0;
                if (std::abs(r) < 1.0)
                {
                    const double x = pi * cutoff * h;
                    const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(x) / x;
                    v = cutoff * sinc * std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - r * r)) * norm;
                }
                values[static_cast<std::size_t>(p * taps + k)] = v;
            }
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(phases * taps), taps,
                    values.begin() + static_cast<std::ptrdiff_t>((phases + 1) * taps));
    }

    const double* row(int p) const noexcept
    {
        return values.data() + static_cast<std::size_t>(p) * 2 * static_cast<std::size_t>(halfWidth);
    }
};

namespace
{

// Converting up: the images of a 44.1 kHz input's 0 - 18 kHz fall at 26.1 kHz and above, where
// this kernel is more than 80 dB down (more than 95 dB from 43 kHz, where a 1 kHz tone's image
// lies).
constexpr int upwardHalfWidth = 16;
constexpr double upwardBeta = 8.0;
// Converting down: the pass band ends at 18 kHz of 44.1 kHz, the stop band (60 dB and more)
// starts at 23 kHz, measured at the output rate; the input taps cover 22 output samples on each
// side.
constexpr double downwardCutoff = 0.92;
constexpr double downwardSpan = 22.0;
constexpr double downwardBeta = 6.5;
constexpr int longestHalfWidth = 64;

// Kernels are few (one per direction and rate ratio) and shared for the life of the process.
const SincResampler::KernelTable& findKernel(int halfWidth, double beta, double cutoff)
{
    static std::mutex lock;
    static std::vector<std::unique_ptr<const SincResampler::KernelTable>> tables;
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& t : tables)
        if (t->halfWidth == halfWidth && t->beta == beta && t->cutoff == cutoff)
            return *t;
    tables.push_back(std::make_unique<const SincResampler::KernelTable>(halfWidth, beta, cutoff));
    return *tables.back();
}

// y = sum over k of (row[k] + f * (nextRow[k] - row[k])) * x[k], taps a multiple of 4.
double dotBaseline(const double* row, const double* nextRow, const double* x, int taps, double fraction) noexcept
{
    const __m128d f = _mm_set1_pd(fraction);
    __m128d a0 = _mm_setzero_pd(), a1 = _mm_setzero_pd();
    for (int k = 0; k < taps; k += 4)
    {
        const __m128d r0 = _mm_loadu_pd(row + k), r1 = _mm_loadu_pd(row + k + 2);
        const __m128d w0 = _mm_add_pd(r0, _mm_mul_pd(f, _mm_sub_pd(_mm_loadu_pd(nextRow + k), r0)));
        const __m128d w1 = _mm_add_pd(r1, _mm_mul_pd(f, _mm_sub_pd(_mm_loadu_pd(nextRow + k + 2), r1)));
        a0 = _mm_add_pd(a0, _mm_mul_pd(w0, _mm_loadu_pd(x + k)));
        a1 = _mm_add_pd(a1, _mm_mul_pd(w1, _mm_loadu_pd(x + k + 2)));
    }
    const __m128d s = _mm_add_pd(a0, a1);
    return _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
}

__attribute__((target("avx2,fma"))) double dotAvx2(const double* row, const double* nextRow, const double* x, int taps,
                                                   double fraction) noexcept
{
    const __m256d f = _mm256_set1_pd(fraction);
    __m256d a = _mm256_setzero_pd();
    for (int k = 0; k < taps; k += 4)
    {
        const __m256d r0 = _mm256_loadu_pd(row + k);
        const __m256d w = _mm256_fmadd_pd(f, _mm256_sub_pd(_mm256_loadu_pd(nextRow + k), r0), r0);
        a = _mm256_fmadd_pd(w, _mm256_loadu_pd(x + k), a);
    }
    const __m128d s = _mm_add_pd(_mm256_castpd256_pd128(a), _mm256_extractf128_pd(a, 1));
    return _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
}

int integralRate(float rate)
{
    const auto truncated = static_cast<long long>(rate);
    if (static_cast<float>(truncated) != rate)
        std::cerr << "Expected long-like sample rate; got " << rate << " instead! Truncating..." << std::endl;
    return static_cast<int>(truncated);
}

int greatestCommonDivisor(int a, int b)
{
    while (b != 0)
    {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

} // namespace

SincResampler::SincResampler(float sourceRate, float targetRate)
    : ring(new double[2 * ringSize]()), inputRate(sourceRate), outputRate(targetRate)
{
    const int source = integralRate(sourceRate);
    const int target = integralRate(targetRate);
    int g = greatestCommonDivisor(source, target);
    if (g <= 0 || source <= 0 || target <= 0)
        g = 0;
    if (g > 0)
    {
        inputStep = target / g;
        divisor = target / g;
        outputStep = source / g;
    }

    if (g > 0 && target < source)
    {
        const double ratio = static_cast<double>(source) / static_cast<double>(target);
        halfWidth = std::min(longestHalfWidth, (static_cast<int>(std::ceil(downwardSpan * ratio)) + 1) / 2 * 2);
        kernel = &findKernel(halfWidth, downwardBeta, downwardCutoff / ratio);
    }
    else
    {
        halfWidth = upwardHalfWidth;
        kernel = &findKernel(halfWidth, upwardBeta, 1.0);
    }
    __builtin_cpu_init();
    dot = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? &dotAvx2 : &dotBaseline;
}

SincResampler::~SincResampler() = default;

int SincResampler::primingLength() const noexcept
{
    // Enough zeros that more than 13 input samples lie ahead of the first read position.
    const auto distanceAfterOneRead = static_cast<std::int32_t>(inputPhase - outputPhase) - outputStep;
    return std::max(0, (lookahead + 1) - distanceAfterOneRead / divisor + 1);
}

void SincResampler::pushSample(double x) noexcept
{
    ring[static_cast<std::size_t>(writeIndex)] = x;
    ring[static_cast<std::size_t>(writeIndex + ringSize)] = x;
    writeIndex = (writeIndex + 1) & (ringSize - 1);
    inputPhase += static_cast<std::uint32_t>(inputStep);
}

int SincResampler::readOutput(double* destination, int maxCount) noexcept
{
    const double* r = ring.get();
    const int taps = 2 * halfWidth;
    // The first tap lies this far before the kernel's centre sample (12 when the kernel has 24
    // taps, more for longer kernels, whose centre moves back so their last tap stays 11 samples
    // after it).
    const int reach = taps - lookahead;
    int i = 0;
    for (; i < maxCount; ++i)
    {
        const std::int32_t distance = static_cast<std::int32_t>(inputPhase - outputPhase);
        if (distance <= (lookahead + 1) * divisor)
            break;
        const double t = static_cast<double>(writeIndex) - static_cast<double>(distance) / static_cast<double>(divisor);
        const int ip = static_cast<int>(std::floor(t));
        const double frac = t - static_cast<double>(ip);
        const double u = (1.0 - frac) * phases;
        const int k = static_cast<int>(u);
        const double d = u - static_cast<double>(k);
        int base = ip & (ringSize - 1);
        if (base <= reach)
            base += ringSize;
        destination[i] = dot(kernel->row(k), kernel->row(k + 1), r + (base - reach), taps, d);
        outputPhase += static_cast<std::uint32_t>(outputStep);
    }
    return i;
}

} // namespace Ostrum
