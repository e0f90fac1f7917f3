/*
 * Checks window generation, small buffer helpers, and spectrum and minimum-phase routines against
 * hand-computed values and closed forms. Window tests run through a helper that pre-fills its
 * buffer, so samples that were never written show up. Spectra are interleaved re, im pairs for
 * bins 0 to n/2, so a transform of n samples needs n + 2 doubles; magnitude spectra keep that
 * layout with zero in the odd slots. Two families of minimum-phase routines are covered: one
 * removes DC, the other keeps it, which decides whether a check starts at bin 0 or bin 1.
 */
#include "framework/dsp/FFTProcessor.h"
#include "framework/dsp/Spectra.h"
#include "framework/dsp/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

namespace
{

// The -1 fill is a sentinel: the types tested here with a known shape never produce it, so the
// unsupported-type checks can tell an untouched buffer from one filled with zeros.
std::vector<double> window(int type, int N, double parameter = 3.0)
{
    std::vector<double> w(static_cast<std::size_t>(N), -1.0);
    Ostrum::fillWindow(w.data(), N, type, parameter);
    return w;
}

} // namespace

TEST(Windows, TableOfValues)
{
    struct Case
    {
        int type, N;
        std::vector<double> expected;
    };
    // Two entries traced: type 14 at N = 4 starts with 2/4 * (2 - 1.5) = 0.25, and type 12 at N =
    // 7 has sin(x)/x at x = -2pi/3 for i = 1, which is 0.4135. For N = 1 the cosine sums take
    // their centre value, where every term adds up with a positive sign.
    const Case cases[] = {
        { 10, 5, { 0.0, 0.5, 1.0, 0.5, 0.0 } },
        { 0, 5, { 0.0, 0.5, 1.0, 0.5, 0.0 } },
        { 14, 4, { 0.25, 0.75, 0.75, 0.25 } },
        { 13, 3, { 1.0, 1.0, 1.0 } },
        { 3, 1, { 1.0 } }, // 0.42323 + 0.49755 + 0.07922
        { 4, 1, { 0.35875 + 0.48829 + 0.14128 + 0.01168 } },
        { 12, 7, { 0.0, 0.413496672, 0.826993343, 1.0, 0.826993343, 0.413496672, 0.0 } },
        { 8, 3, { 0.08, 1.0, 0.08 } },
        { 15, 3, { 0.75, 1.0, 0.75 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " N " << c.N);
        const auto w = window(c.type, c.N);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(w[i], c.expected[i], 1e-9) << i;
    }
    // A single sample is 1 for the types that divide by N - 1.
    for (int type : { 0, 1, 2, 5, 6, 8, 10, 11, 12, 13, 14, 15 })
        EXPECT_DOUBLE_EQ(window(type, 1)[0], 1.0) << type;

    // Type 16 and negative types leave the buffer untouched.
    EXPECT_EQ(window(16, 4), std::vector<double>(4, -1.0));
    EXPECT_EQ(window(-1, 4), std::vector<double>(4, -1.0));

    // Periodic Hamming normalised to unit area: sum over a period is 25/46 / 0.54.
    double sum = 0.0;
    for (double v : window(9, 64))
        sum += v;
    // The cosine term cancels over a whole period, leaving 64 equal terms of (25/46) / (0.54 *
    // 64). The window length drops out, so the sum is the same for other lengths above 1.
    EXPECT_NEAR(sum, 25.0 / 46.0 / 0.54, 1e-12);
    EXPECT_NEAR(sum, 1.00644, 1e-5);
}

// The recurrences (cosine sums, Gaussian, Kaiser series) against the closed forms.
TEST(Windows, EveryTypeMatchesItsClosedForm)
{
    const double pi = 3.14159265358979323846;
    // Only the closed forms of types 7 and 11 use this parameter; it is still passed to fillWindow
    // for the other types, whose expected values do not depend on it.
    const double p = 3.0;
    using Formula = std::function<double(double i, double N)>;
    // The lambdas capture pi and p by reference, so the table must not outlive this scope. Both i
    // and N arrive as doubles, which keeps divisions such as (N - 1) / 2 fractional for even
    // lengths.
    const std::pair<int, Formula> forms[] = {
        { 0, [](double i, double N) { return 1.0 - std::abs(i - (N - 1) / 2) * 2.0 / (N - 1); } },
        { 1, [&](double i, double N) { return 0.62 - 0.48 * std::abs(i / (N - 1) - 0.5) - 0.38 * std::cos(2 * pi * i / (N - 1)); } },
        { 2, [&](double i, double N) { return 0.42 - 0.5 * std::cos(2 * pi * i / (N - 1)) + 0.08 * std::cos(4 * pi * i / (N - 1)); } },
        { 3,
          [&](double i, double N) {
              const double t = 2 * pi * i / (N - 1);
              return 0.42323 - 0.49755 * std::cos(t) + 0.07922 * std::cos(2 * t);
          } },
        { 4,
          [&](double i, double N) {
              const double t = 2 * pi * i / (N - 1);
              return 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
          } },
        { 5, [&](double i, double N) { return std::sin(pi * i / (N - 1)); } },
        { 6,
          [&](double i, double N) {
              const double t = 2 * pi * i / (N - 1);
              return 1 - 1.93 * std::cos(t) + 1.29 * std::cos(2 * t) - 0.388 * std::cos(3 * t) + 0.028 * std::cos(4 * t);
          } },
        { 7, [&](double i, double N) { return std::exp(-2.0 * (i - (N - 1) / 2) * (i - (N - 1) / 2) / ((N * p) * (N * p))); } },
        { 8, [&](double i, double N) { return 0.54 - 0.46 * std::cos(2 * pi * i / (N - 1)); } },
        { 9, [&](double i, double N) { return (25.0 / 46 - 21.0 / 46 * std::cos(2 * pi * i / N)) / (0.54 * N); } },
        { 10, [&](double i, double N) { return 0.5 * (1 - std::cos(2 * pi * i / (N - 1))); } },
        { 11,
          [&](double i, double N) {
              const double m = (N - 1) / 2, r = (i - m) / m;
              // At the two ends r is -1 and 1, where rounding could push 1 - r * r slightly below
              // zero; the clamp keeps the square root from returning NaN. Dividing by the value at
              // r = 0 makes the centre 1.
              return std::cyl_bessel_i(0.0, pi * p * std::sqrt(std::max(0.0, 1 - r * r))) / std::cyl_bessel_i(0.0, pi * p);
          } },
        { 12,
          [&](double i, double N) {
              const double x = (2 * i / (N - 1) - 1) * pi;
              // An odd length lands exactly on x = 0 (N = 9, i = 4 gives 2 * 4 / 8 - 1 = 0), where
              // sin(x) / x would be 0 / 0, so the limit 1 is used.
              return x == 0 ? 1.0 : std::sin(x) / x;
          } },
        { 13, [](double, double) { return 1.0; } },
        { 14, [](double i, double N) { return 2 / N * (N / 2 - std::abs(i - (N - 1) / 2)); } },
        { 15,
          [](double i, double N) {
              // Dividing by N + 1 instead of N - 1 keeps the end samples above zero: for N = 3 the
              // first has r = -2/4 and the value 0.75.
              const double r = (2 * i - (N - 1)) / (N + 1);
              return 1 - r * r;
          } },
    };
    // Lengths start at 2 because many of the formulas divide by N - 1. 9 has an exact centre
    // sample, 64 has none, and 2048 gives the recurrences room to accumulate rounding error.
    for (int N : { 2, 9, 64, 2048 })
        for (const auto& [type, formula] : forms)
        {
            SCOPED_TRACE(::testing::Message() << "type " << type << " N " << N);
            const auto w = window(type, N, p);
            for (int i = 0; i < N; ++i)
                ASSERT_NEAR(w[static_cast<std::size_t>(i)], formula(i, N), type == 7 ? 1e-9 : 1e-12) << i; // 7: a product recurrence
        }
}

TEST(Windows, CentredWindowsAndBufferHelpers)
{
    std::vector<double> plain(8), centred(8), wide(8);
    Ostrum::fillWindow(plain.data(), 8, 10, 3.0);
    // Width 1 has a scale factor of 1 and no offset, so the result has to equal the plain window
    // bit for bit.
    Ostrum::fillCentredWindow(centred.data(), 8, 1.0, 10, 3.0);
    EXPECT_EQ(centred, plain);

    // Half width: a 4-sample window in the middle, scaled by sqrt(2).
    Ostrum::fillCentredWindow(centred.data(), 8, 0.5, 10, 3.0);
    std::vector<double> narrow(4);
    Ostrum::fillWindow(narrow.data(), 4, 10, 3.0);
    // The narrow window starts at (8 - 4) / 2 = 2, and everything outside samples 2 to 5 must be
    // written as zero. The factor is 1 / sqrt(width), which offsets the smaller sum of squares of
    // a shorter window.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(centred[static_cast<std::size_t>(i)],
                    (i >= 2 && i < 6) ? std::sqrt(2.0) * narrow[static_cast<std::size_t>(i - 2)] : 0.0, 1e-15);

    // Double width: the centre 8 samples of a 16-sample window, scaled by sqrt(1/2).
    Ostrum::fillCentredWindow(wide.data(), 8, 2.0, 10, 3.0);
    std::vector<double> w16(16);
    Ostrum::fillWindow(w16.data(), 16, 10, 3.0);
    // The offset is (16 - 8) / 2 = 4, so the tapered ends of the longer window are cut off rather
    // than squeezed in.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(wide[static_cast<std::size_t>(i)], std::sqrt(0.5) * w16[static_cast<std::size_t>(i + 4)], 1e-15);

    const double values[] = { 1, 2, 3, 4, 5 };
    EXPECT_EQ(Ostrum::meanOfBuffer(values, 5), 3.0);

    double a[] = { 1, 2, 3 }, b[] = { 10, 20, 30 };
    // The destination is also the first source, so this covers in-place addition: 3 + 30 = 33.
    Ostrum::addBuffers(a, a, b, 3);
    EXPECT_EQ(a[2], 33.0);

    float ir[] = { 1.0f, -1.0f, 2.0f };
    // The factor fits target / sum of absolute values: 2 / (1 + 1 + 2) = 0.5. Summing with signs
    // would give 2 / 2 = 1 instead.
    EXPECT_FLOAT_EQ(Ostrum::normaliseBuffer(ir, 3, 2.0f), 0.5f);
    EXPECT_FLOAT_EQ(ir[0], 0.5f);
    EXPECT_FLOAT_EQ(ir[1], -0.5f);
    EXPECT_FLOAT_EQ(ir[2], 1.0f);
    float inverted[] = { 1.0f, 3.0f };
    // A negative target flips the polarity: -1 / (1 + 3) = -0.25, and the second sample becomes 3
    // * -0.25 = -0.75.
    EXPECT_FLOAT_EQ(Ostrum::normaliseBuffer(inverted, 2, -1.0f), -0.25f);
    EXPECT_FLOAT_EQ(inverted[1], -0.75f);

    // A silent impulse response has no level to normalise: it stays silent, factor 0.
    float silent[] = { 0.0f, 0.0f, 0.0f };
    // Dividing by the zero sum would give an infinite factor and turn the samples into NaN, so
    // zero input needs its own case.
    EXPECT_EQ(Ostrum::normaliseBuffer(silent, 3, 2.0f), 0.0f);
    for (float v : silent)
        EXPECT_EQ(v, 0.0f);
}

