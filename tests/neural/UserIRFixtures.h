#pragma once

// Impulse-response files for the user impulse-response tests: 32-bit float WAV and AIFF images of
// a given channel count and rate, and a decaying response whose main peak is positive or
// negative.

#include "dsp/AudioFileFixtures.h"

#include <cmath>
#include <string>
#include <vector>

namespace UserIRFixtures
{

/** A WAV (or, with aiff, an AIFF-C "fl32") image of the interleaved samples. */
inline std::string floatFile(const std::vector<float>& interleaved, unsigned channels, uint32_t rate, bool aiff = false)
{
    using namespace AudioFixtures;
    const auto frames = static_cast<uint32_t>(interleaved.size() / channels);
    std::vector<Chunk> chunks;
    if (aiff)
    {
        chunks.push_back({ "COMM", commPayload(channels, frames, 32, rate, "fl32") });
        chunks.push_back({ "SSND", ssndPayload(encodeFloats(interleaved, true)) });
    }
    else
    {
        chunks.push_back({ "fmt ", fmtPayload(3, channels, rate, 4 * channels, 32) });
        chunks.push_back({ "data", encodeFloats(interleaved, false) });
    }
    const Bytes image = aiff ? container("FORM", "AIFC", chunks, true) : riff(chunks);
    return std::string(image.begin(), image.end());
}

/** n samples of a decaying ring whose largest sample (at index 2) is +1, or -1 when inverted,
    with a smaller opposite swing at index 3. */
inline std::vector<float> response(int n, bool inverted = false)
{
    std::vector<float> r(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        r[static_cast<std::size_t>(i)] = 0.3f * std::exp(-0.01f * static_cast<float>(i)) * std::cos(0.3f * static_cast<float>(i));
    r[2] = 1.0f;
    r[3] = -0.6f;
    if (inverted)
        for (float& x : r)
            x = -x;
    return r;
}

/** Two channels interleaved: left, then right per frame. */
inline std::vector<float> interleave(const std::vector<float>& left, const std::vector<float>& right)
{
    std::vector<float> out;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        out.push_back(left[i]);
        out.push_back(right[i]);
    }
    return out;
}

} // namespace UserIRFixtures
