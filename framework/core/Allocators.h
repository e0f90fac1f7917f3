#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Ostrum
{

/** Allocation policy of every HeapBlock and TemporaryBufferHolder: the C heap. A first block is
    allocated zeroed, a grown block is reallocated (contents kept), and storage is released with
    the C heap's free. A request that cannot be met throws std::bad_alloc and leaves the old
    storage untouched. */
struct StandardAllocator
{
    /** Zeroed storage for `count` elements of `elementSize` bytes; null for a count of 0. */
    static void* allocateZeroed(std::size_t count, std::size_t elementSize)
    {
        if (count == 0 || elementSize == 0)
            return nullptr;

        void* storage = std::calloc(count, elementSize);
        if (storage == nullptr)
            throw std::bad_alloc();
        return storage;
    }

    /** Storage resized to `count` elements, keeping the common prefix; the added part is not
        cleared. A count of 0 releases the storage and gives null. */
    static void* reallocate(void* storage, std::size_t count, std::size_t elementSize)
    {
        if (count == 0 || elementSize == 0)
        {
            release(storage);
            return nullptr;
        }
        if (count > static_cast<std::size_t>(-1) / elementSize)
            throw std::bad_alloc();

        void* grown = std::realloc(storage, count * elementSize);
        if (grown == nullptr)
            throw std::bad_alloc();
        return grown;
    }

    static void release(void* storage) noexcept { std::free(storage); }
};

/** Allocation policy of the elements owned by OwnedPointersArray and OwnedPointersSet: the
    owners create elements with `new`; the container deletes them, which runs the element's own
    destructor (the most derived one where the type's destructor is virtual). */
struct ObjectAllocator
{
    template <typename T>
    static void destroy(T* object) noexcept
    {
        static_assert(sizeof(T) > 0, "an owned element type must be complete where it is deleted");
        delete object;
    }
};

/** Reallocates a plain float buffer to n values and clears all of them; n of 0 or less releases
    it (the buffer becomes null). */
inline void resizeZeroedFloatBuffer(float*& buffer, int n)
{
    if (n <= 0)
    {
        StandardAllocator::release(buffer);
        buffer = nullptr;
        return;
    }
    buffer = static_cast<float*>(StandardAllocator::reallocate(buffer, static_cast<std::size_t>(n), sizeof(float)));
    std::memset(buffer, 0, static_cast<std::size_t>(n) * sizeof(float));
}

/** A 16-byte-aligned block of `count` elements of T whose byte size is rounded up to a multiple
    of 16, all zero when `zeroed`; null for a count of 0. Throws std::bad_alloc when the memory
    cannot be had. Release it with freeAligned. */
template <typename T>
inline T* allocateAlignedBlock(std::size_t count, bool zeroed)
{
    constexpr std::size_t alignment = 16;
    if (count == 0)
        return nullptr;
    if (count > (static_cast<std::size_t>(-1) - alignment) / sizeof(T))
        throw std::bad_alloc();
    const std::size_t bytes = (count * sizeof(T) + alignment - 1) & ~(alignment - 1);
    void* block = std::aligned_alloc(alignment, bytes);
    if (block == nullptr)
        throw std::bad_alloc();
    if (zeroed)
        std::memset(block, 0, bytes);
    return static_cast<T*>(block);
}

/** Releases an aligned allocation held in a pointer slot and empties the slot. The aligned
    sample buffers of the DSP units are allocated with std::aligned_alloc (or posix_memalign),
    which the C heap's free releases. */
template <typename T>
inline void freeAligned(T*& slot) noexcept
{
    std::free(const_cast<void*>(static_cast<const void*>(slot)));
    slot = nullptr;
}

} // namespace Ostrum
