#include "framework/dsp/FFTProcessor.h"

#include <emmintrin.h>
#include <fftw3.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace Ostrum
{

/*
    The transforms run on FFTW's double-precision real transforms. Plans are made once per size
    for the whole process (FFTW's planner is not thread-safe, so planning is serialised here) and
    are then executed on each processor's own arrays through FFTW's new-array interface, which is
    thread-safe. Planning uses FFTW_ESTIMATE: it touches no array, takes milliseconds rather than
    seconds, and gives the same plan, hence the same results, in every run.

    FFTW computes the usual sign. The packed layout's "+sin" sign is the conjugate spectrum, which
    for a real signal is also the spectrum of the time-reversed signal x[(n - j) mod n]; the
    conversions below use whichever of the two costs one pass over the data.
*/
struct OouraFFTProcessor::Plans
{
    fftw_plan r2cInPlace = nullptr;    // n reals -> n/2 + 1 interleaved complex, in place (n + 2 doubles)
    fftw_plan r2cOutOfPlace = nullptr; // the same from a separate input array (kept intact)
    fftw_plan c2rOutOfPlace = nullptr; // the inverse from an interleaved spectrum (overwritten) into n reals
    fftw_plan r2cSplit = nullptr;      // n reals -> separate re and im arrays
    fftw_plan c2rSplit = nullptr;      // separate re and im -> n reals (overwrites its input)
};

namespace
{

class PlanCache
{
public:
    static PlanCache& get()
    {
        static PlanCache cache;
        return cache;
    }

    const OouraFFTProcessor::Plans* plansFor(std::uint64_t n)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = plans.find(n);
        if (found != plans.end())
            return found->second.get();

        const int len = static_cast<int>(n);
        const int bins = len / 2 + 1;
        double* a = fftw_alloc_real(static_cast<std::size_t>(len + 2));
        double* re = fftw_alloc_real(static_cast<std::size_t>(bins));
        double* im = fftw_alloc_real(static_cast<std::size_t>(bins));
        double* out = fftw_alloc_real(static_cast<std::size_t>(len));
        if (a == nullptr || re == nullptr || im == nullptr || out == nullptr)
        {
            fftw_free(a);
            fftw_free(re);
            fftw_free(im);
            fftw_free(out);
            throw std::bad_alloc();
        }

        auto set = std::make_unique<OouraFFTProcessor::Plans>();
        const unsigned flags = FFTW_ESTIMATE;
        set->r2cInPlace = fftw_plan_dft_r2c_1d(len, a, reinterpret_cast<fftw_complex*>(a), flags);
        // Out of place: FFTW runs an in-place real inverse through a scratch buffer that it
        // allocates at every execution, which the audio thread must never do.
        set->c2rOutOfPlace = fftw_plan_dft_c2r_1d(len, reinterpret_cast<fftw_complex*>(a), out, flags);
        set->r2cOutOfPlace = fftw_plan_dft_r2c_1d(len, out, reinterpret_cast<fftw_complex*>(a), flags);
        fftw_iodim dim{ len, 1, 1 };
        set->r2cSplit = fftw_plan_guru_split_dft_r2c(1, &dim, 0, nullptr, out, re, im, flags);
        set->c2rSplit = fftw_plan_guru_split_dft_c2r(1, &dim, 0, nullptr, re, im, out, flags);
        fftw_free(a);
        fftw_free(re);
        fftw_free(im);
        fftw_free(out);

        if (set->r2cInPlace == nullptr || set->c2rOutOfPlace == nullptr || set->r2cOutOfPlace == nullptr || set->r2cSplit == nullptr
            || set->c2rSplit == nullptr)
        {
            destroy(*set);
            throw std::bad_alloc();
        }
        const auto* result = set.get();
        plans.emplace(n, std::move(set));
        return result;
    }

    ~PlanCache()
    {
        for (auto& entry : plans)
            destroy(*entry.second);
    }

private:
    static void destroy(OouraFFTProcessor::Plans& p)
    {
        for (fftw_plan* plan : { &p.r2cInPlace, &p.c2rOutOfPlace, &p.r2cOutOfPlace, &p.r2cSplit, &p.c2rSplit })
        {
            if (*plan != nullptr)
                fftw_destroy_plan(*plan);
            *plan = nullptr;
        }
    }

    std::mutex mutex;
    std::map<std::uint64_t, std::unique_ptr<OouraFFTProcessor::Plans>> plans;
};

// FFTW's new-array execution requires the alignment the plans were made with (fftw_malloc).
inline bool isAligned(const double* p) noexcept { return fftw_alignment_of(const_cast<double*>(p)) == 0; }

inline fftw_complex* asComplex(double* p) noexcept { return reinterpret_cast<fftw_complex*>(p); }

// Usual-sign interleaved spectrum -> packed layout, in place: every imaginary part negated
// (pairs of doubles; the arrays are 16-byte aligned here), the two end slots cleared.
inline void conjugateInterleaved(double* data, std::size_t n) noexcept
{
    const __m128d sign = _mm_set_pd(-0.0, 0.0);
    for (std::size_t i = 0; i < n + 2; i += 2)
        _mm_store_pd(data + i, _mm_xor_pd(_mm_load_pd(data + i), sign));
    data[1] = 0.0;
    data[n + 1] = 0.0;
}

// Packed spectrum -> usual-sign spectrum scaled for the inverse: (re, im) -> (s re, -s im) for
// bins 0 .. n/2, from `in` into `out` (which may be the same array).
inline void conjugateAndScale(double* out, const double* in, std::size_t n, double scale) noexcept
{
    const __m128d factor = _mm_set_pd(-scale, scale);
    for (std::size_t i = 0; i < n + 2; i += 2)
        _mm_storeu_pd(out + i, _mm_mul_pd(_mm_loadu_pd(in + i), factor));
    out[1] = 0.0;
    out[n + 1] = 0.0;
}

// The packed spectrum of n samples through the aligned work area, for arrays that are not
// aligned (input may be packed): the spectrum of the reversed signal is the packed ("+sin")
// spectrum of the signal.
void forwardThroughWorkArea(const double* input, double* packed, double* workArea, std::size_t n, fftw_plan inPlacePlan) noexcept
{
    const std::size_t mask = n - 1;
    for (std::size_t j = 0; j < n; ++j)
        workArea[j] = input[(n - j) & mask];
    fftw_execute_dft_r2c(inPlacePlan, workArea, asComplex(workArea));
    workArea[1] = 0.0;
    workArea[n + 1] = 0.0;
    for (std::size_t i = 0; i < n + 2; ++i)
        packed[i] = workArea[i];
}

} // namespace

