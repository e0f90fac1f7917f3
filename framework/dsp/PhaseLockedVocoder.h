#pragma once

// Frequency-domain pitch shifting with identity phase locking.
//
// PhaseLockedVocoder<double> is the spectral step of a FrequencySpectrumProcessor: per frame it
// divides the spectrum into regions around spectral peaks, moves every region by the shift its
// peak needs (peak position times pitchRatio), and keeps the phases of each region locked to a
// running phasor of its peak, so that partials stay coherent from frame to frame. The duration of
// the signal is unchanged; the output is delayed by the frame processor's latency.
//
// PhaseLockedVocoderExchange hands rebuilt vocoders and ratio changes to the audio thread without
// a lock on the audio side (the octave effect rebuilds its vocoder when its quality, rate or
// block size changes).

#include "framework/core/HeapBlock.h"
#include "framework/core/Uncopyable.h"
#include "framework/dsp/FrequencySpectrumProcessor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Ostrum
{

template <typename T>
class PhaseLockedVocoder : public FrequencySpectrumProcessor<T>
{
public:
    using Spectrum = typename FrequencySpectrumProcessor<T>::Spectrum;

    /** The frame processor with the same arguments, pitchRatio 0.5, regionMode 1, merging on,
        regionLimit 500, frameCounter 0; then allocateBuffers. */
    PhaseLockedVocoder(int frameSize, int hop, int zeroPaddingFactor, float sampleRate);

    /** Frame 4096, hop 1024, padding 1 at 44100 Hz (for arrays of vocoders). */
    PhaseLockedVocoder();

    ~PhaseLockedVocoder() override = default;

    /** Deep copy: the frame processor's configuration (its copy assignment), the ratio, the
        region settings, the counters, the phasors and every array, reallocated for the source's
        sizes. A copy continues the phase track of its source. Nothing when other is this. */
    PhaseLockedVocoder& copyFrom(const PhaseLockedVocoder& other);
    PhaseLockedVocoder& operator=(const PhaseLockedVocoder& other) { return copyFrom(other); }
    PhaseLockedVocoder(const PhaseLockedVocoder&) = delete;

    /** Sizes power (bins + 4, viewed two entries in), peaks (bins), bandEdges and boundaries
        (regionLimit - 1 each) and peakPositions (regionLimit), all zeroed; builds the band table
        (which sets regionLimit and regionCount to its edge count); every phasor (1, 0); sets
        phaseStep = 2 pi H / (N P). Allocates: never on the audio thread. */
    void allocateBuffers();

    /** Band edges for n = regionLimit: edge e = trunc(B * 1100^(e/n - 1) + 0.5), at least one
        above the previous, until an edge reaches B (not stored). regionLimit and regionCount
        become the number of edges stored. */
    void buildBandTable();

    /** Every phasor (1, 0), frameCounter 0. */
    void reset() override;

    /** The shift factor of the next frames (0.5 one octave down). Read once per frame by the
        thread that processes, so another thread may change it at any time. */
    std::atomic<double> pitchRatio{ 0.5 };

    double phaseStep = 0.0; // phase advance per hop of a one-bin shift, 2 pi H / (N P)
    int regionMode = 1;     // 1 regions from the band table, 0 from the detected peaks
    bool mergeRegionsEnabled = true;
    int regionLimit = 500; // after the band table: the number of band edges
    int regionCount = 0;   // regions of the current frame
    int frameCounter = 0;  // frames modulo 20; phasors are renormalised at 0

    // The arrays (sized by allocateBuffers).
    T* power = nullptr;         // entries -2 .. bins + 1; the four outside entries stay 0
    HeapBlock<int> peaks;       // peak bin of each region (bins entries)
    HeapBlock<int> bandEdges;   // regionLimit - 1 entries
    HeapBlock<int> boundaries;  // region i spans [boundaries[i - 1], boundaries[i]), 0 first
    HeapBlock<T> peakPositions; // interpolated peak position of each region
    T rotationReal = T(1);      // rotation of the region being synthesised
    T rotationImaginary = T(0);
    HeapBlock<T> phasorsReal; // running phasor of every bin
    HeapBlock<T> phasorsImaginary;
    int phasorCount = 0;

    int getBandEdgeCount() const noexcept { return regionLimit; }

protected:
    /** The pitch shift of one frame (see the definition). Allocates nothing. */
    void processSpectrum(Spectrum& input, Spectrum& output, int bins) override;

    /** Rebuilds every array and the band table for the current sizes. */
    void sizesChanged() override { allocateBuffers(); }

private:
    int findBandRegions(int bins) noexcept;
    int findPeakRegions(int bins) noexcept;
    void boundsFromBoundaries(int regions, int bins) noexcept;
    void mergeRegions(int regions) noexcept;
    int climb(int k, int bins) noexcept;

    HeapBlock<T> powerStore;
    HeapBlock<T> magnitudeStore; // square roots of power, entries -2 .. bins + 1
    T* magnitudes = nullptr;
    HeapBlock<T> inverseMagnitudes; // 1 / magnitude, 0 for a silent bin
    HeapBlock<int> climbEnds;       // per bin, where a climb through it ends (-1: not known yet)
    HeapBlock<int> climbPath;       // the bins of the climb under way
    // Per frame, the regions that are moved and their rotation angles, sines and cosines (one
    // batch of sines and cosines per frame is cheaper than a call per region).
    HeapBlock<int> movedRegions;
    HeapBlock<int> regionBounds;    // region i spans [regionBounds[i], regionBounds[i + 1])
    HeapBlock<T> regionPhasorsReal; // the new phasor and its unit direction of each moved region
    HeapBlock<T> regionPhasorsImaginary;
    HeapBlock<T> regionUnitsReal;
    HeapBlock<T> regionUnitsImaginary;
    HeapBlock<T> rotationAngles;
    HeapBlock<T> rotationSines;
    HeapBlock<T> rotationCosines;
    int edgeCapacity = 0;     // entries of bandEdges and boundaries
    int positionCapacity = 0; // entries of peakPositions
};

/*
    Hands vocoders from the thread that rebuilds them to the audio thread, and the ratio with
    them.

    Three vocoder cells: the one the audio thread runs (current), the one most recently published
    and not yet taken (waiting), and the one the setting side rebuilds (spare). A rebuild builds a
    vocoder of the new sizes in place of the spare (every allocation, and the release of the old
    spare, happens there, on the setting thread), and exchanges the spare with the waiting cell in
    one atomic operation; the
    audio thread, at the start of each block, exchanges its current cell with a waiting one in one
    atomic operation. Neither side waits for the other, no vocoder is rebuilt while the audio
    thread can reach it, and a second rebuild before the audio thread's next block replaces the
    first one, which is then never heard. A vocoder the audio thread gave up is freed only by a
    later rebuild, on the setting thread, or with the exchange.

    The ratio is kept here, not in a vocoder: setPitchRatio may come from any thread at any time,
    and the audio thread gives the vocoder it runs the newest ratio at the start of every block,
    also the vocoder it has just taken over.

    Setting side: any thread (rebuilds are serialised among themselves by a mutex that the audio
    thread never takes). Audio side: one thread at a time.
*/
class PhaseLockedVocoderExchange : public Uncopyable
{
public:
    using Vocoder = PhaseLockedVocoder<double>;

    /** Every cell a vocoder of these sizes; nothing waits; ratio 0.5. */
    PhaseLockedVocoderExchange(int frameSize, int hop, int zeroPaddingFactor, float sampleRate);

    // ---- setting side ------------------------------------------------------------------------

    /** Builds a vocoder of these sizes at the rate, with room for blocks of blockSize samples,
        and makes it the one the audio thread takes at its next block. Its streaming state and
        phasors start from zero. Throws std::bad_alloc (and nothing changes) when memory cannot
        be had. */
    void rebuild(int frameSize, int hop, int zeroPaddingFactor, float sampleRate, int blockSize);

    /** The ratio the audio thread applies from its next block on. */
    void setPitchRatio(double ratio) noexcept { ratio_.store(ratio, std::memory_order_relaxed); }
    double getPitchRatio() const noexcept { return ratio_.load(std::memory_order_relaxed); }

    /** True while a rebuilt vocoder has not been taken yet. */
    bool isWaiting() const noexcept { return (middle.load(std::memory_order_acquire) & freshFlag) != 0; }

    // ---- audio side --------------------------------------------------------------------------

    /** At the start of a block: takes a waiting vocoder over, gives the vocoder to run the newest
        ratio, and returns it. Never waits, allocates or frees. */
    Vocoder& acquire() noexcept
    {
        if ((middle.load(std::memory_order_relaxed) & freshFlag) != 0)
        {
            const std::uint32_t previous = middle.exchange(front, std::memory_order_acq_rel);
            front = previous & indexMask;
        }
        Vocoder& v = *cells[front];
        v.pitchRatio.store(ratio_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return v;
    }

    /** acquire, then the vocoder processes the block (in and out may be the same buffer). */
    void processBlock(const double* in, double* out, int n) noexcept { acquire().processBlock(in, out, n); }

    /** The vocoder the audio thread runs, without taking a waiting one. */
    Vocoder& current() noexcept { return *cells[front]; }

private:
    static constexpr std::uint32_t indexMask = 3;
    static constexpr std::uint32_t freshFlag = 4;

    std::unique_ptr<Vocoder> cells[3];
    std::atomic<double> ratio_{ 0.5 };

    // Audio side: the cell being run.
    std::uint32_t front = 0;

    // Shared: the middle cell's index, with freshFlag while it waits to be taken.
    std::atomic<std::uint32_t> middle{ 1 };

    // Setting side, under setterLock.
    std::mutex setterLock;
    std::uint32_t back = 2;
};

extern template class PhaseLockedVocoder<double>;

} // namespace Ostrum