// ---- spectra --------------------------------------------------------------------------------

namespace
{

// Returns n + 2 doubles with the magnitude of bin k at index 2k. Callers compare only even
// indices; n has to be even for the last pair to be the Nyquist bin.
std::vector<double> magnitudeSpectrumOf(const std::vector<double>& signal)
{
    const int n = static_cast<int>(signal.size());
    Ostrum::OouraFFTProcessor fft;
    fft.setSize(static_cast<std::uint64_t>(n));
    std::vector<double> spectrum(static_cast<std::size_t>(n + 2));
    fft.forward(signal.data(), spectrum.data());
    Ostrum::computeMagnitudeSpectrum(spectrum.data(), n);
    return spectrum;
}

double sum(const double* v, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += v[i];
    return s;
}

} // namespace

// The taps {-0.5, 1} have their zero at z = 2, outside the unit circle. The minimum-phase
// counterpart is {1, -0.5}, and removing its DC spreads roughly -0.5 / 64 over all samples, hence
// values near 0.99, -0.51 and a small negative tail.
TEST(MinimumPhase, ImpulseResponsesOfTheTwoTapAndFlatSpectra)
{
    const int n = 64;
    std::vector<double> twoTap(n, 0.0);
    twoTap[0] = -0.5;
    twoTap[1] = 1.0;
    auto data = magnitudeSpectrumOf(twoTap);
    // Works in place: the buffer enters as n + 2 doubles of magnitudes and leaves with the
    // response in its first n, which is why the sums below stop at n.
    Ostrum::makeMinimumPhaseImpulseResponse(data.data(), n, 96.0);
    EXPECT_NEAR(data[0], 0.993, 5e-4);
    EXPECT_NEAR(data[1], -0.507, 5e-4);
    EXPECT_NEAR(data[2], -0.007, 5e-4);
    EXPECT_NEAR(data[3], -0.007, 5e-4);
    EXPECT_NEAR(sum(data.data(), n), 0.0, 1e-12);

    std::vector<double> flat(n + 2, 0.0);
    for (int k = 0; k <= n / 2; ++k)
        flat[static_cast<std::size_t>(2 * k)] = 1.0;
    Ostrum::makeMinimumPhaseImpulseResponse(flat.data(), n, 96.0);
    EXPECT_NEAR(flat[0], 0.981, 5e-4);
    EXPECT_NEAR(flat[1], -0.030, 5e-4);
    EXPECT_NEAR(flat[2], -0.030, 5e-4);
    EXPECT_NEAR(flat[3], -0.029, 5e-4);
    EXPECT_NEAR(sum(flat.data(), n), 0.0, 1e-12);
}

