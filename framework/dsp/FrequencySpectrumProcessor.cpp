#include "framework/dsp/FrequencySpectrumProcessor.h"

#include "framework/dsp/BufferUtilities.h"
#include "framework/dsp/Windows.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace Ostrum
{

// ---- FixedSizeBufferConverter ----------------------------------------------------------------

template <typename T, typename Allocator>
FixedSizeBufferConverter<T, Allocator>::FixedSizeBufferConverter(int hop_)
{
    setHop(hop_);
}

template <typename T, typename Allocator>
void FixedSizeBufferConverter<T, Allocator>::setHop(int hop_)
{
    hop = std::max(hop_, 1);
    ring.allocate(2 * static_cast<std::int64_t>(hop));
    readPosition = 0;
    writePosition = 0;
    pending = nullptr;
    pendingCount = 0;
    pendingPosition = 0;
}

template <typename T, typename Allocator>
void FixedSizeBufferConverter<T, Allocator>::clear(bool keepWritePosition)
{
    std::fill(ring.getData(), ring.getData() + ring.getSize(), T(0));
    readPosition = 0;
    if (!keepWritePosition || writePosition > 2 * hop)
        writePosition = 0;
    pending = nullptr;
    pendingCount = 0;
    pendingPosition = 0;
}

// ---- OverlapAddBuffer ------------------------------------------------------------------------

template <typename T, typename Allocator>
OverlapAddBuffer<T, Allocator>::OverlapAddBuffer(int frameSize_, int hop_, int zeroPaddingFactor_)
{
    setSizes(frameSize_, hop_, zeroPaddingFactor_);
}

template <typename T, typename Allocator>
void OverlapAddBuffer<T, Allocator>::ensure(HeapBlock<T, Allocator>& block, int n)
{
    if (block.getSize() < n)
        block.allocate(n);
}

template <typename T, typename Allocator>
void OverlapAddBuffer<T, Allocator>::setSizes(int frameSize_, int hop_, int zeroPaddingFactor_)
{
    frameSize = frameSize_;
    hop = hop_;
    zeroPaddingFactor = zeroPaddingFactor_;
    ensure(analysisFrame, frameSize);
    ensure(inverseFrame, frameSize * zeroPaddingFactor);
    ensure(tail, frameSize - hop);
}

template <typename T, typename Allocator>
void OverlapAddBuffer<T, Allocator>::clear()
{
    for (auto* block : { &analysisFrame, &inverseFrame, &tail })
        std::fill(block->getData(), block->getData() + block->getSize(), T(0));
}

// ---- FrequencySpectrumProcessor --------------------------------------------------------------

template <typename T>
FrequencySpectrumProcessor<T>::FrequencySpectrumProcessor(int frameSize_, int hop_, int zeroPaddingFactor_, float sampleRate_,
                                                          SynthesisPrecision precision)
    : chunker(64), overlapAdd(1024, 512, 1), synthesisPrecision(precision), sampleRate(sampleRate_)
{
    rateMultiplier = std::max(1, static_cast<int>(sampleRate / 44100.0f));
    frameSize = rateMultiplier * frameSize_;
    hopSize = rateMultiplier * hop_;
    zeroPadding = rateMultiplier * zeroPaddingFactor_;
    prepare();
}

template <typename T>
void FrequencySpectrumProcessor<T>::prepare()
{
    const int N = frameSize, H = hopSize, P = zeroPadding;
    overlap = N / H;
    bins = N * P / 2 + 1;
    transform.setSize(static_cast<std::uint64_t>(N) * static_cast<std::uint64_t>(P));
    if (synthesisPrecision == SynthesisPrecision::singlePrecision)
        singleInverse.setSize(static_cast<std::uint64_t>(N) * static_cast<std::uint64_t>(P));

    chunker.setHop(H);
    overlapAdd.setSizes(N, H, P);

    windowedFrame.allocate(static_cast<std::int64_t>(N) * P);
    analysisWindow.allocate(N);
    synthesisWindow.allocate(N);
    fillCentredWindow(analysisWindow.getData(), N, analysisWindowFraction, analysisWindowKind, 3.0);
    fillCentredWindow(synthesisWindow.getData(), N, synthesisWindowFraction, synthesisWindowKind, 3.0);

    for (Spectrum* s : { &inputSpectrum, &outputSpectrum })
    {
        s->real.allocate(bins);
        s->imaginary.allocate(bins);
        s->bins = bins;
    }

    // Normalise the synthesis window so that the overlap-added products of the two windows are 1.
    outputGain = T(1);
    std::vector<T> S(static_cast<std::size_t>(N) * static_cast<std::size_t>(overlap), T(0));
    for (int s = 0; s < N + H; s += H)
        for (int i = 0; i < N && static_cast<std::size_t>(s + i) < S.size(); ++i)
            S[static_cast<std::size_t>(s + i)] += analysisWindow[i] * synthesisWindow[i];
    std::vector<T> R(static_cast<std::size_t>(H));
    for (int j = 0; j < H; ++j)
        R[static_cast<std::size_t>(j)] = T(1) / S[static_cast<std::size_t>((overlap - 1) * H + j)];
    for (int i = 0; i < overlap; ++i)
        for (int j = 0; j < H; ++j)
            synthesisWindow[i * H + j] *= R[static_cast<std::size_t>(j)];
}

template <typename T>
FrequencySpectrumProcessor<T>& FrequencySpectrumProcessor<T>::operator=(const FrequencySpectrumProcessor& other)
{
    if (this == &other)
        return *this;
    sampleRate = other.sampleRate;
    rateMultiplier = other.rateMultiplier;
    frameSize = other.frameSize;
    hopSize = other.hopSize;
    zeroPadding = other.zeroPadding;
    overlap = other.overlap;
    bins = other.bins;
    analysisWindowKind = other.analysisWindowKind;
    synthesisWindowKind = other.synthesisWindowKind;
    analysisWindowFraction = other.analysisWindowFraction;
    synthesisWindowFraction = other.synthesisWindowFraction;
    outputGain = other.outputGain;

    windowedFrame.copyFrom(other.windowedFrame.getData(), other.windowedFrame.getSize());
    analysisWindow.copyFrom(other.analysisWindow.getData(), other.analysisWindow.getSize());
    synthesisWindow.copyFrom(other.synthesisWindow.getData(), other.synthesisWindow.getSize());
    inputSpectrum.real.copyFrom(other.inputSpectrum.real.getData(), other.inputSpectrum.real.getSize());
    inputSpectrum.imaginary.copyFrom(other.inputSpectrum.imaginary.getData(), other.inputSpectrum.imaginary.getSize());
    inputSpectrum.bins = other.inputSpectrum.bins;
    outputSpectrum.real.copyFrom(other.outputSpectrum.real.getData(), other.outputSpectrum.real.getSize());
    outputSpectrum.imaginary.copyFrom(other.outputSpectrum.imaginary.getData(), other.outputSpectrum.imaginary.getSize());
    outputSpectrum.bins = other.outputSpectrum.bins;

    inputCopy.ensure(other.inputCopy.size());
    transform.setSize(static_cast<std::uint64_t>(frameSize) * static_cast<std::uint64_t>(zeroPadding));
    synthesisPrecision = other.synthesisPrecision;
    singleInverse.setSize(synthesisPrecision == SynthesisPrecision::singlePrecision
                              ? static_cast<std::uint64_t>(frameSize) * static_cast<std::uint64_t>(zeroPadding)
                              : 0);

    // The ring is cleared (a different hop gets a ring of its own size); the write position stays.
    if (chunker.getHop() != hopSize)
    {
        const int write = chunker.writePosition;
        chunker.setHop(hopSize);
        chunker.writePosition = write;
    }
    chunker.clear(true);
    overlapAdd.setSizes(frameSize, hopSize, zeroPadding);
    return *this;
}

template <typename T>
void FrequencySpectrumProcessor<T>::resetStreamingState()
{
    chunker.clear(false);
    overlapAdd.clear();
    reset();
}

template <typename T>
void FrequencySpectrumProcessor<T>::processBlock(const T* input, T* output, int n)
{
    const int capacity = getInputCopyCapacity();
    if (capacity <= 0)
    {
        std::fill(output, output + std::max(n, 0), T(0));
        return;
    }
    while (n > capacity)
    {
        processPiece(input, output, capacity);
        input += capacity;
        output += capacity;
        n -= capacity;
    }
    if (n > 0)
        processPiece(input, output, n);
}

template <typename T>
void FrequencySpectrumProcessor<T>::processPiece(const T* input, T* output, int n)
{
    T* in = inputCopy.data();
    std::memmove(in, input, static_cast<std::size_t>(n) * sizeof(T));
    std::fill(output, output + n, T(0));
    const int H = hopSize;
    auto& c = chunker;
    T* ring = c.ring.getData();
    int written = 0;

    // Samples of the chunk processed last that did not fit into the previous block.
    if (c.pending != nullptr && c.pendingPosition < c.pendingCount)
    {
        const int m = std::min(n, c.pendingCount - c.pendingPosition);
        std::memcpy(output, c.pending + c.pendingPosition, static_cast<std::size_t>(m) * sizeof(T));
        c.pendingPosition += m;
        written += m;
    }

    int used = 0;
    for (;;)
    {
        while (c.writePosition - c.readPosition >= H)
        {
            T* chunk = ring + c.readPosition;
            beforeChunk(chunk, c.readPosition);
            c.readPosition += H;
            processChunk(chunk);
            afterChunk(chunk);
            c.pending = chunk;
            c.pendingCount = H;
            const int m = std::min(n - written, H);
            std::memcpy(output + written, chunk, static_cast<std::size_t>(m) * sizeof(T));
            c.pendingPosition = m;
            written += m;
        }
        if (used == n)
            break;
        if (c.writePosition >= 2 * H)
            c.writePosition = 0;
        if (c.readPosition >= 2 * H)
            c.readPosition = 0;
        const int m = std::min(n - used, 2 * H - c.writePosition);
        std::memcpy(ring + c.writePosition, in + used, static_cast<std::size_t>(m) * sizeof(T));
        c.writePosition += m;
        used += m;
    }
}

template <typename T>
void FrequencySpectrumProcessor<T>::processChunk(T* chunk)
{
    const int N = frameSize, H = hopSize;
    T* frame = overlapAdd.analysisFrame.getData();

    // a. Slide the analysis frame by one hop.
    std::memmove(frame, frame + H, static_cast<std::size_t>(N - H) * sizeof(T));
    std::memcpy(frame + (N - H), chunk, static_cast<std::size_t>(H) * sizeof(T));
    // b. Window (the zero padding beyond N stays zero).
    T* windowed = windowedFrame.getData();
    multiplyBuffers(windowed, frame, analysisWindow.getData(), N);
    // c. - e. Spectrum, spectral operation, back.
    transform.forwardSplit(windowed, inputSpectrum.real.getData(), inputSpectrum.imaginary.getData());
    processSpectrum(inputSpectrum, outputSpectrum, bins);
    if (synthesisPrecision == SynthesisPrecision::singlePrecision)
    {
        // Scaled by 1 / (N P) on the way in, as the double inverse scales its output.
        float* spectrum = singleInverse.getSpectrum();
        const T* re = outputSpectrum.real.getData();
        const T* im = outputSpectrum.imaginary.getData();
        const T scale = T(1) / static_cast<T>(static_cast<std::int64_t>(N) * zeroPadding);
        for (int k = 0; k < bins; ++k)
        {
            spectrum[2 * k] = static_cast<float>(re[k] * scale);
            spectrum[2 * k + 1] = static_cast<float>(im[k] * scale);
        }
        singleInverse.inverse();
        overlapAddFrame(singleInverse.getSignal(), chunk);
        return;
    }
    T* y = overlapAdd.inverseFrame.getData();
    transform.inverseSplit(y, outputSpectrum.real.getData(), outputSpectrum.imaginary.getData());
    overlapAddFrame(y, chunk);
}

// f., g. The first N samples of the inverse frame y, times the gain and the synthesis window, are
// overlap-added: the chunk takes the first H of them plus the tail, and the tail moves on by H.
template <typename T>
template <typename Y>
void FrequencySpectrumProcessor<T>::overlapAddFrame(const Y* y, T* chunk) noexcept
{
    const int N = frameSize, H = hopSize;
    const T* w = synthesisWindow.getData();
    T* tail = overlapAdd.tail.getData();
    const T g = outputGain;
    for (int i = 0; i < H; ++i)
        chunk[i] = g * static_cast<T>(y[i]) * w[i] + tail[i];
    for (int i = 0; i < N - 2 * H; ++i)
        tail[i] = tail[i + H] + g * static_cast<T>(y[H + i]) * w[H + i];
    for (int i = N - 2 * H; i < N - H; ++i)
        tail[i] = g * static_cast<T>(y[H + i]) * w[H + i];
}

template class FixedSizeBufferConverter<double>;
template class OverlapAddBuffer<double>;
template class FrequencySpectrumProcessor<double>;

} // namespace Ostrum
