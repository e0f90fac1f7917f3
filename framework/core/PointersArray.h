#pragma once

#include "framework/core/Array.h"

#include <algorithm>

namespace Ostrum
{

/** An array of pointers that does not own what they point to: destroying it or removing an
    element never deletes anything. Besides the 25 operations of Array it has moveWithNulls and
    setSize (26 and 27). Pointer elements are equal when they are identical. */
template <typename T>
class PointersArray : public Array<T*>
{
public:
    PointersArray() = default;

    /** 26. Like move, but when useEmptySlots is true the nearest null slot between the two
        positions absorbs the shift: only the neighbours up to that slot move, the element lands
        exactly at to, and its old slot is left null (a null slot at to itself is simply filled).
        Without such a slot, or with useEmptySlots false, it is move(from, to).

            [a, b, null, c, x]  moveWithNulls(4, 1, true)  ->  [a, x, b, c, null]
            [x, a, null, b, c]  moveWithNulls(0, 3, true)  ->  [null, a, b, x, c] */
    virtual void moveWithNulls(int from, int to, bool useEmptySlots)
    {
        if (from == to)
            return;
        if (!useEmptySlots)
        {
            this->move(from, to);
            return;
        }

        const int emptySlot = findNullBetween(from, to);
        if (emptySlot < 0)
        {
            this->move(from, to);
            return;
        }

        T* const moving = this->at(from);
        if (from < to)
            for (int i = emptySlot; i < to; ++i)
                this->at(i) = this->at(i + 1);
        else
            for (int i = emptySlot; i > to; --i)
                this->at(i) = this->at(i - 1);
        this->at(to) = moving;
        this->at(from) = nullptr;
    }

    /** 27. Sets the count to n, growing the storage when needed; slots gained hold null.
        Pointers beyond a smaller n are dropped (not deleted). */
    virtual void setSize(int n)
    {
        n = std::max(n, 0);
        this->ensureAllocatedSize(n);
        if (n < this->count)
            this->zeroSlots(n, this->count - n);
        this->count = n;
    }

protected:
    /** The null slot nearest to `to` among the slots from `to` up to (but not including) `from`;
        -1 when there is none. */
    int findNullBetween(int from, int to) const noexcept
    {
        if (from < to)
        {
            for (int i = to; i > from; --i)
                if (this->at(i) == nullptr)
                    return i;
        }
        else
        {
            for (int i = to; i < from; ++i)
                if (this->at(i) == nullptr)
                    return i;
        }
        return -1;
    }
};

} // namespace Ostrum
