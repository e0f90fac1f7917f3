// Moving a response to another rate: the single-bin transform against a direct DFT, the 440 Hz
// ratio, and the conversion's magnitude response, minimum phase and lengths; the buffer sums and
// rotation it uses.

#include "framework/dsp/BufferUtilities.h"
#include "framework/dsp/ImpulseResponseSpectra.h"

#include "SignalKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>

namespace
{

std::complex<double> dftBin(const std::vector<float>& x, int k)
{
    std::complex<double> sum = 0.0;
    const double n = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * std::polar(1.0, -2.0 * M_PI * static_cast<double>(k) * static_cast<double>(i) / n);
    return sum;
}

// |H(f)| of a response at a rate, by a direct transform at that frequency.
double magnitude(const std::vector<float>& h, double f, double rate)
{
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < h.size(); ++i)
        sum += static_cast<double>(h[i]) * std::polar(1.0, -2.0 * M_PI * f * static_cast<double>(i) / rate);
    return std::abs(sum);
}

TEST(ImpulseResponseSpectra, GoertzelBinIsTheNearestBinOfTheTransform)
{
    for (const auto& [n, frequency, rate] :
         { std::tuple{ 2048, 440.0, 44100.0 }, std::tuple{ 1000, 440.0, 48000.0 }, std::tuple{ 777, 5000.0, 96000.0 } })
    {
        const std::vector<float> x = SignalKit::randomSignal(static_cast<std::size_t>(n), 1);
        const int k = static_cast<int>(std::trunc(n * frequency / rate + 0.5));
        double bin[2];
        Ostrum::goertzelBin(bin, x.data(), n, frequency, rate);
        const std::complex<double> expected = dftBin(x, k);
        EXPECT_NEAR(std::hypot(bin[0], bin[1]), std::abs(expected), 1e-9 * std::abs(expected)) << n;
    }

    std::vector<float> a = SignalKit::randomSignal(1024, 2), b = a;
    Ostrum::multiplyInPlace(0.25f, b.data(), 1024);
    EXPECT_NEAR(Ostrum::responseMagnitudeRatioAt(a.data(), 1024, 48000.0, b.data(), 1024, 48000.0), 4.0, 1e-6);
    const std::vector<float> silent(512, 0.0f);
    EXPECT_EQ(Ostrum::responseMagnitudeRatioAt(a.data(), 1024, 48000.0, silent.data(), 512, 48000.0), 1.0);
}

TEST(ImpulseResponseSpectra, ConversionKeepsTheMagnitudeResponseWithMinimumPhase)
{
    // A resonant response at 44.1 kHz (any length: 1500 is padded to 2048) carried to 48 kHz.
    std::vector<float> h(1500);
    for (std::size_t i = 0; i < h.size(); ++i)
        h[i] = static_cast<float>(std::exp(-static_cast<double>(i) / 200.0) * std::cos(2.0 * M_PI * 3000.0 * i / 44100.0));
    const int m = static_cast<int>(std::ceil(1500.0 * 48000.0 / 44100.0));
    std::vector<float> out(static_cast<std::size_t>(m));
    Ostrum::transformImpulseResponseSpectrum(h.data(), 1500, out.data(), m, 44100.0, 48000.0);

    // The same magnitude response at the new rate, louder by the ratio of the rates (a response
    // has that many more samples per second; the convolver levels it afterwards).
    const double offset = 20.0 * std::log10(48000.0 / 44100.0);
    for (const double f : { 500.0, 1000.0, 3000.0, 6000.0, 12000.0 })
    {
        const double db = 20.0 * std::log10(magnitude(out, f, 48000.0) / magnitude(h, f, 44100.0));
        EXPECT_NEAR(db, offset, 0.1) << f;
    }
    EXPECT_NEAR(magnitude(out, 0.0, 48000.0), 0.0, 2e-3 * magnitude(out, 3000.0, 48000.0)); // no DC bin
    // Minimum phase: the energy comes first (the response is not delayed to its middle).
    double total = 0.0, early = 0.0;
    for (int i = 0; i < m; ++i)
    {
        total += out[static_cast<std::size_t>(i)] * out[static_cast<std::size_t>(i)];
        if (i < m / 4)
            early += out[static_cast<std::size_t>(i)] * out[static_cast<std::size_t>(i)];
    }
    EXPECT_GT(early / total, 0.95);
}

TEST(ImpulseResponseSpectra, ResponsesAndOutputsOfAFewSamplesConvert)
{
    // A one-sample response (a unit impulse from a trace file) carried to other rates: the
    // transforms must not shrink below what the FFT takes, and the impulse stays a flat response.
    for (const auto& [n, outCount, from, to] : { std::tuple{ 1, 1, 44100.0, 48000.0 }, std::tuple{ 1, 2, 48000.0, 96000.0 },
                                                 std::tuple{ 3, 3, 96000.0, 44100.0 }, std::tuple{ 2, 64, 48000.0, 44100.0 } })
    {
        std::vector<float> h(static_cast<std::size_t>(n), 0.0f), out(static_cast<std::size_t>(outCount), 0.0f);
        h[0] = 1.0f;
        Ostrum::transformImpulseResponseSpectrum(h.data(), n, out.data(), outCount, from, to);
        double energy = 0.0;
        for (float v : out)
        {
            EXPECT_TRUE(std::isfinite(v)) << n << " " << outCount;
            energy += static_cast<double>(v) * v;
        }
        EXPECT_GT(energy, 0.0) << n << " " << outCount;
    }
}

TEST(ImpulseResponseSpectra, SumsAndRotation)
{
    const std::vector<float> x = { 1.0f, -2.0f, 3.0f, -4.0f, 5.0f, -6.5f };
    EXPECT_EQ(Ostrum::sumOfValues(x.data(), 6), -3.5f);
    EXPECT_EQ(Ostrum::sumOfAbsoluteValues(x.data(), 6), 21.5f);
    EXPECT_EQ(Ostrum::sumOfAbsoluteValues(x.data(), 0), 0.0f);
    std::vector<double> r = { 0, 1, 2, 3, 4 };
    Ostrum::rotateBuffer(2, r.data(), 5);
    EXPECT_EQ(r, (std::vector<double>{ 3, 4, 0, 1, 2 }));
    Ostrum::rotateBuffer(-7, r.data(), 5);
    EXPECT_EQ(r, (std::vector<double>{ 0, 1, 2, 3, 4 }));
}

} // namespace