OouraFFTProcessor::~OouraFFTProcessor() { release(); }

OouraFFTProcessor::OouraFFTProcessor(OouraFFTProcessor&& other) noexcept
    : size(std::exchange(other.size, 0))
    , plans(std::exchange(other.plans, nullptr))
    , workArea(std::exchange(other.workArea, nullptr))
    , workRe(std::exchange(other.workRe, nullptr))
    , workIm(std::exchange(other.workIm, nullptr))
    , inverseScale(std::exchange(other.inverseScale, 0.0f))
{
}

OouraFFTProcessor& OouraFFTProcessor::operator=(OouraFFTProcessor&& other) noexcept
{
    if (this != &other)
    {
        release();
        size = std::exchange(other.size, 0);
        plans = std::exchange(other.plans, nullptr);
        workArea = std::exchange(other.workArea, nullptr);
        workRe = std::exchange(other.workRe, nullptr);
        workIm = std::exchange(other.workIm, nullptr);
        inverseScale = std::exchange(other.inverseScale, 0.0f);
    }
    return *this;
}

void OouraFFTProcessor::release() noexcept
{
    fftw_free(workArea);
    workArea = nullptr;
    workRe = nullptr;
    workIm = nullptr;
    plans = nullptr;
    size = 0;
    inverseScale = 0.0f;
}

void OouraFFTProcessor::setSize(std::uint64_t n)
{
    if (n == size)
        return;
    release();
    if (n == 0)
        return;

    const auto* newPlans = PlanCache::get().plansFor(n);
    // One block: the work area (n + 2) and the two split arrays, each started on an even index so
    // that all three keep the block's alignment.
    const std::size_t bins = static_cast<std::size_t>(n / 2 + 1);
    const std::size_t binsPadded = (bins + 1) & ~static_cast<std::size_t>(1);
    const std::size_t total = static_cast<std::size_t>(n + 2) + 2 * binsPadded;
    double* block = fftw_alloc_real(total);
    if (block == nullptr)
        throw std::bad_alloc();
    for (std::size_t i = 0; i < total; ++i)
        block[i] = 0.0;

    size = n;
    plans = newPlans;
    workArea = block;
    workRe = block + (n + 2);
    workIm = workRe + binsPadded;
    inverseScale = 2.0f / static_cast<float>(n);
}

// ---- double precision ----------------------------------------------------------------------

