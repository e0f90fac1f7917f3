#pragma once

#include <atomic>
#include <mutex>

namespace Ostrum
{

/** The plug-in application's state lock: a recursive lock that also tells whether another thread
    is waiting for it.

    Programs, banks, metadata and the undo history change only under it, on control threads: the
    message thread, and the host's thread while it saves or restores a state (the audio thread
    never takes it). The message thread runs its queued jobs one at a time and gives the lock up
    between them; when it sees that a thread waits (a host saving its session, say), it ends its
    turn, so that the waiting thread goes first instead of racing it for the lock after every job.

    It is Lockable, so std::lock_guard and std::unique_lock take it. */
class ApplicationStateLock
{
public:
    ApplicationStateLock() = default;
    ApplicationStateLock(const ApplicationStateLock&) = delete;
    ApplicationStateLock& operator=(const ApplicationStateLock&) = delete;

    /** Takes the lock, counted as a waiter while another thread holds it. */
    void lock()
    {
        if (mutex.try_lock())
            return;
        waiters.fetch_add(1, std::memory_order_acq_rel);
        mutex.lock();
        waiters.fetch_sub(1, std::memory_order_acq_rel);
    }

    bool try_lock() { return mutex.try_lock(); }

    void unlock() { mutex.unlock(); }

    /** True while some thread waits in lock. */
    bool hasWaiters() const noexcept { return waiters.load(std::memory_order_acquire) > 0; }

private:
    std::recursive_mutex mutex;
    std::atomic<int> waiters{ 0 };
};

} // namespace Ostrum
