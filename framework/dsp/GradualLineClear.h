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
// left (zeros, or samples written since): the window. Before each block its owner names how far
// back that block's reads reach; the window is zeroed out to that reach and a chunk further, and
// the block's writes extend it. A delay lengthened past the window zeroes just the gap.
//
// While the delay is off its owner zeroes a larger share per block (stepWhileIdle), and a restart
// of a line that has not run since the last one keeps what was zeroed: a delay switched off and
// on again (a reset at each) then has little or nothing left to zero in its first block.

#include "framework/dsp/DelayLine.h"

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
    static constexpr int idleChunkPerSample = 512;

    /** The line's indices restart as a whole clear sets them; its samples are zeroed from here on.
        A line that has not run since the last start keeps its indices and what was zeroed: the
        samples its reads reach are zeros either way, so it plays what a restarted one plays. */
    void start(DelayLine<T>& line) noexcept
    {
        if (!ran)
            return;
        line.restartIndices();
        window = 0;
        ran = false;
    }

    /** The line is known clear (zeroed at once, or a fresh buffer). */
    void markClear() noexcept
    {
        window = complete;
        ran = false;
    }

    bool isClearing() const noexcept { return window != complete; }

    /** Before a block of n samples whose reads reach at most `reach` samples behind the write index
        (the write index as it is when they read): zeroes the window out to the reach and a chunk
        further, then counts the block's n writes in. */
    void keepAhead(DelayLine<T>& line, int reach, int n) noexcept
    {
        ran = true;
        if (window == complete)
            return;
        const int capacity = line.getCapacity();
        const int target = std::min(capacity, std::max(reach, window + chunkPerSample * std::max(n, 1)));
        if (target > window)
            zeroBehind(line, window, target);
        // The block's writes land on the oldest samples and become the newest ones.
        window = target + n >= capacity ? complete : target + n;
    }

    /** While the line does not run (its delay is off): up to budget more samples zeroed. */
    void stepWhileIdle(DelayLine<T>& line, int budget) noexcept
    {
        if (window == complete)
            return;
        const int capacity = line.getCapacity();
        const int target = std::min(capacity, window + std::max(budget, 0));
        if (target > window)
            zeroBehind(line, window, target);
        window = target >= capacity ? complete : target;
    }

private:
    static constexpr int complete = -1;

    /** Zeroes the samples `from` + 1 to `to` behind the write index (a range that may wrap). */
    static void zeroBehind(DelayLine<T>& line, int from, int to) noexcept
    {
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
    bool ran = false; // the line ran (keepAhead) since the last start or clear
};

} // namespace Ostrum
