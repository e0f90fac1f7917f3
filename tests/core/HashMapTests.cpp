#include "framework/core/HashMap.h"
#include "framework/core/LinkedHashMap.h"
#include "framework/core/LinkedList.h"
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace Ostrum
{
namespace
{

using StringMap = HashMap<String, int>;

String key(const char* utf8) { return String::fromUTF8(utf8); }

String rawKey(const std::string& bytes) { return String::fromUTF8Bytes(bytes.data(), static_cast<int64_t>(bytes.size())); }

/** The keys in the map's iteration order. */
template <typename Map>
std::vector<std::string> keysOf(const Map& map)
{
    std::vector<std::string> keys;
    map.forEachEntry([&keys](const auto& e) { keys.push_back(e.key.toStdString()); });
    return keys;
}

template <typename K, typename V>
std::vector<K> orderOf(const LinkedHashMap<K, V>& map)
{
    std::vector<K> keys;
    map.forEachInOrder([&keys](const auto& e) { keys.push_back(e.key); });
    return keys;
}

TEST(HashMap, HashesAndBucketsOfTheKeyTypes)
{
    struct Case
    {
        std::string bytes;
        int32_t hash;
        int32_t bucketOf16;
        int32_t bucketOf32;
    };
    const Case cases[] = {
        { "abc", 96354, 2, 2 },
        { "\xc3\xa9", -1978, 6, 7 },
        { "", 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const int32_t hash = DefaultHashGenerator::generateHash(rawKey(c.bytes));
        EXPECT_EQ(hash, c.hash) << c.bytes;
        EXPECT_EQ(StringMap::indexFor(hash, 16), c.bucketOf16) << c.bytes;
        EXPECT_EQ(StringMap::indexFor(hash, 32), c.bucketOf32) << c.bytes;
    }

    // Bytes are taken as signed, and the sum wraps at 32 bits.
    EXPECT_EQ(DefaultHashGenerator::generateHash(rawKey("\xff")), -1);
    EXPECT_EQ(DefaultHashGenerator::generateHash(key("zzzzzzzzzzzz")), 0x416a2b80);

    EXPECT_EQ(DefaultHashGenerator::generateHash(5), 5);
    EXPECT_EQ(DefaultHashGenerator::generateHash(-5), 5);
    EXPECT_EQ(DefaultHashGenerator::generateHash(INT_MIN), INT_MIN);
    EXPECT_EQ(StringMap::indexFor(INT_MIN, 16), 0);
    EXPECT_EQ(DefaultHashGenerator::generateHash(static_cast<unsigned char>(200)), 200);

    HashMap<int, int> ints;
    ints.set(5, 50);
    ints.set(-5, -50);
    EXPECT_EQ(ints.getCount(), 2);
    EXPECT_EQ(ints.findEntry(5)->value, 50);
    EXPECT_EQ(ints.findEntry(-5)->value, -50);
    EXPECT_EQ(StringMap::indexFor(DefaultHashGenerator::generateHash(-5), 16), 5);

    // A pointer's remainder is taken in 64 bits.
    const void* address = reinterpret_cast<const void*>(static_cast<intptr_t>(0x100000013));
    EXPECT_EQ(StringMap::indexFor(DefaultHashGenerator::generateHash(address), 16), StringMap::indexFor(3, 16));
}

TEST(HashMap, TheSystemsKeyAndValueTypesWork)
{
    HashMap<String, Variant> metadata;
    metadata.set(key("Routing"), Variant(2));
    metadata.set(key("Amp Type"), Variant::fromUTF8("Neural"));
    metadata.set(key("Routing"), Variant(1));
    EXPECT_EQ(metadata.getCount(), 2);
    EXPECT_EQ(metadata.findEntry(key("Routing"))->value.getInt(), 1);

    HashMap<unsigned char, String> byNumber;
    byNumber.set(7, key("seven"));
    byNumber.set(200, key("two hundred"));
    EXPECT_EQ(byNumber.findEntry(200)->value.toStdString(), "two hundred");
    EXPECT_EQ(byNumber.findEntry(8), nullptr);

    int first = 0;
    int second = 0;
    HashMap<const void*, int> byAddress;
    byAddress.set(&first, 1);
    byAddress.set(&second, 2);
    EXPECT_EQ(*byAddress.get(&second), 2);
    EXPECT_TRUE(byAddress.remove(&first));
    EXPECT_FALSE(byAddress.contains(&first));
}

TEST(HashMap, BucketCountsAndGrowth)
{
    EXPECT_EQ(StringMap::bucketCountFor(16), 16);
    EXPECT_EQ(StringMap::bucketCountFor(17), 32);
    EXPECT_EQ(StringMap::bucketCountFor(1), 1);
    EXPECT_EQ(StringMap::bucketCountFor((1 << 30) + 1), 1 << 30);
    EXPECT_EQ(StringMap::bucketCountFor(INT_MAX), 1 << 30);
    EXPECT_EQ(StringMap::bucketCountFor(0), 1);

    StringMap map(16, 0.75f);
    EXPECT_EQ(map.getBucketCount(), 16);
    EXPECT_EQ(map.getThreshold(), 12);
    for (int i = 0; i < 12; ++i)
        map.set(key(std::to_string(i).c_str()), i);
    EXPECT_EQ(map.getBucketCount(), 16);

    map.set(key("12"), 12);
    EXPECT_EQ(map.getBucketCount(), 32);
    EXPECT_EQ(map.getThreshold(), 24);
    EXPECT_EQ(map.getCount(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(map.findEntry(key(std::to_string(i).c_str()))->value, i);

    StringMap odd(17, 0.75f);
    EXPECT_EQ(odd.getBucketCount(), 32);

    // Even a map made with no capacity works.
    StringMap tiny(0, 0.75f);
    for (int i = 0; i < 40; ++i)
        tiny.set(key(std::to_string(i).c_str()), i);
    EXPECT_EQ(tiny.getCount(), 40);
    EXPECT_EQ(tiny.findEntry(key("39"))->value, 39);
}

TEST(HashMap, IterationFollowsBucketsAndChains)
{
    StringMap map;
    // "abc" lands in bucket 2 of 16; "\xc3\xa9" in 6; two keys of one bucket chain newest first.
    map.set(rawKey("\xc3\xa9"), 1);
    map.set(key("abc"), 2);
    map.set(key(""), 3);
    EXPECT_EQ(keysOf(map), (std::vector<std::string>{ "", "abc", "\xc3\xa9" }));

    HashMap<int, int> chained;
    chained.set(1, 1);
    chained.set(17, 17); // 17 % 16 lands in bucket 1 too
    std::vector<int> order;
    chained.forEachEntry([&order](const auto& e) { order.push_back(e.key); });
    EXPECT_EQ(order, (std::vector<int>{ 17, 1 }));

    const StringMap copy(map);
    EXPECT_EQ(keysOf(copy), keysOf(map));
    EXPECT_EQ(copy.getBucketCount(), map.getBucketCount());
}

/** Counts the hooks and the count each one sees. */
class ObservedMap : public HashMap<String, int>
{
public:
    int added = 0;
    int updated = 0;
    int removed = 0;
    int accessed = 0;
    std::vector<int> countsSeenOnRemoval;

protected:
    void entryAdded(Entry*) override { ++added; }
    void entryUpdated(Entry*) override { ++updated; }
    void entryAccessed(Entry*) override { ++accessed; }
    void entryRemoved(Entry*) override
    {
        ++removed;
        countsSeenOnRemoval.push_back(getCount());
    }
};

TEST(HashMap, HooksSeeEveryChange)
{
    ObservedMap map;
    map.set(key("a"), 1);
    map.set(key("b"), 2);
    EXPECT_EQ(map.added, 2);

    map.set(key("a"), 10);
    EXPECT_EQ(map.updated, 1);
    EXPECT_EQ(map.added, 2);
    EXPECT_EQ(map.getCount(), 2);
    EXPECT_EQ(map.findEntry(key("a"))->value, 10);

    EXPECT_EQ(map.findEntry(key("b"))->value, 2);
    EXPECT_EQ(map.accessed, 0);
    ASSERT_NE(map.get(key("b")), nullptr);
    EXPECT_EQ(*map.get(key("b")), 2);
    EXPECT_EQ(map.accessed, 2);
    EXPECT_EQ(map.get(key("zz")), nullptr);
    EXPECT_EQ(map.accessed, 2);

    EXPECT_FALSE(map.remove(key("missing")));
    EXPECT_EQ(map.removed, 0);

    EXPECT_TRUE(map.remove(key("a")));
    EXPECT_EQ(map.removed, 1);
    EXPECT_EQ(map.countsSeenOnRemoval.back(), 1); // remove's hook sees the count after

    map.set(key("c"), 3);
    map.set(key("d"), 4);
    map.countsSeenOnRemoval.clear();
    map.clear();
    EXPECT_EQ(map.removed, 4);
    EXPECT_EQ(map.countsSeenOnRemoval, (std::vector<int>{ 3, 2, 1 })); // clear's hook sees it before
    EXPECT_EQ(map.getCount(), 0);
    for (int i = 0; i < map.getBucketCount(); ++i)
        EXPECT_EQ(map.getBucketHead(i), nullptr);
}

TEST(HashMap, AssignmentAndAddAll)
{
    StringMap map;
    map.set(key("a"), 1);
    map.set(key("b"), 2);

    StringMap& self = map;
    map = self;
    EXPECT_EQ(map.getCount(), 2);
    EXPECT_EQ(map.findEntry(key("a"))->value, 1);

    map.addAll(StringMap());
    EXPECT_EQ(map.getCount(), 2);

    StringMap other;
    other.set(key("b"), 20);
    other.set(key("c"), 30);
    map.addAll(other);
    EXPECT_EQ(map.getCount(), 3);
    EXPECT_EQ(map.findEntry(key("b"))->value, 20);

    StringMap assigned;
    assigned.set(key("gone"), 0);
    assigned = other;
    EXPECT_EQ(keysOf(assigned), keysOf(other));

    // A null String matches no key.
    EXPECT_EQ(map.findEntry(String()), nullptr);
    EXPECT_FALSE(map.remove(String()));
}

TEST(LinkedHashMap, KeepsInsertionOrderThroughARehash)
{
    LinkedHashMap<int, int> map;
    for (int i = 0; i < 20; ++i)
        map.set(i * 7 - 50, i);
    EXPECT_EQ(map.getBucketCount(), 32);

    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i * 7 - 50);
    EXPECT_EQ(orderOf(map), expected);

    // Updating keeps the place; removing unlinks; re-adding goes to the end.
    map.set(-50, 100);
    EXPECT_EQ(orderOf(map).front(), -50);
    EXPECT_TRUE(map.remove(-43));
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(orderOf(map), expected);
    map.set(-43, 1);
    expected.push_back(-43);
    EXPECT_EQ(orderOf(map), expected);
    EXPECT_EQ(map.getEntryInOrder(0)->value, 100);

    const LinkedHashMap<int, int> copy(map);
    EXPECT_EQ(orderOf(copy), expected);
    LinkedHashMap<int, int> assigned;
    assigned.set(999, 0);
    assigned = map;
    EXPECT_EQ(orderOf(assigned), expected);

    map.clear();
    EXPECT_TRUE(orderOf(map).empty());
}

TEST(LinkedHashMap, AccessOrderPutsTheLastTouchedEntryFirst)
{
    LinkedHashMap<String, int> map(16, 0.75f, true);
    map.set(key("a"), 1);
    map.set(key("b"), 2);
    map.set(key("c"), 3);
    auto names = [&map] {
        std::string out;
        map.forEachInOrder([&out](const auto& e) { out += e.key.toStdString(); });
        return out;
    };
    EXPECT_EQ(names(), "cba");

    map.set(key("a"), 10);
    EXPECT_EQ(names(), "acb");

    map.findEntry(key("b"));
    EXPECT_EQ(names(), "acb");
    EXPECT_EQ(*map.get(key("b")), 2);
    EXPECT_EQ(names(), "bac");

    // The setting and the order survive a rehash.
    for (char c = 'd'; c <= 'p'; ++c)
        map.set(key(std::string(1, c).c_str()), c);
    EXPECT_EQ(map.getBucketCount(), 32);
    EXPECT_TRUE(map.keepsAccessOrder());
    EXPECT_EQ(names(), "ponmlkjihgfedbac");

    map.set(key("c"), 0);
    EXPECT_EQ(names().substr(0, 3), "cpo");
}

TEST(LinkedList, IndicesRunFromTheOldestToTheHead)
{
    LinkedList<std::string> list;
    list.add("a");
    list.add("b");
    list.add("c");
    EXPECT_EQ(list.getCount(), 3);
    EXPECT_EQ(list.getHead()->value, "c");

    EXPECT_EQ(list.remove(0), "a");
    auto contents = [&list] {
        std::string out;
        list.forEach([&out](const std::string& s) { out += s; });
        return out;
    };
    EXPECT_EQ(contents(), "bc");

    list.insertFirst("d");
    EXPECT_EQ(contents(), "dbc");
    EXPECT_EQ(list.get(0), "d");
    EXPECT_EQ(list.get(2), "c");
    EXPECT_EQ(list.indexOf("b"), 1);
    EXPECT_EQ(list.indexOf("z"), -1);

    EXPECT_EQ(list.remove(2), "c"); // the head
    EXPECT_EQ(list.getHead()->value, "b");
    EXPECT_EQ(contents(), "db");

    LinkedList<std::string> empty;
    empty.insertFirst("only");
    EXPECT_EQ(empty.getCount(), 1);
    EXPECT_EQ(empty.remove(5), "");
    EXPECT_EQ(empty.remove(0), "only");
    EXPECT_EQ(empty.getHead(), nullptr);
}

} // namespace
} // namespace Ostrum
