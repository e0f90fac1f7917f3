/*
 * Compares FFT output with a spectrum summed directly in long double, then feeds that same
 * reference spectrum to the inverses, so an error in one direction cannot hide behind a matching
 * error in the other. A random signal and its reference go through one shared checker, which runs
 * the layouts in double and float at two buffer offsets. Larger sizes rely on sampled bins and
 * round trips instead, because a full direct sum grows with n squared. The remaining tests pin the
 * sign convention, resizing and moving, concurrent use of separate processors, and a separate
 * single-precision inverse that expects scaled input. A processor is given its size before any
 * transform.
 */
#include "framework/dsp/FFTProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

using Ostrum::OouraFFTProcessor;

namespace
{

using LongComplex = std::complex<long double>;

// Reference: the usual DFT X[k] = sum x[j] e^(-2 pi i j k / n), in long double, bins 0 .. n/2.
std::vector<LongComplex> directDFT(const std::vector<double>& x)
{
    // The angles 2 pi j k / n take only n distinct values modulo a full turn, so one table of n
    // cosines and sines serves every bin.
    const std::size_t n = x.size();
    std::vector<long double> c(n), s(n);
    const long double pi = 3.141592653589793238462643383279502884L;
    for (std::size_t m = 0; m < n; ++m)
    {
        c[m] = std::cos(2.0L * pi * static_cast<long double>(m) / static_cast<long double>(n));
        s[m] = std::sin(2.0L * pi * static_cast<long double>(m) / static_cast<long double>(n));
    }
    std::vector<LongComplex> X(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        long double re = 0, im = 0;
        // m tracks (j * k) mod n without multiplying. Since k is at most n / 2, one subtraction is
        // enough to bring it back in range. With n = 8 and k = 3 it runs 0, 3, 6, 1, 4, 7, 2, 5.
        std::size_t m = 0;
        for (std::size_t j = 0; j < n; ++j)
        {
            re += x[j] * c[m];
            im -= x[j] * s[m];
            m += k;
            if (m >= n)
                m -= n;
        }
        X[k] = { re, im };
    }
    return X;
}

// Computes one bin in n steps with no table, for sizes where directDFT would be too slow. The sign
// convention is the same as there.
LongComplex directBin(const std::vector<double>& x, std::size_t k)
{
    const std::size_t n = x.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    long double re = 0, im = 0;
    for (std::size_t j = 0; j < n; ++j)
    {
        // Reducing j * k modulo n first keeps the angle below one turn, so no precision is lost to
        // large arguments. For n = 65536 the product stays below 2^31.
        const long double a = 2.0L * pi * static_cast<long double>((j * k) % n) / static_cast<long double>(n);
        re += x[j] * std::cos(a);
        im -= x[j] * std::sin(a);
    }
    return { re, im };
}

// Samples lie in [-1, 1), which lets callers use absolute tolerances. A fixed seed gives the same
// signal on each run, so a failure can be repeated.
std::vector<double> randomSignal(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<double> x(n);
    for (auto& v : x)
        v = dist(rng); // float-representable, so the float entry points see the same signal
    return x;
}

// A buffer whose data starts 8 bytes past a 16-byte boundary when offset is 1, so that both the
// aligned and the unaligned paths of the processor are taken.
template <typename T>
struct Buffer
{
    // offset counts elements, so 1 shifts a double by 8 bytes and a float by 4; the four spare
    // elements leave room for the shift. storage must stay declared before data, because members
    // are initialised in declaration order and data is taken from storage. A copied Buffer would
    // still point into the original's storage.
    Buffer(std::size_t count, std::size_t offset) : storage(count + 4, T(0)), data(storage.data() + offset) {}
    std::vector<T> storage;
    T* data;
    T& operator[](std::size_t i) { return data[i]; }
};

// Absolute error limits for spectrum values, one per precision.
struct Tolerance
{
    double dbl;
    double flt;
};

// The bins of a random signal grow roughly with sqrt(n), so the limits do too. For n = 1024 the
// root is 32, giving 3.2e-11 for double and 6.4e-5 for float.
Tolerance toleranceFor(std::size_t n)
{
    const double r = std::sqrt(static_cast<double>(n));
    return { 1e-12 * r, 2e-6 * r };
}

// Checks a packed spectrum against the reference: conjugate sign, zero imaginary end slots.
template <typename T>
void expectPacked(const T* packed, const std::vector<LongComplex>& X, double tol, const char* what)
{
    // X holds bins 0 to n / 2, so half is n / 2, and packed must hold 2 * half + 2 = n + 2 values.
    // A failed ASSERT returns from this helper only; the caller carries on with the next layout.
    const std::size_t half = X.size() - 1;
    for (std::size_t k = 0; k <= half; ++k)
    {
        ASSERT_NEAR(packed[2 * k], static_cast<double>(X[k].real()), tol) << what << " re bin " << k;
        // A real signal has purely real end bins. They are compared with exact zero, not with X,
        // whose imaginary part at n / 2 carries a rounding residue from the sine of pi.
        if (k == 0 || k == half)
            ASSERT_EQ(packed[2 * k + 1], T(0)) << what << " im bin " << k;
        else
            ASSERT_NEAR(packed[2 * k + 1], -static_cast<double>(X[k].imag()), tol) << what << " im bin " << k;
    }
}

// The split layout keeps the reference's own sign, so im[k] is the negative of packed[2 * k + 1]
// for the same signal.
template <typename T>
void expectSplit(const T* re, const T* im, const std::vector<LongComplex>& X, double tol, const char* what)
{
    const std::size_t half = X.size() - 1;
    for (std::size_t k = 0; k <= half; ++k)
    {
        ASSERT_NEAR(re[k], static_cast<double>(X[k].real()), tol) << what << " re bin " << k;
        if (k == 0 || k == half)
            ASSERT_EQ(im[k], T(0)) << what << " im bin " << k;
        else
            ASSERT_NEAR(im[k], static_cast<double>(X[k].imag()), tol) << what << " im bin " << k;
    }
}

// A tolerance of 0.0 demands exact equality, which is how callers check that an input array was
// left untouched.
template <typename T>
void expectSignal(const T* y, const std::vector<double>& x, double tol, const char* what)
{
    for (std::size_t j = 0; j < x.size(); ++j)
        ASSERT_NEAR(y[j], x[j], tol) << what << " sample " << j;
}

// Packed and split forms of the reference spectrum, with junk in the slots an inverse ignores.
template <typename T>
void fillPacked(T* packed, const std::vector<LongComplex>& X)
{
    const std::size_t half = X.size() - 1;
    for (std::size_t k = 0; k <= half; ++k)
    {
        packed[2 * k] = static_cast<T>(X[k].real());
        packed[2 * k + 1] = static_cast<T>(-X[k].imag());
    }
    // Written after the loop, which fills these slots too. For n = 8 they are indices 1 and 9. An
    // inverse that read them would miss the signal by far more than the tolerance.
    packed[1] = T(123.0);
    packed[2 * half + 1] = T(-77.0);
}

// Same idea as fillPacked, with the imaginary sign unchanged and the junk at both ends of im.
template <typename T>
void fillSplit(T* re, T* im, const std::vector<LongComplex>& X)
{
    const std::size_t half = X.size() - 1;
    for (std::size_t k = 0; k <= half; ++k)
    {
        re[k] = static_cast<T>(X[k].real());
        im[k] = static_cast<T>(X[k].imag());
    }
    im[0] = T(55.0);
    im[half] = T(-9.0);
}

// Every entry point against the direct DFT: forward in each layout and precision, and each
// inverse applied to the reference spectrum, on aligned and unaligned arrays.
void checkAllLayouts(OouraFFTProcessor& fft, const std::vector<double>& x, const std::vector<LongComplex>& X)
{
    const std::size_t n = x.size();
    const std::size_t bins = n / 2 + 1;
    const Tolerance tol = toleranceFor(n);
    // The inverse divides by n: its error on each sample is about the spectrum error over sqrt(n).
    const double invTolD = 1e-13 * std::sqrt(static_cast<double>(n)) + 1e-14;
    // Samples stay within [-1, 1) at every size, so one fixed limit works: a little over three
    // times the float epsilon of about 1.2e-7.
    const double invTolF = 4e-7;
    // This conversion is exact because the samples began as floats, so the same X is a valid
    // reference for the float calls.
    std::vector<float> xf(x.begin(), x.end());

    for (std::size_t offset : { std::size_t(0), std::size_t(1) })
    {
        SCOPED_TRACE(offset == 0 ? "aligned arrays" : "unaligned arrays");
        {
            Buffer<double> in(n, offset), packed(n + 2, offset);
            std::copy(x.begin(), x.end(), in.data);
            fft.forward(in.data, packed.data);
            expectPacked(packed.data, X, tol.dbl, "forward(double)");
            expectSignal(in.data, x, 0.0, "forward(double) keeps its input");

            Buffer<double> data(n + 2, offset);
            std::copy(x.begin(), x.end(), data.data);
            // Junk just past the n input samples: the transform must not read it as input, and
            // must overwrite it with the real part of bin n / 2, which expectPacked then checks.
            data[n] = 5.0;
            fft.forwardInPlace(data.data);
            expectPacked(data.data, X, tol.dbl, "forwardInPlace(double)");

            Buffer<double> re(bins, offset), im(bins, offset);
            fft.forwardSplit(in.data, re.data, im.data);
            expectSplit(re.data, im.data, X, tol.dbl, "forwardSplit(double)");

            Buffer<double> spec(n + 2, offset);
            fillPacked(spec.data, X);
            spec[n] = static_cast<double>(X[n / 2].real());
            // The in-place inverse writes n samples into an array of n + 2. Saving the last two
            // values lets the test prove that the double version leaves both as they were.
            const double keepN = spec[n], keepN1 = spec[n + 1];
            fft.inverseInPlace(spec.data);
            expectSignal(spec.data, x, invTolD, "inverseInPlace(double)");
            EXPECT_EQ(spec[n], keepN);
            EXPECT_EQ(spec[n + 1], keepN1);

            // Replaces the forward results left in re and im, so the inverse is judged on the
            // reference spectrum alone.
            fillSplit(re.data, im.data, X);
            Buffer<double> out(n, offset);
            fft.inverseSplit(out.data, re.data, im.data);
            expectSignal(out.data, x, invTolD, "inverseSplit(double)");
        }
        {
            Buffer<float> in(n, offset), packed(n + 2, offset);
            std::copy(xf.begin(), xf.end(), in.data);
            fft.forward(in.data, packed.data);
            expectPacked(packed.data, X, tol.flt, "forward(float)");

            Buffer<float> data(n + 2, offset);
            std::copy(xf.begin(), xf.end(), data.data);
            fft.forwardInPlace(data.data);
            expectPacked(data.data, X, tol.flt, "forwardInPlace(float)");

            Buffer<float> re(bins, offset), im(bins, offset);
            fft.forwardSplit(in.data, re.data, im.data);
            expectSplit(re.data, im.data, X, tol.flt, "forwardSplit(float)");

            Buffer<float> spec(n + 2, offset);
            fillPacked(spec.data, X);
            spec[n] = static_cast<float>(X[n / 2].real());
            // For float only the last slot is required to survive; nothing is checked about
            // spec[n] afterwards.
            const float keepN1 = spec[n + 1];
            fft.inverseInPlace(spec.data);
            expectSignal(spec.data, x, invTolF, "inverseInPlace(float)");
            EXPECT_EQ(spec[n + 1], keepN1);

            // The in-place call has just overwritten the spectrum with samples, so it must be
            // rebuilt before the out-of-place inverse.
            fillPacked(spec.data, X);
            spec[n] = static_cast<float>(X[n / 2].real());
            Buffer<float> out(n, offset);
            fft.inverse(out.data, spec.data);
            expectSignal(out.data, x, invTolF, "inverse(float)");

            fillSplit(re.data, im.data, X);
            fft.inverseSplit(out.data, re.data, im.data);
            expectSignal(out.data, x, invTolF, "inverseSplit(float)");
        }
    }
}

} // namespace