TEST(MinimumPhase, SpectraKeepTheBinMagnitudes)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> dist(0.05, 2.0);
    for (int n : { 8, 64, 2048 })
    {
        SCOPED_TRACE(::testing::Message() << "n " << n);
        std::vector<double> magnitudes(static_cast<std::size_t>(n + 2), 0.0), out(magnitudes.size());
        for (int k = 0; k <= n / 2; ++k)
            magnitudes[static_cast<std::size_t>(2 * k)] = dist(rng);
        // Index 6 is bin 3, which exists even at n = 8, where the bins run from 0 to 4.
        magnitudes[6] = 1e-9; // far below the floor: the phase uses the floor, the output keeps 1e-9
        Ostrum::makeMinimumPhaseSpectrum(out.data(), magnitudes.data(), n, 120.0);
        // The DC bin comes out as zero although its input magnitude is at least 0.05, so the
        // magnitude loop starts at bin 1.
        EXPECT_EQ(out[0], 0.0);
        EXPECT_EQ(out[1], 0.0);
        for (int k = 1; k <= n / 2; ++k)
        {
            const double re = out[static_cast<std::size_t>(2 * k)], im = out[static_cast<std::size_t>(2 * k + 1)];
            const double m = magnitudes[static_cast<std::size_t>(2 * k)];
            // The tolerance scales with m, so the 1e-9 bin is held to the same relative accuracy
            // as the others; a fixed 1e-9 would let it come out as zero.
            ASSERT_NEAR(std::sqrt(re * re + im * im), m, 1e-9 * m) << "bin " << k;
        }
        // This is the imaginary part of the Nyquist bin, which has to be zero for the spectrum of
        // a real signal.
        EXPECT_EQ(out[static_cast<std::size_t>(n + 1)], 0.0);
    }

    // From a signal: the result's spectrum has the signal's magnitudes (DC removed).
    const int n = 256;
    std::vector<double> signal(n), result(n);
    std::normal_distribution<double> noise;
    for (auto& v : signal)
        v = noise(rng);
    Ostrum::makeMinimumPhaseFromSignal(result.data(), signal.data(), n);
    const auto before = magnitudeSpectrumOf(signal), after = magnitudeSpectrumOf(result);
    EXPECT_NEAR(after[0], 0.0, 1e-9);
    for (int k = 1; k <= n / 2; ++k)
        ASSERT_NEAR(after[static_cast<std::size_t>(2 * k)], before[static_cast<std::size_t>(2 * k)], 1e-9) << "bin " << k;
}

