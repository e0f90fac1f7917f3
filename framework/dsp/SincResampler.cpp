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
namespace
{

// The windowed sinc at h input samples from its centre: cutoff * sinc(cutoff * h) times a Kaiser
// window of the half width.
// i0Beta is I0(beta), the same for every value of a kernel: computed once by the caller, as the
// Bessel function is most of a value's cost.
double kernelValue(double h, int halfWidth, double beta, double cutoff, double i0Beta)
{
    const double pi = 3.14159265358979323846;
    const double r = h / halfWidth;
    if (std::abs(r) >= 1.0)
        return 0.0;
    const double x = pi * cutoff * h;
    const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(x) / x;
    return cutoff * sinc * std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - r * r)) / i0Beta;
}

} // namespace

struct SincResampler::KernelTable
{
    int halfWidth;
    double beta;
    double cutoff; // fraction of the input's Nyquist frequency
    std::vector<double> values;

    KernelTable(int width, double windowBeta, double cutoffFraction)
        : halfWidth(width), beta(windowBeta), cutoff(cutoffFraction), values(static_cast<std::size_t>((phases + 2) * 2 * width))
    {
        const int taps = 2 * width;
        const double i0Beta = std::cyl_bessel_i(0.0, beta);
        for (int p = 0; p <= phases; ++p)
            for (int k = 0; k < taps; ++k)
                values[static_cast<std::size_t>(p * taps + k)] =
                    kernelValue(static_cast<double>(k - width) + static_cast<double>(p) / phases, width, beta, cutoff, i0Beta);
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
// Rate pairs whose L is at most this keep a kernel per read position.
constexpr int longestBank = 4096;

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

// The kernel at each of the L read positions (L rows of 2 * halfWidth taps). Remainder r of the
// distance puts the position r / L of a sample before the window start's successor (r = 0: on a
// whole sample).
std::shared_ptr<const double[]> computeBank(int divisor, int halfWidth, double beta, double cutoff)
{
    const int taps = 2 * halfWidth;
    const double i0Beta = std::cyl_bessel_i(0.0, beta);
    std::shared_ptr<double[]> bank(new double[static_cast<std::size_t>(divisor) * static_cast<std::size_t>(taps)]);
    for (int r = 0; r < divisor; ++r)
    {
        const double offset = r == 0 ? 1.0 : static_cast<double>(r) / divisor;
        for (int k = 0; k < taps; ++k)
            bank[static_cast<std::size_t>(r * taps + k)] =
                kernelValue(static_cast<double>(k - halfWidth) + offset, halfWidth, beta, cutoff, i0Beta);
    }
    return bank;
}

// Banks are shared the same way: a neural model slot makes a pair of resamplers each time its
// rates, block size or model change, a dozen times while an instance starts, and computing a
// bank anew each time was a tenth of an instance's start-up.
std::shared_ptr<const double[]> findBank(int divisor, int halfWidth, double beta, double cutoff)
{
    struct Entry
    {
        int divisor, halfWidth;
        double beta, cutoff;
        std::shared_ptr<const double[]> bank;
    };
    static std::mutex lock;
    static std::vector<Entry> banks;
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& e : banks)
        if (e.divisor == divisor && e.halfWidth == halfWidth && e.beta == beta && e.cutoff == cutoff)
            return e.bank;
    banks.push_back({ divisor, halfWidth, beta, cutoff, computeBank(divisor, halfWidth, beta, cutoff) });
    return banks.back().bank;
}

// y = sum over k of (row[k] + f * (nextRow[k] - row[k])) * x[k], taps a multiple of 4; four
// partial sums, so that the multiply-adds do not wait on one another.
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
    __m256d a[4] = { _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd() };
    int k = 0;
    for (; k + 16 <= taps; k += 16)
        for (int j = 0; j < 4; ++j)
        {
            const __m256d r0 = _mm256_loadu_pd(row + k + 4 * j);
            const __m256d w = _mm256_fmadd_pd(f, _mm256_sub_pd(_mm256_loadu_pd(nextRow + k + 4 * j), r0), r0);
            a[j] = _mm256_fmadd_pd(w, _mm256_loadu_pd(x + k + 4 * j), a[j]);
        }
    for (int j = 0; k < taps; k += 4, ++j)
    {
        const __m256d r0 = _mm256_loadu_pd(row + k);
        const __m256d w = _mm256_fmadd_pd(f, _mm256_sub_pd(_mm256_loadu_pd(nextRow + k), r0), r0);
        a[j] = _mm256_fmadd_pd(w, _mm256_loadu_pd(x + k), a[j]);
    }
    const __m256d sum = _mm256_add_pd(_mm256_add_pd(a[0], a[1]), _mm256_add_pd(a[2], a[3]));
    const __m128d s = _mm_add_pd(_mm256_castpd256_pd128(sum), _mm256_extractf128_pd(sum, 1));
    return _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
}

// The reads of the bank path, all outputs of one call in one loop: output i takes the kernel row
// of its position's remainder and the input window it covers (taps a multiple of 4).
} // namespace

