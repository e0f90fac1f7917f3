#include "framework/core/Array.h"
#include "framework/core/String.h"

#include "core/ContainerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace ContainerFixtures;
using Ostrum::Array;
using Ostrum::String;

namespace ContainerFixtures
{
template <>
String make<String>(int v)
{
    return String::fromInt(v);
}

// A null String (the empty value of an array slot) reads as 0.
int valueOf(const String& s) { return s.getIntValue(); }
} // namespace ContainerFixtures

namespace
{

template <typename T>
Array<T> arrayOf(const std::vector<int>& values)
{
    Array<T> array;
    for (int v : values)
        array.add(make<T>(v));
    return array;
}

template <typename T>
std::vector<int> valuesOf(const Array<T>& array)
{
    std::vector<int> values;
    for (const T& element : array)
        values.push_back(valueOf(element));
    return values;
}

/** True when every slot from the count up to the allocated size holds zero bytes. */
template <typename T>
bool slotsPastCountAreZero(const Array<T>& array)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(array.getReference(0));
    for (std::int64_t i = std::int64_t(array.getCount()) * std::int64_t(sizeof(T)); i < array.getAllocatedSize() * std::int64_t(sizeof(T));
         ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

//==================================================================================================
// Structural operations, run for a plain value (moved as bytes), a value that must be moved
// element by element, a value with its own heap storage that opts in to bitwise moves, and the
// shared text String (moved element by element, by its own move and assignment).

template <typename T>
class ArrayStructure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tracked::live = 0;
        Tracked::corrupted = 0;
    }
    void TearDown() override
    {
        EXPECT_EQ(Tracked::live, 0) << "elements leaked or destroyed twice";
        EXPECT_EQ(Tracked::corrupted, 0) << "an element was moved as raw bytes";
    }
};

using ElementTypes = ::testing::Types<int, Tracked, Boxed, String>;
TYPED_TEST_SUITE(ArrayStructure, ElementTypes);

TYPED_TEST(ArrayStructure, GrowsByHalfPlusOneAndNeverShrinks)
{
    Array<TypeParam> array;
    EXPECT_EQ(array.getCount(), 0);
    EXPECT_EQ(array.getAllocatedSize(), 16);

    struct Step
    {
        int addsSoFar;
        std::int64_t allocated;
    };
    const Step steps[] = { { 16, 16 }, { 17, 26 }, { 26, 26 }, { 27, 41 }, { 42, 64 } };
    int added = 0;
    for (const Step& step : steps)
    {
        while (added < step.addsSoFar)
            array.add(make<TypeParam>(added++));
        EXPECT_EQ(array.getAllocatedSize(), step.allocated) << "after " << step.addsSoFar << " adds";
        EXPECT_TRUE(slotsPastCountAreZero(array));
    }
    for (int i = 0; i < added; ++i)
        ASSERT_EQ(valueOf(array[i]), i);

    array.removeRange(0, 40, false);
    EXPECT_EQ(array.getCount(), 2);
    EXPECT_EQ(array.getAllocatedSize(), 64) << "removing never shrinks the storage";
    EXPECT_TRUE(slotsPastCountAreZero(array));

    array.clearAndFree();
    EXPECT_EQ(array.getCount(), 0);
    EXPECT_EQ(array.getAllocatedSize(), 0);
    array.add(make<TypeParam>(5));
    EXPECT_EQ(array.getAllocatedSize(), 2) << "the first add after clearAndFree allocates room for 2";
    array.add(make<TypeParam>(6));
    array.add(make<TypeParam>(7));
    EXPECT_EQ(array.getAllocatedSize(), 5);
    EXPECT_EQ(valuesOf(array), (std::vector<int>{ 5, 6, 7 }));
}

