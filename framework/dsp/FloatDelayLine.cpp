#include "framework/dsp/FloatDelayLine.h"

#include "framework/dsp/FloatBufferRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Ostrum
{

DelayLine<float>::DelayLine(int m, float rate) : sampleRate(rate)
{
    const long long doubled = 2LL * static_cast<long long>(m);
    if (doubled > 0 && doubled <= 0x7fffffffLL)
    {
        buffer = allocateAlignedFloats(static_cast<int>(doubled));
        capacity = static_cast<int>(doubled);
    }
    readIndex = 0;
    writeIndex = m;
    delay = m;
    delayMs = std::max(0.0f, static_cast<float>(m) / rate * 1000.0f);
    if (!(delayMs >= 0.0f))
        delayMs = 0.0f;
}

DelayLine<float>::~DelayLine() { std::free(buffer); }

void DelayLine<float>::process(const float* in, float* out, int n) noexcept
{
    if (capacity <= 0)
    {
        // No buffer: only the dry share can be given (a line of no length delays by 0).
        for (int i = 0; i < n; ++i)
            out[i] = in[i];
        return;
    }
    const Operation op = perSample;
    for (int i = 0; i < n; ++i)
        out[i] = op(*this, in[i]);
}

void DelayLine<float>::setDelaySamples(int n)
{
    resize(static_cast<float>(n), 0);
    delayMs = std::max(0.0f, static_cast<float>(std::max(n, 1)) / sampleRate * 1000.0f);
    if (!(delayMs >= 0.0f))
        delayMs = 0.0f;
}

void DelayLine<float>::resize(float value, int unit)
{
    const int c = lengthToSamples(value, unit, sampleRate);
    if (c == delay)
        return;
    if (c >= capacity)
    {
        long long grown = std::max(capacity, 1);
        while (grown <= c)
            grown *= 2;
        grown = std::min<long long>(grown, 0x7fffffffLL);
        float* fresh = allocateAlignedFloats(static_cast<int>(grown));
        std::free(buffer);
        buffer = fresh;
        capacity = static_cast<int>(grown);
        writeIndex = std::min(std::max(delay, 0), capacity - 1);
        readIndex = 0;
    }
    readIndex = writeIndex - c;
    if (readIndex < 0)
        readIndex += capacity;
    delay = c;
}

void DelayLine<float>::setSampleRate(float rate)
{
    if (rate == sampleRate)
        return;
    const float ms = std::max(0.0f, static_cast<float>(delay) / sampleRate * 1000.0f);
    resize(static_cast<float>(lengthToSamples(ms, 1, rate)), 0);
    sampleRate = rate;
}

void DelayLine<float>::setParameter(int id, float value)
{
    switch (id)
    {
        case 0: setDelaySamples(lengthToSamples(value, 1, sampleRate)); break;
        case 1:
        {
            // trunc, with values outside the int range (and NaN) taken as no delay.
            const int samples = (value >= 0.0f && value < 2147483648.0f) ? static_cast<int>(value) : 0;
            setDelaySamples(samples);
            break;
        }
        case 2: mix = value; break;
        default: break;
    }
}

float DelayLine<float>::getParameter(int id) const noexcept
{
    switch (id)
    {
        case 0: return delayMs;
        case 1: return static_cast<float>(lengthToSamples(delayMs, 1, sampleRate));
        case 2: return mix;
        default: return 0.0f;
    }
}

void DelayLine<float>::reset() noexcept
{
    if (buffer != nullptr)
        std::memset(buffer, 0, static_cast<std::size_t>(capacity) * sizeof(float));
    writeIndex = std::min(delay, std::max(capacity - 1, 0));
    readIndex = 0;
}

void DelayLine<float>::copyState(const DelayLine& other) noexcept
{
    if (&other == this || other.capacity != capacity)
        return;
    readIndex = other.readIndex;
    writeIndex = other.writeIndex;
    if (buffer != nullptr)
        std::memcpy(buffer, other.buffer, static_cast<std::size_t>(capacity) * sizeof(float));
}

void DelayLine<float>::setInterpolatingRead(bool interpolating) noexcept
{
    perSample = interpolating ? &interpolatingRead : &integerRead;
}

float DelayLine<float>::integerRead(DelayLine& line, float x) noexcept
{
    float* b = line.buffer;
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
    float* b = line.buffer;
    const int cap = line.capacity;
    b[line.writeIndex] = x;
    // The sample just written sits at position newest.
    const int newest = line.writeIndex;
    if (++line.readIndex >= cap)
        line.readIndex = 0;
    if (++line.writeIndex >= cap)
        line.writeIndex = 0;

    float delaySamples = line.delayMs * line.sampleRate * 0.001f;
    // Both taps stay inside the buffer (and a NaN becomes no delay).
    const float limit = static_cast<float>(std::max(cap - 2, 0));
    if (!(delaySamples >= 0.0f))
        delaySamples = 0.0f;
    delaySamples = std::min(delaySamples, limit);
    const int e = static_cast<int>(delaySamples);
    const float frac = delaySamples - static_cast<float>(e);
    int p0 = newest - e;
    if (p0 < 0)
        p0 += cap;
    int p1 = p0 - 1;
    if (p1 < 0)
        p1 += cap;
    const float s0 = b[p0];
    const float s1 = b[p1];
    const float v = s0 + (s1 - s0) * frac;
    return (1.0f - line.mix) * x + line.mix * v;
}

} // namespace Ostrum
