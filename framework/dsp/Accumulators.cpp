#include "framework/dsp/Accumulators.h"

#include "framework/dsp/BufferUtilities.h"
#include "framework/dsp/Windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrum
{

// ---- CircularBuffer --------------------------------------------------------------------------

template <typename T>
CircularBuffer<T>::CircularBuffer(int size_) : data(static_cast<std::size_t>(size_ > 0 ? size_ : 0), T(0)), size(size_ > 0 ? size_ : 0)
{
}

template <typename T>
void CircularBuffer<T>::pushBlock(const T* samples, int n)
{
    if (n <= 0)
        return;
    if (n > size)
    {
        samples += n - size;
        n = size;
    }
    T* d = data.data();
    std::memmove(d, d + n, static_cast<std::size_t>(size - n) * sizeof(T));
    std::memcpy(d + (size - n), samples, static_cast<std::size_t>(n) * sizeof(T));
}

template <typename T>
void CircularBuffer<T>::pushSample(T value)
{
    pushBlock(&value, 1);
}

template <typename T>
void CircularBuffer<T>::clear()
{
    std::fill(data.begin(), data.end(), T(0));
}

// ---- BufferedAccumulator ---------------------------------------------------------------------

template <typename T, typename R>
BufferedAccumulator<T, R>::BufferedAccumulator(int frameLength, int hop_)
    : frame(frameLength), hop(std::clamp(hop_, 1, frameLength > 0 ? frameLength : 1))
{
}

template <typename T, typename R>
void BufferedAccumulator<T, R>::reset()
{
    frame.clear();
    frameCount = 0;
    fill = 0;
    Accumulator<T, R>::reset();
}

template <typename T, typename R>
std::int64_t BufferedAccumulator<T, R>::getPosition() const
{
    if (frameCount == 0)
        return 0;
    return static_cast<std::int64_t>(hop) * (frameCount - 1) + frame.getSize();
}

template <typename T, typename R>
void BufferedAccumulator<T, R>::push(const T* samples, int n)
{
    const int length = frame.getSize();
    if (length == 0)
        return;
    this->position += n > 0 ? n : 0;
    while (n > 0)
    {
        const int e = std::min({ n, hop, length - fill });
        frame.pushBlock(samples, e);
        samples += e;
        n -= e;
        fill += e;
        if (fill == length)
        {
            this->processBlock(frame.getData(), length);
            ++frameCount;
            fill = length - hop;
        }
    }
}

// ---- SpectrumAccumulator ---------------------------------------------------------------------

template <typename T>
SpectrumAccumulator<T>::SpectrumAccumulator(int frameLength_, int windowType, double windowParameter)
    : BufferedAccumulator<T, T*>(frameLength_, defaultHop)
    , frameLength(frameLength_)
    , magnitudeSum(static_cast<std::size_t>(frameLength_ + 2), T(0))
    , work(static_cast<std::size_t>(frameLength_ + 2), T(0))
    , window(static_cast<std::size_t>(frameLength_), T(0))
    , windowGain(T(0))
{
    fft.setSize(static_cast<std::uint64_t>(frameLength));
    fillWindow(window.data(), frameLength, windowType, windowParameter);
    windowGain = T(1) / meanOfBuffer(window.data(), frameLength);
}

template <typename T>
void SpectrumAccumulator<T>::getResult(T** out)
{
    T* result = *out;
    const int count = frameLength + 2;
    if (this->frameCount <= 0)
    {
        // No frame analysed yet: there is no average, and the result is silent rather than NaN.
        std::fill(result, result + count, T(0));
        return;
    }
    const T scale = T(1) / static_cast<T>(this->frameCount);
    for (int i = 0; i < count; ++i)
        result[i] = magnitudeSum[static_cast<std::size_t>(i)] * scale;
}

template <typename T>
void SpectrumAccumulator<T>::processBlock(const T* frameData, int n)
{
    T* w = work.data();
    const int count = std::min(n, frameLength);
    multiplyBuffers(w, frameData, window.data(), count);
    for (int i = count; i < frameLength + 2; ++i)
        w[i] = T(0);
    fft.forwardInPlace(w);
    multiplyInPlace<T>(windowGain, w, frameLength + 2);
    for (int k = 0; k <= frameLength / 2; ++k)
    {
        const T re = w[2 * k], im = w[2 * k + 1];
        magnitudeSum[static_cast<std::size_t>(2 * k)] += std::sqrt(re * re + im * im);
    }
}

template <typename T>
void SpectrumAccumulator<T>::onReset()
{
    std::fill(magnitudeSum.begin(), magnitudeSum.end(), T(0));
    std::fill(work.begin(), work.end(), T(0));
}

// ---- PitchAccumulator ------------------------------------------------------------------------

template <typename T>
PitchAccumulator<T>::PitchAccumulator(int frameLength, int hop, int method_, float sampleRate)
    : BufferedAccumulator<T, T>(frameLength, hop), detector(frameLength, sampleRate), method(method_)
{
}

template <typename T>
void PitchAccumulator<T>::processBlock(const T* frameData, int n)
{
    if (n < detector.getFrameLength())
        return;
    lastFrequency.store(detector.detect(frameData, method).frequency, std::memory_order_relaxed);
}

template class CircularBuffer<double>;
template class BufferedAccumulator<double, double*>;
template class BufferedAccumulator<double, double>;
template class SpectrumAccumulator<double>;
template class PitchAccumulator<double>;

} // namespace Ostrum
