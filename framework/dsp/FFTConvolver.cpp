#include "framework/dsp/FFTConvolver.h"

#include "framework/dsp/Windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Ostrum
{

namespace
{

/** n zeroed floats (none for n <= 0). */
AlignedBuffer<float> floats(int n) { return AlignedBuffer<float>(static_cast<std::size_t>(std::max(n, 0))); }

/** B for a host block (a power of two). */
int partitionFor(int hostBlockSize) noexcept
{
    using Convolver = FFTConvolver<float, 1>;
    return hostBlockSize < Convolver::smallestPartition ? Convolver::headPartition : hostBlockSize;
}

} // namespace

// ---- SplitSpectra --------------------------------------------------------------------------

void SplitSpectra::allocate(int count, int bins)
{
    constexpr std::size_t lineFloats = AlignedBuffer<float>::alignment / sizeof(float);
    const std::size_t part = (static_cast<std::size_t>(std::max(bins, 0)) + lineFloats - 1) / lineFloats * lineFloats;
    storage.allocate(2 * part * static_cast<std::size_t>(std::max(count, 0)));
    stride = part;
}

void SplitSpectra::clear(int i) noexcept { std::memset(re(i), 0, 2 * stride * sizeof(float)); }

namespace
{

constexpr int minimumKeptLength = 64;

void copyFloats(float* to, const float* from, int n) noexcept
{
    if (n > 0)
        std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(float));
}

void zeroFloats(float* to, int n) noexcept
{
    if (n > 0)
        std::memset(to, 0, static_cast<std::size_t>(n) * sizeof(float));
}

} // namespace

// ---- FFTConvolver<float, 1> ----------------------------------------------------------------

FFTConvolver<float, 1>::FFTConvolver()
{
    float unitImpulse[minimumKeptLength] = {};
    unitImpulse[0] = 1.0f;
    init(unitImpulse, minimumKeptLength, 64, 0.0f);
}

FFTConvolver<float, 1>::FFTConvolver(const float* ir, int length, int blockSizeToUse, float threshold)
{
    init(ir, length, blockSizeToUse, threshold);
}

FFTConvolver<float, 1>::~FFTConvolver() = default;

FFTConvolver<float, 1>& FFTConvolver<float, 1>::operator=(const FFTConvolver& other)
{
    if (this == &other)
    {
        // Re-initialising from its own response: the response must outlive the rebuild.
        AlignedBuffer<float> copy = floats(impulseResponseLength);
        copyFloats(copy.data(), impulseResponse.data(), impulseResponseLength);
        init(copy.data(), impulseResponseLength, hostBlockSize, 0.0f);
    }
    else
    {
        init(other.impulseResponse.data(), other.impulseResponseLength, other.hostBlockSize, 0.0f);
    }
    clearOverlap();
    return *this;
}

int FFTConvolver<float, 1>::blockSizeFor(int n) noexcept
{
    if (n > (1 << 30))
        return 1 << 30;
    int b = 1;
    while (b < n)
        b <<= 1;
    return b;
}

int FFTConvolver<float, 1>::trimmedLength(const float* ir, int length, float threshold) noexcept
{
    int kept = (ir == nullptr) ? 0 : std::max(length, 0);
    if (kept > minimumKeptLength)
    {
        const float limit = std::fabs(threshold);
        while (kept > minimumKeptLength && limit > std::fabs(ir[kept - 1]))
            --kept;
    }
    return kept;
}

bool FFTConvolver<float, 1>::isUnitImpulse(const float* ir, int length) noexcept
{
    if (length < 1 || ir[0] != 1.0f)
        return false;
    for (int i = 1; i < length; ++i)
        if (ir[i] != 0.0f)
            return false;
    return true;
}

bool FFTConvolver<float, 1>::fitsInPlace(int length) const noexcept
{
    const int needed = std::max(length, 1);
    return reservedLength > 0 && blockSize > 0 && needed <= responseCapacity && (needed + blockSize - 1) / blockSize <= segmentCapacity;
}

void FFTConvolver<float, 1>::init(const float* ir, int length, int blockSizeToUse, float threshold)
{
    const int newHostBlockSize = blockSizeFor(blockSizeToUse);
    const int kept = trimmedLength(ir, length, threshold);
    if (partitionFor(newHostBlockSize) == blockSize && fitsInPlace(kept))
    {
        hostBlockSize = newHostBlockSize;
        directHead = hostBlockSize < blockSize;
        refillInPlace(ir, kept);
    }
    else
        rebuild(ir, length, newHostBlockSize, threshold);
}

