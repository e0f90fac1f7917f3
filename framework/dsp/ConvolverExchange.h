#pragma once

#include "framework/core/Uncopyable.h"
#include "framework/dsp/FFTConvolver.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Ostrum
{

/*
    Hands impulse responses from the setting side to the audio thread without a lock on the audio
    side.

    Three convolvers: the one the audio thread plays (current), the one most recently published
    and not yet taken (waiting), and the one the setting side is free to rebuild (spare).
    Publishing rebuilds the spare from the new response (trimming, partitioning, transforms: every
    allocation and every release of an old response happens here, on the setting thread) and
    exchanges it with the waiting one in a single atomic operation; the audio thread, at the start
    of each block, exchanges its current convolver with a waiting one in a single atomic
    operation. Neither side ever waits for the other, no convolver is rebuilt while the audio
    thread can reach it, and a second publication before the audio thread's next block replaces
    the first one, which is then never heard.

    A published convolver starts with an empty history, so from the first sample of the block
    that takes it over the output is the new response alone: nothing of the old response's tail
    continues (there is no crossfade).

    Setting side: any thread; publications are serialised among themselves by a mutex that the
    audio thread never takes. Audio side: one thread at a time (the thread that processes the
    owning unit).
*/
class ConvolverExchange : public Uncopyable
{
public:
    using Convolver = FFTConvolver<float, 1>;

    /** Every convolver holds the 64-sample unit impulse with block size 64; nothing waits. */
    ConvolverExchange() = default;

    // ---- setting side ------------------------------------------------------------------------

    /** Builds a convolver from count samples (trailing samples below |threshold| trimmed, never
        below 64) at the given block size and makes it the one the audio thread takes at its next
        block. When memory cannot be had, std::bad_alloc is thrown and nothing changes. */
    void publish(const float* samples, int count, int blockSize, float threshold);

    /** The same at the block size of the newest published convolver. */
    void publish(const float* samples, int count, float threshold);

    /** publish(samples, count, threshold) for the thread that processes (a unit that re-derives
        its response at a block start, within the reservation): never waits for the setting
        side's lock. False, with nothing published, while another thread holds it (it reads the
        published response); the caller tries again at a later block. */
    bool tryPublish(const float* samples, int count, float threshold);

    /** Publishes the newest published response (already trimmed) again at another block size,
        trimmed once more by the threshold. */
    void republish(int blockSize, float threshold);

    /** Configuration only (the audio thread does not process meanwhile): every convolver keeps
        room for responses of up to maxLength samples at the block size of the newest published
        one, and one that still runs at another block size takes the newest response at that
        size. From then on a publication of a response that fits, at that block size, allocates
        nothing and frees nothing, so the thread that processes may publish itself (a unit that
        re-derives its response at a block start). A smaller value than before keeps the larger
        room; a block-size change asks for the reservation again. */
    void reserve(int maxLength);

    /** Whether publishing count samples at the newest block size would allocate nothing. */
    bool fitsReservation(int count) const;

    /** Calls f(const Convolver&) with the convolver last published (the initial one before any
        publication), which stays unchanged until the next publication. Its response and block
        size may be read; it must not process. */
    template <typename F>
    void readPublished(F&& f) const
    {
        std::lock_guard<std::mutex> lock(setterLock);
        f(static_cast<const Convolver&>(cells[lastPublished]));
    }

    // ---- audio side --------------------------------------------------------------------------

    /** At the start of a block: takes the waiting convolver over when one was published and
        returns the convolver to play. Never waits, allocates or frees. */
    Convolver& acquire() noexcept
    {
        if ((middle.load(std::memory_order_relaxed) & freshFlag) != 0)
        {
            const std::uint32_t previous = middle.exchange(front, std::memory_order_acq_rel);
            front = previous & indexMask;
        }
        return cells[front];
    }

    /** The convolver the audio thread plays, without taking a waiting one. */
    Convolver& current() noexcept { return cells[front]; }
    const Convolver& current() const noexcept { return cells[front]; }

    /** True while a published convolver has not been taken yet. */
    bool isWaiting() const noexcept { return (middle.load(std::memory_order_acquire) & freshFlag) != 0; }

private:
    void publishLocked(const float* samples, int count, int blockSize, float threshold);

    static constexpr std::uint32_t indexMask = 3;
    static constexpr std::uint32_t freshFlag = 4;

    Convolver cells[3];

    // Audio side: the convolver being played.
    std::uint32_t front = 0;

    // Shared: the middle convolver's index, with freshFlag while it waits to be taken.
    std::atomic<std::uint32_t> middle{ 1 };

    // Setting side, under setterLock.
    mutable std::mutex setterLock;
    std::uint32_t back = 2;
    std::uint32_t lastPublished = 0;
};

} // namespace Ostrum
