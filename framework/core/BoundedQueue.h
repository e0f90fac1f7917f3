#pragma once

#include <atomic>
#include <cstddef>

namespace Ostrum
{

/** A bounded queue of plain values: any number of threads push, one thread at a time pops.

    Each slot carries a sequence number that says whose turn it is (a producer's, to fill it, or
    the consumer's, to empty it), so neither side ever waits: a full queue refuses the push, and
    a slot whose producer has not finished writing ends the consumer's pass until the next one.
    Nothing is allocated; the slots are part of the object. */
template <typename Value, std::size_t Capacity>
class BoundedQueue
{
public:
    static constexpr std::size_t capacity = Capacity;

    BoundedQueue() noexcept
    {
        for (std::size_t i = 0; i < capacity; ++i)
            slots[i].sequence.store(i, std::memory_order_relaxed);
    }

    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    /** Any thread. False when the queue is full (nothing is written then). */
    bool push(const Value& value) noexcept
    {
        std::size_t position = enqueuePosition.load(std::memory_order_relaxed);
        for (;;)
        {
            Slot& slot = slots[position & mask];
            const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
            if (difference == 0)
            {
                if (enqueuePosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    slot.value = value;
                    slot.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                position = enqueuePosition.load(std::memory_order_relaxed);
            }
        }
    }

    /** The consuming thread only. False when no finished value is waiting. */
    bool pop(Value& value) noexcept
    {
        Slot& slot = slots[dequeuePosition & mask];
        const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
        if (sequence != dequeuePosition + 1)
            return false;
        value = slot.value;
        slot.sequence.store(dequeuePosition + capacity, std::memory_order_release);
        ++dequeuePosition;
        return true;
    }

    /** The consuming thread only: true when no value has been claimed beyond the ones popped (a
        producer may still be writing the next one when this is false). */
    bool isEmpty() const noexcept { return enqueuePosition.load(std::memory_order_acquire) == dequeuePosition; }

    /** The consuming thread only: the number of values claimed by producers and not yet popped
        (some may still be being written). A consumer that must not chase producers for ever
        pops at most this many in one pass. */
    std::size_t getClaimedCount() const noexcept { return enqueuePosition.load(std::memory_order_acquire) - dequeuePosition; }

private:
    static constexpr std::size_t mask = capacity - 1;
    static_assert(capacity > 0 && (capacity & mask) == 0, "the capacity is a power of two");

    struct Slot
    {
        std::atomic<std::size_t> sequence{ 0 };
        Value value{};
    };

    Slot slots[capacity];
    std::atomic<std::size_t> enqueuePosition{ 0 };

    // Only the consuming thread touches it; a hand-over between consuming threads is ordered by
    // the owner.
    std::size_t dequeuePosition = 0;
};

} // namespace Ostrum