namespace
{

// The FIR whose zeros are `zeros` (complex conjugate pairs listed once, as their upper member;
// real zeros with a zero imaginary part), padded with zeros to n samples.
std::vector<double> firFromZeros(const std::vector<std::complex<double>>& zeros, int n)
{
    std::vector<double> h{ 1.0 };
    // Multiplies the polynomial by 1 + b1 z^-1 + b2 z^-2. The length always grows by two, so each
    // real zero, with b2 = 0, leaves one trailing zero coefficient.
    auto multiply = [&h](double b1, double b2) {
        std::vector<double> next(h.size() + 2, 0.0);
        for (std::size_t i = 0; i < h.size(); ++i)
        {
            next[i] += h[i];
            next[i + 1] += b1 * h[i];
            next[i + 2] += b2 * h[i];
        }
        h = std::move(next);
    };
    // A conjugate pair gives (1 - z z^-1)(1 - conj(z) z^-1), so b1 = -2 Re z and b2 = |z|^2;
    // std::norm is already the squared magnitude, 0.64 for a radius of 0.8.
    for (const auto& z : zeros)
        if (z.imag() == 0.0)
            multiply(-z.real(), 0.0);
        else
            multiply(-2.0 * z.real(), std::norm(z));
    // Pads, but can also shorten: two real zeros and two pairs produce 9 coefficients, and n = 7
    // drops just the two trailing zeros.
    h.resize(static_cast<std::size_t>(n), 0.0);
    return h;
}

// The loop runs over a, so b must be at least as long.
double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

} // namespace