TYPED_TEST(ArrayStructure, InsertShiftsTheElementsFromTheIndexUp)
{
    struct Case
    {
        std::vector<int> start;
        int index;
        std::vector<int> inserted; // one element: insert; several or none: insertArray
        std::vector<int> expected;
    };
    const Case cases[] = {
        { { 1, 2, 3 }, 0, { 9 }, { 9, 1, 2, 3 } },       { { 1, 2, 3 }, 1, { 9 }, { 1, 9, 2, 3 } },
        { { 1, 2, 3 }, 3, { 9 }, { 1, 2, 3, 9 } },       { {}, 0, { 9 }, { 9 } },
        { { 1, 2, 3 }, 1, { 7, 8 }, { 1, 7, 8, 2, 3 } }, { { 1, 2, 3 }, 0, { 7, 8 }, { 7, 8, 1, 2, 3 } },
        { { 1, 2, 3 }, 3, { 7, 8 }, { 1, 2, 3, 7, 8 } }, { { 1, 2, 3 }, 0, {}, { 1, 2, 3 } },
    };
    for (const Case& c : cases)
    {
        Array<TypeParam> array = arrayOf<TypeParam>(c.start);
        if (c.inserted.size() == 1)
            EXPECT_TRUE(array.insert(c.index, make<TypeParam>(c.inserted[0])));
        else
            EXPECT_TRUE(array.insertArray(c.index, arrayOf<TypeParam>(c.inserted)));
        EXPECT_EQ(valuesOf(array), c.expected);
        EXPECT_TRUE(slotsPastCountAreZero(array));
    }

    Array<TypeParam> array = arrayOf<TypeParam>({ 2 });
    EXPECT_TRUE(array.insertAtStart(make<TypeParam>(1)));
    EXPECT_TRUE(array.insertAtEnd(make<TypeParam>(3)));
    EXPECT_EQ(valuesOf(array), (std::vector<int>{ 1, 2, 3 }));
}

TYPED_TEST(ArrayStructure, RemoveHandsBackTheElementAndZeroesTheFreedSlot)
{
    Array<TypeParam> array = arrayOf<TypeParam>({ 1, 2, 3, 4 });
    EXPECT_EQ(valueOf(array.remove(1)), 2);
    EXPECT_EQ(valuesOf(array), (std::vector<int>{ 1, 3, 4 }));
    EXPECT_TRUE(slotsPastCountAreZero(array));
    EXPECT_EQ(valueOf(array.removeFirst()), 1);
    EXPECT_EQ(valueOf(array.removeLast()), 4);
    EXPECT_EQ(valuesOf(array), (std::vector<int>{ 3 }));
    EXPECT_EQ(valueOf(array.remove(0)), 3);
    EXPECT_TRUE(array.isEmpty());
    EXPECT_TRUE(slotsPastCountAreZero(array));
}

TYPED_TEST(ArrayStructure, RemoveRangeTakesOutStartUpToEnd)
{
    struct Case
    {
        int start;
        int end;
        bool inclusive;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { 1, 3, false, { 0, 3, 4 } },   { 1, 3, true, { 0, 4 } }, { 2, 2, false, { 0, 1, 2, 3, 4 } }, // empty range
        { 2, 2, true, { 0, 1, 3, 4 } }, { 0, 5, false, {} },      { 3, 5, false, { 0, 1, 2 } },       { 0, 0, true, { 1, 2, 3, 4 } },
    };
    for (const Case& c : cases)
    {
        Array<TypeParam> array = arrayOf<TypeParam>({ 0, 1, 2, 3, 4 });
        array.removeRange(c.start, c.end, c.inclusive);
        EXPECT_EQ(valuesOf(array), c.expected) << c.start << ".." << c.end << (c.inclusive ? " inclusive" : "");
        EXPECT_TRUE(slotsPastCountAreZero(array));
    }
}

TYPED_TEST(ArrayStructure, MoveShiftsTheElementsBetweenByOne)
{
    struct Case
    {
        int from;
        int to;
        std::vector<int> expected;
    };
    // a..e are 1..5
    const Case cases[] = {
        { 1, 3, { 1, 3, 4, 2, 5 } }, { 3, 1, { 1, 4, 2, 3, 5 } }, { 0, 4, { 2, 3, 4, 5, 1 } },
        { 4, 0, { 5, 1, 2, 3, 4 } }, { 2, 2, { 1, 2, 3, 4, 5 } }, { 3, 4, { 1, 2, 3, 5, 4 } },
    };
    for (const Case& c : cases)
    {
        Array<TypeParam> array = arrayOf<TypeParam>({ 1, 2, 3, 4, 5 });
        array.move(c.from, c.to);
        EXPECT_EQ(valuesOf(array), c.expected) << "move(" << c.from << ", " << c.to << ")";
    }

    Array<TypeParam> array = arrayOf<TypeParam>({ 1, 2, 3 });
    array.swap(0, 2);
    EXPECT_EQ(valuesOf(array), (std::vector<int>{ 3, 2, 1 }));
    array.swap(1, 1);
    EXPECT_EQ(valuesOf(array), (std::vector<int>{ 3, 2, 1 }));
}

