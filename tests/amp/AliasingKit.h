#pragma once

// How the amplifier tests measure aliasing: the energy of a tone's response below 20 kHz (and above
// 20 Hz, where the coupling networks still settle) that lies on no harmonic of the tone, against
// the response's whole energy. The tone sits on an analysis bin, so every harmonic and every alias
// does too; a four-term Blackman-Harris window keeps each line within four bins of its centre.

#include "framework/dsp/FFTProcessor.h"
#include "framework/dsp/Windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace AliasingKit
{

constexpr double pi = 3.141592653589793;

// The bin-centred frequency nearest to hz for frames of n samples.
inline double binFrequency(double hz, double rate, int n)
{
    const double bin = rate / (double)n;
    return std::round(hz / bin) * bin;
}

inline std::vector<double> sine(double amplitude, double hz, double rate, size_t length)
{
    std::vector<double> x(length);
    for (size_t i = 0; i < length; ++i)
        x[i] = amplitude * std::sin(2.0 * pi * hz * (double)i / rate);
    return x;
}

// The power spectrum of the n samples of `signal` from `start` under the window, bins 0 to n / 2.
inline std::vector<double> powerSpectrum(const std::vector<double>& signal, size_t start, int n)
{
    std::vector<double> window((size_t)n), frame((size_t)n), re((size_t)n / 2 + 1), im((size_t)n / 2 + 1);
    Ostrum::fillWindow(window.data(), n, 4, 0.0);
    for (int i = 0; i < n; ++i)
        frame[(size_t)i] = window[(size_t)i] * signal[start + (size_t)i];
    Ostrum::OouraFFTProcessor fft;
    fft.setSize((std::uint64_t)n);
    fft.forwardSplit(frame.data(), re.data(), im.data());
    std::vector<double> power((size_t)n / 2 + 1);
    for (size_t k = 0; k < power.size(); ++k)
        power[k] = re[k] * re[k] + im[k] * im[k];
    return power;
}

// The levels in dB of harmonics 1 to count of a tone at f0 (a bin frequency of n at the rate)
// against the first: each line's power, the window's four bins either side included.
inline std::vector<double> harmonicDecibels(const std::vector<double>& signal, size_t start, int n, double f0, double rate, int count)
{
    const std::vector<double> power = powerSpectrum(signal, start, n);
    const int harmonicBin = (int)std::lround(f0 / (rate / (double)n));
    std::vector<double> levels;
    for (int k = 1; k <= count; ++k)
    {
        double sum = 0.0;
        for (int b = std::max(0, k * harmonicBin - 4); b <= std::min(n / 2, k * harmonicBin + 4); ++b)
            sum += power[(size_t)b];
        levels.push_back(10.0 * std::log10(std::max(sum, 1e-300)));
    }
    for (int k = count - 1; k >= 0; --k)
        levels[(size_t)k] -= levels[0];
    return levels;
}

// The inharmonic level in dB of the n samples of `signal` from `start`, for a tone at f0 (a bin
// frequency of n at the rate).
inline double inharmonicDecibels(const std::vector<double>& signal, size_t start, int n, double f0, double rate)
{
    const std::vector<double> spectrum = powerSpectrum(signal, start, n);
    const double bin = rate / (double)n;
    const int harmonicBin = (int)std::lround(f0 / bin);
    double total = 0.0, inharmonic = 0.0;
    for (int k = 0; k <= n / 2; ++k)
    {
        const double power = spectrum[(size_t)k];
        total += power;
        const double hz = k * bin;
        const int nearest = (int)std::lround((double)k / harmonicBin) * harmonicBin;
        if (hz >= 20.0 && hz <= 20000.0 && std::abs(k - nearest) > 4)
            inharmonic += power;
    }
    return 10.0 * std::log10(std::max(inharmonic, 1e-300) / total);
}

// The mean of f under the triangular kernel with corners at a, b and c in any order (the kernel of
// the second-order anti-aliased value of f after the arguments a, b, c), by the midpoint rule on
// each of its two ramps.
template <typename Function>
double kernelMean(Function f, double a, double b, double c)
{
    double x[3] = { a, b, c };
    std::sort(x, x + 3);
    const double width = x[2] - x[0];
    if (width == 0.0)
        return f(x[0]);
    constexpr int n = 100000;
    double sum = 0.0;
    // The rising ramp from x0 to x1 and the falling one from x1 to x2 each hold their length over
    // the width of the kernel's weight.
    for (int ramp = 0; ramp < 2; ++ramp)
    {
        const double from = x[ramp], to = x[ramp + 1], length = to - from;
        if (length == 0.0)
            continue;
        double part = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double r = (i + 0.5) / n;
            part += f(from + length * r) * (ramp == 0 ? 2.0 * r : 2.0 * (1.0 - r));
        }
        sum += part / n * length / width;
    }
    return sum;
}

} // namespace AliasingKit