void FFTConvolver<float, 1>::rebuild(const float* ir, int length, int newHostBlockSize, float threshold)
{
    const int newBlockSize = partitionFor(newHostBlockSize);
    AlignedBuffer<float> newOverlap = floats(newBlockSize);
    AlignedBuffer<float> newInput = floats(newBlockSize);

    // A failed allocation leaves the convolver as it was: what is replaced is kept aside until
    // the rebuild has succeeded (partition builds everything aside itself).
    AlignedBuffer<float> previousResponse = std::move(impulseResponse);
    const int previousLength = impulseResponseLength;
    const int previousCapacity = responseCapacity;
    const int previousBlockSize = blockSize;
    const int previousHostBlockSize = hostBlockSize;
    std::swap(overlap, newOverlap);
    std::swap(inputBuffer, newInput);
    try
    {
        loadImpulseResponse(ir, length, threshold, false);
        blockSize = newBlockSize;
        hostBlockSize = newHostBlockSize;
        partition();
    }
    catch (...)
    {
        impulseResponse = std::move(previousResponse);
        impulseResponseLength = previousLength;
        responseCapacity = previousCapacity;
        unitImpulse = isUnitImpulse(impulseResponse.data(), impulseResponseLength);
        blockSize = previousBlockSize;
        hostBlockSize = previousHostBlockSize;
        std::swap(overlap, newOverlap);
        std::swap(inputBuffer, newInput);
        throw;
    }
}

void FFTConvolver<float, 1>::refillInPlace(const float* ir, int kept) noexcept
{
    // The same steps as a rebuild, in the memory already held: the new response, its partitions,
    // and an empty history (input ring, block being filled, overlap).
    if (kept > 0)
    {
        copyFloats(impulseResponse.data(), ir, kept);
        impulseResponseLength = kept;
    }
    else
    {
        impulseResponse[0] = 0.0f;
        impulseResponseLength = 1;
    }
    unitImpulse = isUnitImpulse(impulseResponse.data(), impulseResponseLength);
    segmentCount = (impulseResponseLength + blockSize - 1) / blockSize;
    transformPartitions(segmentCount);
    for (int i = 0; i < segmentCount; ++i)
        inputSpectra.clear(i);
    clearHistory();
}

void FFTConvolver<float, 1>::clearHistory() noexcept
{
    // The block being filled, the overlap and the direct head's inputs start empty, so that
    // nothing of an earlier input (which a unit impulse does not even keep) enters the next blocks.
    currentSegment = 0;
    inputFill = 0;
    zeroFloats(inputBuffer.data(), blockSize);
    zeroFloats(overlap.data(), blockSize);
    zeroFloats(headHistory.data(), 2 * blockSize);
    zeroFloats(laterSum.data(), blockSize);
}

void FFTConvolver<float, 1>::transformPartitions(int count) noexcept
{
    const int b = blockSize;
    for (int i = 0; i < count; ++i)
    {
        const int start = i * b;
        const int n = std::min(b, impulseResponseLength - start);
        zeroFloats(fftBuffer.data(), fftSize);
        copyFloats(fftBuffer.data(), impulseResponse.data() + start, n);
        fft.forwardSplit(fftBuffer.data(), irSpectra.re(i), irSpectra.im(i));
    }
    zeroFloats(fftBuffer.data(), fftSize);
    const int headLength = std::min(b, impulseResponseLength);
    zeroFloats(reversedHead.data(), b);
    for (int j = 0; j < headLength; ++j)
        reversedHead[static_cast<std::size_t>(b - 1 - j)] = impulseResponse[static_cast<std::size_t>(j)];
}

void FFTConvolver<float, 1>::reserve(int maxLength)
{
    if (maxLength <= reservedLength)
        return;
    const int previous = reservedLength;
    reservedLength = maxLength;
    if (fitsInPlace(maxLength))
        return;
    try
    {
        // Rebuilt from a copy of its own response: init makes the room the reservation asks for.
        AlignedBuffer<float> copy = floats(impulseResponseLength);
        copyFloats(copy.data(), impulseResponse.data(), impulseResponseLength);
        rebuild(copy.data(), impulseResponseLength, hostBlockSize, 0.0f);
    }
    catch (...)
    {
        reservedLength = previous;
        throw;
    }
}

