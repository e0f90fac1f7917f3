#pragma once

#include "framework/core/Allocators.h"
#include "framework/core/Uncopyable.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace Ostrum
{

/** Raw storage for `size` slots of T, obtained through the allocation policy. The block only
    owns memory: it never constructs or destroys elements (the arrays do that). A block of size 0
    holds no storage and its data pointer is null.

    HeapBlock<unsigned char> is also the framework's byte buffer (see copyFrom). */
template <typename T, typename Allocator = StandardAllocator>
class HeapBlock : public Uncopyable
{
public:
    HeapBlock() noexcept = default;

    /** A block of n zeroed slots (none for n of 0). */
    explicit HeapBlock(std::int64_t n) { allocate(n); }

    /** Frees the storage; the block is left with no storage and size 0. */
    virtual ~HeapBlock() { free(); }

    T* getData() noexcept { return items; }
    const T* getData() const noexcept { return items; }

    /** Number of slots the storage holds. */
    std::int64_t getSize() const noexcept { return size; }

    T& operator[](std::int64_t index) noexcept { return items[index]; }
    const T& operator[](std::int64_t index) const noexcept { return items[index]; }

    /** Replaces the storage by n zeroed slots; the old contents are dropped. */
    void allocate(std::int64_t n)
    {
        T* fresh = static_cast<T*>(Allocator::allocateZeroed(slotCount(n), sizeof(T)));
        Allocator::release(items);
        items = fresh;
        size = n > 0 ? n : 0;
    }

    /** Resizes the storage to n slots, keeping the bytes of the slots both sizes have; slots
        gained are zeroed. n of 0 releases the storage. */
    void setSize(std::int64_t n)
    {
        const std::int64_t newSize = n > 0 ? n : 0;
        if (newSize == size)
            return;

        T* resized = static_cast<T*>(Allocator::reallocate(items, slotCount(newSize), sizeof(T)));
        if (newSize > size)
            std::memset(static_cast<void*>(resized + size), 0, static_cast<std::size_t>(newSize - size) * sizeof(T));
        items = resized;
        size = newSize;
    }

    /** Releases the storage: no storage, size 0. */
    void free() noexcept
    {
        Allocator::release(items);
        items = nullptr;
        size = 0;
    }

    /** Replaces the storage by exactly n slots holding a copy of `source` (no storage for n of
        0). `source` may point into this block's own storage. */
    void copyFrom(const T* source, std::int64_t n)
    {
        static_assert(std::is_trivially_copyable_v<T>, "copyFrom copies raw bytes");
        T* fresh = static_cast<T*>(Allocator::allocateZeroed(slotCount(n), sizeof(T)));
        if (fresh != nullptr)
            std::memcpy(static_cast<void*>(fresh), source, static_cast<std::size_t>(n) * sizeof(T));
        Allocator::release(items);
        items = fresh;
        size = n > 0 ? n : 0;
    }

    /** Gives the storage up to the caller, who frees it through Allocator (for StandardAllocator,
        std::free); the block is left with no storage and size 0. */
    T* release() noexcept
    {
        T* data = items;
        items = nullptr;
        size = 0;
        return data;
    }

    /** Exchanges the storage of two blocks. */
    void swapWith(HeapBlock& other) noexcept
    {
        std::swap(items, other.items);
        std::swap(size, other.size);
    }

private:
    static std::size_t slotCount(std::int64_t n) noexcept { return n > 0 ? static_cast<std::size_t>(n) : 0; }

    T* items = nullptr;
    std::int64_t size = 0;
};

} // namespace Ostrum
