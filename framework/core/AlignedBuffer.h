#pragma once

// The owning buffer of the units' scratch and work memory: n elements of a plain type, 64-byte
// aligned (whole cache lines, and the widest vector loads), zero-filled when allocated.
//
// Allocation happens only in allocate and ensure, which units call from their configuration
// (construction, rate or block-size changes); the audio thread only reads, writes and clears.
//
// Buffers of 2 MiB and more (the delay lines of long echoes and reverbs, some 200 MB an instance)
// are mapped from the system, in huge pages where it offers them. A fresh mapping reads as zeros,
// so they are not zeroed here: zeroing them, twice when a unit made at one rate is prepared at
// another, was the largest part of an instance's start-up, for lines most programs never play.
// Their pages are brought in by the PagePrefaulter's thread instead, so that the audio thread
// that first writes them meets no fault; one page fault per 2 MiB instead of one per 4 KiB.
//
// A delay line's buffer (allocateLine) is mapped from 64 KiB: the reverbs' shorter lines, some
// 100 MB an instance, were the largest part of its start-up left, zero-filled at the rate it is
// built at and again at the rate it is prepared at. A line is written a few samples further each
// block, so one that plays before the prefaulter brought it in meets a fault of one small page
// every few blocks, not all of its pages in one block (as a buffer read whole each block would).

#include "framework/core/PagePrefaulter.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Ostrum
{

template <typename T>
class AlignedBuffer
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>, "an aligned buffer holds plain samples");

public:
    static constexpr std::size_t alignment = 64;

    AlignedBuffer() noexcept = default;

    /** n zeroed elements. */
    explicit AlignedBuffer(std::size_t n) { allocate(n); }

    ~AlignedBuffer() { release(); }

    AlignedBuffer(AlignedBuffer&& other) noexcept
        : elements(std::exchange(other.elements, nullptr)), count(std::exchange(other.count, 0)), mapped(std::exchange(other.mapped, false))
    {
    }

    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept
    {
        if (this != &other)
        {
            release();
            elements = std::exchange(other.elements, nullptr);
            count = std::exchange(other.count, 0);
            mapped = std::exchange(other.mapped, false);
        }
        return *this;
    }

    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    /** Replaces the contents by n zeroed elements (none for 0). On failure (std::bad_alloc) the
        buffer keeps what it had. Configuration only. */
    void allocate(std::size_t n) { allocateMappingFrom(n, mappedFrom); }

    /** As allocate, for a buffer its owner writes a little further at a time (a delay line):
        mapped from a shorter size (see the file comment). Configuration only. */
    void allocateLine(std::size_t n) { allocateMappingFrom(n, lineMappedFrom); }

    /** Grows to at least n elements (contents are not kept; all zero after a growth); never
        shrinks. Configuration only. */
    void ensure(std::size_t n)
    {
        if (n > count)
            allocate(n);
    }

    /** Sets every element to zero. Any thread that owns the buffer; never allocates. */
    void clear() noexcept
    {
        if (count > 0)
            std::memset(static_cast<void*>(elements), 0, count * sizeof(T));
    }

    T* data() noexcept { return elements; }
    const T* data() const noexcept { return elements; }
    std::size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    T& operator[](std::size_t i) noexcept { return elements[i]; }
    const T& operator[](std::size_t i) const noexcept { return elements[i]; }
    T* begin() noexcept { return elements; }
    T* end() noexcept { return elements + count; }
    const T* begin() const noexcept { return elements; }
    const T* end() const noexcept { return elements + count; }

    /** Whether the buffer is a mapping of its own (tests). */
    bool isMapped() const noexcept { return mapped; }

private:
    // Below this a buffer comes from the heap: a reused heap block costs no page faults, which
    // is cheaper for the many short buffers that are zeroed and used whole from the start.
    static constexpr std::size_t mappedFrom = std::size_t(2) << 20;
    // A delay line's buffer, from here: a heap block of a line is zero-filled, where a mapping
    // that is replaced before it plays costs nothing (with 4 KiB pages for the shorter lines, 18 %
    // less processor time from construction to the first block for the first instance of a
    // process, 13 % for a later one).
    static constexpr std::size_t lineMappedFrom = std::size_t(64) << 10;
    static constexpr std::size_t hugePage = std::size_t(2) << 20;

    void allocateMappingFrom(std::size_t n, std::size_t threshold)
    {
        T* fresh = nullptr;
        bool isMapped = false;
        if (n > 0)
        {
            if (n > (static_cast<std::size_t>(-1) - hugePage) / sizeof(T))
                throw std::bad_alloc();
            const std::size_t bytes = n * sizeof(T);
            isMapped = bytes >= threshold;
            if (isMapped)
                fresh = static_cast<T*>(allocateMapped(bytes));
            else
            {
                fresh = static_cast<T*>(::operator new (bytes, std::align_val_t{ alignment }));
                std::memset(static_cast<void*>(fresh), 0, bytes);
            }
        }
        release();
        elements = fresh;
        count = n;
        mapped = isMapped;
    }

    static std::size_t wholePages(std::size_t bytes) noexcept
    {
        const std::size_t page = bytes >= hugePage ? hugePage : std::size_t(4096);
        return (bytes + page - 1) / page * page;
    }

    // Whole pages, zeroed; from 2 MiB the system is told they may be huge (it may still give
    // small pages, which only costs more faults); the prefaulter brings them in.
    static void* allocateMapped(std::size_t bytes)
    {
        const std::size_t rounded = wholePages(bytes);
#if defined(__linux__)
        void* p = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
        if (rounded >= hugePage)
            madvise(p, rounded, MADV_HUGEPAGE);
#endif
        PagePrefaulter::post(p, rounded);
#else
        void* p = std::aligned_alloc(hugePage, rounded);
        if (p == nullptr)
            throw std::bad_alloc();
        std::memset(p, 0, rounded);
#endif
        return p;
    }

    static void releaseMapped(void* p, std::size_t bytes) noexcept
    {
#if defined(__linux__)
        PagePrefaulter::withdraw(p);
        munmap(p, wholePages(bytes));
#else
        (void)bytes;
        std::free(p);
#endif
    }

    void release() noexcept
    {
        if (elements != nullptr)
        {
            if (mapped)
                releaseMapped(elements, count * sizeof(T));
            else
                ::operator delete (elements, std::align_val_t{ alignment });
        }
        elements = nullptr;
        count = 0;
        mapped = false;
    }

    T* elements = nullptr;
    std::size_t count = 0;
    bool mapped = false;
};

} // namespace Ostrum