void FFTConvolver<float, 1>::loadImpulseResponse(const float* ir, int length, float threshold, bool partitionNow)
{
    int kept = trimmedLength(ir, length, threshold);
    // Room for the reserved length too, so that later responses up to it fit in place.
    const int capacity = std::max({ kept, 1, reservedLength });
    AlignedBuffer<float> response = floats(capacity);
    if (kept > 0)
        copyFloats(response.data(), ir, kept);
    else
        kept = 1; // nothing to convolve with: one zero sample, the output is silence
    impulseResponse = std::move(response);
    impulseResponseLength = kept;
    responseCapacity = capacity;
    unitImpulse = isUnitImpulse(impulseResponse.data(), impulseResponseLength);

    if (partitionNow)
        partition();
}

void FFTConvolver<float, 1>::partition()
{
    const int b = blockSize;
    const int newFFTSize = 2 * b;
    const int newSegmentCount = (impulseResponseLength + b - 1) / b;
    // Room for every response the held buffer can take, so that they can be refilled in place.
    const int newSegmentCapacity = std::max(newSegmentCount, (responseCapacity + b - 1) / b);
    const int bins = b + 1;

    // Everything is built aside and taken over at the end: a failed allocation changes nothing.
    SplitSpectra newInputSpectra;
    newInputSpectra.allocate(newSegmentCapacity, bins);
    SplitSpectra newIRSpectra;
    newIRSpectra.allocate(newSegmentCapacity, bins);
    AlignedBuffer<float> newFFTBuffer = floats(newFFTSize);
    OouraFFTProcessor newFFT;
    newFFT.setSize(static_cast<std::uint64_t>(newFFTSize));
    SplitSpectra newPreMultiplied;
    newPreMultiplied.allocate(1, bins);
    SplitSpectra newConvolved;
    newConvolved.allocate(1, bins);
    AlignedBuffer<float> newReversedHead = floats(b);
    AlignedBuffer<float> newHeadHistory = floats(2 * b);
    AlignedBuffer<float> newLaterSum = floats(b);

    fftSize = newFFTSize;
    segmentCount = newSegmentCount;
    segmentCapacity = newSegmentCapacity;
    spectrumSize = bins;
    inputSpectra = std::move(newInputSpectra);
    irSpectra = std::move(newIRSpectra);
    fftBuffer = std::move(newFFTBuffer);
    fft = std::move(newFFT);
    preMultiplied = std::move(newPreMultiplied);
    convolved = std::move(newConvolved);
    reversedHead = std::move(newReversedHead);
    headHistory = std::move(newHeadHistory);
    laterSum = std::move(newLaterSum);
    directHead = hostBlockSize < b;
    transformPartitions(segmentCount);
    clearHistory();
}

void FFTConvolver<float, 1>::clearOverlap() noexcept
{
    zeroFloats(overlap.data(), blockSize);
    // With the direct head, the previous block reaches this one through its inputs too.
    if (directHead)
        zeroFloats(headHistory.data(), blockSize);
}

void FFTConvolver<float, 1>::process(const float* in, float* out, int n) noexcept
{
    if (unitImpulse)
    {
        if (in != out)
            copyFloats(out, in, n);
        // The block phase still follows the input, as it would while convolving.
        if (n > 0)
            inputFill = static_cast<int>((static_cast<std::int64_t>(inputFill) + n) % blockSize);
        return;
    }
    int done = 0;
    while (done < n)
    {
        const int k = std::min(n - done, blockSize - inputFill);
        if (directHead)
            processHeadPiece(in + done, out + done, k);
        else
            processPiece(in + done, out + done, k);
        done += k;
    }
}