// One processor is resized upward through 13 powers of two, so state left from a smaller size
// would show up as a mismatch at the next.
TEST(FFTProcessor, EveryEntryPointMatchesTheDirectDFTForSizes2To8192)
{
    OouraFFTProcessor fft;
    for (std::size_t n = 2; n <= 8192; n *= 2)
    {
        SCOPED_TRACE("n = " + std::to_string(n));
        fft.setSize(n);
        ASSERT_EQ(fft.getSize(), n);
        const auto x = randomSignal(n, static_cast<unsigned>(n));
        checkAllLayouts(fft, x, directDFT(x));
    }
}

// A complete reference at n = 65536 would need over two billion products, so six bins are compared
// directly and the round trips cover the rest.
TEST(FFTProcessor, LargeSizesRoundTripAndMatchSampledBins)
{
    OouraFFTProcessor fft;
    for (std::size_t n : { std::size_t(16384), std::size_t(32768), std::size_t(65536) })
    {
        SCOPED_TRACE("n = " + std::to_string(n));
        fft.setSize(n);
        const auto x = randomSignal(n, 7u);
        std::vector<double> packed(n + 2), re(n / 2 + 1), im(n / 2 + 1);
        fft.forward(x.data(), packed.data());
        fft.forwardSplit(x.data(), re.data(), im.data());
        // Covers both ends, their neighbours and an interior bin. For n = 16384 the last three are
        // 2053, 8191 and 8192.
        for (std::size_t k : { std::size_t(0), std::size_t(1), std::size_t(3), n / 8 + 5, n / 2 - 1, n / 2 })
        {
            const auto ref = directBin(x, k);
            EXPECT_NEAR(packed[2 * k], static_cast<double>(ref.real()), 1e-9) << k;
            EXPECT_NEAR(re[k], static_cast<double>(ref.real()), 1e-9) << k;
            if (k != 0 && k != n / 2)
            {
                EXPECT_NEAR(packed[2 * k + 1], -static_cast<double>(ref.imag()), 1e-9) << k;
                EXPECT_NEAR(im[k], static_cast<double>(ref.imag()), 1e-9) << k;
            }
        }
        // Must follow the bin checks, since it replaces the spectrum in packed with samples.
        fft.inverseInPlace(packed.data());
        expectSignal(packed.data(), x, 1e-13, "packed round trip");
        std::vector<double> y(n);
        fft.inverseSplit(y.data(), re.data(), im.data());
        expectSignal(y.data(), x, 1e-13, "split round trip");
    }
}

