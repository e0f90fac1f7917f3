#pragma once

#include "framework/core/Allocators.h"
#include "framework/core/PointersArray.h"
#include "framework/core/Uncopyable.h"

#include <algorithm>

namespace Ostrum
{

namespace detail
{
/** Operations that owning arrays and owning sets share. Deleting goes through Allocator; null
    slots are skipped. */
template <typename T, typename Allocator>
struct OwnedElements
{
    /** Stores p at index and deletes the element that was there; false, with no change, when
        the slot already holds p. */
    static bool replace(Array<T*>& array, int index, T* p)
    {
        T*& target = array[index];
        if (target == p)
            return false;
        T* const previous = target;
        target = p;
        Allocator::destroy(previous);
        return true;
    }

    /** For each element of other, in order: removes (and so deletes, through the array's own
        remove) the first occurrence of that pointer. */
    static void removeValuesIn(Array<T*>& array, const Array<T*>& other)
    {
        if (&other == &array)
        {
            const Array<T*> snapshot(other);
            removeValuesIn(array, snapshot);
            return;
        }
        for (int i = 0; i < other.getCount(); ++i)
        {
            const int index = array.indexOf(other[i]);
            if (index >= 0)
                array.remove(index);
        }
    }

    /** Walks from index 0: an element that other does not hold is removed (and so deleted) and
        the walk stays at that index. */
    static void removeValuesNotIn(Array<T*>& array, const Array<T*>& other)
    {
        int i = 0;
        while (i < array.getCount())
        {
            if (other.indexOf(array[i]) >= 0)
                ++i;
            else
                array.remove(i);
        }
    }
};
} // namespace detail

/** A pointer array that owns its elements: an element is deleted (through Allocator, which runs
    its own destructor, virtual where the type has one) when it is replaced by set, removed by
    remove and the operations built on it (the matching removals, removeFirst, removeLast),
    dropped by resize or setSize, cleared by clearAndFree, or when the array is destroyed. Null
    slots are skipped.

    An owning array must hold each object at most once. removeRange hands the dropped pointers to
    nobody: delete those elements first. An owning array cannot be copied. */
template <typename T, typename Allocator = ObjectAllocator>
class OwnedPointersArray : public PointersArray<T>, public Uncopyable
{
    using Base = PointersArray<T>;
    using Owned = detail::OwnedElements<T, Allocator>;

public:
    /** Count 0, storage for 16 null slots. */
    OwnedPointersArray() = default;

    /** Count n, storage for exactly n null slots (to be filled with set). */
    explicit OwnedPointersArray(int n)
    {
        n = std::max(n, 0);
        this->block.allocate(n);
        this->count = n;
    }

    /** Deletes every element, then the storage is freed. */
    ~OwnedPointersArray() override { deleteAll(); }

    /** false, with no change, when the slot already holds p; otherwise stores p, deletes the
        element that was there and returns true. */
    bool set(int index, T* const& p) override { return Owned::replace(*this, index, p); }

    /** For each element of other, in order: when this array holds that pointer, removes and
        deletes its first occurrence. */
    void removeValuesIn(const Array<T*>& other) override { Owned::removeValuesIn(*this, other); }

    /** Walks from index 0: an element that other does not hold is removed and deleted, and the
        walk stays at that index. */
    void removeValuesNotIn(const Array<T*>& other) override { Owned::removeValuesNotIn(*this, other); }

    /** Deletes every element and sets the count to 0; the storage stays allocated. */
    void clearAndFree() override { deleteAll(); }

    /** Removes the pointer, deletes the element and returns null. */
    T* remove(int index) override
    {
        T* const removed = Base::remove(index);
        Allocator::destroy(removed);
        return nullptr;
    }

    /** When n is below the count, removes and deletes every element from index n on; otherwise
        nothing changes. */
    void resize(int n) override
    {
        if (n < this->count)
            dropFrom(std::max(n, 0));
    }

    /** Inserts other's pointers at index (taking ownership of them). Inserting the array into
        itself would own every element twice: it is refused (false, no change). */
    bool insertArray(int index, const Array<T*>& other) override
    {
        if (&other == this)
            return false;
        return Base::insertArray(index, other);
    }

    /** add of each of other's pointers in order (taking ownership of them); true, also for an
        empty other. Adding the array to itself is refused (false, no change). */
    bool addArray(const Array<T*>& other) override
    {
        if (&other == this)
            return false;
        for (int i = 0; i < other.getCount(); ++i)
            this->add(other[i]);
        return true;
    }

    /** Grows the storage to n when needed; when n is below the count, deletes the elements from
        index n on; sets the count to n; slots gained hold null. */
    void setSize(int n) override
    {
        n = std::max(n, 0);
        if (n < this->count)
        {
            dropFrom(n);
            return;
        }
        Base::setSize(n);
    }

private:
    /** Deletes the elements from index n on, in index order; the count becomes n. */
    void dropFrom(int n) noexcept
    {
        for (int i = n; i < this->count; ++i)
        {
            T* const element = this->at(i);
            this->at(i) = nullptr;
            Allocator::destroy(element);
        }
        this->count = n;
    }

    void deleteAll() noexcept
    {
        for (int i = 0; i < this->count; ++i)
        {
            T* const element = this->at(i);
            this->at(i) = nullptr;
            Allocator::destroy(element);
        }
        this->count = 0;
    }
};

} // namespace Ostrum
