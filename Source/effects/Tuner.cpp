#include "Source/effects/Tuner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Ostrum
{

namespace
{
// The window and hop multiplier at a rate: max(1, trunc(fs / 44100)).
int windowScale(float rate) noexcept
{
    const double k = std::floor((double)rate / 44100.0);
    return k >= 1.0 && k <= 64.0 ? static_cast<int>(k) : 1;
}
} // namespace

template <typename T>
const String& Tuner<T>::getNoteName(int index)
{
    static const std::array<String, noteCount> names = [] {
        static const char* const letters[12] = { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };
        std::array<String, noteCount> table;
        int octave = 0;
        for (int i = 0; i < noteCount; ++i)
        {
            const char* letter = letters[i % 12];
            if (letter[0] == 'C' && letter[1] == '\0')
                ++octave;
            // The octave number follows the letter; a sharp comes after the octave number.
            std::string name(1, letter[0]);
            name += std::to_string(octave);
            if (letter[1] == '#')
                name += '#';
            table[static_cast<std::size_t>(i)] = String::fromUTF8(name.c_str());
        }
        return table;
    }();
    return names[static_cast<std::size_t>(std::clamp(index, 0, noteCount - 1))];
}

template <typename T>
Tuner<T>::Tuner(float rate, double referencePitch) : sampleRate(rate)
{
    for (int i = 0; i < noteCount; ++i)
        ranges[static_cast<std::size_t>(i)].name = &getNoteName(i);
    setReferencePitch(referencePitch);
    setSampleRate(rate);
}

template <typename T>
void Tuner<T>::setReferencePitch(double referencePitch) noexcept
{
    const float base = static_cast<float>(referencePitch) * 0.0625f;
    for (int i = 0; i < noteCount; ++i)
    {
        TunerRange& r = ranges[static_cast<std::size_t>(i)];
        const float centre = std::pow(2.0f, static_cast<float>(i) / 12.0f) * base;
        r.frequency.store((double)centre, std::memory_order_relaxed);
        r.referenceFrequency.store((double)base, std::memory_order_relaxed);
        r.bounds.start.store(std::pow(2.0, (i - 0.5) / 12.0) * (double)base, std::memory_order_relaxed);
        r.bounds.end.store(std::pow(2.0, (i + 0.5) / 12.0) * (double)base, std::memory_order_relaxed);
    }
}

template <typename T>
void Tuner<T>::setSampleRate(float rate)
{
    const int k = windowScale(rate);
    auto fresh = std::make_unique<PitchAccumulator<T>>(baseWindowLength * k, baseHop * k, detectionMethod, rate);
    const std::lock_guard<std::mutex> lock(analysisLock);
    staging.assign(static_cast<std::size_t>(baseHop * k), T(0));
    hopPool.assign(static_cast<std::size_t>(baseHop * k * handedHops), T(0));
    int index = 0;
    while (filledHops.pop(index))
    {
    }
    while (freeHops.pop(index))
    {
    }
    for (int i = 0; i < handedHops; ++i)
        freeHops.push(i);
    restartWindow = false;
    accumulator = std::move(fresh);
    windowLength = baseWindowLength * k;
    hop = baseHop * k;
    staged = 0;
    // A result in cycles per sample of the old rate means nothing at the new one.
    latestResult.store(0.0, std::memory_order_relaxed);
    sampleRate.store(rate, std::memory_order_relaxed);
}

template <typename T>
void Tuner<T>::reset() noexcept
{
    // A deferred analysis belongs to the analysing thread, which restarts its window itself.
    if (deferred.load(std::memory_order_relaxed))
        restartWindow = true;
    else
        accumulator->reset();
    staged = 0;
    latestResult.store(0.0, std::memory_order_relaxed);
}

template <typename T>
void Tuner<T>::process(const T* samples, int n) noexcept
{
    while (n > 0)
    {
        const int piece = std::min(n, hop - staged);
        std::memcpy(staging.data() + staged, samples, static_cast<std::size_t>(piece) * sizeof(T));
        staged += piece;
        samples += piece;
        n -= piece;
        if (staged == hop)
        {
            if (deferred.load(std::memory_order_relaxed))
                handHopOver(staging.data());
            else
                analyseHop(staging.data());
            staged = 0;
        }
    }
}

template <typename T>
void Tuner<T>::analyseHop(const T* samples) noexcept
{
    accumulator->push(samples, hop);
    // A window that held a non-finite sample has no pitch, as silence has none.
    const double detected = (double)accumulator->getLastFrequency();
    latestResult.store(std::isfinite(detected) ? detected : 0.0, std::memory_order_relaxed);
}

template <typename T>
void Tuner<T>::handHopOver(const T* samples) noexcept
{
    int index = 0;
    if (!freeHops.pop(index))
    {
        restartWindow = true;
        return;
    }
    std::memcpy(hopPool.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(hop), samples,
                static_cast<std::size_t>(hop) * sizeof(T));
    filledHops.push(restartWindow ? index + handedHops : index);
    restartWindow = false;
}

template <typename T>
void Tuner<T>::analysePending()
{
    const std::lock_guard<std::mutex> lock(analysisLock);
    int handed = 0;
    while (filledHops.pop(handed))
    {
        const int index = handed % handedHops;
        if (handed >= handedHops)
            accumulator->reset();
        analyseHop(hopPool.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(hop));
        freeHops.push(index);
    }
}

template <typename T>
int Tuner<T>::findRange(double f) const noexcept
{
    for (int i = 0; i < noteCount; ++i)
        if (ranges[static_cast<std::size_t>(i)].bounds.contains(f))
            return i;
    return -1;
}

template <typename T>
int Tuner<T>::getNoteIndex(float frequency) const noexcept
{
    const double f = frequency;
    if (ranges.front().bounds.start.load(std::memory_order_relaxed) > f)
        return 0;
    if (f >= ranges.back().bounds.end.load(std::memory_order_relaxed))
        return noteCount - 1;
    const int index = findRange(f);
    return index >= 0 ? index : 0;
}

template <typename T>
double Tuner<T>::getPositionInNote() const noexcept
{
    const double f = (double)getSampleRate() * getLatestResult();
    if (ranges.front().bounds.start.load(std::memory_order_relaxed) > f)
        return 0.0;
    if (f >= ranges.back().bounds.end.load(std::memory_order_relaxed))
        return 1.0;
    const int index = findRange(f);
    if (index < 0)
        return 0.0;

    const TunerRange& r = ranges[static_cast<std::size_t>(index)];
    const double lo = r.bounds.start.load(std::memory_order_relaxed);
    const double hi = r.bounds.end.load(std::memory_order_relaxed);
    const double centre = r.frequency.load(std::memory_order_relaxed);
    // Maps the centre frequency onto the arithmetic middle of the range.
    const double mapped = f / (centre / ((lo + hi) * 0.5));
    if (mapped > hi)
        return 1.0;
    if (lo > mapped)
        return 0.0;
    return (double)static_cast<float>((mapped - lo) / (hi - lo));
}

template class Tuner<double>;

} // namespace Ostrum