TEST(TextbookMinimumPhase, AMinimumPhaseSignalComesBackUnchangedAndItsMirrorImageBecomesIt)
{
    // Zeros inside the unit circle: on the real axis, a resonance and one close to the circle.
    const std::vector<std::complex<double>> zeros{ { 0.9, 0.0 }, { -0.5, 0.0 }, std::polar(0.8, 1.1), std::polar(0.97, 2.5) };
    // Two real zeros and two conjugate pairs give 1 + 2 + 4 = 7 coefficients, so n = 7 below is
    // the shortest length that holds the response, without padding.
    const int length = 7; // 1 + the number of zeros, conjugates counted
    for (int n : { 7, 64, 2048 })
    {
        SCOPED_TRACE(::testing::Message() << "n " << n);
        const std::vector<double> minimum = firFromZeros(zeros, n);
        std::vector<double> out(minimum.size());
        Ostrum::makeMinimumPhaseSignal(out.data(), minimum.data(), n, 120.0);
        EXPECT_LT(largestDifference(out, minimum), 1e-9);

        // The same magnitudes with every zero reflected outside the circle: the time reverse.
        std::vector<double> maximum(minimum.size(), 0.0);
        // Only the 7 real coefficients are reversed, so the response still starts at sample 0 with
        // its padding behind it. Reversal keeps the magnitudes of a real filter and moves each
        // zero z to 1 / conj(z).
        std::reverse_copy(minimum.begin(), minimum.begin() + length, maximum.begin());
        Ostrum::makeMinimumPhaseSignal(maximum.data(), maximum.data(), n, 120.0);
        EXPECT_LT(largestDifference(maximum, minimum), 1e-9);
    }

    // The cabinet-like case matching meets: a minimum-phase response whose low end falls 60 dB
    // keeps every band within 0.05 dB (and every sample within 1e-6).
    const int n = 4096;
    std::vector<double> steep(n, 0.0);
    // A decaying cosine passed through 1 - 0.999 z^-1, whose gain at DC is 0.001, or -60 dB.
    // Sample 0 has no predecessor, so the subtracted term is skipped there; the formula would
    // otherwise bring in a value for i = -1.
    for (int i = 0; i < n; ++i)
        steep[(size_t)i] =
            std::pow(0.995, i) * std::cos(0.2 * i) - (i == 0 ? 0.0 : 0.999 * std::pow(0.995, i - 1) * std::cos(0.2 * (i - 1)));
    std::vector<double> out(steep.size());
    Ostrum::makeMinimumPhaseSignal(out.data(), steep.data(), n, 120.0);
    EXPECT_LT(largestDifference(out, steep), 1e-6);
    const auto before = magnitudeSpectrumOf(steep), after = magnitudeSpectrumOf(out);
    for (int k = 1; k <= n / 2; ++k)
        ASSERT_NEAR(20.0 * std::log10(after[(size_t)(2 * k)] / before[(size_t)(2 * k)]), 0.0, 0.05) << "bin " << k;
}

