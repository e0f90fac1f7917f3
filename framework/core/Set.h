#pragma once

#include "framework/core/Array.h"
#include "framework/core/OwnedPointersArray.h"
#include "framework/core/Uncopyable.h"

#include <algorithm>

namespace Ostrum
{

/** An array that refuses duplicates. Elements keep the order in which they were inserted (no
    hashing, no sorting). Only the operations that bring values in test membership first (a
    linear scan with the element equality of ElementTraits.h), so the set's notion of sameness
    is its element type's: for Strings the texts (a null String equals nothing, so any number of
    null Strings can be inserted), for pointers identity. Every other operation is the array's. */
template <typename T>
class Set : public Array<T>
{
    using Base = Array<T>;

public:
    Set() = default;

    /** false, with no change, when the set already holds a value the same as value (at any
        index, index itself included); otherwise assigns a copy over the element at index. */
    bool set(int index, const T& value) override
    {
        if (contains(value))
            return false;
        return Base::set(index, value);
    }

    /** false, with no change, when the set already holds the same value; otherwise the array's
        insert. */
    bool insert(int index, const T& value) override
    {
        if (contains(value))
            return false;
        return Base::insert(index, value);
    }

    bool insertAtStart(const T& value) override
    {
        if (contains(value))
            return false;
        return Base::insert(0, value);
    }

    bool insertAtEnd(const T& value) override
    {
        if (contains(value))
            return false;
        return Base::insert(this->count, value);
    }

    /** insert(index + its position in other, element) for each element of other in order; true
        only when every element was inserted. When refusals leave a position beyond the end, the
        element goes to the end. */
    bool insertArray(int index, const Base& other) override
    {
        if (&other == this)
        {
            const Base snapshot(other);
            return insertArray(index, snapshot);
        }
        bool insertedAll = true;
        for (int i = 0; i < other.getCount(); ++i)
            if (!this->insert(std::min(index + i, this->count), other[i]))
                insertedAll = false;
        return insertedAll;
    }

    /** add of each element of other in order; true only when every element was added (also true
        for an empty other). */
    bool addArray(const Base& other) override
    {
        if (&other == this)
        {
            const Base snapshot(other);
            return addArray(snapshot);
        }
        bool addedAll = true;
        for (int i = 0; i < other.getCount(); ++i)
            if (!this->add(other[i]))
                addedAll = false;
        return addedAll;
    }

protected:
    bool contains(const T& value) const { return this->indexOf(value) >= 0; }
};

/** A set of pointers that it does not own; pointers are the same when identical. */
template <typename T>
class PointersSet : public Set<T*>
{
public:
    PointersSet() = default;
};

/** A set of pointers that owns its elements and deletes them through Allocator (running the
    element's own destructor, virtual where the type has one) when they are replaced, removed,
    cleared or when the set is destroyed. A pointer the set refuses (because it already holds it)
    stays the caller's; a pointer it accepts is owned and deleted by the set. resize and
    removeRange are the plain array's: pointers they drop are not deleted. An owning set cannot
    be copied. */
template <typename T, typename Allocator = ObjectAllocator>
class OwnedPointersSet : public PointersSet<T>, public Uncopyable
{
    using Base = PointersSet<T>;
    using Owned = detail::OwnedElements<T, Allocator>;

public:
    OwnedPointersSet() = default;

    /** Removes (and so deletes) the element at index 0 until the set is empty; the storage is
        then freed. */
    ~OwnedPointersSet() override { removeEveryElement(); }

    /** false, with no change, when the slot already holds p; otherwise stores p, deletes the
        element that was there and returns true (no membership test). */
    bool set(int index, T* const& p) override { return Owned::replace(*this, index, p); }

    void removeValuesIn(const Array<T*>& other) override { Owned::removeValuesIn(*this, other); }
    void removeValuesNotIn(const Array<T*>& other) override { Owned::removeValuesNotIn(*this, other); }

    /** Removes (and deletes) the element at index 0 until the set is empty; the storage stays
        allocated. */
    void clearAndFree() override { removeEveryElement(); }

    /** Removes the pointer, deletes the element and returns null. */
    T* remove(int index) override
    {
        T* const removed = Base::remove(index);
        Allocator::destroy(removed);
        return nullptr;
    }

private:
    void removeEveryElement() noexcept
    {
        while (this->count > 0)
        {
            T* const removed = Base::remove(0);
            Allocator::destroy(removed);
        }
    }
};

} // namespace Ostrum