TYPED_TEST(ArrayStructure, ResizeAndResetLeaveEmptyValues)
{
    Array<TypeParam> array = arrayOf<TypeParam>({ 1, 2, 3 });
    array.resize(5);
    EXPECT_EQ(valuesOf(array), (std::vector<int>{ 1, 2, 3, 0, 0 }));
    array.resize(40);
    EXPECT_EQ(array.getCount(), 40);
    EXPECT_EQ(array.getAllocatedSize(), 61);
    array.resize(1);
    EXPECT_EQ(valuesOf(array), (std::vector<int>{ 1 }));
    EXPECT_TRUE(slotsPastCountAreZero(array));

    Array<TypeParam> reset = arrayOf<TypeParam>({ 1, 2, 3 });
    reset.resetElements();
    EXPECT_EQ(valuesOf(reset), (std::vector<int>{ 0, 0, 0 }));
}

TYPED_TEST(ArrayStructure, CopiesAreIndependent)
{
    Array<TypeParam> original = arrayOf<TypeParam>({ 1, 2, 3 });
    Array<TypeParam> copy(original);
    copy.set(0, make<TypeParam>(9));
    EXPECT_EQ(valuesOf(original), (std::vector<int>{ 1, 2, 3 }));
    EXPECT_EQ(valuesOf(copy), (std::vector<int>{ 9, 2, 3 }));

    copy = original;
    EXPECT_TRUE(copy.equals(original));
    Array<TypeParam> moved(std::move(copy));
    EXPECT_EQ(valuesOf(moved), (std::vector<int>{ 1, 2, 3 }));
    moved = arrayOf<TypeParam>({ 4 });
    EXPECT_EQ(valuesOf(moved), (std::vector<int>{ 4 }));
}

// A value argument may be one of the array's own elements: growing or shifting the array must
// not change what is inserted or compared.
TYPED_TEST(ArrayStructure, OwnElementsAsArguments)
{
    Array<TypeParam> full;
    for (int i = 0; i < 16; ++i)
        full.add(make<TypeParam>(i));
    full.insert(0, full[15]); // the 17th element reallocates the storage
    full.add(full[1]);
    EXPECT_EQ(valueOf(full[0]), 15);
    EXPECT_EQ(valueOf(full[17]), 0);

    Array<TypeParam> self = arrayOf<TypeParam>({ 1, 2 });
    EXPECT_TRUE(self.insertArray(1, self));
    EXPECT_EQ(valuesOf(self), (std::vector<int>{ 1, 1, 2, 2 }));
    EXPECT_TRUE(self.addArray(self));
    EXPECT_EQ(valuesOf(self), (std::vector<int>{ 1, 1, 2, 2, 1, 1, 2, 2 }));

    Array<TypeParam> values = arrayOf<TypeParam>({ 1, 2, 1, 3 });
    EXPECT_TRUE(values.removeAllInstancesOf(values[0]));
    EXPECT_EQ(valuesOf(values), (std::vector<int>{ 2, 3 }));

    Array<TypeParam> same = arrayOf<TypeParam>({ 1, 2, 1 });
    same.removeValuesNotIn(same);
    EXPECT_EQ(valuesOf(same), (std::vector<int>{ 1, 2, 1 }));
    same.removeValuesIn(same);
    EXPECT_TRUE(same.isEmpty());
}

//==================================================================================================
// Element equality and the operations built on it.

struct MatchingCase
{
    const char* name;
    std::vector<int> start;
    std::function<bool(Array<Tracked>&)> operation;
    bool expectedResult;
    std::string expectedTags; // the tags of the remaining elements, in order
};

Array<Tracked> tagged(const std::vector<int>& values)
{
    Array<Tracked> array;
    for (std::size_t i = 0; i < values.size(); ++i)
        array.add(Tracked(values[i], char('p' + i))); // tags p, q, r, ...
    return array;
}

