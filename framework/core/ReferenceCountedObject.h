#pragma once

#include "framework/core/Uncopyable.h"

#include <atomic>
#include <cstdint>

namespace Ostrum
{

/** Intrusive reference count. A new object starts with a count of 0; the first holder takes the
    first reference. The count changes only through atomic read-modify-write operations, so holders
    on different threads may share one object and release it at the same time.

    A holder that gives up its reference calls release(): the holder whose release takes the count
    from 1 to 0 calls lastReleased() and then deletes the object. */
template <typename Derived>
class ReferenceCountedObject : private Uncopyable
{
public:
    virtual ~ReferenceCountedObject() = default;

    /** Called once, when the last reference is released, before the object is deleted. */
    virtual void lastReleased() {}

    void incReferenceCount() noexcept { referenceCount.fetch_add(1, std::memory_order_seq_cst); }

    /** Gives up one reference; returns true when it was the last one (the caller then finishes the
        object with lastReleased() and delete, which release() does). */
    bool decReferenceCount() noexcept { return referenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1; }

    /** Current count; for tests and diagnostics only (holders never decide on it). */
    int32_t getReferenceCount() const noexcept { return referenceCount.load(); }

    /** Releases one reference held on object (null does nothing). */
    static void release(Derived* object) noexcept
    {
        if (object != nullptr && object->decReferenceCount())
        {
            object->lastReleased();
            delete object;
        }
    }

protected:
    ReferenceCountedObject() = default;

private:
    std::atomic<int32_t> referenceCount{ 0 };
};

} // namespace Ostrum
