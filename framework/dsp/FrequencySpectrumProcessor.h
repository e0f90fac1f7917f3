#pragma once

#include "framework/core/AlignedBuffer.h"
#include "framework/core/Allocators.h"
#include "framework/core/HeapBlock.h"
#include "framework/dsp/FFTProcessor.h"

namespace Ostrum
{

/** acc[i] += a[i] * b[i] */
template <typename T>
void multiplyAddBuffers(T* acc, const T* a, const T* b, int n)
{
    for (int i = 0; i < n; ++i)
        acc[i] += a[i] * b[i];
}

/** out[i] = gain * a[i] * b[i] */
template <typename T>
void multiplyBuffersWithGain(T gain, T* out, const T* a, const T* b, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = gain * a[i] * b[i];
}

/** out[i] = 1 / in[i] */
template <typename T>
void reciprocalArray(T* out, const T* in, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = T(1) / in[i];
}

/** out[i] = gainA * a[i] + gainB * b[i] */
template <typename T>
void mixBuffers(T gainA, T gainB, const T* a, const T* b, T* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = gainA * a[i] + gainB * b[i];
}

/*
    Cuts a stream into chunks of `hop` samples: a ring of 2 * hop samples with a read and a write
    position, and the processed chunk whose samples are still to be handed out.
*/
template <typename T, typename Allocator = StandardAllocator>
class FixedSizeBufferConverter : public Uncopyable
{
public:
    explicit FixedSizeBufferConverter(int hop);

    /** A ring of 2 * hop zeroed samples, both positions 0, nothing pending. */
    void setHop(int hop);
    /** Zeroes the ring, read position 0, nothing pending; the write position is kept when
        `keepWritePosition` (as a copied processor does), else 0. */
    void clear(bool keepWritePosition = false);

    int getHop() const noexcept { return hop; }

    HeapBlock<T, Allocator> ring;
    int hop = 0;
    int readPosition = 0;
    int writePosition = 0;
    T* pending = nullptr; // the processed chunk being handed out
    int pendingCount = 0;
    int pendingPosition = 0;
};

/*
    The frames of an overlap-add analysis: the latest N input samples, the inverse transform of
    N * P samples, and the overlap tail of N - H samples. Buffers grow (zeroed) only when a size
    needs more room and otherwise keep their contents.
*/
template <typename T, typename Allocator = StandardAllocator>
class OverlapAddBuffer : public Uncopyable
{
public:
    OverlapAddBuffer(int frameSize, int hop, int zeroPaddingFactor);

    void setSizes(int frameSize, int hop, int zeroPaddingFactor);
    /** Zeroes the analysis frame, the inverse frame and the tail. */
    void clear();

    int frameSize = 0;
    int hop = 0;
    int zeroPaddingFactor = 1;
    HeapBlock<T, Allocator> analysisFrame; // N
    HeapBlock<T, Allocator> inverseFrame;  // N * P
    HeapBlock<T, Allocator> tail;          // N - H

private:
    static void ensure(HeapBlock<T, Allocator>& block, int n);
};

/*
    Short-time Fourier framework for effects that work on spectra. Blocks of any length are cut
    into hops of H samples; every hop the latest N samples are windowed (Hann), zero-padded to
    N * P, transformed (split layout, usual sign), handed to processSpectrum, transformed back,
    windowed again with a synthesis window normalised for perfect reconstruction, and
    overlap-added into the output. With a hook that copies its input spectrum the output is the
    input delayed by N - H samples when blocks are multiples of H; other block sizes add up to
    H - 1 samples of delay. N, H and P are the given frame, hop and padding multiplied by
    k = max(1, trunc(sampleRate / 44100)). The inverse transform runs in double precision unless
    the subclass asks for single precision.

    processBlock allocates nothing; input and output may be the same buffer. A block longer than
    the input copy (512 samples at construction; owners grow it with reserveInputCopy) is
    processed in pieces.
*/
template <typename T>
class FrequencySpectrumProcessor
{
public:
    struct Spectrum
    {
        HeapBlock<T> real;
        HeapBlock<T> imaginary;
        int bins = 0;
    };