void OouraFFTProcessor::forwardSplit(const double* input, double* re, double* im)
{
    // FFTW's interleaved real transform is faster than its split one (up to twice at the sizes of
    // the spectral effects); the spectrum is split on the way out of the work area.
    const std::size_t n = static_cast<std::size_t>(size);
    const std::size_t half = n / 2;
    const double* in = input;
    if (!isAligned(input))
    {
        // The split arrays (n + 2 doubles together) hold the copy; the work area the spectrum.
        for (std::size_t i = 0; i < n; ++i)
            workRe[i] = input[i];
        in = workRe;
    }
    fftw_execute_dft_r2c(plans->r2cOutOfPlace, const_cast<double*>(in), asComplex(workArea));
    for (std::size_t k = 0; k <= half; ++k)
    {
        re[k] = workArea[2 * k];
        im[k] = workArea[2 * k + 1];
    }
    im[0] = 0.0;
    im[half] = 0.0;
}

void OouraFFTProcessor::forward(const double* input, double* packed)
{
    if (input == packed)
    {
        forwardInPlace(packed);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(size);
    if (isAligned(input) && isAligned(packed))
    {
        fftw_execute_dft_r2c(plans->r2cOutOfPlace, const_cast<double*>(input), asComplex(packed));
        conjugateInterleaved(packed, n);
        return;
    }
    forwardThroughWorkArea(input, packed, workArea, n, plans->r2cInPlace);
}

void OouraFFTProcessor::forwardInPlace(double* data)
{
    const std::size_t n = static_cast<std::size_t>(size);
    if (isAligned(data))
    {
        fftw_execute_dft_r2c(plans->r2cInPlace, data, asComplex(data));
        conjugateInterleaved(data, n);
        return;
    }
    forwardThroughWorkArea(data, data, workArea, n, plans->r2cInPlace);
}

void OouraFFTProcessor::inverseSplit(double* output, const double* re, const double* im)
{
    const std::size_t n = static_cast<std::size_t>(size);
    const std::size_t half = n / 2;
    const double scale = 0.5 * static_cast<double>(inverseScale);
    // The scale (a power of two) is applied to the spectrum on the way into the work arrays, which
    // gives the same result as scaling the output. The real inverse may read the imaginary parts
    // of bins 0 and n/2, so they are cleared.
    for (std::size_t k = 0; k <= half; ++k)
    {
        workRe[k] = scale * re[k];
        workIm[k] = scale * im[k];
    }
    workIm[0] = 0.0;
    workIm[half] = 0.0;
    if (isAligned(output))
    {
        fftw_execute_split_dft_c2r(plans->c2rSplit, workRe, workIm, output);
        return;
    }
    fftw_execute_split_dft_c2r(plans->c2rSplit, workRe, workIm, workArea);
    for (std::size_t j = 0; j < n; ++j)
        output[j] = workArea[j];
}

void OouraFFTProcessor::inverseInPlace(double* data)
{
    const std::size_t n = static_cast<std::size_t>(size);
    const double scale = 0.5 * static_cast<double>(inverseScale);
    // The spectrum is conjugated and scaled into the work area (the imaginary parts of bins 0 and
    // n/2 cleared: the real inverse may read them); the real inverse then writes the signal to
    // data[0 .. n), leaving data[n] and data[n + 1] as they were.
    conjugateAndScale(workArea, data, n, scale);
    if (isAligned(data))
    {
        fftw_execute_dft_c2r(plans->c2rOutOfPlace, asComplex(workArea), data);
        return;
    }
    double* signal = inverseOutputArea();
    fftw_execute_dft_c2r(plans->c2rOutOfPlace, asComplex(workArea), signal);
    for (std::size_t j = 0; j < n; ++j)
        data[j] = signal[j];
}

// ---- single precision (double work area) ---------------------------------------------------

void OouraFFTProcessor::forwardSplit(const float* input, float* re, float* im)
{
    const std::size_t n = static_cast<std::size_t>(size);
    const std::size_t half = n / 2;
    for (std::size_t i = 0; i < n; ++i)
        workArea[i] = static_cast<double>(input[i]);
    fftw_execute_split_dft_r2c(plans->r2cSplit, workArea, workRe, workIm);
    for (std::size_t k = 0; k <= half; ++k)
    {
        re[k] = static_cast<float>(workRe[k]);
        im[k] = static_cast<float>(workIm[k]);
    }
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void OouraFFTProcessor::forward(const float* input, float* packed)
{
    const std::size_t n = static_cast<std::size_t>(size);
    for (std::size_t j = 0; j < n; ++j)
        workArea[j] = static_cast<double>(input[j]);
    fftw_execute_dft_r2c(plans->r2cInPlace, workArea, asComplex(workArea));
    for (std::size_t i = 0; i < n + 2; i += 2)
    {
        packed[i] = static_cast<float>(workArea[i]);
        packed[i + 1] = static_cast<float>(-workArea[i + 1]);
    }
    packed[1] = 0.0f;
    packed[n + 1] = 0.0f;
}

void OouraFFTProcessor::forwardInPlace(float* data) { forward(data, data); }

void OouraFFTProcessor::inverseSplit(float* output, const float* re, const float* im)
{
    const std::size_t n = static_cast<std::size_t>(size);
    const std::size_t half = n / 2;
    const double scale = 0.5 * static_cast<double>(inverseScale);
    for (std::size_t k = 0; k <= half; ++k)
    {
        workRe[k] = scale * static_cast<double>(re[k]);
        workIm[k] = scale * static_cast<double>(im[k]);
    }
    workIm[0] = 0.0;
    workIm[half] = 0.0;
    fftw_execute_split_dft_c2r(plans->c2rSplit, workRe, workIm, workArea);
    for (std::size_t j = 0; j < n; ++j)
        output[j] = static_cast<float>(workArea[j]);
}

void OouraFFTProcessor::inverseInPlace(float* data) { inverse(data, data); }

void OouraFFTProcessor::inverse(float* output, const float* packed)
{
    const std::size_t n = static_cast<std::size_t>(size);
    const double scale = 0.5 * static_cast<double>(inverseScale);
    for (std::size_t i = 0; i < n + 2; i += 2)
    {
        workArea[i] = scale * static_cast<double>(packed[i]);
        workArea[i + 1] = -scale * static_cast<double>(packed[i + 1]);
    }
    workArea[1] = 0.0;
    workArea[n + 1] = 0.0;
    double* signal = inverseOutputArea();
    fftw_execute_dft_c2r(plans->c2rOutOfPlace, asComplex(workArea), signal);
    for (std::size_t j = 0; j < n; ++j)
        output[j] = static_cast<float>(signal[j]);
}

// ---- single-precision inverse ----------------------------------------------------------------

namespace
{

// FFTW's single-precision planner, like the double one, is not thread-safe: plans are made once
// per size, under a lock, with FFTW_ESTIMATE (the same plan and results in every run).
class SinglePlanCache
{
public:
    static SinglePlanCache& get()
    {
        static SinglePlanCache cache;
        return cache;
    }

    fftwf_plan inverseFor(std::uint64_t n)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = plans.find(n);
        if (found != plans.end())
            return found->second;
        const int len = static_cast<int>(n);
        float* in = fftwf_alloc_real(n + 2);
        float* out = fftwf_alloc_real(n);
        fftwf_plan plan = in != nullptr && out != nullptr
                              ? fftwf_plan_dft_c2r_1d(len, reinterpret_cast<fftwf_complex*>(in), out, FFTW_ESTIMATE | FFTW_DESTROY_INPUT)
                              : nullptr;
        fftwf_free(in);
        fftwf_free(out);
        if (plan == nullptr)
            throw std::bad_alloc();
        plans.emplace(n, plan);
        return plan;
    }

    ~SinglePlanCache()
    {
        for (auto& entry : plans)
            fftwf_destroy_plan(entry.second);
    }

private:
    std::mutex mutex;
    std::map<std::uint64_t, fftwf_plan> plans;
};

} // namespace

SinglePrecisionInverseFFT::~SinglePrecisionInverseFFT() { release(); }

void SinglePrecisionInverseFFT::release() noexcept
{
    fftwf_free(spectrum);
    fftwf_free(signal);
    spectrum = signal = nullptr;
    plan = nullptr;
    size = 0;
}

void SinglePrecisionInverseFFT::setSize(std::uint64_t n)
{
    if (n == size)
        return;
    release();
    if (n == 0)
        return;
    fftwf_plan newPlan = SinglePlanCache::get().inverseFor(n);
    float* newSpectrum = fftwf_alloc_real(n + 2);
    float* newSignal = fftwf_alloc_real(n);
    if (newSpectrum == nullptr || newSignal == nullptr)
    {
        fftwf_free(newSpectrum);
        fftwf_free(newSignal);
        throw std::bad_alloc();
    }
    std::fill(newSpectrum, newSpectrum + n + 2, 0.0f);
    std::fill(newSignal, newSignal + n, 0.0f);
    plan = newPlan;
    spectrum = newSpectrum;
    signal = newSignal;
    size = n;
}

void SinglePrecisionInverseFFT::inverse() noexcept
{
    // The real inverse may read the imaginary parts of bins 0 and n/2: they are cleared.
    spectrum[1] = 0.0f;
    spectrum[size + 1] = 0.0f;
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(plan), reinterpret_cast<fftwf_complex*>(spectrum), signal);
}

} // namespace Ostrum
