#pragma once

#include "framework/core/AlignedBuffer.h"
#include "framework/dsp/FFTProcessor.h"
#include "framework/dsp/FloatBufferRoutines.h"

#include <memory>
#include <type_traits>

namespace Ostrum
{

/** count spectra of `bins` bins each in split form, in one zeroed block: spectrum i's real part,
    then its imaginary part, each starting on a cache line. One block instead of two allocations
    per spectrum keeps a long response's partitions packed, so the per-block sum over them streams
    through memory. */
class SplitSpectra
{
public:
    /** Replaces the contents by count zeroed spectra (configuration). */
    void allocate(int count, int bins);

    float* re(int i) noexcept { return storage.data() + static_cast<std::size_t>(2 * i) * stride; }
    float* im(int i) noexcept { return re(i) + stride; }
    const float* re(int i) const noexcept { return storage.data() + static_cast<std::size_t>(2 * i) * stride; }
    const float* im(int i) const noexcept { return re(i) + stride; }
    /** Floats from a spectrum's real part to its imaginary part, and from one spectrum to the next. */
    std::ptrdiff_t imagOffset() const noexcept { return static_cast<std::ptrdiff_t>(stride); }
    std::ptrdiff_t step() const noexcept { return static_cast<std::ptrdiff_t>(2 * stride); }
    /** Zeroes spectrum i. */
    void clear(int i) noexcept;

private:
    AlignedBuffer<float> storage;
    std::size_t stride = 0; // floats from one part to the next: bins rounded up to a cache line
};

template <typename T, int channels>
class FFTConvolver;

/*
    Convolves a stream of float samples with an impulse response by uniformly partitioned
    overlap-add in the frequency domain, with no added latency: every call returns the output of
    exactly the input it was given, whatever the sizes of the calls.

    The response is cut into P partitions of B samples (B a power of two); the spectra of the last
    P input blocks are kept in a ring. Each call piece transforms the block being filled (zero
    beyond what has arrived), multiplies it by the first partition and adds the sum over the older
    partitions, which is computed once per block; the inverse transform gives the samples of the
    piece. Calls of exactly B samples aligned to the block are the cheapest.

    A host block below smallestPartition samples does not set B: transforming every piece of a
    few samples would cost a whole block's transforms per call. B is then headPartition and the
    first partition runs directly in the time domain (a dot product per sample over the last
    B inputs), while the later partitions' sum is transformed back once per block, when the block
    that completes it arrives. The output still follows each input sample at once; the cost per
    sample stays near that of whole blocks of B.

    init, loadImpulseResponse, partition and assignment allocate and transform; they belong to the
    setting side. process allocates nothing, takes no lock and may run on the audio thread. A
    convolver is used by one thread at a time.

    A convolver can keep room for responses up to a reserved length (reserve). Once it has that
    room at its block size, init at the same block size with a response that fits rebuilds the
    partitions in the memory it holds: it transforms but allocates nothing and frees nothing, so
    an owner that must replace responses on the audio thread (a cabinet whose microphone moves)
    can do so there.
*/
template <>
class FFTConvolver<float, 1>
{
public:
    /** The 64-sample unit impulse (1 followed by 63 zeros), block size 64, nothing trimmed. */
    FFTConvolver();

    /** init with these arguments. */
    FFTConvolver(const float* impulseResponse, int length, int blockSize, float threshold);

    virtual ~FFTConvolver();

    FFTConvolver(const FFTConvolver&) = delete;

    /** Takes over the other convolver's kept (already trimmed) response and block size and
        starts with an empty history: nothing of this convolver's earlier input is heard after
        it. */
    FFTConvolver& operator=(const FFTConvolver& other);

    /** The block size = the smallest power of two not below blockSize (1 for a block size below
        1), B = the block size, or headPartition below smallestPartition; clears the history and installs the
        response trimmed by the threshold (see loadImpulseResponse).
        An empty response (null or a length below 1) is kept as one zero sample: the output is
        silence. When memory cannot be had, std::bad_alloc is thrown and the convolver is left
        as it was. */
    void init(const float* impulseResponse, int length, int blockSize, float threshold);