std::string tagsOf(const Array<Tracked>& array)
{
    std::string tags;
    for (const Tracked& t : array)
        tags += t.tag;
    return tags;
}

TEST(ArrayMatching, RemovalsAndRefusalsByElementEquality)
{
    const int a = 1, b = 2, c = 3;
    const MatchingCase cases[] = {
        { "removeLastMatchingValue of the only element", { a }, [&](auto& x) { return x.removeLastMatchingValue(a); }, true, "" },
        { "removeLastMatchingValue takes the highest index",
          { a, b, a },
          [&](auto& x) { return x.removeLastMatchingValue(a); },
          true,
          "pq" },
        { "removeFirstMatchingValue takes the lowest index",
          { a, b, a },
          [&](auto& x) { return x.removeFirstMatchingValue(a); },
          true,
          "qr" },
        { "removeAllInstancesOf", { a, b, a, a }, [&](auto& x) { return x.removeAllInstancesOf(a); }, true, "q" },
        { "removeAllInstancesOf absent value", { a, b }, [&](auto& x) { return x.removeAllInstancesOf(c); }, false, "pq" },
        { "removeFirstMatchingValue absent value", { a, b }, [&](auto& x) { return x.removeFirstMatchingValue(c); }, false, "pq" },
        { "removeLastMatchingValue absent value", { a, b }, [&](auto& x) { return x.removeLastMatchingValue(c); }, false, "pq" },
        { "removeLastMatchingValue on empty array", {}, [&](auto& x) { return x.removeLastMatchingValue(a); }, false, "" },
        { "addIfNotAlreadyThere present value", { a, b }, [&](auto& x) { return x.addIfNotAlreadyThere(Tracked(b, 'z')); }, false, "pq" },
        { "addIfNotAlreadyThere new value", { a, b }, [&](auto& x) { return x.addIfNotAlreadyThere(Tracked(c, 'z')); }, true, "pqz" },
        { "addArray of an empty array", { a }, [&](auto& x) { return x.addArray(Array<Tracked>()); }, false, "p" },
        { "insertArray of an empty array", { a }, [&](auto& x) { return x.insertArray(0, Array<Tracked>()); }, true, "p" },
        { "set", { a, b }, [&](auto& x) { return x.set(1, Tracked(a, 'z')); }, true, "pz" },
        { "insert", { a }, [&](auto& x) { return x.insert(0, Tracked(a, 'z')); }, true, "zp" },
    };
    for (const MatchingCase& mc : cases)
    {
        Array<Tracked> array = tagged(mc.start);
        EXPECT_EQ(mc.operation(array), mc.expectedResult) << mc.name;
        EXPECT_EQ(tagsOf(array), mc.expectedTags) << mc.name;
    }
}

TEST(ArrayMatching, RemoveValuesInAndNotIn)
{
    struct Case
    {
        std::vector<int> start;
        std::vector<int> other;
        bool notIn;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { { 1, 2, 3 }, {}, true, {} },
        { { 1, 2, 3 }, {}, false, { 1, 2, 3 } },
        { { 1, 2, 3, 2, 4 }, { 2, 4 }, true, { 2, 2, 4 } },
        { { 1, 2, 3, 2, 4 }, { 2, 4 }, false, { 1, 3 } },
        { { 1, 2, 1, 3 }, { 5 }, false, { 1, 2, 1, 3 } },
        { { 1, 2, 1, 3 }, { 3, 1, 2 }, true, { 1, 2, 1, 3 } },
        { {}, { 1 }, true, {} },
    };
    for (const Case& c : cases)
    {
        Array<int> array = arrayOf<int>(c.start);
        const Array<int> other = arrayOf<int>(c.other);
        if (c.notIn)
            array.removeValuesNotIn(other);
        else
            array.removeValuesIn(other);
        EXPECT_EQ(valuesOf(array), c.expected);
    }
}

