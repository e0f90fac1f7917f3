#pragma once

#include "framework/core/Uncopyable.h"

namespace Ostrum
{

template <typename T>
class DelayLine;

/** The float delay line as the crossfaded delay stage of the cabinet units uses it. */
template <typename T>
using DelayMixer = DelayLine<T>;

/*
    A single-channel circular delay with a dry/wet mix: y = (1 - mix) * x + mix * x delayed. The
    delay is held in samples and in milliseconds. Setting a delay at or beyond the capacity grows
    the buffer by doubling (and clears it): owners that run the line on the audio thread size it
    for their longest delay beforehand, so that a parameter change there never allocates.

    Reads are by whole samples, or, once the owner installs it, fractional with linear
    interpolation at the delay in milliseconds.

    Parameters by id: 0 delay in ms (set: ceil(v * rate / 1000) samples; get: the delay in ms),
    1 delay in samples (set: trunc(v); get: ceil(ms * rate / 1000)), 2 mix; other ids do nothing
    and read 0.
*/
template <>
class DelayLine<float> : public Uncopyable
{
public:
    /** A buffer of 2m zeroed samples (none for 2m <= 0), delay m, mix 1, integer read. */
    DelayLine(int m, float rate);
    virtual ~DelayLine();

    /** out[i] = the per-sample operation of in[i]; in and out may be the same buffer. */
    void process(const float* in, float* out, int n) noexcept;

    /** Delay of n samples; the delay in ms becomes max(n, 1) / rate * 1000 (a delay of 0 reports
        one sample's duration). */
    void setDelaySamples(int n);

    /** The value converted to whole samples (unit 0 samples, 1 ms, 2 seconds; ceil, 0 when
        negative, not finite or beyond the int range). The same delay changes nothing; one at or
        above the capacity doubles the capacity until it exceeds it, with a new zeroed buffer
        (earlier contents are lost). */
    void resize(float value, int unit);

    /** Keeps the delay's duration: the delay in samples is re-derived for the new rate (the delay
        in ms stays as it was). */
    void setSampleRate(float rate);

    void setParameter(int id, float value);
    float getParameter(int id) const noexcept;

    /** Zeroes the whole buffer; write index = delay, read index = 0. */
    virtual void reset() noexcept;

    /** Takes the other line's indices and buffer contents. Lines of different capacities are
        left unchanged. */
    virtual void copyState(const DelayLine& other) noexcept;

    /** Installs the fractional read with linear interpolation (true) or the integer read. */
    void setInterpolatingRead(bool interpolating) noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    int getCapacity() const noexcept { return capacity; }
    int getDelay() const noexcept { return delay; }
    float getDelayMs() const noexcept { return delayMs; }
    float getMix() const noexcept { return mix; }
    int getReadIndex() const noexcept { return readIndex; }
    int getWriteIndex() const noexcept { return writeIndex; }
    const float* getBuffer() const noexcept { return buffer; }

private:
    using Operation = float (*)(DelayLine&, float) noexcept;

    static float integerRead(DelayLine& line, float x) noexcept;
    static float interpolatingRead(DelayLine& line, float x) noexcept;

    float sampleRate;
    float* buffer = nullptr;
    int capacity = 0;
    int readIndex = 0;
    int writeIndex = 0;
    int delay = 0;
    float mix = 1.0f;
    float delayMs = 0.0f;
    Operation perSample = &integerRead;
};

} // namespace Ostrum
