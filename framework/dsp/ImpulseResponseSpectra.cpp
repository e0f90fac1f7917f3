#include "framework/dsp/ImpulseResponseSpectra.h"

#include "framework/dsp/Resampling.h"
#include "framework/dsp/Spectra.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Ostrum
{

namespace
{

int nextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n && p < (1 << 30))
        p *= 2;
    return p;
}

constexpr double pi = 3.14159265358979323846;

// The Goertzel recursion at angular frequency w (radians a sample): out[0] and out[1] are the
// real and imaginary parts of the transform of the n samples there, up to a phase factor.
void goertzel(double out[2], const float* samples, int n, double w) noexcept
{
    const double c = std::cos(w), coefficient = 2.0 * c;
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double s = static_cast<double>(samples[i]) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    out[0] = s1 - s2 * c;
    out[1] = s2 * std::sin(w);
}

} // namespace

void goertzelBin(double out[2], const float* samples, int n, double frequency, double rate) noexcept
{
    out[0] = out[1] = 0.0;
    if (n <= 0 || !(rate > 0.0))
        return;
    const double k = std::trunc(static_cast<double>(n) * frequency / rate + 0.5);
    goertzel(out, samples, n, 2.0 * pi * k / static_cast<double>(n));
}

double magnitudeAt(const float* samples, int n, double frequency, double rate) noexcept
{
    if (n <= 0 || !(rate > 0.0))
        return 0.0;
    double x[2];
    goertzel(x, samples, n, 2.0 * pi * frequency / rate);
    return std::hypot(x[0], x[1]);
}

double thirdOctaveMagnitudeAt(const float* samples, int n, double centre, double rate) noexcept
{
    // 1 Hz steps: finer than any ripple of a response a few seconds long at most.
    const double from = centre * std::pow(2.0, -1.0 / 6.0), to = centre * std::pow(2.0, 1.0 / 6.0);
    const int steps = std::max(1, static_cast<int>(std::ceil(to - from)));
    double power = 0.0;
    for (int i = 0; i <= steps; ++i)
    {
        const double m = magnitudeAt(samples, n, from + (to - from) * i / steps, rate);
        power += m * m;
    }
    return std::sqrt(power / (steps + 1));
}

double responseMagnitudeRatioAt(const float* a, int aCount, double aRate, const float* b, int bCount, double bRate) noexcept
{
    const double ratio = thirdOctaveMagnitudeAt(a, aCount, 440.0, aRate) / thirdOctaveMagnitudeAt(b, bCount, 440.0, bRate);
    return std::isfinite(ratio) && ratio > 0.0 ? ratio : 1.0;
}

void transformImpulseResponseSpectrum(const float* response, int n, float* out, int outCount, double fromRate, double toRate)
{
    if (outCount <= 0)
        return;
    std::fill(out, out + outCount, 0.0f);
    if (n <= 0 || response == nullptr)
        return;

    // The transforms need a few points (a response or an output of one sample would ask for a
    // transform of size 1, which the FFT cannot take); zeros beyond the response change nothing.
    constexpr int smallestTransform = 16;

    // 1. The response itself, with `guard` zeros ahead of it and after it: the converter's filter
    // rings before a sharp onset and after a cut-off end, and the guards keep that ringing in the
    // buffer (256 samples keep the conversion within 0.02 dB of the response's own magnitudes;
    // every sample more lengthens the transforms of step 3). A zero-phase response built from
    // the n bins' magnitudes would read the response between the bins by the bins' own
    // interpolation, which crosses zero where a boosted low end falls steeply: notches of 10 dB
    // and more that the response does not have.
    constexpr int longestGuard = 256;
    const int guard = std::min(nextPowerOfTwo(std::max(n, smallestTransform)) / 2, longestGuard);
    std::vector<double> data(static_cast<std::size_t>(n + 2 * guard), 0.0);
    std::copy(response, response + n, data.begin() + guard);

    // 2. At the new rate. Its minimum-phase equivalent is as long as the resampled buffer; the
    // response's own part of it, which comes first, fits in outCount.
    const auto resampledCount = static_cast<int64_t>(std::ceil(static_cast<double>(data.size()) * toRate / fromRate));
    const int length = nextPowerOfTwo(static_cast<int>(std::max<int64_t>({ resampledCount, outCount, smallestTransform })));
    std::vector<double> converted(static_cast<std::size_t>(length), 0.0);
    if (!resampleBuffer(data.data(), static_cast<int64_t>(data.size()), converted.data(), resampledCount, fromRate, toRate).ok)
        return;

    // 3. The minimum-phase response of its magnitudes, DC included. A construction that zeroes
    // DC takes the response's mean away from the whole buffer, and once the buffer is cut to
    // outCount that constant, as strong as a boosted low end, leaks across the band (several dB
    // off from 30 Hz to 15 kHz for a matched compensation); the textbook construction on a long
    // cepstrum keeps every band.
    makeMinimumPhaseSignal(converted.data(), converted.data(), length, 96.0);

    // 4. Its first outCount samples.
    for (int i = 0; i < outCount; ++i)
        out[i] = static_cast<float>(converted[static_cast<std::size_t>(i)]);
}

} // namespace Ostrum
