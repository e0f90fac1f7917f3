#pragma once

// A quarter second of a 220 Hz sine through a processor, and how far two such renders differ: the
// end-to-end tests' way of telling that a load changed the sound.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace UiHarness
{

/** The left output of a 220 Hz sine at the given peak played through the prepared processor. */
template <typename Processor>
std::vector<float> renderSine(Processor& processor, double rate, int block, float peak = 0.2f)
{
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    std::vector<float> out;
    double phase = 0.0;
    for (int b = 0; b < static_cast<int>(rate / 4) / block; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto s = static_cast<float>(peak * std::sin(phase));
            phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / rate;
            buffer.setSample(0, i, s);
            buffer.setSample(1, i, s);
        }
        processor.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
    }
    return out;
}

/** The RMS difference of the second halves (past the processors' settling) of two renders. */
inline double rmsDifferenceOfTails(const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    const size_t from = a.size() / 2;
    for (size_t i = from; i < a.size() && i < b.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / static_cast<double>(a.size() - from));
}

} // namespace UiHarness
