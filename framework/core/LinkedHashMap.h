#pragma once

#include "framework/core/HashMap.h"
#include "framework/core/LinkedList.h"

#include <utility>

namespace Ostrum
{

/** A HashMap that also keeps its entries in a list, visited through forEachInOrder (index 0 first).

    Without access order (the way the system uses it) index 0 is the oldest entry and a new entry
    goes to the end; updating an entry leaves it where it is. With access order, index 0 is the
    entry most recently added, updated or read through get; findEntry moves nothing. The order
    survives every rehash.

    Removing an entry (and, with access order, touching one) searches the list from index 0, so it
    costs time proportional to the map's size. */
template <typename K, typename V, typename HashGenerator = DefaultHashGenerator>
class LinkedHashMap : public HashMap<K, V, HashGenerator>
{
    using Base = HashMap<K, V, HashGenerator>;

public:
    using Entry = typename Base::Entry;

    explicit LinkedHashMap(int32_t initialCapacity = 16, float mapLoadFactor = 0.75f, bool keepAccessOrder = false)
        : Base(initialCapacity, mapLoadFactor), accessOrder(keepAccessOrder)
    {
    }

    /** The same entries in the same order, with the same settings. */
    LinkedHashMap(const LinkedHashMap& other) : Base(other.getBucketCount(), other.getLoadFactor()), accessOrder(other.accessOrder)
    {
        other.setCopiesInto(*this);
    }

    /** Clears the map, then sets copies of other's entries in other's order. */
    LinkedHashMap& operator=(const LinkedHashMap& other)
    {
        if (this != &other)
        {
            this->clear();
            other.setCopiesInto(*this);
        }
        return *this;
    }

    /** set of every entry of other, in other's order. */
    void addAll(const LinkedHashMap& other)
    {
        if (this != &other)
            other.setCopiesInto(*this);
    }
    using Base::addAll;

    /** Frees the list nodes; the hash part then destroys the entries. */
    ~LinkedHashMap() override = default;

    bool keepsAccessOrder() const noexcept { return accessOrder; }

    /** The entry at index of the order (index in 0 to count - 1). */
    const Entry* getEntryInOrder(int index) const noexcept { return order.get(index); }

    /** Calls visit(entry) for every entry from index 0 of the order on. visit must not change the
        map. */
    template <typename Visit>
    void forEachInOrder(Visit&& visit) const
    {
        order.forEach([&visit](Entry* e) { visit(static_cast<const Entry&>(*e)); });
    }

protected:
    void entryAdded(Entry* e) override
    {
        if (accessOrder)
            order.insertFirst(e);
        else
            order.add(e);
    }

    void entryAccessed(Entry* e) override
    {
        if (!accessOrder)
            return;
        const int index = order.indexOf(e);
        if (index > 0)
        {
            order.remove(index);
            order.insertFirst(e);
        }
    }

    void entryUpdated(Entry* e) override { entryAccessed(e); }

    void entryRemoved(Entry* e) override
    {
        const int index = order.indexOf(e);
        if (index >= 0)
            order.remove(index);
    }

    /** Rebuilds the map in a fresh linked map with newBucketCount buckets, this map's load factor
        and access order, setting copies of the entries so that the fresh order lists them as this
        one does; then exchanges contents with it. */
    void rehash(int32_t newBucketCount) override
    {
        LinkedHashMap fresh(newBucketCount, this->loadFactor, accessOrder);
        setCopiesInto(fresh);
        this->swapContents(fresh);
        order.swapWith(fresh.order);
        std::swap(accessOrder, fresh.accessOrder);
    }

private:
    /** Sets copies of the entries into target so that target's order lists them as this one
        does (target is empty, or all its entries are replaced). With access order every set puts
        its entry at index 0, so the entries are then set from the last index down, which is the
        walk from the list's head. */
    void setCopiesInto(LinkedHashMap& target) const
    {
        if (!target.accessOrder)
        {
            order.forEach([&target](Entry* e) { target.set(e->key, e->value); });
            return;
        }
        for (auto* node = order.getHead(); node != nullptr; node = node->next)
            target.set(node->value->key, node->value->value);
    }

    LinkedList<Entry*> order;
    bool accessOrder;
};

} // namespace Ostrum
