#pragma once

#include "framework/core/PointersArray.h"
#include "framework/core/String.h"

#include <climits>
#include <cstdint>
#include <utility>

namespace Ostrum
{

/** The hash of a key, and key equality.

    | key                 | hash                                                                  |
    |---------------------|-----------------------------------------------------------------------|
    | String              | h = h * 31 + b over the UTF-8 bytes, b a signed byte, wrapping at 32 bits |
    | int                 | the absolute value (the most negative int stays itself)               |
    | unsigned char       | the byte value                                                        |
    | const void*         | the address as a signed 64-bit number                                 |

    Strings are equal keys when both hold the same text (a null String matches no key, so it must
    not be used as one); integers, bytes and pointers by identity. */
struct DefaultHashGenerator
{
    static int32_t generateHash(const String& key) noexcept
    {
        uint32_t h = 0;
        const char* text = key.toUTF8();
        if (text != nullptr)
            for (const char* p = text; *p != 0; ++p)
                h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        return static_cast<int32_t>(h);
    }

    static int32_t generateHash(int key) noexcept { return key == INT_MIN ? key : (key < 0 ? -key : key); }
    static int32_t generateHash(unsigned char key) noexcept { return key; }
    static int64_t generateHash(const void* key) noexcept { return static_cast<int64_t>(reinterpret_cast<intptr_t>(key)); }

    static bool keysEqual(const String& a, const String& b) noexcept { return a == b; }

    template <typename K>
    static bool keysEqual(const K& a, const K& b) noexcept
    {
        return a == b;
    }
};

/** The framework's associative container: separate chaining over a power-of-two bucket array.

    - New entries go to the head of their bucket's chain. Iteration (forEach, or the buckets and
      chains through getBucketCount and getBucketHead) walks the buckets from index 0 and each
      chain from its head, so the order follows the keys' hashes, the bucket count and the history
      of additions and rehashes, not the order of insertion.
    - The bucket of a key for n buckets: r = hash % n (truncating, so a negative hash gives r <= 0;
      a pointer's remainder is taken in 64 bits), t = r ^ (r >> 12) ^ (r >> 20), index =
      (t ^ (t >> 4) ^ (t >> 7)) & (n - 1), with arithmetic shifts.
    - The map doubles its buckets when an entry is added while count is already at the threshold
      (int)(n * loadFactor): with 16 buckets and 0.75 the 13th entry makes 32 buckets. A rehash
      replaces every entry by a copy, so an Entry pointer is valid only until the next set that
      adds a key. The map never shrinks.
    - Four hooks tell a subclass of every entry that is accessed (through get), added, updated or
      removed.

    Keys and values are held by value. The map takes no lock; a map shared between threads is
    guarded by its owner. */
template <typename K, typename V, typename HashGenerator = DefaultHashGenerator>
class HashMap
{
public:
    struct Entry
    {
        K key;
        V value;
        Entry* next = nullptr;
    };

    /** Bucket counts are at most this. */
    static constexpr int32_t maximumBucketCount = 1 << 30;

    /** An empty map with the smallest power of two of buckets not below initialCapacity (capped
        at 2^30; a capacity of 0 or below gives 1 bucket) and the threshold (int)(buckets *
        loadFactor). */
    explicit HashMap(int32_t initialCapacity = 16, float mapLoadFactor = 0.75f) : loadFactor(mapLoadFactor)
    {
        const int32_t n = bucketCountFor(initialCapacity);
        buckets.setSize(n);
        threshold = thresholdFor(n, loadFactor);
    }

    /** The same bucket count, threshold and load factor; every chain copied entry by entry in
        chain order. No hook is called. */
    HashMap(const HashMap& other) : count(other.count), threshold(other.threshold), loadFactor(other.loadFactor)
    {
        buckets.setSize(other.buckets.getCount());
        for (int i = 0; i < other.buckets.getCount(); ++i)
        {
            Entry** link = buckets.getReference(i);
            for (const Entry* e = other.buckets[i]; e != nullptr; e = e->next)
            {
                *link = new Entry{ e->key, e->value, nullptr };
                link = &(*link)->next;
            }
        }
    }

    /** clear() and then addAll(other); nothing when other is this map. */
    HashMap& operator=(const HashMap& other)
    {
        if (this != &other)
        {
            clear();
            addAll(other);
        }
        return *this;
    }

    /** Destroys every entry; no hook is called. */
    virtual ~HashMap() { deleteEntries(); }

    /** Stores a copy of value under key: an existing entry takes the value (entryUpdated), a new
        key gets a new entry at the head of its chain (entryAdded), and the map grows when the
        count was already at the threshold. */
    void set(const K& key, const V& value)
    {
        const int32_t index = indexFor(HashGenerator::generateHash(key), bucketCount());
        Entry** head = buckets.getReference(index);
        for (Entry* e = *head; e != nullptr; e = e->next)
        {
            if (HashGenerator::keysEqual(e->key, key))
            {
                e->value = value;
                entryUpdated(e);
                return;
            }
        }

        Entry* added = new Entry{ key, value, *head };
        *head = added;
        entryAdded(added);
        const int32_t countBefore = count++;
        if (countBefore >= threshold && bucketCount() < maximumBucketCount)
            rehash(2 * bucketCount());
    }