    /** How the output spectrum is transformed back: in double precision, or in single precision
        (rounding about 140 dB below the signal, and about twice as fast), for spectral effects
        whose output needs no more. */
    enum class SynthesisPrecision
    {
        doublePrecision,
        singlePrecision
    };

    FrequencySpectrumProcessor(int frameSize, int hop, int zeroPaddingFactor, float sampleRate,
                               SynthesisPrecision precision = SynthesisPrecision::doublePrecision);
    virtual ~FrequencySpectrumProcessor() = default;

    /** Takes over the other processor's configuration and windows; the streaming state is kept
        where the sizes allow (see the definition). */
    FrequencySpectrumProcessor& operator=(const FrequencySpectrumProcessor& other);
    FrequencySpectrumProcessor(const FrequencySpectrumProcessor&) = delete;

    void processBlock(const T* input, T* output, int n);

    /** Zeroes the chunker ring (positions 0, nothing pending), the analysis frame, the inverse
        frame and the overlap tail, then calls the reset hook. */
    void resetStreamingState();

    /** Configuration: the input copy grows to at least n samples (it never shrinks). */
    void reserveInputCopy(int n) { inputCopy.ensure(static_cast<std::size_t>(std::max(n, 0))); }
    int getInputCopyCapacity() const noexcept { return static_cast<int>(inputCopy.size()); }
    int getFrameSize() const noexcept { return frameSize; }
    int getHop() const noexcept { return hopSize; }
    int getZeroPaddingFactor() const noexcept { return zeroPadding; }
    int getOverlap() const noexcept { return overlap; }
    int getBins() const noexcept { return bins; }
    int getRateMultiplier() const noexcept { return rateMultiplier; }
    float getSampleRate() const noexcept { return sampleRate; }
    /** Delay of the output behind the input for blocks that are multiples of the hop. */
    int getLatency() const noexcept { return frameSize - hopSize; }
    const T* getAnalysisWindow() const noexcept { return analysisWindow.getData(); }
    const T* getSynthesisWindow() const noexcept { return synthesisWindow.getData(); }

protected:
    /** Called with each chunk of H input samples before its analysis, and its ring position. */
    virtual void beforeChunk(T* /*samples*/, int /*position*/) {}
    /** The spectral operation: writes the output spectrum (bins entries) from the input one. */
    virtual void processSpectrum(Spectrum& input, Spectrum& output, int bins) = 0;
    /** Called with each chunk after it was replaced by the processed output. */
    virtual void afterChunk(T* /*samples*/) {}
    virtual void blockSizeChanged(int /*blockSize*/) {}
    /** The reset hook. */
    virtual void reset() {}
    /** Called by owners after the sizes changed (subclasses size their own arrays here). */
    virtual void sizesChanged() {}

    void prepare();

    AlignedBuffer<T> inputCopy{ 512 };
    FixedSizeBufferConverter<T> chunker;
    OverlapAddBuffer<T> overlapAdd;
    OouraFFTProcessor transform;
    SynthesisPrecision synthesisPrecision;
    SinglePrecisionInverseFFT singleInverse; // sized only for single-precision synthesis

    float sampleRate;
    int rateMultiplier = 1;
    int frameSize;   // N
    int hopSize;     // H
    int zeroPadding; // P
    int overlap = 0; // N / H
    int bins = 0;    // N * P / 2 + 1

    HeapBlock<T> windowedFrame;   // N * P, zero beyond N
    HeapBlock<T> analysisWindow;  // N
    HeapBlock<T> synthesisWindow; // N
    Spectrum inputSpectrum;
    Spectrum outputSpectrum;

    int analysisWindowKind = 10;
    int synthesisWindowKind = 10;
    double analysisWindowFraction = 1.0;
    double synthesisWindowFraction = 1.0;
    T outputGain = T(1);

private:
    void processPiece(const T* input, T* output, int n);
    void processChunk(T* chunk);
    template <typename Y>
    void overlapAddFrame(const Y* y, T* chunk) noexcept;
};

extern template class FixedSizeBufferConverter<double>;
extern template class OverlapAddBuffer<double>;
extern template class FrequencySpectrumProcessor<double>;

} // namespace Ostrum