TEST(FFTProcessor, ImpulseAndSineShowTheSignConventionOfEachLayout)
{
    for (std::size_t n : { std::size_t(4), std::size_t(8), std::size_t(1024), std::size_t(65536) })
    {
        SCOPED_TRACE("n = " + std::to_string(n));
        OouraFFTProcessor fft;
        fft.setSize(n);
        std::vector<double> impulse(n, 0.0), packed(n + 2), re(n / 2 + 1), im(n / 2 + 1);
        // A unit impulse at sample 0 has the value 1 + 0i in every bin, which exposes scaling
        // errors but not sign errors; the sine below settles the sign.
        impulse[0] = 1.0;
        fft.forward(impulse.data(), packed.data());
        fft.forwardSplit(impulse.data(), re.data(), im.data());
        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            ASSERT_NEAR(packed[2 * k], 1.0, 1e-15);
            ASSERT_NEAR(packed[2 * k + 1], 0.0, 1e-15);
            ASSERT_NEAR(re[k], 1.0, 1e-15);
            ASSERT_NEAR(im[k], 0.0, 1e-15);
        }

        // One full sine cycle puts -i n / 2 in bin 1. For n = 8 the split layout therefore shows
        // im[1] = -4 and the packed layout, being conjugated, packed[3] = +4.
        std::vector<double> sine(n);
        for (std::size_t j = 0; j < n; ++j)
            sine[j] = std::sin(2.0 * M_PI * static_cast<double>(j) / static_cast<double>(n));
        fft.forward(sine.data(), packed.data());
        fft.forwardSplit(sine.data(), re.data(), im.data());
        const double halfN = static_cast<double>(n) / 2.0;
        EXPECT_NEAR(packed[3], +halfN, 1e-9 * halfN);
        EXPECT_NEAR(im[1], -halfN, 1e-9 * halfN);
        // Slot 5 is the imaginary part of bin 2, an interior bin only when n exceeds 4; at n = 4
        // it is the end bin.
        if (n > 4)
        {
            EXPECT_NEAR(packed[5], 0.0, 1e-9);
        }

        // Here ref holds the float real parts, not a reference spectrum.
        std::vector<float> sinef(sine.begin(), sine.end()), packedf(n + 2), ref(n / 2 + 1), imf(n / 2 + 1);
        fft.forward(sinef.data(), packedf.data());
        fft.forwardSplit(sinef.data(), ref.data(), imf.data());
        EXPECT_NEAR(packedf[3], +halfN, 1e-5 * halfN);
        EXPECT_NEAR(imf[1], -halfN, 1e-5 * halfN);
    }
}

