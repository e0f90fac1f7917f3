#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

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
thread_local long freeCalls = 0;
thread_local long waitCalls = 0;

[[maybe_unused]] inline void noteAllocation() noexcept
{
    if (openScopes > 0)
        ++allocations;
}

[[maybe_unused]] inline void noteFree(const void* p) noexcept
{
    if (openScopes > 0 && p != nullptr)
        ++freeCalls;
}

[[maybe_unused]] inline void noteWait() noexcept
{
    if (openScopes > 0)
        ++waitCalls;
}
} // namespace

namespace AllocationCounter
{

bool available() noexcept { return RIGVALE_COUNTING_ALLOCATIONS != 0; }

Scope::Scope() noexcept : start(allocations), freeStart(freeCalls), waitStart(waitCalls) { ++openScopes; }

Scope::~Scope() { --openScopes; }

long Scope::count() const noexcept { return allocations - start; }

long Scope::frees() const noexcept { return freeCalls - freeStart; }

long Scope::waits() const noexcept { return waitCalls - waitStart; }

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

    void free(void* p)
    {
        noteFree(p);
        __libc_free(p);
    }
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
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { free(p); }

// The calls that may wait on another thread, handed on to the C library's own, which are looked up
// on their first call (the condition waits under the versions the C++ library binds to).
namespace
{
using MutexLock = int (*)(pthread_mutex_t*);
using CondWait = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWait = int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*);
using CondClockWait = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*);

template <typename F>
F nextSymbol(const char* name, const char* version)
{
    return reinterpret_cast<F>(version != nullptr ? dlvsym(RTLD_NEXT, name, version) : dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C"
{
    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        noteWait();
        static const MutexLock real = nextSymbol<MutexLock>("pthread_mutex_lock", nullptr);
        return real(mutex);
    }

    int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        noteWait();
        static const CondWait real = nextSymbol<CondWait>("pthread_cond_wait", "GLIBC_2.3.2");
        return real(condition, mutex);
    }

    int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* until)
    {
        noteWait();
        static const CondTimedWait real = nextSymbol<CondTimedWait>("pthread_cond_timedwait", "GLIBC_2.3.2");
        return real(condition, mutex, until);
    }

    int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const timespec* until)
    {
        noteWait();
        static const CondClockWait real = nextSymbol<CondClockWait>("pthread_cond_clockwait", "GLIBC_2.30");
        return real(condition, mutex, clock, until);
    }
}

#endif
