#include "framework/core/OwnedPointersArray.h"
#include "framework/core/PointersArray.h"

#include "core/ContainerFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ContainerFixtures;
using Ostrum::Array;
using Ostrum::OwnedPointersArray;
using Ostrum::PointersArray;

namespace
{

//==================================================================================================
// Pointer arrays: letters stand for distinct objects, '.' for a null slot.

struct Letters
{
    char objects[26] = {};

    char* of(char letter) { return letter == '.' ? nullptr : &objects[letter - 'a']; }

    PointersArray<char> arrayOf(const std::string& letters)
    {
        PointersArray<char> array;
        for (char letter : letters)
            array.add(of(letter));
        return array;
    }

    std::string lettersOf(const PointersArray<char>& array) const
    {
        std::string letters;
        for (char* p : array)
            letters += p == nullptr ? '.' : char('a' + (p - objects));
        return letters;
    }
};

TEST(PointersArray, MoveWithNullsLetsTheNearestEmptySlotAbsorbTheShift)
{
    struct Case
    {
        std::string start;
        int from;
        int to;
        bool useEmptySlots;
        std::string expected;
    };
    const Case cases[] = {
        { "ab.cx", 4, 1, true, "axbc." },  { "xa.bc", 0, 3, true, ".abxc" }, { "ab.cx", 4, 1, false, "axb.c" }, // plain move
        { "xa.bc", 0, 3, false, "a.bxc" }, { "abcde", 1, 3, true, "acdbe" },                                    // no empty slot: plain move
        { "abcde", 3, 1, true, "adbce" },  { "ab..x", 4, 1, true, "axb.." }, // the empty slot nearest to 'to' is used
        { "x..ab", 0, 4, true, "..abx" },  { "xab.c", 0, 3, true, ".abxc" }, // an empty slot at 'to' is simply filled
        { "a.b.x", 4, 1, true, "axb.." },  { "abc", 1, 1, true, "abc" },
    };
    for (const Case& c : cases)
    {
        Letters letters;
        PointersArray<char> array = letters.arrayOf(c.start);
        array.moveWithNulls(c.from, c.to, c.useEmptySlots);
        EXPECT_EQ(letters.lettersOf(array), c.expected)
            << c.start << " moveWithNulls(" << c.from << ", " << c.to << ", " << c.useEmptySlots << ")";
    }
}

TEST(PointersArray, SetSizeFillsWithNullAndDropsWithoutDeleting)
{
    Letters letters;
    PointersArray<char> array = letters.arrayOf("abc");
    array.setSize(5);
    EXPECT_EQ(letters.lettersOf(array), "abc..");
    array.setSize(40);
    EXPECT_EQ(array.getCount(), 40);
    EXPECT_EQ(array.getAllocatedSize(), 61);
    EXPECT_EQ(array[39], nullptr);
    array.setSize(2);
    EXPECT_EQ(letters.lettersOf(array), "ab");
    EXPECT_EQ(*array.getReference(2), nullptr) << "dropped slots are zeroed";

    EXPECT_EQ(array.indexOf(letters.of('b')), 1);
    EXPECT_EQ(array.indexOf(letters.of('c')), -1);
}

//==================================================================================================
// Owned pointer arrays: elements are Counted objects with ids 0, 1, 2, ...

class OwnedPointers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Counted::deleted.clear();
        DerivedCounted::derivedDestructions = 0;
    }

    using Owned = OwnedPointersArray<Counted>;

    static void fill(Owned& array, int n)
    {
        for (int i = 0; i < n; ++i)
            array.add(new Counted(i));
    }

    static std::vector<int> idsOf(const Array<Counted*>& array)
    {
        std::vector<int> ids;
        for (Counted* p : array)
            ids.push_back(p == nullptr ? -1 : p->id);
        return ids;
    }
};

