#pragma once

#include "framework/core/Comparator.h"
#include "framework/core/ElementTraits.h"
#include "framework/core/HeapBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Ostrum
{

/** The framework's growable array of values, with a virtual interface so that an array can be
    handed around and changed through its base type while refinements (pointer arrays, owning
    arrays, sets) change single operations.

    Storage and slots
    - The elements live in a HeapBlock. Slots 0 to count - 1 hold live elements; every slot at or
      past count holds zero bytes. A new array has count 0 and 16 zeroed slots.
    - Storage grows by ensureAllocatedSize (n slots needed: (3 * n) / 2 + 1 are taken, so 16 slots
      become 26 when the 17th element arrives) and never shrinks; only clearAndFree and the
      destructor release it.
    - Opening and closing gaps moves elements as raw bytes when the element type is bitwise
      relocatable (ElementTraits.h), element by element otherwise. A destroyed element's slot is
      zeroed.
    - insert, add and set store copies; remove hands back the removed element.

    Element equality (equals, indexOf, the matching removals, addIfNotAlreadyThere,
    countOccurrences, sets) is ElementEquality<T> (ElementTraits.h).

    Indices are not checked: callers keep 0 <= index < count for set, remove, swap, move and
    getReference, 0 <= index <= count for insert and insertArray, and a non-empty array for
    removeFirst and removeLast. Refusals are reported only through the bool results. An array is
    not safe for concurrent mutation; its owner guards it. */
template <typename T>
class Array
{
public:
    using ElementType = T;

    /** Count 0, storage for 16 zeroed slots. */
    Array() { block.allocate(initialSlots); }

    /** Copies every element of other, in order. */
    Array(const Array& other) : Array() { insertCopies(0, other); }

    /** Takes over other's storage; other is left with no storage and count 0. */
    Array(Array&& other) noexcept : count(other.count)
    {
        block.swapWith(other.block);
        other.count = 0;
    }

    Array& operator=(const Array& other)
    {
        if (this != &other)
        {
            Array copy(other);
            takeContentsOf(copy);
        }
        return *this;
    }

    Array& operator=(Array&& other) noexcept
    {
        if (this != &other)
            takeContentsOf(other);
        return *this;
    }

    //==============================================================================================
    // The virtual operations, in the order of their slots.

    /** 1. Destroys every element; the block then frees the storage. */
    virtual ~Array() { destroyRange(0, count); }

    /** 2. True when both arrays have the same count and the elements at each index are equal.
        Two empty arrays are equal; an array holding an element that equals nothing (a null
        String, NaN) equals no array, itself included. */
    virtual bool equals(const Array& other) const
    {
        if (count != other.count)
            return false;
        for (int i = 0; i < count; ++i)
            if (!elementsEqual(at(i), other.at(i)))
                return false;
        return true;
    }

    /** 3. Assigns a copy of value over the element at index; always true. */
    virtual bool set(int index, const T& value)
    {
        at(index) = value;
        return true;
    }

    /** 4. For each element of other, in order, removeAllInstancesOf(that element). */
    virtual void removeValuesIn(const Array& other)
    {
        if (&other == this)
        {
            const Array snapshot(other);
            removeValuesIn(snapshot);
            return;
        }
        for (int i = 0; i < other.count; ++i)
            removeAllInstancesOf(other.at(i));
    }

    /** 5. Walks the array from index 0: an element that other does not contain is removed
        together with every element equal to it, and the walk stays at that index; an element
        that other contains stays. An element that equals nothing (so removeAllInstancesOf finds
        nothing) is removed on its own, so the walk always ends. */
    virtual void removeValuesNotIn(const Array& other)
    {
        if (&other == this)
        {
            const Array snapshot(other);
            removeValuesNotIn(snapshot);
            return;
        }

        int i = 0;
        while (i < count)
        {
            if (other.indexOf(at(i)) >= 0)
            {
                ++i;
                continue;
            }
            const T copy(at(i));
            if (!removeAllInstancesOf(copy))
                remove(i);
        }
    }

    /** 6. Destroys every element, frees the storage and sets count 0; the next insertion
        allocates again. */
    virtual void clearAndFree()
    {
        destroyRange(0, count);
        block.free();
        count = 0;
    }

    /** 7. Destroys every element in place and leaves it as the empty value; the count stays. */
    virtual void resetElements()
    {
        for (int i = 0; i < count; ++i)
        {
            destroyAt(i);
            EmptyElement<T>::construct(slot(i));
        }
    }

    /** 8. Inserts a copy of value at index, shifting the elements from index up by one; always
        true. value may be an element of this array. */
    virtual bool insert(int index, const T& value)
    {
        if (holdsElement(value))
        {
            T copy(value);
            insertOne(index, [&copy](T* target) { ::new (static_cast<void*>(target)) T(std::move(copy)); });
        }
        else
        {
            insertOne(index, [&value](T* target) { ::new (static_cast<void*>(target)) T(value); });
        }
        return true;
    }

    /** 9. insert(0, value). */
    virtual bool insertAtStart(const T& value) { return insert(0, value); }

    /** 10. insert(count, value). */
    virtual bool insertAtEnd(const T& value) { return insert(count, value); }

    /** 11. Inserts copies of other's elements at index, index + 1, ... in their order; always
        true, also for an empty other. other may be this array. */
    virtual bool insertArray(int index, const Array& other)
    {
        insertCopiesOf(index, other);
        return true;
    }

    /** 12. Removes the element at index and returns it; the elements after it shift down. */
    virtual T remove(int index)
    {
        T removed(std::move(at(index)));
        destroyAt(index);
        relocate(index, index + 1, count - index - 1);
        --count;
        return removed;
    }

    /** 13. Removes the elements start up to end (end included when inclusive is true); nothing
        happens when the range holds no element. */
    virtual void removeRange(int start, int end, bool inclusive)
    {
        const int first = std::max(start, 0);
        const int stop = std::min(inclusive ? end + 1 : end, count);
        if (stop <= first)
            return;

        destroyRange(first, stop);
        relocate(first, stop, count - stop);
        count -= stop - first;
    }

    /** 14. Sets the count to n: elements from n on are destroyed; elements gained are the empty
        value (storage grows as needed). */
    virtual void resize(int n)
    {
        n = std::max(n, 0);
        if (n < count)
        {
            destroyRange(n, count);
            count = n;
            return;
        }
        ensureAllocatedSize(n);
        for (int i = count; i < n; ++i)
            EmptyElement<T>::construct(slot(i));
        count = n;
    }

    /** 15. Removes the element with the lowest index that equals value; false when none does. */
    virtual bool removeFirstMatchingValue(const T& value)
    {
        const int index = indexOf(value);
        if (index < 0)
            return false;
        remove(index);
        return true;
    }

    /** 16. Removes the element with the highest index that equals value; false when none does. */
    virtual bool removeLastMatchingValue(const T& value)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            if (elementsEqual(at(i), value))
            {
                remove(i);
                return true;
            }
        }
        return false;
    }

    /** 17. Removes every element equal to value; true when at least one was removed. value may
        be an element of this array. */
    virtual bool removeAllInstancesOf(const T& value)
    {
        if (holdsElement(value))
        {
            const T copy(value);
            return removeAllInstancesOf(copy);
        }

        bool removedAny = false;
        for (int i = indexOfFrom(value, 0); i >= 0; i = indexOfFrom(value, i))
        {
            remove(i);
            removedAny = true;
        }
        return removedAny;
    }

    /** 18. remove(0). */
    virtual T removeFirst() { return remove(0); }

    /** 19. remove(count - 1). */
    virtual T removeLast() { return remove(count - 1); }

    /** 20. insertAtEnd(value). */
    virtual bool add(const T& value) { return insertAtEnd(value); }

    /** 21. false, with no change, when an equal element exists; otherwise add(value). */
    virtual bool addIfNotAlreadyThere(const T& value)
    {
        if (indexOf(value) >= 0)
            return false;
        return add(value);
    }

    /** 22. false, with no change, when other is empty; otherwise appends copies of all of
        other's elements in order and returns true. other may be this array. */
    virtual bool addArray(const Array& other)
    {
        if (other.count == 0)
            return false;
        insertCopiesOf(count, other);
        return true;
    }

    /** 23. The element at from ends up at to; the elements between shift by one towards from's
        old place. Nothing happens when from equals to. */
    virtual void move(int from, int to)
    {
        if (from == to)
            return;

        if constexpr (IsBitwiseRelocatable<T>::value)
        {
            alignas(T) unsigned char held[sizeof(T)];
            std::memcpy(held, static_cast<const void*>(slot(from)), sizeof(T));
            if (from < to)
                std::memmove(static_cast<void*>(slot(from)), static_cast<const void*>(slot(from + 1)), byteCount(to - from));
            else
                std::memmove(static_cast<void*>(slot(to + 1)), static_cast<const void*>(slot(to)), byteCount(from - to));
            std::memcpy(static_cast<void*>(slot(to)), held, sizeof(T));
        }
        else
        {
            T held(std::move(at(from)));
            if (from < to)
                for (int i = from; i < to; ++i)
                    at(i) = std::move(at(i + 1));
            else
                for (int i = from; i > to; --i)
                    at(i) = std::move(at(i - 1));
            at(to) = std::move(held);
        }
    }

    /** 24. Exchanges the elements at a and b. */
    virtual void swap(int a, int b)
    {
        if (a == b)
            return;

        if constexpr (IsBitwiseRelocatable<T>::value)
        {
            alignas(T) unsigned char held[sizeof(T)];
            std::memcpy(held, static_cast<const void*>(slot(a)), sizeof(T));
            std::memcpy(static_cast<void*>(slot(a)), static_cast<const void*>(slot(b)), sizeof(T));
            std::memcpy(static_cast<void*>(slot(b)), held, sizeof(T));
        }
        else
        {
            T held(std::move(at(a)));
            at(a) = std::move(at(b));
            at(b) = std::move(held);
        }
    }

    /** 25. Number of elements equal to value. */
    virtual int countOccurrences(const T& value) const
    {
        int occurrences = 0;
        for (int i = 0; i < count; ++i)
            if (elementsEqual(at(i), value))
                ++occurrences;
        return occurrences;
    }

    //==============================================================================================
    // Non-virtual operations.

    /** Index of the first element equal to value, -1 when there is none. */
    int indexOf(const T& value) const { return indexOfFrom(value, 0); }

    /** Makes room for n elements: nothing when the storage already holds n slots, otherwise the
        storage grows to (3 * n) / 2 + 1 slots (n = 1 gives 2, 17 gives 26, 100 gives 151), keeping
        the elements; the added slots are zeroed. */
    void ensureAllocatedSize(int n)
    {
        if (n <= block.getSize())
            return;

        const std::int64_t newSize = (3 * static_cast<std::int64_t>(n)) / 2 + 1;
        if constexpr (IsBitwiseRelocatable<T>::value)
        {
            block.setSize(newSize);
        }
        else
        {
            HeapBlock<T, StandardAllocator> grown(newSize);
            T* target = grown.getData();
            for (int i = 0; i < count; ++i)
                relocateOne(target + i, slot(i));
            block.swapWith(grown);
        }
    }

    /** Pointer to the slot of the element at index (no check). */
    T* getReference(int index) noexcept { return slot(index); }
    const T* getReference(int index) const noexcept { return slot(index); }

    /** Orders the elements first to last (both included) by the comparator's compare, with a
        quicksort that exchanges elements only through swap. It is not stable: elements that
        compare equal can change their relative order. A range of fewer than two elements is
        left as it is. */
    void sort(const AbstractComparator<T>& comparator, int first, int last)
    {
        while (first < last)
        {
            const T pivot(at(first + (last - first) / 2));
            int i = first;
            int j = last;
            while (i <= j)
            {
                // The bounds only matter for a comparator that is not a consistent order.
                while (i < last && comparator.compare(at(i), pivot) < 0)
                    ++i;
                while (j > first && comparator.compare(at(j), pivot) > 0)
                    --j;
                if (i <= j)
                {
                    swap(i, j);
                    ++i;
                    --j;
                }
            }

            // Sort the smaller part first and loop on the larger one, so that the depth of
            // recursion stays logarithmic.
            if (j - first < last - i)
            {
                if (first < j)
                    sort(comparator, first, j);
                first = i;
            }
            else
            {
                if (i < last)
                    sort(comparator, i, last);
                last = j;
            }
        }
    }

    /** Number of elements in use. */
    int getCount() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }

    /** Number of element slots the storage holds. */
    std::int64_t getAllocatedSize() const noexcept { return block.getSize(); }

    /** The element at index (no check). */
    T& operator[](int index) noexcept { return at(index); }
    const T& operator[](int index) const noexcept { return at(index); }

    T* begin() noexcept { return block.getData(); }
    T* end() noexcept { return block.getData() + count; }
    const T* begin() const noexcept { return block.getData(); }
    const T* end() const noexcept { return block.getData() + count; }