    /** The entry whose key equals key, or null. Calls no hook. */
    Entry* findEntry(const K& key) const
    {
        const int32_t index = indexFor(HashGenerator::generateHash(key), bucketCount());
        for (Entry* e = buckets[index]; e != nullptr; e = e->next)
            if (HashGenerator::keysEqual(e->key, key))
                return e;
        return nullptr;
    }

    /** The stored value of key, or null; a hit calls entryAccessed. */
    V* get(const K& key)
    {
        Entry* e = findEntry(key);
        if (e == nullptr)
            return nullptr;
        entryAccessed(e);
        return &e->value;
    }

    bool contains(const K& key) const { return findEntry(key) != nullptr; }

    /** Removes and destroys key's entry (entryRemoved sees the count after the removal); false,
        with no hook called, when the key is absent. */
    bool remove(const K& key)
    {
        const int32_t index = indexFor(HashGenerator::generateHash(key), bucketCount());
        Entry** link = buckets.getReference(index);
        for (Entry* e = *link; e != nullptr; link = &e->next, e = e->next)
        {
            if (HashGenerator::keysEqual(e->key, key))
            {
                *link = e->next;
                --count;
                entryRemoved(e);
                delete e;
                return true;
            }
        }
        return false;
    }

    /** Removes every entry, bucket by bucket from index 0 and each chain from its head;
        entryRemoved sees the count before each removal. The bucket count stays. */
    void clear()
    {
        for (int i = 0; i < buckets.getCount(); ++i)
        {
            Entry* e = buckets[i];
            while (e != nullptr)
            {
                Entry* next = e->next;
                entryRemoved(e);
                --count;
                delete e;
                e = next;
            }
            buckets[i] = nullptr;
        }
    }

    /** set of every entry of other, in other's iteration order. */
    void addAll(const HashMap& other)
    {
        if (&other == this)
            return;
        other.forEachEntry([this](const Entry& e) { set(e.key, e.value); });
    }

    int32_t getCount() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    int32_t getBucketCount() const noexcept { return bucketCount(); }
    int32_t getThreshold() const noexcept { return threshold; }
    float getLoadFactor() const noexcept { return loadFactor; }

    /** The head of bucket index's chain (null when empty); the chain continues through next. */
    const Entry* getBucketHead(int32_t index) const noexcept { return buckets[index]; }

    /** Calls visit(entry) for every entry in iteration order: bucket by bucket from index 0, each
        chain from its head. visit must not change the map. */
    template <typename Visit>
    void forEachEntry(Visit&& visit) const
    {
        for (int i = 0; i < buckets.getCount(); ++i)
            for (const Entry* e = buckets[i]; e != nullptr; e = e->next)
                visit(*e);
    }

    /** The bucket count for an initial capacity: the smallest power of two not below it, at most
        2^30 (16 stays 16, 17 gives 32, 2^30 + 1 gives 2^30); 1 for a capacity of 0 or below. */
    static int32_t bucketCountFor(int32_t initialCapacity) noexcept
    {
        if (initialCapacity <= 1)
            return 1;
        uint32_t c = static_cast<uint32_t>(initialCapacity > maximumBucketCount ? maximumBucketCount : initialCapacity) - 1;
        c |= c >> 1;
        c |= c >> 2;
        c |= c >> 4;
        c |= c >> 8;
        c |= c >> 16;
        return static_cast<int32_t>(c + 1);
    }

    /** The bucket of a hash among n buckets (n a power of two). */
    static int32_t indexFor(int64_t hash, int32_t n) noexcept
    {
        const auto r = static_cast<int32_t>(hash % n);
        const int32_t t = r ^ (r >> 12) ^ (r >> 20);
        return (t ^ (t >> 4) ^ (t >> 7)) & (n - 1);
    }

protected:
    // The hooks, in the order of their slots after the destructor.
    virtual void entryAccessed(Entry*) {}
    virtual void entryAdded(Entry*) {}
    virtual void entryUpdated(Entry*) {}
    virtual void entryRemoved(Entry*) {}

    /** Rebuilds the map with newBucketCount buckets (rounded as in construction): a plain map
        (whose hooks do nothing) receives a copy of every entry, in iteration order, and then
        exchanges its contents with this one, so that the old entries are destroyed with it. None
        of this map's hooks is called. */
    virtual void rehash(int32_t newBucketCount)
    {
        HashMap fresh(newBucketCount, loadFactor);
        forEachEntry([&fresh](const Entry& e) { fresh.set(e.key, e.value); });
        swapContents(fresh);
    }

    /** Exchanges buckets, counts, thresholds and load factors. */
    void swapContents(HashMap& other) noexcept
    {
        std::swap(buckets, other.buckets);
        std::swap(count, other.count);
        std::swap(threshold, other.threshold);
        std::swap(loadFactor, other.loadFactor);
    }

    static int32_t thresholdFor(int32_t n, float factor) noexcept
    {
        const float t = static_cast<float>(n) * factor;
        return t >= static_cast<float>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(t);
    }

    int32_t bucketCount() const noexcept { return buckets.getCount(); }

    PointersArray<Entry> buckets;
    int32_t count = 0;
    int32_t threshold = 0;
    float loadFactor = 0.75f;

private:
    void deleteEntries() noexcept
    {
        for (int i = 0; i < buckets.getCount(); ++i)
        {
            Entry* e = buckets[i];
            while (e != nullptr)
            {
                Entry* next = e->next;
                delete e;
                e = next;
            }
            buckets[i] = nullptr;
        }
    }
};

} // namespace Ostrum