struct SincResampler::BankRead
{
    const double* ring;
    const double* bank;
    int taps;
    int reach;
    int lookahead;
    int divisor;
    int outputStep;
    int writeIndex;
    int ringLength;
    std::uint32_t inputPhase;
};

namespace
{

using BankRead = SincResampler::BankRead;

// The distance from the write head is kept as whole samples and a remainder in 1 / L units, so
// stepping from one output to the next (distance - M) needs no division.
struct DistanceSteps
{
    std::int32_t whole;
    std::int32_t remainder;
    std::int32_t stepWhole;
    std::int32_t stepRemainder;
    std::int32_t divisor;

    DistanceSteps(std::int32_t distance, std::int32_t outputStep, std::int32_t d) noexcept
        : whole(distance / d), remainder(distance % d), stepWhole(outputStep / d), stepRemainder(outputStep % d), divisor(d)
    {
    }

    void step() noexcept
    {
        whole -= stepWhole;
        remainder -= stepRemainder;
        if (remainder < 0)
        {
            remainder += divisor;
            --whole;
        }
    }
};

template <typename Dot>
inline int readBank(const BankRead& b, std::uint32_t& outputPhase, double* destination, int maxCount, Dot&& dot) noexcept
{
    // More than 13 input samples must lie ahead: (whole, remainder) > (13, 0).
    DistanceSteps d(static_cast<std::int32_t>(b.inputPhase - outputPhase), b.outputStep, b.divisor);
    int i = 0;
    for (; i < maxCount && (d.whole > b.lookahead + 1 || (d.whole == b.lookahead + 1 && d.remainder > 0)); ++i)
    {
        int base = (b.writeIndex - d.whole - (d.remainder != 0 ? 1 : 0)) & (b.ringLength - 1);
        if (base <= b.reach)
            base += b.ringLength;
        destination[i] =
            dot(b.bank + static_cast<std::size_t>(d.remainder) * static_cast<std::size_t>(b.taps), b.ring + (base - b.reach), b.taps);
        d.step();
    }
    outputPhase += static_cast<std::uint32_t>(b.outputStep) * static_cast<std::uint32_t>(i);
    return i;
}

int readBankBaseline(const BankRead& b, std::uint32_t& outputPhase, double* destination, int maxCount) noexcept
{
    return readBank(b, outputPhase, destination, maxCount, [](const double* row, const double* x, int taps) {
        __m128d a0 = _mm_setzero_pd(), a1 = _mm_setzero_pd();
        for (int k = 0; k < taps; k += 4)
        {
            a0 = _mm_add_pd(a0, _mm_mul_pd(_mm_loadu_pd(row + k), _mm_loadu_pd(x + k)));
            a1 = _mm_add_pd(a1, _mm_mul_pd(_mm_loadu_pd(row + k + 2), _mm_loadu_pd(x + k + 2)));
        }
        const __m128d s = _mm_add_pd(a0, a1);
        return _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
    });
}

__attribute__((target("avx2,fma"), always_inline)) inline double dotRowAvx2(const double* row, const double* x, int taps) noexcept
{
    __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd();
    int k = 0;
    for (; k + 8 <= taps; k += 8)
    {
        a0 = _mm256_fmadd_pd(_mm256_loadu_pd(row + k), _mm256_loadu_pd(x + k), a0);
        a1 = _mm256_fmadd_pd(_mm256_loadu_pd(row + k + 4), _mm256_loadu_pd(x + k + 4), a1);
    }
    if (k < taps)
        a0 = _mm256_fmadd_pd(_mm256_loadu_pd(row + k), _mm256_loadu_pd(x + k), a0);
    const __m256d sum = _mm256_add_pd(a0, a1);
    const __m128d s = _mm_add_pd(_mm256_castpd256_pd128(sum), _mm256_extractf128_pd(sum, 1));
    return _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
}

// Four outputs at once, two partial sums each: eight independent chains of multiply-adds keep the
// units busy where one output's chain alone would wait on each addition. Written out rather than
// through readBank: a lambda inside would not take this function's target.
__attribute__((target("avx2,fma"))) int readBankAvx2(const BankRead& b, std::uint32_t& outputPhase, double* destination,
                                                     int maxCount) noexcept
{
    const BankRead read = b; // a local copy: the stores to destination cannot change it
    DistanceSteps d(static_cast<std::int32_t>(read.inputPhase - outputPhase), read.outputStep, read.divisor);
    auto available = [&](const DistanceSteps& s) {
        return s.whole > read.lookahead + 1 || (s.whole == read.lookahead + 1 && s.remainder > 0);
    };
    auto window = [&](const DistanceSteps& s, const double*& row, const double*& x) {
        int base = (read.writeIndex - s.whole - (s.remainder != 0 ? 1 : 0)) & (read.ringLength - 1);
        if (base <= read.reach)
            base += read.ringLength;
        row = read.bank + static_cast<std::size_t>(s.remainder) * static_cast<std::size_t>(read.taps);
        x = read.ring + (base - read.reach);
    };
    const int taps = read.taps;
    int i = 0;
    while (i + 4 <= maxCount)
    {
        DistanceSteps s[4] = { d, d, d, d };
        for (int j = 1; j < 4; ++j)
        {
            s[j] = s[j - 1];
            s[j].step();
        }
        if (!available(s[3]))
            break;
        const double* row[4];
        const double* x[4];
        for (int j = 0; j < 4; ++j)
            window(s[j], row[j], x[j]);
        __m256d a[4], c[4];
        for (int j = 0; j < 4; ++j)
            a[j] = c[j] = _mm256_setzero_pd();
        int k = 0;
        for (; k + 8 <= taps; k += 8)
            for (int j = 0; j < 4; ++j)
            {
                a[j] = _mm256_fmadd_pd(_mm256_loadu_pd(row[j] + k), _mm256_loadu_pd(x[j] + k), a[j]);
                c[j] = _mm256_fmadd_pd(_mm256_loadu_pd(row[j] + k + 4), _mm256_loadu_pd(x[j] + k + 4), c[j]);
            }
        if (k < taps)
            for (int j = 0; j < 4; ++j)
                a[j] = _mm256_fmadd_pd(_mm256_loadu_pd(row[j] + k), _mm256_loadu_pd(x[j] + k), a[j]);
        for (int j = 0; j < 4; ++j)
            a[j] = _mm256_add_pd(a[j], c[j]);
        // Lane sums of the four outputs, side by side: (0, 1, 2, 3).
        const __m256d h01 = _mm256_hadd_pd(a[0], a[1]), h23 = _mm256_hadd_pd(a[2], a[3]);
        const __m256d sums = _mm256_add_pd(_mm256_permute2f128_pd(h01, h23, 0x20), _mm256_permute2f128_pd(h01, h23, 0x31));
        _mm256_storeu_pd(destination + i, sums);
        i += 4;
        d = s[3];
        d.step();
    }
    for (; i < maxCount && available(d); ++i)
    {
        const double* row;
        const double* x;
        window(d, row, x);
        destination[i] = dotRowAvx2(row, x, taps);
        d.step();
    }
    outputPhase += static_cast<std::uint32_t>(read.outputStep) * static_cast<std::uint32_t>(i);
    return i;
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

SincResampler::SincResampler(float sourceRate, float targetRate, int maximumPush) : inputRate(sourceRate), outputRate(targetRate)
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

    double beta = upwardBeta, cutoff = 1.0;
    halfWidth = upwardHalfWidth;
    if (g > 0 && target < source)
    {
        const double ratio = static_cast<double>(source) / static_cast<double>(target);
        halfWidth = std::min(longestHalfWidth, (static_cast<int>(std::ceil(downwardSpan * ratio)) + 1) / 2 * 2);
        beta = downwardBeta;
        cutoff = downwardCutoff / ratio;
    }
    // Room for the largest push, the kernel's window and the lookahead, in a power of two.
    const int needed = std::max(1, maximumPush) + 2 * (2 * halfWidth + lookahead + 2);
    ringLength = 256;
    while (ringLength < needed && ringLength < (1 << 30))
        ringLength *= 2;
    ring.reset(new double[2 * static_cast<std::size_t>(ringLength)]());

    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    dot = avx2 ? &dotAvx2 : &dotBaseline;
    readFromBank = avx2 ? &readBankAvx2 : &readBankBaseline;

    // The read positions fall on multiples of 1 / L input samples, so for the usual rate pairs
    // (L of a few hundred) the kernel at each of the L positions is computed once, exactly: a
    // read is then one dot product with no interpolation between phases.
    if (divisor <= longestBank)
        bank = findBank(divisor, halfWidth, beta, cutoff);
    else
        kernel = &findKernel(halfWidth, beta, cutoff);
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
    ring[static_cast<std::size_t>(writeIndex + ringLength)] = x;
    writeIndex = (writeIndex + 1) & (ringLength - 1);
    inputPhase += static_cast<std::uint32_t>(inputStep);
}

void SincResampler::pushSamples(const double* x, int n) noexcept
{
    double* r = ring.get();
    for (int i = 0; i < n; ++i)
    {
        r[writeIndex] = x[i];
        r[writeIndex + ringLength] = x[i];
        writeIndex = (writeIndex + 1) & (ringLength - 1);
    }
    inputPhase += static_cast<std::uint32_t>(inputStep) * static_cast<std::uint32_t>(n > 0 ? n : 0);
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
    if (bank != nullptr)
    {
        const BankRead b{ r, bank.get(), taps, reach, lookahead, divisor, outputStep, writeIndex, ringLength, inputPhase };
        return readFromBank(b, outputPhase, destination, maxCount);
    }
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
        int base = ip & (ringLength - 1);
        if (base <= reach)
            base += ringLength;
        destination[i] = dot(kernel->row(k), kernel->row(k + 1), r + (base - reach), taps, d);
        outputPhase += static_cast<std::uint32_t>(outputStep);
    }
    return i;
}

} // namespace Ostrum