void FFTConvolver<float, 1>::processPiece(const float* in, float* out, int k) noexcept
{
    const int b = blockSize;
    const int bins = spectrumSize;
    const bool blockStarts = inputFill == 0;

    // 1. The piece's input joins the block being filled (before any output is written, so that
    //    in and out may be the same array).
    copyFloats(inputBuffer.data() + inputFill, in, k);

    // 2. Spectrum of the block so far, zero-padded to 2B.
    copyFloats(fftBuffer.data(), inputBuffer.data(), b);
    zeroFloats(fftBuffer.data() + b, b);
    float* currentRe = inputSpectra.re(currentSegment);
    float* currentIm = inputSpectra.im(currentSegment);
    fft.forwardSplit(fftBuffer.data(), currentRe, currentIm);

    // 3. Once per block: the older blocks times the later partitions.
    if (blockStarts)
        sumLaterPartitions();

    // 4. The current block times the first partition, plus the older ones.
    copyFloats(convolved.re(0), preMultiplied.re(0), bins);
    copyFloats(convolved.im(0), preMultiplied.im(0), bins);
    multiplyAccumulateComplex(convolved.re(0), convolved.im(0), currentRe, currentIm, irSpectra.re(0), irSpectra.im(0), bins);

    // 5. Back to 2B samples.
    fft.inverseSplit(fftBuffer.data(), convolved.re(0), convolved.im(0));

    // 6. The piece's output: this block's result plus the tail of the previous block.
    addBuffers<float>(out, fftBuffer.data() + inputFill, overlap.data() + inputFill, k);

    // 7. A full block moves the ring on and keeps its tail for the next block.
    inputFill += k;
    if (inputFill == b)
    {
        zeroFloats(inputBuffer.data(), b);
        inputFill = 0;
        copyFloats(overlap.data(), fftBuffer.data() + b, b);
        currentSegment = (currentSegment == 0) ? segmentCount - 1 : currentSegment - 1;
    }
}

} // namespace Ostrum

namespace Ostrum
{

void FFTConvolver<float, 1>::sumLaterPartitions() noexcept
{
    const int bins = spectrumSize;
    preMultiplied.clear(0);
    // Partition i meets the input block currentSegment + i of the ring, which wraps once: the
    // partitions up to the ring's end, then the rest from its start, in the order of i.
    const int beforeWrap = segmentCount - 1 - currentSegment;
    if (beforeWrap > 0)
        accumulateComplexProducts(preMultiplied.re(0), preMultiplied.im(0), irSpectra.re(1), inputSpectra.re(currentSegment + 1),
                                  irSpectra.imagOffset(), irSpectra.step(), beforeWrap, bins);
    if (currentSegment > 0)
        accumulateComplexProducts(preMultiplied.re(0), preMultiplied.im(0), irSpectra.re(1 + beforeWrap), inputSpectra.re(0),
                                  irSpectra.imagOffset(), irSpectra.step(), currentSegment, bins);
}

void FFTConvolver<float, 1>::processHeadPiece(const float* in, float* out, int k) noexcept
{
    const int b = blockSize;
    float* filling = headHistory.data() + b;

    // 1. The piece joins the block being filled before any output is written (in may be out).
    copyFloats(filling + inputFill, in, k);

    // 2. Each output: the first partition directly (h[j] meets the input j samples back, over the
    //    last B inputs), plus the later partitions' sum for this block and the previous block's.
    slidingDotProducts(reversedHead.data(), headHistory.data() + inputFill + 1, b, out, k);
    for (int i = 0; i < k; ++i)
    {
        const int t = inputFill + i;
        out[i] = out[i] + (laterSum[t] + overlap[t]);
    }

    // 3. A full block becomes the previous one of the direct head, and the later partitions meet
    //    it from the next block on: its spectrum joins the ring, and the next block's sum over
    //    the later partitions is transformed back once (its second half reaches the block after).
    inputFill += k;
    if (inputFill < b)
        return;
    inputFill = 0;
    copyFloats(headHistory.data(), filling, b);
    if (segmentCount == 1)
        return;
    copyFloats(overlap.data(), fftBuffer.data() + b, b);
    copyFloats(fftBuffer.data(), filling, b);
    zeroFloats(fftBuffer.data() + b, b);
    fft.forwardSplit(fftBuffer.data(), inputSpectra.re(currentSegment), inputSpectra.im(currentSegment));
    currentSegment = (currentSegment == 0) ? segmentCount - 1 : currentSegment - 1;
    sumLaterPartitions();
    fft.inverseSplit(fftBuffer.data(), preMultiplied.re(0), preMultiplied.im(0));
    copyFloats(laterSum.data(), fftBuffer.data(), b);
}

} // namespace Ostrum