TEST(TextbookMinimumPhase, ResponsesFromMagnitudesKeepTheirBinsAndDc)
{
    // A flat spectrum is the unit impulse (the routines above give 0.981 and a tail of -0.03).
    const int n = 64;
    std::vector<double> flat(n + 2, 0.0), out(n);
    for (int k = 0; k <= n / 2; ++k)
        flat[(size_t)(2 * k)] = 1.0;
    // Unlike the in-place routine above, this one writes n samples to a separate buffer and keeps
    // DC, so a flat spectrum comes back as an exact impulse.
    Ostrum::makeMinimumPhaseResponse(out.data(), flat.data(), n, 120.0);
    std::vector<double> impulse(n, 0.0);
    impulse[0] = 1.0;
    EXPECT_LT(largestDifference(out, impulse), 1e-12);

    // A smooth response with a deep low cut: every bin's magnitude, DC included, within 0.05 dB.
    const int m = 2048;
    std::vector<double> shelf(m, 0.0);
    // The first sample is 1 and the tail 0.05 * 0.9^i adds about 0.45, so the DC magnitude is
    // about 1.45; a routine that removed DC would fail at k = 0 below.
    for (int i = 0; i < 64; ++i)
        shelf[(size_t)i] = std::pow(0.9, i) * (i == 0 ? 1.0 : 0.05);
    auto magnitudes = magnitudeSpectrumOf(shelf);
    std::vector<double> response(m);
    Ostrum::makeMinimumPhaseResponse(response.data(), magnitudes.data(), m, 120.0);
    const auto kept = magnitudeSpectrumOf(response);
    for (int k = 0; k <= m / 2; ++k)
        ASSERT_NEAR(20.0 * std::log10(kept[(size_t)(2 * k)] / magnitudes[(size_t)(2 * k)]), 0.0, 0.05) << "bin " << k;
}

TEST(Spectra, RegularisedDivisionBoundsDeepNotches)
{
    // Denominator bins: the peak, 20 dB down, a notch 80 dB down, and no energy at all; the
    // floor is 40 dB below the peak.
    const double denominator[] = { 1.0, 0.0, 0.0, 0.1, 1e-4, 0.0, 0.0, 0.0 };
    const double numerator[] = { 2.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0 };
    double out[8];
    // The size 6 means 6 / 2 + 1 = 4 bins, or 8 doubles. The expected values fit numerator *
    // conj(denominator) / (|denominator|^2 + floor^2) with floor = 0.01: bin 1 gives 0.1 / (0.01 +
    // 0.0001) = 9.90, and the notch gives about 1 instead of 10000.
    Ostrum::divideSpectraRegularised(out, denominator, numerator, 6, 40.0);
    EXPECT_NEAR(out[0], 2.0 / (1.0 + 1e-4), 1e-12);
    EXPECT_NEAR(std::hypot(out[2], out[3]), 10.0 / (1.0 + 1e-2), 1e-9); // within 0.05 dB of 1 / 0.1
    EXPECT_LT(std::hypot(out[4], out[5]), 1.0 / (2.0 * 1e-2));          // at most 1 / (2 floor)
    EXPECT_EQ(out[6], 0.0);
    EXPECT_EQ(out[7], 0.0);

    const double silent[] = { 0.0, 0.0, 0.0, 0.0 };
    // With no peak the floor is zero as well, so the quotient would be 0 / 0; the result must be
    // zero even where the numerator is not.
    Ostrum::divideSpectraRegularised(out, silent, numerator, 2, 40.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], 0.0);
}

