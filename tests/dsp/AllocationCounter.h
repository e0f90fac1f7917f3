#pragma once

// Counts the heap allocations a thread makes while a scope is open: every form of operator new
// and the C heap's allocation functions (malloc, calloc, realloc, aligned_alloc, posix_memalign,
// memalign), which the test binary replaces. The same scope also counts the thread's frees (free
// and every operator delete of a pointer) and its calls that may wait on another thread
// (pthread_mutex_lock and the condition-variable waits, which std::mutex, std::condition_variable
// and the toolkit's critical sections all reach). Other threads are not counted. The sanitizer
// builds keep their own allocators and intercept the thread calls, so there the counter is not
// available and reports nothing.

namespace AllocationCounter
{

/** False in the sanitizer builds, where nothing is counted. */
bool available() noexcept;

/** Counts this thread's allocations from construction to destruction. Scopes may nest. */
class Scope
{
public:
    Scope() noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    /** Allocations this thread made since the scope opened. */
    long count() const noexcept;

    /** Frees of a pointer this thread made since the scope opened. */
    long frees() const noexcept;

    /** Mutex locks and condition waits this thread made since the scope opened. */
    long waits() const noexcept;

    /** Everything the audio thread must never do: allocations, frees and waits together. */
    long calls() const noexcept { return count() + frees() + waits(); }

private:
    long start, freeStart, waitStart;
};

} // namespace AllocationCounter