TEST_F(OwnedPointers, DeletesWhatItRemovesReplacesOrDrops)
{
    struct Case
    {
        const char* name;
        std::function<void(Owned&)> operation;
        std::vector<int> deleted;
        std::vector<int> remaining;
    };
    const Case cases[] = {
        { "resize below the count", [](Owned& a) { a.resize(2); }, { 2, 3, 4 }, { 0, 1 } },
        { "resize above the count", [](Owned& a) { a.resize(7); }, {}, { 0, 1, 2, 3, 4 } },
        { "remove", [](Owned& a) { EXPECT_EQ(a.remove(1), nullptr); }, { 1 }, { 0, 2, 3, 4 } },
        { "removeFirst", [](Owned& a) { EXPECT_EQ(a.removeFirst(), nullptr); }, { 0 }, { 1, 2, 3, 4 } },
        { "removeLast", [](Owned& a) { EXPECT_EQ(a.removeLast(), nullptr); }, { 4 }, { 0, 1, 2, 3 } },
        { "removeFirstMatchingValue", [](Owned& a) { EXPECT_TRUE(a.removeFirstMatchingValue(a[3])); }, { 3 }, { 0, 1, 2, 4 } },
        { "removeAllInstancesOf", [](Owned& a) { EXPECT_TRUE(a.removeAllInstancesOf(a[2])); }, { 2 }, { 0, 1, 3, 4 } },
        { "set to a new pointer", [](Owned& a) { EXPECT_TRUE(a.set(1, new Counted(9))); }, { 1 }, { 0, 9, 2, 3, 4 } },
        { "set to the pointer already there", [](Owned& a) { EXPECT_FALSE(a.set(1, a[1])); }, {}, { 0, 1, 2, 3, 4 } },
        { "setSize below the count", [](Owned& a) { a.setSize(3); }, { 3, 4 }, { 0, 1, 2 } },
        { "setSize above the count", [](Owned& a) { a.setSize(6); }, {}, { 0, 1, 2, 3, 4, -1 } },
        { "clearAndFree", [](Owned& a) { a.clearAndFree(); }, { 0, 1, 2, 3, 4 }, {} },
        { "removeValuesIn",
          [](Owned& a) {
              PointersArray<Counted> other;
              other.add(a[3]);
              other.add(a[1]);
              other.add(nullptr);
              a.removeValuesIn(other);
          },
          { 3, 1 },
          { 0, 2, 4 } },
        { "removeValuesNotIn",
          [](Owned& a) {
              PointersArray<Counted> other;
              other.add(a[3]);
              other.add(a[1]);
              a.removeValuesNotIn(other);
          },
          { 0, 2, 4 },
          { 1, 3 } },
        { "removeValuesNotIn an empty array", [](Owned& a) { a.removeValuesNotIn(PointersArray<Counted>()); }, { 0, 1, 2, 3, 4 }, {} },
        { "removeValuesIn an empty array", [](Owned& a) { a.removeValuesIn(PointersArray<Counted>()); }, {}, { 0, 1, 2, 3, 4 } },
    };
    for (const Case& c : cases)
    {
        Counted::deleted.clear();
        {
            Owned array;
            fill(array, 5);
            c.operation(array);
            EXPECT_EQ(Counted::deleted, c.deleted) << c.name;
            EXPECT_EQ(idsOf(array), c.remaining) << c.name;
            Counted::deleted.clear();
        }
        // whatever stayed is deleted with the array, and nothing twice
        std::vector<int> stayed;
        for (int id : c.remaining)
            if (id >= 0)
                stayed.push_back(id);
        EXPECT_EQ(Counted::deleted, stayed) << c.name;
    }
}

TEST_F(OwnedPointers, ClearAndFreeKeepsTheStorage)
{
    Owned array;
    fill(array, 20);
    const auto allocated = array.getAllocatedSize();
    array.clearAndFree();
    EXPECT_EQ(array.getCount(), 0);
    EXPECT_EQ(array.getAllocatedSize(), allocated);
    EXPECT_EQ(Counted::deleted.size(), 20u);
}

TEST_F(OwnedPointers, DeletesThroughTheVirtualDestructor)
{
    {
        Owned array;
        array.add(new DerivedCounted(1));
        array.add(new Counted(2));
        array.add(new DerivedCounted(3));
        array.remove(0);
        EXPECT_EQ(DerivedCounted::derivedDestructions, 1);
    }
    EXPECT_EQ(DerivedCounted::derivedDestructions, 2);
    EXPECT_EQ(Counted::deleted, (std::vector<int>{ 1, 2, 3 }));
}

TEST_F(OwnedPointers, PresizedArrayHoldsNullSlots)
{
    {
        Owned array(3);
        EXPECT_EQ(array.getCount(), 3);
        EXPECT_EQ(array.getAllocatedSize(), 3);
        EXPECT_EQ(idsOf(array), (std::vector<int>{ -1, -1, -1 }));
        EXPECT_TRUE(array.set(1, new Counted(7)));
        EXPECT_TRUE(array.set(0, new Counted(8)));
        EXPECT_TRUE(Counted::deleted.empty()) << "replacing a null slot deletes nothing";
    }
    EXPECT_EQ(Counted::deleted, (std::vector<int>{ 8, 7 }));

    Owned none(0);
    EXPECT_EQ(none.getAllocatedSize(), 0);
    none.add(new Counted(1));
    EXPECT_EQ(none.getAllocatedSize(), 2);
}

TEST_F(OwnedPointers, AddArrayTakesOwnership)
{
    PointersArray<Counted> incoming;
    incoming.add(new Counted(5));
    incoming.add(new Counted(6));
    {
        Owned array;
        EXPECT_TRUE(array.addArray(PointersArray<Counted>())) << "an owning array accepts an empty array";
        EXPECT_TRUE(array.addArray(incoming));
        EXPECT_FALSE(array.addArray(array)) << "owning every element twice is refused";
        EXPECT_FALSE(array.insertArray(0, array));
        EXPECT_EQ(idsOf(array), (std::vector<int>{ 5, 6 }));
        EXPECT_FALSE(array.addIfNotAlreadyThere(incoming[0]));
    }
    EXPECT_EQ(Counted::deleted, (std::vector<int>{ 5, 6 }));
}

} // namespace