TEST(FFTProcessor, SetSizeWithTheCurrentSizeKeepsThePreparedState)
{
    OouraFFTProcessor fft;
    EXPECT_EQ(fft.getSize(), 0u);
    fft.setSize(256);
    const auto x = randomSignal(256, 3u);
    std::vector<double> first(258), second(258);
    fft.forward(x.data(), first.data());
    fft.setSize(256);
    EXPECT_EQ(fft.getSize(), 256u);
    fft.forward(x.data(), second.data());
    // Exact comparison, with no tolerance: repeating setSize must not alter a single result.
    EXPECT_EQ(first, second);

    // Going through 64 forces a real change of size, and returning to 256 must reproduce the
    // earlier output exactly.
    fft.setSize(64);
    fft.setSize(256);
    fft.forward(x.data(), second.data());
    EXPECT_EQ(first, second);

    // Reading fft after the move is deliberate: the source must report size 0, while the new owner
    // transforms at once without another setSize.
    OouraFFTProcessor moved(std::move(fft));
    EXPECT_EQ(fft.getSize(), 0u);
    EXPECT_EQ(moved.getSize(), 256u);
    moved.forward(x.data(), second.data());
    EXPECT_EQ(first, second);
}

TEST(FFTProcessorConcurrency, ProcessorsOfManySizesPrepareAndRunOnSeveralThreads)
{
    std::atomic<int> failures{ 0 };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 6; ++t)
    {
        // t is captured by value because the loop changes it while threads run. failures is
        // captured by reference and outlives them, as they are joined before it goes out of scope.
        threads.emplace_back([t, &failures] {
            std::mt19937 rng(t);
            OouraFFTProcessor fft;
            for (int round = 0; round < 40; ++round)
            {
                // The shift is 0 to 11, so sizes run from 2 to 4096 and threads keep switching
                // between them, each with its own processor.
                const std::size_t n = std::size_t(2) << (rng() % 12);
                fft.setSize(n);
                const auto x = randomSignal(n, rng());
                std::vector<double> packed(n + 2);
                fft.forward(x.data(), packed.data());
                fft.inverseInPlace(packed.data());
                for (std::size_t j = 0; j < n; ++j)
                    if (std::abs(packed[j] - x[j]) > 1e-12)
                    {
                        // Failures are tallied atomically and asserted once on the main thread.
                        // The break limits each round to one count, so the total is at most 6 * 40
                        // = 240.
                        ++failures;
                        break;
                    }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(SinglePrecisionInverseFFT, InvertsAForwardSpectrumWithinSinglePrecision)
{
    for (std::uint64_t n : { 8u, 256u, 4096u })
    {
        // These samples are drawn as doubles and need not be exact floats; only the spectrum is
        // rounded to single precision.
        const std::vector<double> x = [n] {
            std::mt19937 rng(static_cast<unsigned>(n));
            std::uniform_real_distribution<double> d(-1.0, 1.0);
            std::vector<double> v(n);
            for (auto& s : v)
                s = d(rng);
            return v;
        }();
        const auto X = directDFT(x);
        Ostrum::SinglePrecisionInverseFFT inverse;
        // The size is set before the spectrum pointer is fetched; the spectrum is then filled
        // through that pointer before inverse() runs.
        inverse.setSize(n);
        float* spectrum = inverse.getSpectrum();
        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            // Scaled by 1/n; the imaginary parts of bins 0 and n/2 are set to nonsense, which the
            // transform must ignore.
            spectrum[2 * k] = static_cast<float>(X[k].real() / static_cast<long double>(n));
            // Unlike the packed layout above, the imaginary part keeps the usual DFT sign. Since
            // the samples are later compared without further scaling, inverse() does not divide by
            // n itself.
            spectrum[2 * k + 1] = k == 0 || k == n / 2 ? 7.0f : static_cast<float>(X[k].imag() / static_cast<long double>(n));
        }
        inverse.inverse();
        for (std::size_t j = 0; j < n; ++j)
            ASSERT_NEAR(inverse.getSignal()[j], x[j], 2e-6) << "n " << n << " sample " << j;
    }
}
