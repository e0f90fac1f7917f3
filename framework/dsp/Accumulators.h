#pragma once

#include "framework/dsp/FFTProcessor.h"
#include "framework/dsp/PitchDetector.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Ostrum
{

/** A shift register holding the last `size` samples, oldest first. */
template <typename T>
class CircularBuffer
{
public:
    explicit CircularBuffer(int size);
    virtual ~CircularBuffer() = default;

    /** Moves the content n places towards the start and copies the n samples to the end (n <= size). */
    virtual void pushBlock(const T* samples, int n);
    virtual void pushSample(T value);

    void clear();
    const T* getData() const noexcept { return data.data(); }
    int getSize() const noexcept { return size; }

private:
    std::vector<T> data;
    int size;
};

/** A consumer of a sample stream in blocks of any size, with a result of type R. */
template <typename T, typename R>
class Accumulator
{
public:
    virtual ~Accumulator() = default;

    virtual void reset()
    {
        position = 0;
        onReset();
    }
    virtual std::int64_t getPosition() const { return position; }
    virtual void push(const T* samples, int n)
    {
        processBlock(samples, n);
        position += n;
    }
    virtual void getResult(R* out) = 0;
    virtual void processBlock(const T* samples, int n) = 0;

protected:
    virtual void onReset() {}

    std::int64_t position = 0; // samples taken
};

/*
    Cuts the stream into frames of L samples every `hop` samples (hop <= L): the first frame is
    analysed after L samples, each further one after `hop` more, whatever the block sizes.
    processBlock receives the frame (L samples, oldest first). push allocates nothing.
*/
template <typename T, typename R>
class BufferedAccumulator : public Accumulator<T, R>
{
public:
    BufferedAccumulator(int frameLength, int hop);

    void reset() override;
    /** The span of input covered by the analysed frames: hop * (frames - 1) + L, 0 before the first. */
    std::int64_t getPosition() const override;
    void push(const T* samples, int n) override;

    std::int64_t getFrameCount() const noexcept { return frameCount; }
    int getHop() const noexcept { return hop; }
    int getFrameLength() const noexcept { return frame.getSize(); }

protected:
    std::int64_t frameCount = 0;
    CircularBuffer<T> frame;
    int hop;
    int fill = 0; // samples in the frame since the last analysis started
};

/*
    Averages windowed magnitude spectra: each frame is multiplied by the window, transformed
    (packed, frameLength + 2 values), scaled by 1 / mean of the window, and each bin's magnitude is
    added to the real slot of the sum. The result is the sum divided by the number of frames
    (imaginary slots 0), or all zeros before the first frame. Hop 1024.
*/
template <typename T>
class SpectrumAccumulator : public BufferedAccumulator<T, T*>
{
public:
    static constexpr int defaultHop = 1024;

    SpectrumAccumulator(int frameLength, int windowType, double windowParameter = 3.0);

    /** Copies the frameLength + 2 values of the average magnitude spectrum to *out. */
    void getResult(T** out) override;
    void processBlock(const T* frame, int n) override;

    const T* getWindow() const noexcept { return window.data(); }
    T getWindowGain() const noexcept { return windowGain; }

protected:
    void onReset() override;

private:
    int frameLength;
    std::vector<T> magnitudeSum; // frameLength + 2, packed; imaginary slots stay 0
    std::vector<T> work;         // frameLength + 2
    std::vector<T> window;       // frameLength
    T windowGain;
    OouraFFTProcessor fft;
};

/*
    Runs the pitch detector on every frame and keeps the latest frequency (cycles per sample; 0
    after construction and reset). The latest frequency may be read from another thread.
*/
template <typename T>
class PitchAccumulator : public BufferedAccumulator<T, T>
{
public:
    PitchAccumulator(int frameLength, int hop, int method, float sampleRate);

    void getResult(T* out) override { *out = lastFrequency.load(std::memory_order_relaxed); }
    void processBlock(const T* frame, int n) override;

    T getLastFrequency() const noexcept { return lastFrequency.load(std::memory_order_relaxed); }
    PitchDetector<T>& getDetector() noexcept { return detector; }

protected:
    void onReset() override { lastFrequency.store(T(0), std::memory_order_relaxed); }

private:
    PitchDetector<T> detector;
    int method;
    std::atomic<T> lastFrequency{ T(0) };
};

extern template class CircularBuffer<double>;
extern template class BufferedAccumulator<double, double*>;
extern template class BufferedAccumulator<double, double>;
extern template class SpectrumAccumulator<double>;
extern template class PitchAccumulator<double>;

} // namespace Ostrum
