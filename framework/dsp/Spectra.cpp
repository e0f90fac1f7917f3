#include "framework/dsp/Spectra.h"

#include "framework/dsp/BufferUtilities.h"
#include "framework/dsp/FFTProcessor.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace Ostrum
{

namespace
{

// The cepstrum of a response with a zero or pole at radius r decays as r^k / k; on a transform
// of at least 32768 points and 16 times the signal's length it aliases below double precision for
// every r up to 0.999 (0.999^32768 is about 6e-15).
constexpr int cepstrumPadding = 16;
constexpr int shortestCepstrum = 1 << 15;

int transformLengthFor(int n)
{
    int p = 2;
    while (p < n)
        p *= 2;
    return std::max(p * cepstrumPadding, shortestCepstrum);
}

} // namespace

void divideComplexSpectra(double* out, const double* denominator, const double* numerator, int n)
{
    for (int k = 0; k <= n / 2; ++k)
    {
        const double a = numerator[2 * k], b = numerator[2 * k + 1];
        const double c = denominator[2 * k], d = denominator[2 * k + 1];
        const double h = c * c + d * d;
        if (h == 0.0)
        {
            out[2 * k] = 0.0;
            out[2 * k + 1] = 0.0;
            continue;
        }
        out[2 * k] = (a * c + b * d) / h;
        out[2 * k + 1] = (b * c - a * d) / h;
    }
}

void divideSpectraRegularised(double* out, const double* denominator, const double* numerator, int n, double rangeDb)
{
    double peak = 0.0;
    for (int k = 0; k <= n / 2; ++k)
        peak = std::max(peak, std::hypot(denominator[2 * k], denominator[2 * k + 1]));
    const double floor = peak * std::pow(10.0, -rangeDb / 20.0);
    const double floorSquared = floor * floor;
    for (int k = 0; k <= n / 2; ++k)
    {
        const double a = numerator[2 * k], b = numerator[2 * k + 1];
        const double c = denominator[2 * k], d = denominator[2 * k + 1];
        const double h = c * c + d * d + floorSquared;
        const bool usable = peak > 0.0 && std::isfinite(peak) && h > 0.0;
        out[2 * k] = usable ? (a * c + b * d) / h : 0.0;
        out[2 * k + 1] = usable ? (b * c - a * d) / h : 0.0;
    }
}

void resampleSpectrum(double* out, float newRate, const double* in, float oldRate, int n)
{
    const int half = n / 2;
    const float halfF = static_cast<float>(half);
    for (int i = 0; i <= half; ++i)
    {
        const float p = static_cast<float>(i) * newRate / oldRate;
        if (!(p <= halfF))
        {
            out[2 * i] = 0.0;
            out[2 * i + 1] = 0.0;
            continue;
        }
        const int j = static_cast<int>(p);
        if (j >= half)
        {
            out[2 * i] = in[2 * half];
            out[2 * i + 1] = in[2 * half + 1];
            continue;
        }
        const double w = static_cast<double>(p - static_cast<float>(j));
        out[2 * i] = in[2 * j] + (in[2 * j + 2] - in[2 * j]) * w;
        out[2 * i + 1] = in[2 * j + 1] + (in[2 * j + 3] - in[2 * j + 1]) * w;
    }
}

void computeMagnitudeSpectrum(double* spectrum, int n)
{
    for (int k = 0; k <= n / 2; ++k)
    {
        const double re = spectrum[2 * k], im = spectrum[2 * k + 1];
        spectrum[2 * k] = std::sqrt(re * re + im * im);
        spectrum[2 * k + 1] = 0.0;
    }
}

void makeMinimumPhaseSpectrum(double* out, const double* magnitudes, int n, double rangeDb)
{
    const int half = n / 2;
    const int count = n + 2;

    // 1. Modulus of every bin.
    for (int k = 0; k <= half; ++k)
    {
        const double re = magnitudes[2 * k], im = magnitudes[2 * k + 1];
        out[2 * k] = std::sqrt(re * re + im * im);
        out[2 * k + 1] = 0.0;
    }
    // 2. Peak and mean over all n + 2 values (the zero imaginary slots count in the divisor).
    double peak = out[0], sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        if (out[i] > peak)
            peak = out[i];
        sum += out[i];
    }
    const double mean = sum / static_cast<double>(count);
    if (!(peak > 0.0) || !std::isfinite(peak))
    {
        // No energy: the logarithm below has no floor. The response is silent.
        for (int i = 0; i < count; ++i)
            out[i] = 0.0;
        return;
    }
    // 3. Floor rangeDb below the peak.
    const double floorValue = std::pow(10.0, (20.0 * std::log10(peak) - rangeDb) * 0.05);
    for (int k = 0; k <= half; ++k)
        if (out[2 * k] < floorValue)
            out[2 * k] = floorValue;
    // 4. DC takes the mean.
    out[0] = mean;
    out[1] = 0.0;
    // 5. Complex logarithm.
    for (int k = 0; k <= half; ++k)
    {
        const double re = out[2 * k], im = out[2 * k + 1];
        out[2 * k] = std::log(std::sqrt(re * re + im * im));
        out[2 * k + 1] = std::atan2(im, re);
    }
    // 6. Real cepstrum.
    OouraFFTProcessor fft;
    fft.setSize(static_cast<std::uint64_t>(n));
    fft.inverseInPlace(out);
    // 7. Fold.
    out[half] = 0.0;
    for (int k = half + 1; k < n; ++k)
        out[k] = -out[k];
    // 8. Back to the spectrum: each bin holds (rho, phi).
    fft.forwardInPlace(out);
    // 9. Input magnitudes with the minimum phase.
    double gainSum = 0.0;
    for (int k = 1; k <= half; ++k)
    {
        const double g = std::exp(out[2 * k]);
        const double phi = out[2 * k + 1];
        const double m = magnitudes[2 * k];
        out[2 * k] = m * g * std::cos(phi);
        out[2 * k + 1] = m * g * std::sin(phi);
        gainSum += g;
    }
    // 10. Undo the common gain.
    const double scale = static_cast<double>(half) / gainSum;
    for (int i = 0; i < count; ++i)
        out[i] *= scale;
    // 11. No DC.
    out[0] = 0.0;
    out[1] = 0.0;
}

