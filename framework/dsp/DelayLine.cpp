/*
 * Records samples into a circular buffer and plays them back `delay` samples later, for a double
 * line, a float line with a dry/wet mix and a comb-filter base. The invariant is that both indices
 * stay within 0..capacity - 1, with the read index trailing the write index by `delay`, wrapped. A
 * new delay normally moves just the read index; one that reaches the capacity first swaps in a
 * zeroed buffer. Rate changes convert the delay with the old rate, then store the new one. Nothing
 * here locks, so configuration must not overlap processing.
 */
#include "framework/dsp/DelayLine.h"

#include <algorithm>
#include <cstring>

namespace Ostrum
{

namespace
{

// The capacity after growth for a delay of `samples`: the current capacity (at least 1) doubled
// until it exceeds samples.
int grownCapacity(int current, int samples) noexcept
{
    // Capping the request one below the int maximum keeps the result above it even when the last
    // line saturates.
    samples = std::min(samples, std::numeric_limits<int>::max() - 1);
    std::int64_t c = std::max(current, 1);
    // Equality also doubles, because a delay equal to the capacity would wrap onto the write
    // index: current 8 and samples 16 give 32. The 64-bit counter cannot overflow here.
    while (c <= samples)
        c *= 2;
    return static_cast<int>(std::min<std::int64_t>(c, std::numeric_limits<int>::max()));
}

int wrapIndex(std::int64_t index, int capacity) noexcept
{
    // C++ remainders keep the sign of the dividend: with capacity 8, index -3 leaves -3 and
    // becomes 5. The capacity must be at least 1.
    index %= capacity;
    return static_cast<int>(index < 0 ? index + capacity : index);
}

// The capacity and the delay DelayLine (maxDelaySamples, rate) gives.
struct ConstructedSize
{
    int capacity;
    int delay;
};

ConstructedSize constructedSize(int maxDelaySamples) noexcept
{
    if (maxDelaySamples < 1)
        return { 1, 0 };
    const int twice =
        static_cast<int>(std::min<std::int64_t>(2 * static_cast<std::int64_t>(maxDelaySamples), std::numeric_limits<int>::max()));
    // The delay must stay below the capacity. The minimum bites only when doubling saturates; a
    // count of 1 gives capacity 2, delay 1.
    return { twice, std::min(maxDelaySamples, twice - 1) };
}

} // namespace

// ---- DelayLineStorage ----------------------------------------------------------------------------

template <typename T>
void DelayLineStorage<T>::copyStorage(const DelayLineStorage& other) noexcept
{
    // std::copy must not be given a destination inside its own source range, so copying a line
    // onto itself stops here.
    if (&other == this)
        return;
    const int n = std::min(capacity, other.capacity);
    std::copy(other.buffer.data(), other.buffer.data() + n, buffer.data());
    // Wrapping changes nothing at equal capacities; in a smaller buffer it keeps the indices in
    // range. `delay` is not copied.
    readIndex = wrapIndex(other.readIndex, capacity);
    writeIndex = wrapIndex(other.writeIndex, capacity);
}

template class DelayLineStorage<double>;
template class DelayLineStorage<float>;

// ---- DelayLine<double> ---------------------------------------------------------------------------

template <typename T>
DelayLine<T>::DelayLine(int maxDelaySamples, float rate) : DelayLine(maxDelaySamples, rate, constructedSize(maxDelaySamples).capacity)
{
}

template <typename T>
DelayLine<T>::DelayLine(int maxDelaySamples, float rate, int samples) : sampleRate(rate)
{
    delay = constructedSize(maxDelaySamples).delay;
    // At least delay + 1 samples, so that the write index set next lies inside the buffer: a delay
    // of 100 with 50 requested allocates 101.
    this->replaceBuffer(std::max(samples, delay + 1));
    writeIndex = delay;
    readIndex = 0;
}

template <typename T>
void DelayLine<T>::clear()
{
    this->clearBuffer();
}

template <typename T>
void DelayLine<T>::copyFrom(const DelayLine& other)
{
    this->copyStorage(other);
}

template <typename T>
void DelayLine<T>::ensureCapacity(int samples)
{
    if (samples < capacity)
        return;
    this->replaceBuffer(grownCapacity(capacity, samples));
    // The old delay is still in force here; setDelaySamples places the read index for the new one
    // afterwards.
    writeIndex = delay;
    readIndex = 0;
}

template <typename T>
void DelayLine<T>::setCapacity(int samples)
{
    samples = std::max(samples, delay + 1);
    if (samples == capacity)
        return;
    this->replaceBuffer(samples);
    writeIndex = delay;
    readIndex = 0;
}

template <typename T>
void DelayLine<T>::setDelaySamples(int samples)
{
    samples = std::max(samples, 0);
    if (samples == delay)
        return;
    ensureCapacity(samples);
    // Computed after any growth, since that resets the write index and the capacity. With write
    // index 2, capacity 8 and 5 samples, -3 wraps to 5. Without growth the recorded samples
    // survive.
    readIndex = wrapIndex(static_cast<std::int64_t>(writeIndex) - samples, capacity);
    delay = samples;
}

template <typename T>
void DelayLine<T>::setDelayInUnits(double value, int unit)
{
    setDelaySamples(lengthToSamples(value, unit, sampleRate));
}

template <typename T>
int DelayLine<T>::delayAtRate(float rate) const noexcept
{
    // Skips the trip through milliseconds, where rounding followed by ceil could add a sample.
    if (rate == sampleRate)
        return delay;
    const float ms = std::max(0.0f, static_cast<float>(delay) / sampleRate * 1000.0f);
    return lengthToSamples(ms, delayInMilliseconds, rate);
}

template <typename T>
void DelayLine<T>::setSampleRate(float rate)
{
    if (rate == sampleRate)
        return;
    // Must run before the new rate is stored, because the conversion to milliseconds divides by
    // the old one.
    const int samples = delayAtRate(rate);
    if (samples != delay)
        setDelaySamples(samples);
    sampleRate = rate;
}

template <typename T>
void DelayLine<T>::setSampleRateAndCapacity(float rate, int samples)
{
    const int converted = std::max(delayAtRate(rate), 0);
    samples = std::max(samples, converted + 1);
    if (samples != capacity)
    {
        this->replaceBuffer(samples);
        delay = converted;
        writeIndex = delay;
        readIndex = 0;
    }
    else if (converted != delay)
        setDelaySamples(converted);
    sampleRate = rate;
}

template class DelayLine<double>;

// ---- DelayLine<float> ----------------------------------------------------------------------------

DelayLine<float>::DelayLine(int maxDelaySamples, float rate) : sampleRate(rate)
{
    if (maxDelaySamples < 1)
    {
        replaceBuffer(1);
        delay = 0;
    }
    else
    {
        replaceBuffer(
            static_cast<int>(std::min<std::int64_t>(2 * static_cast<std::int64_t>(maxDelaySamples), std::numeric_limits<int>::max())));
        // Reads the capacity that replaceBuffer has just set, so the allocation has to come first.
        delay = std::min(maxDelaySamples, capacity - 1);
    }
    readIndex = 0;
    writeIndex = delay;
    delayMs = std::max(0.0f, static_cast<float>(std::max(maxDelaySamples, 0)) / sampleRate * 1000.0f);
}

void DelayLine<float>::reset() { clearBuffer(); }

void DelayLine<float>::copyState(const DelayLine& other) { copyStorage(other); }

void DelayLine<float>::setDelaySamples(int n)
{
    resize(static_cast<double>(n), delayInSamples);
    // Follows the requested count, with 0 treated as 1, so the interpolating read still delays by
    // about one sample when `delay` is 0.
    delayMs = std::max(0.0f, static_cast<float>(std::max(n, 1)) / sampleRate * 1000.0f);
}

void DelayLine<float>::resize(double value, int unit)
{
    const int c = lengthToSamples(static_cast<float>(value), unit, sampleRate);
    if (c == delay)
        return;
    if (c >= capacity)
    {
        replaceBuffer(grownCapacity(capacity, c));
        writeIndex = delay;
        readIndex = 0;
    }
    // The write index stays put unless the buffer grew, so a delay change within the capacity
    // keeps the recorded signal.
    readIndex = wrapIndex(static_cast<std::int64_t>(writeIndex) - c, capacity);
    delay = c;
}

void DelayLine<float>::setSampleRate(float rate)
{
    if (rate == sampleRate)
        return;
    const float ms = std::max(0.0f, static_cast<float>(delay) / sampleRate * 1000.0f);
    // `delayMs` is left alone: the interpolating read multiplies it by the current rate, so its
    // delay keeps the same time.
    resize(static_cast<double>(lengthToSamples(ms, delayInMilliseconds, rate)), delayInSamples);
    sampleRate = rate;
}

void DelayLine<float>::setParameter(int id, float value)
{
    if (!std::isfinite(value) && (id == delayTimeMs || id == delayTimeSamples))
        value = 0.0f;
    switch (id)
    {
        // The stored milliseconds come from the rounded-up count: 10.01 ms at 48000 Hz is 480.48
        // samples, hence 481, and reads back as about 10.02 ms.
        case delayTimeMs: setDelaySamples(lengthToSamples(value, delayInMilliseconds, sampleRate)); break;
        case delayTimeSamples:
        {
            const float whole = std::trunc(value);
            // Converting an out-of-range float to int is undefined, so such values become 0. The
            // bound is 2^31 because the int maximum has no exact float.
            const int n = whole >= 0.0f && whole < 2147483648.0f ? static_cast<int>(whole) : 0;
            setDelaySamples(n);
            break;
        }
        case mixParameter: mix = value; break;
        default: break;
    }
}

float DelayLine<float>::getParameter(int id) const noexcept
{
    switch (id)
    {
        case delayTimeMs: return delayMs;
        case delayTimeSamples: return static_cast<float>(lengthToSamples(delayMs, delayInMilliseconds, sampleRate));
        case mixParameter: return mix;
        default: return 0.0f;
    }
}

void DelayLine<float>::process(const float* in, float* out, int n) noexcept
{
    if (n <= 0)
        return;
    float* b = buffer.data();
    if (mix == 0.0f)
    {
        // Dry only (the cabinet's delay while it is switched off): nothing read is heard, but the
        // line keeps recording, so that switching it on plays what came before.
        for (int done = 0; done < n;)
        {
            // Each copy stops at the buffer's end: with capacity 8, write index 6 and n = 5, it
            // copies 2 samples, wraps, then copies 3.
            const int k = std::min(n - done, capacity - writeIndex);
            std::memcpy(b + writeIndex, in + done, static_cast<std::size_t>(k) * sizeof(float));
            writeIndex += k;
            if (writeIndex >= capacity)
                writeIndex = 0;
            done += k;
        }
        // Advances by the same n as the write index, so the gap between them is intact when the
        // mix is raised again.
        readIndex = static_cast<int>((static_cast<std::int64_t>(readIndex) + n) % capacity);
        if (in != out)
            std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(float));
        return;
    }
    if (operation != &integerRead)
    {
        for (int i = 0; i < n; ++i)
            out[i] = operation(*this, in[i]);
        return;
    }
    // integerRead with the indices in locals.
    int w = writeIndex, r = readIndex;
    const int cap = capacity;
    const float wet = mix, dry = 1.0f - mix;
    for (int i = 0; i < n; ++i)
    {
        // The input is read before out[i] is stored, which lets both pointers name the same
        // buffer.
        const float x = in[i];
        b[w] = x;
        // Reading after the write makes a delay of 0 return the current input, as the indices then
        // coincide.
        const float d = b[r];
        if (++r >= cap)
            r = 0;
        if (++w >= cap)
            w = 0;
        out[i] = dry * x + wet * d;
    }
    writeIndex = w;
    readIndex = r;
}

