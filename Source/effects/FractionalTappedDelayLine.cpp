#include "Source/effects/FractionalTappedDelayLine.h"

#include <algorithm>
#include <cstring>

namespace Ostrum
{

EarlyReflectionTable EarlyReflectionTable::standard()
{
    EarlyReflectionTable table;
    table.leftMs = { 19.7, 29.3, 37.8, 42.2, 67.1 };
    table.rightMs = { 13.3, 18.2, 20.9, 24.3, 43.1 };
    table.leftGains = { 0.51, 0.44, 0.32, 0.25, 0.17 };
    table.rightGains = { 0.47, 0.33, 0.22, 0.15, 0.05 };
    return table;
}

void initReflectionLowPass(OnePoleLowPassFilter& f, float rate) noexcept
{
    constexpr double a = 0.12470798082478986;
    f.a = a;
    f.b = 1.0 - a;
    f.state = 0.0;
    f.sampleRate = 44100.0f;
    if (rate != 44100.0f)
        f.setSampleRate(rate);
}

namespace
{

// Grows a tap array to `capacity`, keeping its entries (the added part is zero).
template <typename V>
void growKeeping(AlignedBuffer<V>& array, std::size_t capacity)
{
    AlignedBuffer<V> grown(capacity);
    if (!array.empty())
        std::memcpy(grown.data(), array.data(), array.size() * sizeof(V));
    array = std::move(grown);
}

} // namespace

template <typename T>
FractionalTappedDelayLine<T>::FractionalTappedDelayLine(float rate) : line(reservedLine(44100, rate)), offsets(16), gains(16), points(16)
{
    // One second at the rate; the taps read inside it, so the buffer needs no second half.
}

template <typename T>
void FractionalTappedDelayLine<T>::addTap(double ms, T gain)
{
    if (static_cast<std::size_t>(tapCount) == offsets.size())
    {
        const std::size_t capacity = std::max<std::size_t>(16, 2 * offsets.size());
        growKeeping(offsets, capacity);
        growKeeping(gains, capacity);
        growKeeping(points, capacity);
    }
    const double samples = static_cast<double>(line.getSampleRate()) * ms / 1000.0;
    offsets[static_cast<std::size_t>(tapCount)] = std::clamp(samples, 0.0, static_cast<double>(line.getCapacity() - 2));
    gains[static_cast<std::size_t>(tapCount)] = gain;
    ++tapCount;
    updatePoints();
}

template <typename T>
void FractionalTappedDelayLine<T>::addTaps(const std::vector<double>& ms, const std::vector<double>& tapGains)
{
    const std::size_t count = std::min(ms.size(), tapGains.size());
    for (std::size_t t = 0; t < count; ++t)
        addTap(ms[t], static_cast<T>(tapGains[t]));
}

template <typename T>
void FractionalTappedDelayLine<T>::setSampleRate(float rate)
{
    const double oldRate = static_cast<double>(line.getSampleRate());
    for (int t = 0; t < tapCount; ++t)
    {
        double& q = offsets[static_cast<std::size_t>(t)];
        q = std::max(0.0, std::max(0.0, q * 1000.0 / oldRate) * static_cast<double>(rate) / 1000.0);
    }
    rerateLine(line, rate, 0);
    for (int t = 0; t < tapCount; ++t)
        offsets[static_cast<std::size_t>(t)] = std::min(offsets[static_cast<std::size_t>(t)], static_cast<double>(line.getCapacity() - 2));
    updatePoints();
}

template <typename T>
void FractionalTappedDelayLine<T>::updatePoints() noexcept
{
    for (int t = 0; t < tapCount; ++t)
        points[static_cast<std::size_t>(t)] = tapPointOf(line, offsets[static_cast<std::size_t>(t)]);
}

template class FractionalTappedDelayLine<double>;

} // namespace Ostrum
