#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RIGVALE_COUNTING_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define RIGVALE_COUNTING_ALLOCATIONS 0
#endif
#endif
#ifndef RIGVALE_COUNTING_ALLOCATIONS
#define RIGVALE_COUNTING_ALLOCATIONS 1
#endif

namespace
{
// Plain thread-locals of the executable: reading them never allocates.
thread_local int openScopes = 0;
thread_local long allocations = 0;

[[maybe_unused]] inline void noteAllocation() noexcept
{
    if (openScopes > 0)
        ++allocations;
}
} // namespace

namespace AllocationCounter
{

bool available() noexcept { return RIGVALE_COUNTING_ALLOCATIONS != 0; }

Scope::Scope() noexcept : start(allocations) { ++openScopes; }

Scope::~Scope() { --openScopes; }

long Scope::count() const noexcept { return allocations - start; }

} // namespace AllocationCounter

#if RIGVALE_COUNTING_ALLOCATIONS

extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
    void __libc_free(void*);

    void* malloc(std::size_t n)
    {
        noteAllocation();
        return __libc_malloc(n);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* p, std::size_t n)
    {
        noteAllocation();
        return __libc_realloc(p, n);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t n)
    {
        noteAllocation();
        return __libc_memalign(alignment, n);
    }

    void* memalign(std::size_t alignment, std::size_t n)
    {
        noteAllocation();
        return __libc_memalign(alignment, n);
    }

    int posix_memalign(void** p, std::size_t alignment, std::size_t n)
    {
        noteAllocation();
        *p = __libc_memalign(alignment, n);
        return *p != nullptr ? 0 : 12; // ENOMEM
    }

    void free(void* p) { __libc_free(p); }
}

namespace
{
void* allocate(std::size_t n)
{
    noteAllocation();
    void* p = __libc_malloc(n == 0 ? 1 : n);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* allocateAligned(std::size_t n, std::align_val_t alignment)
{
    noteAllocation();
    void* p = __libc_memalign(static_cast<std::size_t>(alignment), n == 0 ? 1 : n);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc(n == 0 ? 1 : n);
}
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }

#endif