// Holds the same arithmetic as the inlined loop in process; a change to one must be made in the
// other.
float DelayLine<float>::integerRead(DelayLine& line, float x) noexcept
{
    float* b = line.buffer.data();
    b[line.writeIndex] = x;
    const float d = b[line.readIndex];
    if (++line.readIndex >= line.capacity)
        line.readIndex = 0;
    if (++line.writeIndex >= line.capacity)
        line.writeIndex = 0;
    return (1.0f - line.mix) * x + line.mix * d;
}

float DelayLine<float>::interpolatingRead(DelayLine& line, float x) noexcept
{
    float* b = line.buffer.data();
    const int cap = line.capacity;
    const int written = line.writeIndex; // where x goes: the sample written 0 samples ago
    b[written] = x;
    // This read does not use the read index, but advancing it lets the integer read be reinstalled
    // with its delay intact.
    if (++line.readIndex >= cap)
        line.readIndex = 0;
    if (++line.writeIndex >= cap)
        line.writeIndex = 0;

    const float D = line.delayMs * line.sampleRate * 0.001f;
    // The two samples blended must both still be in the buffer: at most capacity - 1 samples ago.
    float e = std::trunc(D);
    // At 48000 Hz, 0.05 ms gives D = 2.4: the samples 2 and 3 back are weighted 0.6 and 0.4.
    float frac = D - e;
    // Written as a negation so that NaN is caught too.
    if (!(e >= 0.0f))
    {
        e = 0.0f;
        frac = 0.0f;
    }
    // The comparison is made in float first, so a huge or infinite D never reaches the int
    // conversion.
    int whole = e < static_cast<float>(cap - 1) ? static_cast<int>(e) : cap - 1;
    if (whole >= cap - 1)
    {
        // Holds the read at the oldest sample: with capacity 8, whole 6 and fraction 1 select the
        // one 7 back. A capacity of 1 leaves just the current input.
        whole = std::max(cap - 2, 0);
        frac = cap >= 2 ? 1.0f : 0.0f;
    }
    int i0 = written - whole;
    // One addition is enough, since `whole` is below the capacity.
    if (i0 < 0)
        i0 += cap;
    int i1 = i0 - 1;
    if (i1 < 0)
        i1 += cap;
    const float s0 = b[i0];
    const float s1 = b[i1];
    const float v = s0 + (s1 - s0) * frac;
    return (1.0f - line.mix) * x + line.mix * v;
}

// ---- BaseCombFilter ------------------------------------------------------------------------------

template <typename T>
BaseCombFilter<T>::BaseCombFilter(int lengthSamples, T firstCoefficient, T secondCoefficient, float rate)
    : line(lengthSamples, rate), sampleRate(rate), coefficientA(firstCoefficient), coefficientB(secondCoefficient)
{
}

template <typename T>
void BaseCombFilter<T>::setSampleRate(float rate)
{
    sampleRate = rate;
    // This can reallocate and silence the line: one built for 100 samples has capacity 200, which
    // doubling the rate already reaches.
    line.setSampleRate(rate);
}

// The member templates are defined in this source file, so another sample type needs its own
// instantiation here.
template class BaseCombFilter<double>;

} // namespace Ostrum
