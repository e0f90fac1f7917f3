#pragma once

// The modulated delay line of the chorus and the flanger: a delay line whose output tap is swept
// by a low-frequency oscillator between the sample just written and `depth` of the line's delay,
// with a feedback path taken at the line's fixed delay and a wet/dry mix of its own.
//
// Also the oscillator conventions every modulation unit shares: the oscillator swings 0 .. 1
// (wave depth and offset 0.5), and a normalised "Waveform" value picks one of its five shapes.

#include "framework/dsp/DelayLine.h"

#include <algorithm>

namespace Ostrum
{

/** The oscillator of the modulation units: waveform, rate in Hz and sample rate, wave depth and
    offset 0.5 (output 0 .. 1), phase offset and phase 0. */
LowFrequencyOscillator makeModulationOscillator(int waveform, double rateHz, float sampleRate) noexcept;

/** The waveform a normalised "Waveform" value selects: int(v * 5), with 5 (v = 1) taken as the
    triangle. */
int waveformFromNormalised(float value) noexcept;

/** Moves the oscillator's phase by the change of its phase offset (wrapped into 0 .. 1) and
    stores the new offset: a second oscillator set 0.5 ahead runs half a period away. */
void setPhaseOffset(LowFrequencyOscillator& oscillator, double offset) noexcept;

/** The sample c samples behind the write index of a circular buffer, 1 <= c, interpolated
    linearly towards the older neighbour: with the write index already past the newest sample,
    c = 1 reads the newest sample itself. */
template <typename T>
inline T readBehindWriteIndex(const T* buffer, int size, int writeIndex, T c) noexcept
{
    const int e = static_cast<int>(c);
    int p = writeIndex - e;
    if (p < 0)
        p += size;
    const T frac = c - static_cast<T>(e);
    const T a = buffer[p];
    const T older = buffer[p == 0 ? size - 1 : p - 1];
    return a + (older - a) * frac;
}

template <typename T>
class ModulatedDelayLine : public DelayLine<T>
{
public:
    /** A line of D = max(0, ceil(sampleRate * maxDelayMs / 1000)) samples of delay in a zeroed
        buffer of 2D (the delay starts at the maximum), and its oscillator, depth, feedback and
        mix. */
    ModulatedDelayLine(int waveform, double rateHz, T depth, T feedback, T mix, double maxDelayMs, float sampleRate);

    /** Configuration: the line keeps its delay in milliseconds at the new rate, the oscillator
        its rate in Hz, and the buffer grows (zeroed) to twice maxDelayMs at that rate, so that
        later delay changes up to maxDelayMs never reallocate. */
    void setSampleRate(float rate, double maxDelayMs);

    /** The delay in samples, limited to what the buffer holds without growing (never
        allocates, so it may run on the audio thread). */
    void setDelayWithinCapacity(int samples) noexcept { this->setDelaySamples(std::clamp(samples, 0, this->capacity / 2)); }

    /** One sample through the line: the input plus the feedback read at the fixed delay is
        written, both indices advance, and the output is the sample `oscillator * depth * delay`
        samples old (interpolated linearly), mixed with the input. */
    T processSample(T x) noexcept
    {
        T* b = this->getBuffer();
        const int size = this->capacity;
        b[this->writeIndex] = b[this->readIndex] * feedback + x;
        this->advance();

        const T m = static_cast<T>(oscillator.nextValue());
        const T wet = readBehindWriteIndex(b, size, this->writeIndex, m * depth * static_cast<T>(this->delay) + T(1));
        return wet * mix + (T(1) - mix) * x;
    }

    LowFrequencyOscillator oscillator;
    T depth;    // share of the delay the tap sweeps
    T mix;      // wet share of the line's own output
    T feedback; // gain of the path from the fixed delay back to the input
};

extern template class ModulatedDelayLine<double>;

} // namespace Ostrum