TEST(ArrayMatching, FloatingPointElements)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    Array<float> withNaN;
    withNaN.add(1.0f);
    withNaN.add(nan);
    withNaN.add(2.0f);
    EXPECT_EQ(withNaN.countOccurrences(nan), 0);
    EXPECT_EQ(withNaN.indexOf(nan), -1);
    EXPECT_FALSE(withNaN.removeAllInstancesOf(nan));
    EXPECT_TRUE(withNaN.addIfNotAlreadyThere(nan)) << "NaN equals nothing, so it is never already there";
    EXPECT_FALSE(withNaN.equals(withNaN)) << "an array holding NaN equals no array, itself included";

    // An element that equals nothing is still removed when the other array lacks it (it used to
    // make the walk stay at that index for ever).
    Array<float> keep;
    keep.add(2.0f);
    keep.add(1.0f);
    withNaN.removeValuesNotIn(keep);
    ASSERT_EQ(withNaN.getCount(), 2);
    EXPECT_EQ(withNaN[0], 1.0f);
    EXPECT_EQ(withNaN[1], 2.0f);
    withNaN.add(nan);
    withNaN.removeValuesNotIn(Array<float>());
    EXPECT_TRUE(withNaN.isEmpty());

    Array<double> zeros;
    zeros.add(0.0);
    zeros.add(1.0);
    zeros.add(-0.0);
    EXPECT_EQ(zeros.countOccurrences(-0.0), 2) << "-0 equals +0";
    EXPECT_EQ(zeros.indexOf(-0.0), 0);
}

TEST(ArrayMatching, Equals)
{
    struct Case
    {
        std::vector<int> a;
        std::vector<int> b;
        bool equal;
    };
    const Case cases[] = {
        { {}, {}, true },     { { 1, 2 }, { 1, 2 }, true }, { { 1, 2 }, { 2, 1 }, false }, { { 1, 2 }, { 1, 2, 3 }, false },
        { { 1 }, {}, false },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(arrayOf<int>(c.a).equals(arrayOf<int>(c.b)), c.equal);
        EXPECT_EQ(arrayOf<Tracked>(c.a).equals(arrayOf<Tracked>(c.b)), c.equal);
    }

    Array<bool> flags;
    flags.add(true);
    flags.add(false);
    EXPECT_EQ(flags.countOccurrences(false), 1);
    flags.resetElements();
    EXPECT_EQ(flags.countOccurrences(false), 2);
}

TEST(ArrayMatching, EqualityHookOfARecordType)
{
    Array<NamedRecord> banks;
    banks.add({ "Rock", 1 });
    banks.add({ "Jazz", 2 });
    EXPECT_EQ(banks.indexOf({ "JAZZ", 0 }), 1);
    EXPECT_FALSE(banks.addIfNotAlreadyThere({ "ROCK", 3 }));
    EXPECT_EQ(banks.countOccurrences({ "rock", 0 }), 1);
    EXPECT_TRUE(banks.removeFirstMatchingValue({ "rOcK", 0 }));
    ASSERT_EQ(banks.getCount(), 1);
    EXPECT_EQ(banks[0].payload, 2);
}

TEST(ArrayMatching, NullStringsEqualNothing)
{
    const String a = String::fromUTF8("a");
    const String null;

    Array<String> texts;
    texts.add(a);
    texts.add(String::fromUTF8(""));
    EXPECT_TRUE(texts.equals(Array<String>(texts)));
    EXPECT_EQ(texts.indexOf(String::fromUTF8("")), 1) << "an empty text is a text, unlike a null String";

    texts.add(null);
    EXPECT_FALSE(texts.equals(texts)) << "an array holding a null String equals no array, itself included";
    EXPECT_FALSE(texts.equals(Array<String>(texts)));
    EXPECT_EQ(texts.indexOf(null), -1);
    EXPECT_EQ(texts.countOccurrences(null), 0);
    EXPECT_FALSE(texts.removeAllInstancesOf(null));
    EXPECT_FALSE(texts.removeFirstMatchingValue(null));
    EXPECT_TRUE(texts.addIfNotAlreadyThere(null));
    EXPECT_EQ(texts.getCount(), 4);

    Array<String> keep;
    keep.add(String::fromUTF8("a"));
    texts.removeValuesNotIn(keep);
    ASSERT_EQ(texts.getCount(), 1);
    EXPECT_EQ(texts[0], a);

    Array<String> nulls;
    nulls.resize(3);
    nulls.removeValuesIn(nulls);
    EXPECT_EQ(nulls.getCount(), 3) << "a null String is in no array, not even its own";
    nulls.removeValuesNotIn(nulls);
    EXPECT_TRUE(nulls.isEmpty());
}

} // namespace
