#pragma once

// What the trace player, matching and test-tone tests share: a small generated model, averaged
// spectra as the player's matching measures them, and compensation texts.

#include "framework/core/Base64.h"
#include "framework/dsp/Accumulators.h"
#include "tests/neural/NeuralTestKit.h"

#include <cmath>
#include <string>
#include <vector>

namespace TracePlayerTestKit
{

// A small two-array model made at `rate`.
inline std::string smallModelText(double rate)
{
    NeuralTestKit::DocumentOptions options;
    options.sampleRate = rate;
    return NeuralTestKit::makeModelDocument({ { 1, 1, 4, 6, 3, { 1, 2, 4 }, false }, { 6, 1, 1, 4, 2, { 1, 8 }, true } }, 3, options)
        .dump();
}

// The average magnitude spectrum in dB of x[begin, end) on 2048-sample Hann frames (1025 bins).
inline std::vector<double> spectrumDb(const std::vector<double>& x, std::size_t begin, std::size_t end)
{
    Ostrum::SpectrumAccumulator<double> accumulator(2048, 10);
    accumulator.push(x.data() + begin, static_cast<int>(end - begin));
    std::vector<double> packed(2050);
    double* out = packed.data();
    accumulator.getResult(&out);
    std::vector<double> dB(1025);
    for (int k = 0; k <= 1024; ++k)
        dB[(size_t)k] = 20.0 * std::log10(packed[(size_t)(2 * k)] + 1e-30);
    return dB;
}

// The samples followed by zeros up to 64 (the length of the convolver's own unit impulse).
inline std::vector<float> padded(std::vector<float> samples)
{
    if (samples.size() < 64)
        samples.resize(64, 0.0f);
    return samples;
}

// A compensation text: the response's rate, then its samples (padded).
inline Ostrum::String compensationText(float responseRate, const std::vector<float>& response)
{
    std::vector<float> samples = padded(response);
    samples.insert(samples.begin(), responseRate);
    return Ostrum::String::fromOwnedBuffer(Ostrum::encodeBase64(
        reinterpret_cast<const uint8_t*>(samples.data()), static_cast<int64_t>(samples.size() * sizeof(float)), Ostrum::base64Alphabet));
}

} // namespace TracePlayerTestKit
