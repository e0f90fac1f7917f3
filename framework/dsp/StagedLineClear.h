#pragma once

// An engine's delay lines zeroed over several blocks instead of in one.
//
// A reverb engine holds megabytes of lines, and a reset that zeroes them at once costs more than
// a small block lasts. A reset instead restarts every line's indices at once (as a whole clear
// sets them) and leaves the zeroing to this record: while the engine is not heard (its unit
// bypassed, the idle plate of a crossfade) the owner zeroes a bounded number of samples per
// block, and whatever is left is zeroed at once before the engine next reads its lines. What the
// engine plays is then exactly what lines zeroed at once play. A reset of lines the engine has not
// used since the last one (a unit reset when switched off and again when switched on) keeps the
// progress made, so it costs nothing more.

#include "framework/dsp/DelayLine.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace Ostrum
{

template <typename T>
class StagedLineClear
{
public:
    /** Samples zeroed per sample of a block while the engine is not heard: a plate of 4 MB is
        clear after a dozen 64-sample blocks, at a cost per block of a few per cent of it. */
    static constexpr long chunkPerSample = 512;

    StagedLineClear() = default;
    // The record points into its engine: a copy would zero another engine's lines.
    StagedLineClear(const StagedLineClear&) = delete;
    StagedLineClear& operator=(const StagedLineClear&) = delete;

    /** Configuration: the lines it zeroes, in this order. They belong to the engine that owns
        this record; a line given a new (zeroed) buffer while a clear runs is simply zeroed again. */
    void setLines(std::vector<DelayLine<T>*> engineLines)
    {
        lines = std::move(engineLines);
        pending = false;
        untouched = true;
    }

    /** Every line's indices restart as a whole clear sets them; the samples are zeroed from here on. */
    void start() noexcept
    {
        if (untouched)
            return;
        untouched = true;
        for (DelayLine<T>* line : lines)
            line->restartIndices();
        next = 0;
        offset = 0;
        pending = !lines.empty();
    }

    bool isPending() const noexcept { return pending; }

    /** Zeroes up to budget more samples, line after line. */
    void step(long budget) noexcept
    {
        while (pending && budget > 0)
        {
            DelayLine<T>& line = *lines[next];
            const int capacity = line.getCapacity();
            const int count = static_cast<int>(std::min<long>(budget, std::max(0, capacity - offset)));
            std::fill(line.getBuffer() + offset, line.getBuffer() + offset + count, T(0));
            offset += count;
            budget -= count;
            if (offset >= capacity)
            {
                offset = 0;
                pending = ++next < lines.size();
            }
        }
    }

    /** Whatever is left, at once. */
    void finish() noexcept
    {
        if (pending)
            step(std::numeric_limits<long>::max());
    }

    /** Before the engine reads or writes its lines: finish, and the lines are in use again. */
    void beforeUse() noexcept
    {
        finish();
        untouched = false;
    }

private:
    std::vector<DelayLine<T>*> lines;
    std::size_t next = 0;
    int offset = 0;
    bool pending = false;
    bool untouched = true; // the engine has not used its lines since the last start (or ever)
};

} // namespace Ostrum