void makeMinimumPhaseImpulseResponse(double* data, int n, double rangeDb)
{
    const std::vector<double> scratch(data, data + n + 2);
    makeMinimumPhaseSpectrum(data, scratch.data(), n, rangeDb);
    OouraFFTProcessor fft;
    fft.setSize(static_cast<std::uint64_t>(n));
    fft.inverseInPlace(data);
}

void makeMinimumPhaseFromSignal(double* out, const double* signal, int n)
{
    const auto count = static_cast<std::size_t>(n + 2);
    std::vector<double> spectrum(count), minimum(count);
    OouraFFTProcessor fft;
    fft.setSize(static_cast<std::uint64_t>(n));
    fft.forward(signal, spectrum.data());
    computeMagnitudeSpectrum(spectrum.data(), n);
    makeMinimumPhaseSpectrum(minimum.data(), spectrum.data(), n, 96.0);
    fft.inverseInPlace(minimum.data());
    for (int i = 0; i < n; ++i)
        out[i] = minimum[static_cast<std::size_t>(i)];
}

namespace
{

// out = the first n (<= length) samples of the minimum-phase response with the magnitudes
// |re[k] + i im[k]| of a length-point transform (re and im hold length / 2 + 1 bins and are overwritten): the real
// cepstrum of the log-magnitude, floored rangeDb below its peak, folded onto its causal part.
void minimumPhaseFromMagnitudes(OouraFFTProcessor& fft, int length, std::vector<double>& re, std::vector<double>& im, double* out, int n,
                                double rangeDb)
{
    const std::size_t bins = re.size();
    double peak = 0.0;
    for (std::size_t k = 0; k < bins; ++k)
    {
        re[k] = std::hypot(re[k], im[k]);
        peak = std::max(peak, re[k]);
    }
    if (!(peak > 0.0) || !std::isfinite(peak))
    {
        std::fill(out, out + n, 0.0);
        return;
    }
    const double floor = peak * std::pow(10.0, -rangeDb / 20.0);
    for (std::size_t k = 0; k < bins; ++k)
    {
        re[k] = std::log(std::max(re[k], floor));
        im[k] = 0.0;
    }
    std::vector<double> x(static_cast<std::size_t>(length));
    fft.inverseSplit(x.data(), re.data(), im.data());
    const int half = length / 2;
    for (int i = 1; i < half; ++i)
        x[(std::size_t)i] *= 2.0;
    std::fill(x.begin() + half + 1, x.end(), 0.0);
    fft.forwardSplit(x.data(), re.data(), im.data());
    for (std::size_t k = 0; k < bins; ++k)
    {
        const std::complex<double> h = std::exp(std::complex<double>(re[k], im[k]));
        re[k] = h.real();
        im[k] = h.imag();
    }
    fft.inverseSplit(x.data(), re.data(), im.data());
    std::copy(x.begin(), x.begin() + n, out);
}

} // namespace