    /** Trims and copies the response: when it is longer than 64 samples, trailing samples whose
        magnitude is below |threshold| are dropped, but never below 64 samples (a threshold of 0
        keeps everything, a response of 64 samples or fewer stays whole). With partitionNow the
        partitions are rebuilt at once; otherwise the convolver must not process before
        partition runs. */
    void loadImpulseResponse(const float* impulseResponse, int length, float threshold, bool partitionNow);

    /** Rebuilds the partition spectra for the kept response and the block size, and clears the
        input history. */
    void partition();

    /** Keeps room for responses of up to maxLength samples from now on, at the current and at
        every later block size (a smaller value than before changes nothing). Allocates when the
        room is not there yet; the response, the block size and the history stay. When memory
        cannot be had, std::bad_alloc is thrown and the convolver is left as it was. */
    void reserve(int maxLength);

    /** Whether init at the current block size with a response of length samples (before
        trimming) would work in place, without allocating. */
    bool fitsInPlace(int length) const noexcept;

    /** Convolves n input samples into n output samples; in and out may be the same array. */
    void process(const float* in, float* out, int n) noexcept;

    /** The owners' reset: zeroes the overlap (the second half of the last full block's result).
        The input history stays. */
    void clearOverlap() noexcept;

    const float* getImpulseResponse() const noexcept { return impulseResponse.data(); }
    int getImpulseResponseLength() const noexcept { return impulseResponseLength; }
    /** The host block the convolver was set up for (a power of two). */
    int getBlockSize() const noexcept { return hostBlockSize; }
    /** B, the samples of each partition. */
    int getPartitionSize() const noexcept { return blockSize; }
    /** True while the first partition runs in the time domain (host blocks below B). */
    bool hasDirectHead() const noexcept { return directHead; }
    int getFFTSize() const noexcept { return fftSize; }
    int getSegmentCount() const noexcept { return segmentCount; }
    int getInputFill() const noexcept { return inputFill; }
    /** True while the kept response is the unit impulse: process copies its input. */
    bool passesInput() const noexcept { return unitImpulse; }

    /** The smallest power of two not below n (1 for n below 1, at most 2^30). */
    static int blockSizeFor(int n) noexcept;

    /** The smallest partition B a host block sets: smaller ones run the direct head. */
    static constexpr int smallestPartition = 64;
    /** B under the direct head: long enough that the later partitions cost little per sample,
        short enough that the dot product per sample stays cheap. */
    static constexpr int headPartition = 256;

    int getReservedLength() const noexcept { return reservedLength; }

private:
    void processPiece(const float* in, float* out, int k) noexcept;
    void processHeadPiece(const float* in, float* out, int k) noexcept;
    void sumLaterPartitions() noexcept;
    static int trimmedLength(const float* ir, int length, float threshold) noexcept;
    static bool isUnitImpulse(const float* ir, int length) noexcept;
    void refillInPlace(const float* ir, int kept) noexcept;
    void rebuild(const float* ir, int length, int newHostBlockSize, float threshold);
    void clearHistory() noexcept;
    void transformPartitions(int count) noexcept;

    AlignedBuffer<float> impulseResponse;
    int impulseResponseLength = 0;
    int hostBlockSize = 0;
    int blockSize = 0; // B
    bool directHead = false;
    int fftSize = 0;
    int segmentCount = 0;
    int spectrumSize = 0;
    int currentSegment = 0;
    int inputFill = 0;
    bool unitImpulse = false;
    SplitSpectra inputSpectra;
    SplitSpectra irSpectra;
    AlignedBuffer<float> fftBuffer;
    OouraFFTProcessor fft;
    SplitSpectra preMultiplied; // one spectrum each
    SplitSpectra convolved;
    AlignedBuffer<float> overlap;
    AlignedBuffer<float> inputBuffer;
    // The direct head: the first partition reversed, and the last 2B inputs (the previous block,
    // then the one being filled), so that each output is one dot product over B of them. The
    // later partitions' sum for the block being filled is in the first half of fftBuffer's
    // result; its second half reaches the next block.
    AlignedBuffer<float> reversedHead;
    AlignedBuffer<float> headHistory;
    AlignedBuffer<float> laterSum;
    // Room held: samples of the response buffer and partitions of both spectrum rings.
    int responseCapacity = 0;
    int segmentCapacity = 0;
    int reservedLength = 0;
};

} // namespace Ostrum
