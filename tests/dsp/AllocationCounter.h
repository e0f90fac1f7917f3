#pragma once

// Counts the heap allocations a thread makes while a scope is open: every form of operator new
// and the C heap's allocation functions (malloc, calloc, realloc, aligned_alloc, posix_memalign,
// memalign), which the test binary replaces. Other threads are not counted. The sanitizer builds
// keep their own allocators, so there the counter is not available and reports nothing.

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

private:
    long start;
};

} // namespace AllocationCounter
