#pragma once

// Measurements shared by the effect and amplifier tests: a unit's response at a frequency,
// measured with a sine or computed from an impulse response or from section coefficients, and
// the check that a unit's response to a burst decays and stays finite at the rates where filters
// tend to break (44.1, 176.4 and 192 kHz). Units are driven through their double mono entry.

#include "dsp/FilterTestKit.h"
#include "dsp/SignalKit.h"
#include "framework/application/units/AudioProcessor.h"
#include "framework/dsp/VicanekFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace UnitTestKit
{

constexpr double pi = FilterTestKit::pi;

/** The rates at which a unit's stability is checked. */
constexpr float stabilityRates[] = { 44100.0f, 176400.0f, 192000.0f };

/** Runs in through the unit's double mono entry, in blocks of its block size (512 while it has
    none), and returns the output. */
inline std::vector<double> processMono(Ostrum::AudioProcessor& unit, const std::vector<double>& in)
{
    std::vector<double> out(in.size());
    const int block = unit.getBlockSize() > 0 ? unit.getBlockSize() : 512;
    for (std::size_t k = 0; k < in.size(); k += static_cast<std::size_t>(block))
    {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), in.size() - k));
        unit.processMono(in.data() + k, out.data() + k, n);
    }
    return out;
}

/** The unit's first `length` output samples for a unit impulse. */
inline std::vector<double> impulseResponse(Ostrum::AudioProcessor& unit, int length)
{
    std::vector<double> impulse(static_cast<std::size_t>(length), 0.0);
    if (length > 0)
        impulse[0] = 1.0;
    return processMono(unit, impulse);
}

/** The response at frequency (Hz) of an impulse response sampled at rate: sum h[n] e^(-j w n). */
inline std::complex<double> responseOf(const std::vector<double>& h, double frequency, double rate)
{
    const double w = 2.0 * pi * frequency / rate;
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar(1.0, -w * static_cast<double>(n));
    return sum;
}

/** A section's response at frequency (Hz), from its coefficients and mix, at its own rate. */
inline std::complex<double> sectionResponse(const Ostrum::VicanekFilter<double>& s, double frequency)
{
    const double a[3] = { 1.0, s.a1, s.a2 };
    const double b[3] = { s.b0, s.b1, s.b2 };
    const double w = 2.0 * pi * frequency / static_cast<double>(s.sampleRate);
    const double mix = static_cast<double>(s.mix);
    return (1.0 - mix) + mix * FilterTestKit::digitalResponse(a, b, 2, w);
}

struct Response
{
    double magnitude = 0.0;
    double phase = 0.0; // radians, output against input

    double decibels() const { return FilterTestKit::decibels(magnitude); }
};

/** Drives the unit with amplitude * sin(w n) for settleSeconds, then fits a sin(w n) + b cos(w n)
    to the output over the next measureSeconds (at least 20 periods): the magnitude and phase of
    the unit at that frequency, whatever the ratio of frequency and rate. */
inline Response measureWithSine(Ostrum::AudioProcessor& unit, double frequency, double rate, double amplitude = 0.5,
                                double settleSeconds = 0.5, double measureSeconds = 0.1)
{
    const double w = 2.0 * pi * frequency / rate;
    const auto settle = static_cast<std::size_t>(settleSeconds * rate);
    const auto measure = static_cast<std::size_t>(std::max(measureSeconds * rate, 20.0 * rate / frequency));
    std::vector<double> in(settle + measure);
    for (std::size_t n = 0; n < in.size(); ++n)
        in[n] = amplitude * std::sin(w * static_cast<double>(n));
    const std::vector<double> out = processMono(unit, in);

    double ss = 0.0, sc = 0.0, cc = 0.0, ys = 0.0, yc = 0.0;
    for (std::size_t n = settle; n < in.size(); ++n)
    {
        const double s = std::sin(w * static_cast<double>(n));
        const double c = std::cos(w * static_cast<double>(n));
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += out[n] * s;
        yc += out[n] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return { std::hypot(a, b) / amplitude, std::atan2(b, a) };
}

/** Sets the unit to rate, resets it, feeds 50 ms of full-scale noise, then `seconds` of silence:
    every output sample must be finite and the last 10 ms below `floor` in magnitude. */
inline testing::AssertionResult decaysAndStaysFinite(Ostrum::AudioProcessor& unit, float rate, double seconds = 1.0, double floor = 1e-9)
{
    unit.setSampleRate(rate);
    unit.reset();
    const auto burst = static_cast<std::size_t>(0.05 * rate);
    std::vector<double> in = SignalKit::randomSignal<double>(burst, 7);
    in.resize(burst + static_cast<std::size_t>(seconds * rate), 0.0);
    const std::vector<double> out = processMono(unit, in);

    for (std::size_t n = 0; n < out.size(); ++n)
        if (!std::isfinite(out[n]))
            return testing::AssertionFailure() << "sample " << n << " is " << out[n] << " at " << rate << " Hz";
    const std::size_t tail = static_cast<std::size_t>(0.01 * rate);
    double peak = 0.0;
    for (std::size_t n = out.size() - tail; n < out.size(); ++n)
        peak = std::max(peak, std::abs(out[n]));
    if (peak >= floor)
        return testing::AssertionFailure() << "the tail still reaches " << peak << " after " << seconds << " s at " << rate << " Hz";
    return testing::AssertionSuccess();
}

} // namespace UnitTestKit
