#pragma once

#include "framework/core/Uncopyable.h"

#include <atomic>
#include <cstdint>

namespace Ostrum
{

/** A value handed from one thread (the producer) to another (the consumer) without a lock.

    The producer publishes values; the consumer, at a moment of its choosing (an audio unit at the
    start of a block), takes the newest one and works with it until it takes again. Two
    publications before the consumer's next step keep only the later value, and a value is never
    seen half-written.

    It is a triple buffer: three cells, one owned by the consumer (the current value), one owned
    by the producer (where the next value is written) and one in the middle, which holds the most
    recently published value. Publishing exchanges the producer's cell with the middle one,
    taking exchanges the consumer's cell with the middle one; both exchanges are single atomic
    operations on one index word, so neither thread ever waits and no cell is written while the
    other thread can read it.

    One producer thread and one consumer thread at a time. T must be copy-assignable; the cells
    are plain members, so no allocation happens after construction. */
template <typename T>
class ConcurrentObject : public Uncopyable
{
public:
    /** Every cell holds a value-initialised T; nothing is pending. */
    ConcurrentObject() : cells{ T(), T(), T() } {}

    /** Every cell holds `initial`; nothing is pending, so the consumer's current value is
        `initial` until something is published. */
    explicit ConcurrentObject(const T& initial) : cells{ initial, initial, initial } {}

    /** Producer: writes `value` and makes it the newest published value. A value published
        before and not yet taken is replaced. */
    void publish(const T& value)
    {
        cells[back] = value;
        lastPublished = back;
        const std::uint32_t previous = middle.exchange(back | freshFlag, std::memory_order_acq_rel);
        back = previous & indexMask;
    }

    /** Producer: the value it published last (the initial value before the first publication).
        Only the producer thread may call this. */
    const T& getLastPublished() const noexcept { return cells[lastPublished]; }

    /** Consumer: when a value was published since the last step, it becomes the current value
        and the answer is true; otherwise nothing changes and the answer is false. */
    bool take() noexcept
    {
        if ((middle.load(std::memory_order_relaxed) & freshFlag) == 0)
            return false;
        const std::uint32_t previous = middle.exchange(front, std::memory_order_acq_rel);
        front = previous & indexMask;
        return true;
    }

    /** Consumer: the value taken last (the initial value before the first take). Only the
        consumer thread may call this. */
    const T& getCurrent() const noexcept { return cells[front]; }

private:
    static constexpr std::uint32_t indexMask = 3;
    static constexpr std::uint32_t freshFlag = 4;

    T cells[3];

    // Consumer side.
    std::uint32_t front = 0;

    // Shared: the index of the middle cell, with freshFlag while it holds a value not yet taken.
    std::atomic<std::uint32_t> middle{ 1 };

    // Producer side.
    std::uint32_t back = 2;
    std::uint32_t lastPublished = 0;
};

} // namespace Ostrum