protected:
    static constexpr int initialSlots = 16;

    /** Count 0 and storage for exactly slotCount zeroed slots (none for 0 or less), for
        refinements that know how many elements are coming (the JSON reader's member and item
        lists). */
    explicit Array(int slotCount)
    {
        if (slotCount > 0)
            block.allocate(slotCount);
    }

    T* slot(int index) noexcept { return block.getData() + index; }
    const T* slot(int index) const noexcept { return block.getData() + index; }
    T& at(int index) noexcept { return block.getData()[index]; }
    const T& at(int index) const noexcept { return block.getData()[index]; }

    static std::size_t byteCount(int n) noexcept { return static_cast<std::size_t>(n) * sizeof(T); }

    /** True when value is one of this array's live elements (so growing or shifting the array
        would move it under the caller's reference). */
    bool holdsElement(const T& value) const noexcept
    {
        const T* address = std::addressof(value);
        const T* first = block.getData();
        const std::less<const T*> before;
        return first != nullptr && !before(address, first) && before(address, first + count);
    }

    int indexOfFrom(const T& value, int start) const
    {
        for (int i = start; i < count; ++i)
            if (elementsEqual(at(i), value))
                return i;
        return -1;
    }

    void zeroSlots(int start, int n) noexcept
    {
        if (n > 0)
            std::memset(static_cast<void*>(slot(start)), 0, byteCount(n));
    }

    /** Runs the element's destructor and zeroes its slot. */
    void destroyAt(int index) noexcept
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            std::destroy_at(slot(index));
        zeroSlots(index, 1);
    }

    void destroyRange(int start, int stop) noexcept
    {
        for (int i = start; i < stop; ++i)
            destroyAt(i);
    }

    /** Moves a live element into a zeroed slot and leaves its old slot zeroed. */
    static void relocateOne(T* target, T* source)
    {
        ::new (static_cast<void*>(target)) T(std::move(*source));
        if constexpr (!std::is_trivially_destructible_v<T>)
            std::destroy_at(source);
        std::memset(static_cast<void*>(source), 0, sizeof(T));
    }

    /** Moves the n live elements at from to the slots at to (the ranges may overlap; the target
        slots not covered by the source are zeroed ones). Source slots that the target does not
        cover are left zeroed. */
    void relocate(int to, int from, int n)
    {
        if (n <= 0 || to == from)
            return;

        if constexpr (IsBitwiseRelocatable<T>::value)
        {
            std::memmove(static_cast<void*>(slot(to)), static_cast<const void*>(slot(from)), byteCount(n));
            if (to > from)
            {
                zeroSlots(from, std::min(from + n, to) - from);
            }
            else
            {
                const int uncovered = std::max(from, to + n);
                zeroSlots(uncovered, from + n - uncovered);
            }
        }
        else if (to > from)
        {
            for (int i = n - 1; i >= 0; --i)
                relocateOne(slot(to + i), slot(from + i));
        }
        else
        {
            for (int i = 0; i < n; ++i)
                relocateOne(slot(to + i), slot(from + i));
        }
    }

    /** Opens a one-slot gap at index, builds the new element in it with make, count + 1. */
    template <typename Make>
    void insertOne(int index, Make&& make)
    {
        ensureAllocatedSize(count + 1);
        relocate(index + 1, index, count - index);
        try
        {
            make(slot(index));
        }
        catch (...)
        {
            relocate(index, index + 1, count - index);
            throw;
        }
        ++count;
    }

    /** Opens a gap of other.count slots at index and copies other's elements into it. other
        must not be this array. */
    void insertCopies(int index, const Array& other)
    {
        const int n = other.count;
        if (n == 0)
            return;

        ensureAllocatedSize(count + n);
        relocate(index + n, index, count - index);
        int built = 0;
        try
        {
            for (; built < n; ++built)
                ::new (static_cast<void*>(slot(index + built))) T(other.at(built));
        }
        catch (...)
        {
            destroyRange(index, index + built);
            relocate(index, index + n, count - index);
            throw;
        }
        count += n;
    }

    /** insertCopies that also takes this array itself: its elements are then copied from a
        snapshot, so the array holds them twice. */
    void insertCopiesOf(int index, const Array& other)
    {
        if (&other == this)
        {
            const Array snapshot(other);
            insertCopies(index, snapshot);
        }
        else
        {
            insertCopies(index, other);
        }
    }

    /** Destroys this array's elements and takes over other's storage and count. */
    void takeContentsOf(Array& other) noexcept
    {
        destroyRange(0, count);
        block.free();
        block.swapWith(other.block);
        count = other.count;
        other.count = 0;
    }

    /** Number of elements in use. */
    int count = 0;

    /** The element slots. */
    HeapBlock<T, StandardAllocator> block;
};

} // namespace Ostrum
