#pragma once

#include "framework/core/Allocators.h"
#include "framework/core/Uncopyable.h"

#include <algorithm>
#include <cstddef>

namespace Ostrum
{

/** Scratch sample storage of `channels` buffers of one size that only grow. Owners size it for
    the largest block they expect when they are built or prepared, so that processing never
    allocates. */
template <typename T, int channels, typename Allocator = StandardAllocator>
class TemporaryBufferHolder : public Uncopyable
{
    static_assert(channels > 0, "a buffer holder has at least one channel");

public:
    /** Every channel holds `initialSize` zeroed elements. */
    explicit TemporaryBufferHolder(int initialSize = 0)
    {
        const int n = std::max(initialSize, 0);
        try
        {
            for (int c = 0; c < channels; ++c)
                data[c] = static_cast<T*>(Allocator::allocateZeroed(static_cast<std::size_t>(n), sizeof(T)));
        }
        catch (...)
        {
            releaseAll();
            throw;
        }
        size = n;
        allocated = n;
    }

    /** Frees every channel's storage. */
    virtual ~TemporaryBufferHolder() { releaseAll(); }

    /** When n exceeds the allocated size, every channel's storage is reallocated to n elements
        (the contents survive; the added part is not cleared). In every case the size in use
        becomes n. The storage never shrinks. */
    void setSize(int n)
    {
        n = std::max(n, 0);
        if (n > allocated)
        {
            for (int c = 0; c < channels; ++c)
                data[c] = static_cast<T*>(Allocator::reallocate(data[c], static_cast<std::size_t>(n), sizeof(T)));
            allocated = n;
        }
        size = n;
    }

    /** Elements in use per channel. */
    int getSize() const noexcept { return size; }

    /** Elements each channel's storage holds. */
    int getAllocatedSize() const noexcept { return allocated; }

    T* getChannel(int channel) noexcept { return data[channel]; }
    const T* getChannel(int channel) const noexcept { return data[channel]; }

    /** The channel pointers, for processing calls that take an array of channels. */
    T* const* getChannels() noexcept { return data; }

private:
    void releaseAll() noexcept
    {
        for (int c = 0; c < channels; ++c)
        {
            Allocator::release(data[c]);
            data[c] = nullptr;
        }
    }

    int size = 0;
    int allocated = 0;
    T* data[channels] = {};
};

} // namespace Ostrum