TEST(MinimumPhase, SilentSpectrumGivesASilentResponse)
{
    const int n = 32;
    std::vector<double> data(n + 2, 0.0);
    // Zero magnitudes have no finite logarithm and no peak to set a floor from. The whole buffer
    // is checked, including the two doubles past the n samples.
    Ostrum::makeMinimumPhaseImpulseResponse(data.data(), n, 120.0);
    for (double v : data)
        EXPECT_EQ(v, 0.0);
}

TEST(Spectra, DivisionResamplingAndMagnitudes)
{
    // Bins: 0/0, (2,0)/(4,0), (0,1)/(0,1), (3,4)/(1,2), and a non-zero bin over a zero one.
    const double numerator[] = { 0, 0, 2, 0, 0, 1, 3, 4, 5, 5 };
    const double denominator[] = { 0, 0, 4, 0, 0, 1, 1, 2, 0, 0 };
    double out[10];
    Ostrum::divideComplexSpectra(out, denominator, numerator, 8);
    // (3 + 4i) / (1 + 2i) is (3 + 4i)(1 - 2i) / 5 = (11 - 2i) / 5. A zero denominator gives zero
    // whatever the numerator, as the last bin (5, 5) shows.
    const double expected[] = { 0, 0, 0.5, 0, 1, 0, 11.0 / 5.0, -2.0 / 5.0, 0, 0 };
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-15) << i;

    const int n = 16;
    std::vector<double> in(n + 2), res(n + 2);
    // A ramp makes every entry different, so reading the wrong bin or swapping real and imaginary
    // parts changes the result.
    for (int i = 0; i < n + 2; ++i)
        in[static_cast<std::size_t>(i)] = i * 0.5 + 1.0;
    Ostrum::resampleSpectrum(res.data(), 48000.0f, in.data(), 48000.0f, n);
    EXPECT_EQ(res, in);

    // Output bin i lies at i * 96000 / n, which is source bin 2i. With n = 16 the source ends at
    // bin 8, so output bin 4 is the last with data and bins 5 to 8 must be cleared.
    Ostrum::resampleSpectrum(res.data(), 96000.0f, in.data(), 48000.0f, n);
    for (int i = 0; i <= n / 2; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        if (2 * i <= n / 2)
        {
            EXPECT_EQ(res[2 * k], in[4 * k]) << i;
            EXPECT_EQ(res[2 * k + 1], in[4 * k + 1]) << i;
        }
        else
        {
            EXPECT_EQ(res[2 * k], 0.0) << i;
            EXPECT_EQ(res[2 * k + 1], 0.0) << i;
        }
    }

    // A fractional position interpolates linearly: bin 3 at 44100 -> 48000 reads 3.2653...
    Ostrum::resampleSpectrum(res.data(), 48000.0f, in.data(), 44100.0f, n);
    // The position is computed in float on purpose: a double weight would differ by about 1e-7,
    // far more than the 1e-12 tolerance. Here bin 3 blends 4.0 and 5.0 into about 4.2653.
    const float p = 3.0f * 48000.0f / 44100.0f;
    const double w = static_cast<double>(p - 3.0f);
    EXPECT_NEAR(res[6], in[6] + (in[8] - in[6]) * w, 1e-12);
    EXPECT_NEAR(res[7], in[7] + (in[9] - in[7]) * w, 1e-12);

    double spectrum[] = { 3, 4, -1, 0, 0, -2 };
    // Size 4 means 3 bins, converted in place: (3, 4) becomes (5, 0), and the signs of -1 and -2
    // disappear.
    Ostrum::computeMagnitudeSpectrum(spectrum, 4);
    const double magnitudes[] = { 5, 0, 1, 0, 2, 0 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(spectrum[i], magnitudes[i]);
}
