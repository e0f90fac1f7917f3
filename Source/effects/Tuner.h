#pragma once

// The chromatic tuner's analysis: a table of 88 note ranges, a pitch detector run over a sliding
// window, and the two questions a display asks: which note holds a frequency, and where the
// detected frequency lies inside its note.
//
// The table. Entry i is centred on 2^(i/12) * base (single precision) with base = R / 16 for the
// reference pitch R, and spans 2^((i -/+ 0.5)/12) * base, its lower edge included and its upper
// edge excluded, so an edge frequency belongs to the higher note. Entry i is named by the i-th
// semitone counted from A ("A0", "A0#", "B0", "C1", ... "C8"; the octave number goes up at C).
//
// The window. The detector finds periods up to half its window, so a fixed 4096-sample window
// would miss a low E at high rates (it reaches down to fs / 2048 only). The window and hop are
// therefore 4096 and 1024 samples times k = max(1, trunc(fs / 44100)): the same span in time at
// every rate, and a lowest detectable pitch near 22 Hz.
//
// Threads. The audio thread feeds samples (process) and derives the table (setReferencePitch);
// any thread, the display's among them, asks getNoteIndex, getPositionInNote and the detected
// frequency while that happens. Every value they read is one atomic field, so a display sees
// each field whole (during a calibration change, some entries may show the old table for one
// refresh). setSampleRate and reset are configuration calls, serialised with processing.
//
// Deferred analysis. A detection costs a transform of twice the window (32768 points at 192 kHz),
// far more than a small block may take. With the analysis deferred, the audio thread only hands
// each whole hop over (a pool of hop buffers passed through two lock-free queues), and another
// thread runs the detector on them (analysePending). When that thread falls behind and the pool
// runs dry, hops are dropped and the window starts afresh: the display only misses a reading.

#include "framework/core/BoundedQueue.h"
#include "framework/core/String.h"
#include "framework/dsp/Accumulators.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Ostrum
{

template <typename T>
class Tuner
{
public:
    static constexpr int noteCount = 88;
    static constexpr int baseWindowLength = 4096;
    static constexpr int baseHop = 1024;
    static constexpr int detectionMethod = 2;

    /** A note's range in Hz; the upper edge belongs to the next note. */
    struct Bounds
    {
        std::atomic<double> start{ 0.0 };
        std::atomic<double> end{ 0.0 };
        bool includesStart = true;
        bool includesEnd = false;

        bool contains(double f) const noexcept
        {
            const double lo = start.load(std::memory_order_relaxed);
            const double hi = end.load(std::memory_order_relaxed);
            return (f == lo && includesStart) || (f == hi && includesEnd) || (lo < f && f < hi);
        }
    };

    /** One note. */
    struct TunerRange
    {
        const String* name = nullptr;
        std::atomic<double> frequency{ 0.0 };          // centre, Hz
        std::atomic<double> referenceFrequency{ 0.0 }; // centre of entry 0, the same in every entry
        Bounds bounds;
    };

    /** The table for referencePitch, the analysis sized for the rate. Allocates. */
    Tuner(float sampleRate, double referencePitch);

    /** Rewrites the 88 entries for the reference pitch R (R and R / 16 in single precision). */
    void setReferencePitch(double referencePitch) noexcept;

    /** Configuration: the analysis is rebuilt for the rate (a window of the rate's length,
        nothing detected yet). Allocates. */
    void setSampleRate(float rate);

    /** Clears the window, the counters and the latest result. */
    void reset() noexcept;

    /** Audio thread: appends n samples to the analysis. The detector runs once per hop, after
        the first whole window (on the analysing thread when deferred). Allocates nothing. */
    void process(const T* samples, int n) noexcept;

    /** Configuration: with true, process only hands whole hops over and analysePending detects. */
    void setAnalysisDeferred(bool defer) noexcept { deferred.store(defer, std::memory_order_relaxed); }
    bool isAnalysisDeferred() const noexcept { return deferred.load(std::memory_order_relaxed); }

    /** The analysing thread (one at a time, never the audio thread): runs the detector on every
        hop handed over since the last call. Allocates nothing; waits only for setSampleRate. */
    void analysePending();

    /** The index of the note that holds f: 0 below entry 0, 87 at or above the last upper edge,
        0 when no entry holds it (a frequency that is not a number). */
    int getNoteIndex(float f) const noexcept;

    /** Where the detected frequency lies in its note, 0 .. 1 with 0.5 at the centre: 0 below the
        table (and with nothing detected), 1 above it. */
    double getPositionInNote() const noexcept;

    /** The latest detection, in cycles per sample (0 until the first analysis). */
    double getLatestResult() const noexcept { return latestResult.load(std::memory_order_relaxed); }

    /** The latest detection in Hz: the latest result times the sample rate. */
    double getDetectedFrequency() const noexcept { return (double)getSampleRate() * getLatestResult(); }

    float getSampleRate() const noexcept { return sampleRate.load(std::memory_order_relaxed); }
    const TunerRange& getRange(int index) const noexcept { return ranges[static_cast<std::size_t>(index)]; }
    int getWindowLength() const noexcept { return windowLength; }
    int getHop() const noexcept { return hop; }

    /** Name of note index (0 .. 87), built once per process. */
    static const String& getNoteName(int index);

private:
    /** The first entry that holds f, or -1. */
    int findRange(double f) const noexcept;

    /** Slides the window by one hop and stores the detection. */
    void analyseHop(const T* samples) noexcept;

    /** Audio thread: a whole hop to the analysing thread (dropped when the pool is dry). */
    void handHopOver(const T* samples) noexcept;

    std::array<TunerRange, noteCount> ranges;
    std::unique_ptr<PitchAccumulator<T>> accumulator;

    // The input is handed to the accumulator a whole hop at a time: its window slides by moving
    // every sample, which per hop costs a window's length instead of a window per host block.
    std::vector<T> staging;
    int staged = 0;
    int windowLength = baseWindowLength;
    int hop = baseHop;

    std::atomic<double> latestResult{ 0.0 };
    std::atomic<float> sampleRate;

    // Deferred analysis: hop buffers free for the audio thread and handed to the analysing one.
    static constexpr int handedHops = 8;
    std::vector<T> hopPool;
    BoundedQueue<int, handedHops> freeHops;
    BoundedQueue<int, handedHops> filledHops;
    std::atomic<bool> deferred{ false };
    // Audio side: a hop was dropped or the analysis reset since the last hop handed over, which
    // then tells the analysing thread to start the window afresh (its index plus handedHops).
    bool restartWindow = false;
    // Serialises the analysing thread with the configuration's rebuild of the accumulator.
    std::mutex analysisLock;
};

extern template class Tuner<double>;

} // namespace Ostrum
