#pragma once

// Circular delay lines, the comb-filter base built on them, and the low-frequency oscillator that
// modulates delay times.
//
// DelayLine<double> is the line of every delay, chorus, flanger, doubler and reverb element: a
// buffer of `capacity` samples with a write index and a read index `delay` samples behind it.
// Delay lengths are whole samples; users that read between samples interpolate themselves.
//
// DelayLine<float> is the cabinet stage's single-channel delay with a dry/wet mix (the instance
// type of its delay crossfader, also named DelayMixer<float>): it keeps its delay in samples and
// in milliseconds and reads either at a whole number of samples or, once its owner installs the
// interpolating read, at the fractional delay its milliseconds give.
//
// Both grow their buffer (zeroed, contents dropped) when a delay at or beyond the capacity is
// asked for. That allocation belongs to configuration: an owner whose delays change while the
// audio thread reads the line sizes it beforehand (setCapacity, ensureCapacity) and keeps the
// delays it sets below the capacity, so that a delay change only moves the read index.

#include "framework/core/AlignedBuffer.h"
#include "framework/dsp/FloatBufferRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Ostrum
{

/** Units of DelayLine::setDelayInUnits. */
enum DelayUnit : int
{
    delayInSamples = 0,
    delayInMilliseconds = 1,
    delayInSeconds = 2
};

/** ceil(value) as an int, or 0 when the result is negative, not finite or beyond the int range. */
inline int ceilToDelaySamples(double value) noexcept
{
    const double c = std::ceil(value);
    if (!(c >= 0.0) || c > static_cast<double>(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(c);
}

/** What both delay lines keep: the circular buffer of `capacity` samples, the read and write
    indices and the delay between them, with the accessors and the operations they share. */
template <typename T>
class DelayLineStorage
{
public:
    int getCapacity() const noexcept { return capacity; }
    int getDelay() const noexcept { return delay; }
    int getReadIndex() const noexcept { return readIndex; }
    int getWriteIndex() const noexcept { return writeIndex; }
    const T* getBuffer() const noexcept { return buffer.data(); }

protected:
    /** A zeroed buffer of newCapacity samples replaces the old one (configuration), allocated as
        a line's (AlignedBuffer::allocateLine). */
    void replaceBuffer(int newCapacity)
    {
        buffer.allocateLine(static_cast<std::size_t>(newCapacity));
        capacity = newCapacity;
    }

    /** The whole buffer zeroed, write index = delay, read index = 0. */
    void clearBuffer() noexcept
    {
        buffer.clear();
        writeIndex = delay;
        readIndex = 0;
    }

    /** The other line's indices and buffer contents; with another capacity only what fits is
        copied and the indices are wrapped into this capacity. */
    void copyStorage(const DelayLineStorage& other) noexcept;

    AlignedBuffer<T> buffer;
    int capacity = 0;
    int readIndex = 0;
    int writeIndex = 0;
    int delay = 0;
};

/** The double-precision delay line. */
template <typename T>
class DelayLine : public DelayLineStorage<T>
{
public:
    /** capacity = 2 * maxDelaySamples, zeroed; read index 0, write index maxDelaySamples, delay
        maxDelaySamples. A count below 1 gives a line of capacity 1 and delay 0. */
    DelayLine(int maxDelaySamples, float rate);

    /** What DelayLine (maxDelaySamples, rate) and then setCapacity (capacity) leave, with only the
        final buffer allocated: an owner that sizes its line at once does not zero a buffer of
        twice the delay first (the reverbs' lines, tens of megabytes an instance). */
    DelayLine(int maxDelaySamples, float rate, int capacity);

    /** Frees the buffer. */
    virtual ~DelayLine() = default;

    /** Zeroes the whole buffer; write index = delay, read index = 0. */
    virtual void clear();

    /** Write index = delay, read index = 0, the samples left as they are: for an owner that zeroes
        them itself, over several blocks (GradualLineClear). */
    void restartIndices() noexcept
    {
        writeIndex = delay;
        readIndex = 0;
    }

    /** Takes the other line's read and write indices and its buffer contents. Both lines must
        have the same capacity; with different capacities only what fits is copied and the
        indices are wrapped into this line's capacity. */
    virtual void copyFrom(const DelayLine& other);

    /** Nothing while samples is below the capacity; otherwise the capacity doubles until it
        exceeds samples and a zeroed buffer of that size replaces the old one (its contents are
        dropped), write index = the current delay, read index = 0. */
    void ensureCapacity(int samples);

    /** Makes the capacity exactly `samples` (at least delay + 1; nothing when it already is):
        a zeroed buffer replaces the old one, write index = delay, read index 0. For owners that
        size a line once for the longest delay they will ask for. */
    void setCapacity(int samples);

    /** Nothing when samples equals the delay; otherwise ensureCapacity (samples), read index =
        write index - samples (wrapped), delay = samples. A negative count is taken as 0. */
    void setDelaySamples(int samples);

    /** The value converted with lengthToSamples (double precision) at the line's rate, then setDelaySamples. */
    void setDelayInUnits(double value, int unit);

    /** Nothing when the rate is unchanged; otherwise the delay keeps its time in milliseconds
        (computed in single precision, never below 0), converted back with ceil at the new rate,
        set as setDelaySamples does when the count changes; the rate is stored in either case. */
    void setSampleRate(float rate);

    /** The delay setSampleRate (rate) would give. */
    int delayAtRate(float rate) const noexcept;

    /** What setSampleRate (rate) and then setCapacity (samples) leave, without the growth
        setSampleRate alone may allocate on the way (a longer delay at a higher rate): only the
        final buffer is allocated. An all-zero buffer may read from another place than after the
        two calls, which no output shows. Configuration. */
    void setSampleRateAndCapacity(float rate, int samples);

    float getSampleRate() const noexcept { return sampleRate; }
    using DelayLineStorage<T>::getBuffer;
    T* getBuffer() noexcept { return buffer.data(); }

    // ---- per-sample access ---------------------------------------------------------------------

    /** The sample at the read index (the input of `delay` samples ago once written). */
    T readDelayed() const noexcept { return buffer[readIndex]; }

    /** Stores x at the write index. */
    void write(T x) noexcept { buffer[writeIndex] = x; }

    /** Both indices advance by one, wrapping at the capacity. */
    void advance() noexcept
    {
        if (++readIndex >= capacity)
            readIndex = 0;
        if (++writeIndex >= capacity)
            writeIndex = 0;
    }

    /** Both indices advance by n >= 0, wrapping at the capacity: for an owner that read and
        wrote the next n samples of the buffer itself. */
    void advance(int n) noexcept
    {
        readIndex = static_cast<int>((static_cast<long long>(readIndex) + n) % capacity);
        writeIndex = static_cast<int>((static_cast<long long>(writeIndex) + n) % capacity);
    }

    /** write (x), then the delayed sample, then advance: a plain delay of `delay` samples. */
    T processSample(T x) noexcept
    {
        buffer[writeIndex] = x;
        const T y = buffer[readIndex];
        advance();
        return y;
    }

    /** The signal p samples before the write index (p > 0, held at capacity - 2), between whole
        samples linearly: a modulated read once the line has advanced. */
    T readBehind(double p) const noexcept
    {
        p = std::min(p, static_cast<double>(capacity - 2));
        const int k = static_cast<int>(p);
        const int j = writeIndex - k < 0 ? writeIndex - k + capacity : writeIndex - k;
        const int before = j == 0 ? capacity - 1 : j - 1;
        return buffer[j] + (buffer[before] - buffer[j]) * static_cast<T>(p - k);
    }

protected:
    using DelayLineStorage<T>::buffer;
    using DelayLineStorage<T>::capacity;
    using DelayLineStorage<T>::readIndex;
    using DelayLineStorage<T>::writeIndex;
    using DelayLineStorage<T>::delay;

    float sampleRate;
};

/** The float delay line with a dry/wet mix. */
template <>
class DelayLine<float> : public DelayLineStorage<float>
{
public:
    /** The per-sample operation: one input sample in, one output sample out. */
    using SampleOperation = float (*)(DelayLine<float>&, float);

    /** Parameter ids of setParameter and getParameter. */
    enum ParameterId
    {
        delayTimeMs = 0,
        delayTimeSamples = 1,
        mixParameter = 2
    };

    /** Rate stored; a zeroed buffer of 2m floats, capacity 2m; read index 0, write index m, delay
        m; mix 1; delay ms = max(0, m / rate * 1000); the integer read installed. A count below 1
        gives a line of capacity 1 and delay 0 (never a line without a buffer). */
    DelayLine(int maxDelaySamples, float rate);

    /** Frees the buffer. */
    virtual ~DelayLine() = default;

    /** The whole buffer zeroed, write index = delay, read index = 0. */
    virtual void reset();

    /** Read and write indices and the whole buffer taken from other. Both must have the same
        capacity; otherwise only what fits is copied and the indices are wrapped. */
    virtual void copyState(const DelayLine& other);

    /** out[i] = operation (in[i]); in and out may be the same buffer. With mix 0 the line only
        records its input (the output is the input); the integer read runs inline. */
    void process(const float* in, float* out, int n) noexcept;

    /** resize (n samples); delay ms = max(0, max(n, 1) / rate * 1000) (a delay of 0 samples
        reports the duration of one sample). */
    void setDelaySamples(int n);

    /** The value in whole samples (lengthToSamples in single precision). Nothing when that equals the delay.
        At or above the capacity the capacity doubles until it exceeds it and a zeroed buffer
        replaces the old one (write index = the old delay, read index 0). Then read index =
        write index - count (wrapped), delay = count. */
    void resize(double value, int unit);

    /** Nothing when unchanged; otherwise the delay keeps its time: ms = max(0, delay / rate *
        1000), resize (ceil (ms * rate' / 1000) samples), rate = rate'. Delay ms stays. */
    void setSampleRate(float rate);

    /** Id 0: delay in ms (samples = ceil(v * rate / 1000), then setDelaySamples); id 1: delay in
        samples (setDelaySamples (trunc v)); id 2: mix = v; others: nothing. A value that is not
        finite counts as 0 for ids 0 and 1. */
    void setParameter(int id, float value);

    /** Id 0: delay ms; id 1: ceil(delay ms * rate / 1000) (0 when out of range); id 2: mix;
        others: 0. */
    float getParameter(int id) const noexcept;

    /** The interpolating read instead of the integer read, or back. */
    void setInterpolatingRead(bool interpolating) noexcept { operation = interpolating ? &interpolatingRead : &integerRead; }

    /** The integer read: buffer[write] = x; d = buffer[read]; both indices advance; returns
        (1 - mix) x + mix d. */
    static float integerRead(DelayLine& line, float x) noexcept;

    /** The interpolating read: buffer[write] = x and both indices advance; D = delay ms * rate *
        0.001; the samples written trunc(D) and trunc(D) + 1 samples ago are blended with the
        fraction of D; returns (1 - mix) x + mix v. */
    static float interpolatingRead(DelayLine& line, float x) noexcept;

    float getSampleRate() const noexcept { return sampleRate; }

    /** Share of the delayed signal: 0 dry only, 1 delayed only. */
    float mix = 1.0f;

    /** Delay in milliseconds, never below 0; the interpolating read delays by this. */
    float delayMs = 0.0f;

    /** The per-sample operation that process runs (a plain function pointer, chosen by the
        owner). */
    SampleOperation operation = &integerRead;

private:
    float sampleRate;
};

/** The float line is the cabinet stage's delay mixer. */
template <typename T>
using DelayMixer = DelayLine<T>;

/** A delay line with two coefficients: the base of the all-pass filters, the reverbs' input
    filters and the nested all-pass chain elements, which add their processing laws. */
template <typename T>
class BaseCombFilter
{
public:
    /** A line of lengthSamples (DelayLine constructor) at the rate, and the two coefficients. */
    BaseCombFilter(int lengthSamples, T firstCoefficient, T secondCoefficient, float rate);

    /** Frees the line's buffer. */
    virtual ~BaseCombFilter() = default;

    /** Stores the rate and re-rates the line (its delay keeps its time in milliseconds). */
    virtual void setSampleRate(float rate);

    virtual T getCoefficient() const { return coefficientA; }
    virtual T getSecondCoefficient() const { return coefficientB; }
    virtual void setCoefficient(T value) { coefficientA = value; }
    virtual void setSecondCoefficient(T value) { coefficientB = value; }

    /** Clears the line. */
    virtual void clear() { line.clear(); }

    /** The line's copyFrom. */
    virtual void copyFrom(const BaseCombFilter& other) { line.copyFrom(other.line); }

    // The short names some owners use for the same operations.
    T getA() const { return getCoefficient(); }
    T getB() const { return getSecondCoefficient(); }
    void setA(T value) { setCoefficient(value); }
    void setB(T value) { setSecondCoefficient(value); }
    void reset() { clear(); }

    DelayLine<T>& getLine() noexcept { return line; }
    const DelayLine<T>& getLine() const noexcept { return line; }

protected:
    DelayLine<T> line;
    float sampleRate;
    T coefficientA;
    T coefficientB;
};

/** The low-frequency oscillator record. */
struct LowFrequencyOscillator
{
    enum Waveform
    {
        sine = 0,
        square = 1,
        risingSaw = 2,
        fallingSaw = 3,
        triangle = 4
    };

    int waveform = sine;    // 0..4; any other value gives 0
    double frequency = 1.0; // Hz
    float sampleRate = 44100.0f;
    double depth = 1.0;
    double offset = 0.0;
    double startPhase = 0.0; // 0..1; reset copies it into the phase
    int period = 44100;      // samples per cycle, sample rate / frequency truncated
    double phase = 0.0;      // 0..1
    double increment = 1.0 / 44100.0;

    /** The waveform's value at the current phase (before it advances), times depth plus
        offset; then the phase advances by the increment and drops its integer part once it
        reaches 1. */
    double nextValue() noexcept
    {
        const double p = phase;
        double value;
        switch (waveform)
        {
            case sine: value = std::sin(2.0 * 3.141592653589793 * p); break;
            case square: value = p < 0.5 ? 1.0 : -1.0; break;
            case risingSaw: value = 2.0 * p - 1.0; break;
            case fallingSaw: value = 1.0 - 2.0 * p; break;
            case triangle: value = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p; break;
            default: value = 0.0; break;
        }
        phase += increment;
        if (phase >= 1.0)
            phase -= std::trunc(phase);
        return value * depth + offset;
    }

    /** The phase advances as nextValue advances it, without computing a value. */
    void advance() noexcept
    {
        phase += increment;
        if (phase >= 1.0)
            phase -= std::trunc(phase);
    }

    /** nextValue when the value moves something, else only the advance and 0. */
    double step(bool moving) noexcept
    {
        if (moving)
            return nextValue();
        advance();
        return 0.0;
    }

    /** The two oscillators of a stereo pair step together; oscillators in step (isInStepWith)
        share one value, the second taking the first's phase. */
    static void stepPair(LowFrequencyOscillator& a, LowFrequencyOscillator& b, bool moving, bool inStep, double& valueA,
                         double& valueB) noexcept
    {
        if (moving && inStep)
        {
            valueA = valueB = a.nextValue();
            b.phase = a.phase;
            return;
        }
        valueA = a.step(moving);
        valueB = b.step(moving);
    }

    /** Same waveform, phase, increment, depth and offset: the next values are equal. */
    bool isInStepWith(const LowFrequencyOscillator& other) const noexcept
    {
        return waveform == other.waveform && phase == other.phase && increment == other.increment && depth == other.depth
               && offset == other.offset;
    }

    /** Stores the frequency and recomputes period and increment from the stored rate. */
    void setFrequency(double hz) noexcept
    {
        frequency = hz;
        updatePeriod();
    }

    /** Stores the rate and recomputes period and increment from the stored frequency. */
    void setSampleRate(float rate) noexcept
    {
        sampleRate = rate;
        updatePeriod();
    }

    /** period = trunc(rate / frequency), increment = 1 / (rate / frequency). A frequency or rate
        that gives no finite positive period stops the oscillator (period 0, increment 0). */
    void updatePeriod() noexcept
    {
        const double samplesPerCycle = static_cast<double>(sampleRate) / frequency;
        if (!(samplesPerCycle > 0.0) || !std::isfinite(samplesPerCycle))
        {
            period = 0;
            increment = 0.0;
            return;
        }
        const double whole = std::trunc(samplesPerCycle);
        period = whole > static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : static_cast<int>(whole);
        increment = 1.0 / samplesPerCycle;
    }

    /** The phase takes the start phase. */
    void resetPhase() noexcept { phase = startPhase; }
};

extern template class DelayLineStorage<double>;
extern template class DelayLineStorage<float>;
extern template class DelayLine<double>;
extern template class BaseCombFilter<double>;

} // namespace Ostrum