void makeMinimumPhaseSignal(double* out, const double* signal, int n, double rangeDb)
{
    if (n <= 0)
        return;
    const int length = transformLengthFor(n);
    const auto bins = static_cast<std::size_t>(length / 2 + 1);
    OouraFFTProcessor fft;
    fft.setSize(static_cast<std::uint64_t>(length));
    std::vector<double> x(static_cast<std::size_t>(length), 0.0), re(bins), im(bins);
    std::copy(signal, signal + n, x.begin());
    fft.forwardSplit(x.data(), re.data(), im.data());
    minimumPhaseFromMagnitudes(fft, length, re, im, out, n, rangeDb);
}

void makeMinimumPhaseResponse(double* out, const double* spectrum, int n, double rangeDb)
{
    if (n < 2)
        return;
    // The log-magnitudes read between the bins by linear interpolation: a smooth response that
    // passes through every bin, whatever the bins' dynamic range.
    const int length = transformLengthFor(n);
    const int step = length / n;
    const auto bins = static_cast<std::size_t>(length / 2 + 1);
    std::vector<double> logMagnitude(static_cast<std::size_t>(n / 2 + 1));
    double peak = 0.0;
    for (int k = 0; k <= n / 2; ++k)
        peak = std::max(peak, std::hypot(spectrum[2 * k], spectrum[2 * k + 1]));
    if (!(peak > 0.0) || !std::isfinite(peak))
    {
        std::fill(out, out + n, 0.0);
        return;
    }
    const double floor = peak * std::pow(10.0, -rangeDb / 20.0);
    for (int k = 0; k <= n / 2; ++k)
        logMagnitude[(std::size_t)k] = std::log(std::max(std::hypot(spectrum[2 * k], spectrum[2 * k + 1]), floor));
    std::vector<double> re(bins), im(bins, 0.0);
    for (std::size_t j = 0; j < bins; ++j)
    {
        const std::size_t k = std::min(j / (std::size_t)step, (std::size_t)(n / 2 - 1));
        const double w = static_cast<double>(j - k * (std::size_t)step) / step;
        re[j] = std::exp(logMagnitude[k] + (logMagnitude[k + 1] - logMagnitude[k]) * w);
    }
    OouraFFTProcessor fft;
    fft.setSize(static_cast<std::uint64_t>(length));
    minimumPhaseFromMagnitudes(fft, length, re, im, out, n, rangeDb);
}

} // namespace Ostrum
