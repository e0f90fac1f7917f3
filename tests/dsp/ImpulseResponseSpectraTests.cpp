// Moving a response to another rate: the single-bin transform against a direct DFT, the 440 Hz
// ratio, and the conversion's magnitude response, minimum phase and lengths; the buffer sums and
// rotation it uses.

#include "framework/dsp/BufferUtilities.h"
#include "framework/dsp/ImpulseResponseSpectra.h"

#include "SignalKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numeric>
#include <string>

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

    // Off the bin grid, the transform at exactly that frequency.
    const std::vector<float> y = SignalKit::randomSignal(777, 3);
    EXPECT_NEAR(Ostrum::magnitudeAt(y.data(), 777, 440.0, 44100.0), magnitude(y, 440.0, 44100.0), 1e-9 * magnitude(y, 440.0, 44100.0));

    std::vector<float> a = SignalKit::randomSignal(1024, 2), b = a;
    Ostrum::multiplyInPlace(0.25f, b.data(), 1024);
    EXPECT_NEAR(Ostrum::responseMagnitudeRatioAt(a.data(), 1024, 48000.0, b.data(), 1024, 48000.0), 4.0, 1e-6);
    const std::vector<float> silent(512, 0.0f);
    EXPECT_EQ(Ostrum::responseMagnitudeRatioAt(a.data(), 1024, 48000.0, silent.data(), 512, 48000.0), 1.0);
}

TEST(ImpulseResponseSpectra, ConversionKeepsTheMagnitudeResponseWithMinimumPhase)
{
    // Responses at 44.1 kHz carried to the host rates, against their own magnitude response in
    // double precision: a resonance (1500 samples, padded to 2048), and a low end boosted by some
    // 45 dB over a 2048-sample response, as a matched compensation is: a conversion that takes DC
    // away leaves the boost's mean as a constant over the cut buffer, several dB off far up the
    // band.
    const auto resonance = [](std::size_t i) {
        return std::exp(-static_cast<double>(i) / 200.0) * std::cos(2.0 * M_PI * 3000.0 * i / 44100.0);
    };
    const auto boostedLowEnd = [](std::size_t i) { return (i == 0 ? 1.0 : 0.0) + std::pow(0.995, static_cast<double>(i)); };
    const struct
    {
        const char* name;
        int n;
        std::function<double(std::size_t)> sample;
    } responses[] = { { "a resonance", 1500, resonance }, { "a boosted low end", 2048, boostedLowEnd } };
    for (const auto& response : responses)
        for (const double to : { 48000.0, 88200.0, 96000.0, 32000.0 })
        {
            SCOPED_TRACE(std::string(response.name) + " at " + std::to_string(static_cast<int>(to)));
            std::vector<float> h(static_cast<std::size_t>(response.n));
            for (std::size_t i = 0; i < h.size(); ++i)
                h[i] = static_cast<float>(response.sample(i));
            const int m = static_cast<int>(std::ceil(response.n * to / 44100.0));
            std::vector<float> out(static_cast<std::size_t>(m));
            Ostrum::transformImpulseResponseSpectrum(h.data(), response.n, out.data(), m, 44100.0, to);

            // The same magnitude response at the new rate, DC included, louder by the ratio of the
            // rates (a response has that many more samples per second; the convolver levels it
            // afterwards).
            const double offset = 20.0 * std::log10(to / 44100.0);
            for (const double f : { 0.0, 20.0, 50.0, 100.0, 200.0, 440.0, 1000.0, 3000.0, 6000.0, 12000.0, 15000.0 })
            {
                if (f > 0.45 * std::min(to, 44100.0))
                    continue;
                const double db = 20.0 * std::log10(magnitude(out, f, to) / magnitude(h, f, 44100.0));
                EXPECT_NEAR(db, offset, 0.02) << f << " Hz";
            }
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
