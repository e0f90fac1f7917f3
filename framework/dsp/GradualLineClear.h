#pragma once

// A delay line cleared over many blocks instead of in one.
//
// A delay switched on clears its lines on the audio thread, and a line sized for a long tempo echo
// holds megabytes: zeroing it at once costs several blocks' time. Yet a read only reaches the
// samples its delay (and any modulation) lies behind the write index, so only those have to be
// zero before the next block; the rest can be zeroed a bounded chunk per block, always ahead of
// where reads can go. The line then plays exactly what a line zeroed at once would play.
//
// The record counts the samples behind the write index known to hold what a whole clear would have
// left (zeros, or samples written since): the window. Before each block its owner names how near
// and how far behind the write index that block's reads lie. Reads near the window: the window is
// zeroed out to their reach and a chunk further. Reads far beyond it (a long delay restarted while
// its old echoes are still in the line): only a band around them is zeroed, and each block the
// band takes the samples its reads move on to and a chunk more toward the window, until the two
// meet; so a restarted two-second delay zeroes some thousand samples in its first block instead
// of its whole reach. The block's writes extend the window. A delay lengthened past what is clear
// zeroes just the gap.
//
// While the delay is off its owner zeroes a larger share per block (stepWhileIdle), and a restart
// of a line that has not run since the last one keeps what was zeroed: a delay switched off and
// on again (a reset at each) then has little or nothing left to zero in its first block.

#include "framework/dsp/DelayLine.h"
#include "framework/dsp/StagedLineClear.h"

#include <algorithm>

namespace Ostrum
{

template <typename T>
class GradualLineClear
{
public:
    /** Samples zeroed beyond the reach per sample of the block: a line of 18 s at 48 kHz is clear
        after about a quarter of a second, at a cost per sample of a few dozen stores. */
    static constexpr int chunkPerSample = 64;

    /** Samples zeroed per sample of a block while the delay is off: the reverbs' share
        (StagedLineClear), a few per cent of a block's time. */
    static constexpr int idleChunkPerSample = static_cast<int>(StagedLineClear<T>::chunkPerSample);

    /** The line's indices restart as a whole clear sets them; its samples are zeroed from here on.
        A line that has not run since the last start keeps its indices and what was zeroed: the
        samples its reads reach are zeros either way, so it plays what a restarted one plays. */
    void start(DelayLine<T>& line) noexcept
    {
        if (!ran)
            return;
        line.restartIndices();
        window = 0;
        dropBand();
        ran = false;
    }

    /** The line is known clear (zeroed at once, or a fresh buffer). */
    void markClear() noexcept
    {
        window = complete;
        dropBand();
        ran = false;
    }

    bool isClearing() const noexcept { return window != complete; }

    /** Before a block of n samples whose reads lie from `nearest` to `reach` samples behind the
        write index (the write index as it is when they read): zeroes what they can meet that is
        not clear yet and a chunk more (see the file comment), then counts the block's n writes in. */
    void keepAhead(DelayLine<T>& line, int nearest, int reach, int n) noexcept
    {
        ran = true;
        if (window == complete)
            return;
        const int capacity = line.getCapacity();
        const int chunk = chunkPerSample * std::max(n, 1);
        reach = std::min(reach, capacity);
        // What the block reads, seen from the write index at its start: ages (low, reach].
        const int low = std::clamp(nearest - n - 1, 0, reach);
        if (!hasBand() && low <= window + chunk)
        {
            const int target = std::min(capacity, std::max(reach, window + chunk));
            zeroAges(line, window, target);
            window = target;
        }
        else
        {
            if (!hasBand())
                bandNear = bandOld = std::max(low, reach);
            if (reach > bandOld)
                zeroAges(line, bandOld, reach);
            bandOld = std::max(bandOld, reach);
            const int near = std::max(window, std::min(bandNear, low) - chunk);
            zeroAges(line, near, bandNear);
            bandNear = near;
            if (bandNear <= window)
            {
                window = std::max(window, bandOld);
                dropBand();
            }
        }
        // The block's writes land on the oldest samples and become the newest ones.
        if (window + n >= capacity)
        {
            window = complete;
            dropBand();
            return;
        }
        window += n;
        if (hasBand())
        {
            bandNear += n;
            bandOld = std::min(capacity, bandOld + n);
            if (bandNear >= bandOld)
                dropBand();
        }
    }

    /** While the line does not run (its delay is off): up to budget more samples zeroed. */
    void stepWhileIdle(DelayLine<T>& line, int budget) noexcept
    {
        if (window == complete)
            return;
        const int capacity = line.getCapacity();
        const int target = std::min(capacity, window + std::max(budget, 0));
        zeroAges(line, window, target);
        window = target >= capacity ? complete : target;
        if (window == complete || (hasBand() && bandNear <= window))
        {
            if (window != complete)
                window = std::max(window, bandOld);
            dropBand();
        }
    }

private:
    static constexpr int complete = -1;

    bool hasBand() const noexcept { return bandOld > bandNear; }
    void dropBand() noexcept { bandNear = bandOld = 0; }

    /** Zeroes the samples `from` + 1 to `to` behind the write index (a range that may wrap);
        nothing when `to` is not beyond `from`. */
    static void zeroAges(DelayLine<T>& line, int from, int to) noexcept
    {
        if (to <= from)
            return;
        const int capacity = line.getCapacity();
        T* buffer = line.getBuffer();
        // The oldest sample of the range, then `to - from` samples forward from it.
        int first = line.getWriteIndex() - to;
        if (first < 0)
            first += capacity;
        const int count = to - from;
        const int head = std::min(count, capacity - first);
        std::fill(buffer + first, buffer + first + head, T(0));
        std::fill(buffer, buffer + (count - head), T(0));
    }

    int window = complete;
    // The band of samples from bandNear + 1 to bandOld behind the write index known clear beyond
    // the window (none when bandOld is not beyond bandNear).
    int bandNear = 0, bandOld = 0;
    bool ran = false; // the line ran (keepAhead) since the last start or clear
};

} // namespace Ostrum
