#include "framework/core/Comparator.h"
#include "framework/core/Set.h"
#include "framework/core/Singleton.h"
#include "framework/core/String.h"

#include "core/ContainerFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace ContainerFixtures;
using Ostrum::AbstractComparator;
using Ostrum::Array;
using Ostrum::OwnedPointersSet;
using Ostrum::PointersSet;
using Ostrum::Set;

namespace
{

Array<int> ints(const std::vector<int>& values)
{
    Array<int> array;
    for (int v : values)
        array.add(v);
    return array;
}

std::vector<int> valuesOf(const Array<int>& array) { return std::vector<int>(array.begin(), array.end()); }

//==================================================================================================

TEST(Set, OperationsThatBringValuesInRefuseDuplicates)
{
    struct Case
    {
        const char* name;
        std::function<bool(Set<int>&)> operation;
        bool expectedResult;
        std::vector<int> expected;
    };
    // every case starts from the set {1, 2, 3}
    const Case cases[] = {
        { "add of a present value", [](Set<int>& s) { return s.add(2); }, false, { 1, 2, 3 } },
        { "add of a new value", [](Set<int>& s) { return s.add(4); }, true, { 1, 2, 3, 4 } },
        { "insert of a present value", [](Set<int>& s) { return s.insert(0, 3); }, false, { 1, 2, 3 } },
        { "insert of a new value", [](Set<int>& s) { return s.insert(1, 9); }, true, { 1, 9, 2, 3 } },
        { "insertAtStart of a present value", [](Set<int>& s) { return s.insertAtStart(1); }, false, { 1, 2, 3 } },
        { "insertAtStart of a new value", [](Set<int>& s) { return s.insertAtStart(0); }, true, { 0, 1, 2, 3 } },
        { "insertAtEnd of a present value", [](Set<int>& s) { return s.insertAtEnd(1); }, false, { 1, 2, 3 } },
        { "addIfNotAlreadyThere of a present value", [](Set<int>& s) { return s.addIfNotAlreadyThere(3); }, false, { 1, 2, 3 } },
        { "set to a value held elsewhere", [](Set<int>& s) { return s.set(0, 3); }, false, { 1, 2, 3 } },
        { "set to the value already at the index", [](Set<int>& s) { return s.set(1, 2); }, false, { 1, 2, 3 } },
        { "set to a new value", [](Set<int>& s) { return s.set(1, 7); }, true, { 1, 7, 3 } },
        { "insertArray with one present value",
          [](Set<int>& s) {
              return s.insertArray(0, ints({ 8, 2 }));
          },
          false,
          { 8, 1, 2, 3 } },
        { "insertArray of new values",
          [](Set<int>& s) {
              return s.insertArray(1, ints({ 8, 9 }));
          },
          true,
          { 1, 8, 9, 2, 3 } },
        { "insertArray with duplicates inside the other array",
          [](Set<int>& s) {
              return s.insertArray(3, ints({ 5, 5 }));
          },
          false,
          { 1, 2, 3, 5 } },
        { "insertArray whose positions run past the end",
          [](Set<int>& s) {
              return s.insertArray(3, ints({ 1, 2, 6 }));
          },
          false,
          { 1, 2, 3, 6 } },
        { "addArray of an empty array", [](Set<int>& s) { return s.addArray(ints({})); }, true, { 1, 2, 3 } },
        { "addArray with a present value",
          [](Set<int>& s) {
              return s.addArray(ints({ 4, 3, 5 }));
          },
          false,
          { 1, 2, 3, 4, 5 } },
        { "addArray of itself", [](Set<int>& s) { return s.addArray(s); }, false, { 1, 2, 3 } },
        { "insertArray of itself", [](Set<int>& s) { return s.insertArray(0, s); }, false, { 1, 2, 3 } },
    };
    for (const Case& c : cases)
    {
        Set<int> set;
        set.add(1);
        set.add(2);
        set.add(3);
        EXPECT_EQ(c.operation(set), c.expectedResult) << c.name;
        EXPECT_EQ(valuesOf(set), c.expected) << c.name;
    }

    Array<int> plain = ints({ 1 });
    EXPECT_FALSE(plain.addArray(ints({}))) << "a plain array refuses an empty array; a set accepts it";
}

TEST(Set, SamenessIsTheElementEquality)
{
    Set<NamedRecord> banks;
    EXPECT_TRUE(banks.add({ "ROCK", 1 }));
    EXPECT_FALSE(banks.add({ "Rock", 2 })) << "bank names are the same ignoring case";
    EXPECT_TRUE(banks.add({ "Rocks", 3 }));
    EXPECT_EQ(banks.getCount(), 2);

    Set<TargetedRecord> bindings;
    EXPECT_TRUE(bindings.add({ 10, 0, 127 }));
    EXPECT_TRUE(bindings.add({ 11, 0, 127 }));
    const TargetedRecord edited{ 10, 20, 100 };
    EXPECT_FALSE(bindings.set(0, edited)) << "the binding at the index has the same target";
    EXPECT_FALSE(bindings.set(1, edited)) << "another binding has the same target";
    EXPECT_EQ(bindings[0].maximum, 127);
    // replacing a binding by an edited one with the same target takes a remove and an add
    bindings.remove(0);
    EXPECT_TRUE(bindings.add(edited));
    EXPECT_EQ(bindings[1].maximum, 100);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    Set<float> numbers;
    EXPECT_TRUE(numbers.add(nan));
    EXPECT_TRUE(numbers.add(nan)) << "NaN equals nothing, so any number of them can be inserted";
    EXPECT_TRUE(numbers.add(0.0f));
    EXPECT_FALSE(numbers.add(-0.0f));
    EXPECT_EQ(numbers.getCount(), 3);

    Set<Ostrum::String> names;
    EXPECT_TRUE(names.add(Ostrum::String::fromUTF8("Rock")));
    EXPECT_FALSE(names.add(Ostrum::String::fromUTF8("Rock"))) << "the texts are equal";
    EXPECT_TRUE(names.add(Ostrum::String::fromUTF8("rock"))) << "String equality is exact, letter case included";
    EXPECT_TRUE(names.add(Ostrum::String::fromUTF8("")));
    EXPECT_FALSE(names.add(Ostrum::String::fromUTF8("")));
    EXPECT_TRUE(names.add(Ostrum::String()));
    EXPECT_TRUE(names.add(Ostrum::String())) << "a null String equals nothing, so any number of them can be inserted";
    EXPECT_TRUE(names.set(0, Ostrum::String()));
    EXPECT_EQ(names.getCount(), 5);

    int first = 1, second = 1;
    PointersSet<int> pointers;
    EXPECT_TRUE(pointers.add(&first));
    EXPECT_TRUE(pointers.add(&second)) << "pointers are the same only when identical";
    EXPECT_FALSE(pointers.add(&first));
}

TEST(Set, OwningSetDeletesWhatItAcceptedOnly)
{
    Counted::deleted.clear();
    {
        OwnedPointersSet<Counted> programs;
        Counted* a = new Counted(0);
        Counted* b = new Counted(1);
        EXPECT_TRUE(programs.add(a));
        EXPECT_TRUE(programs.add(b));
        EXPECT_FALSE(programs.add(a)) << "a pointer it already holds is refused";
        EXPECT_FALSE(programs.insertAtStart(b));
        EXPECT_FALSE(programs.set(0, a)) << "the slot already holds the pointer";
        EXPECT_TRUE(Counted::deleted.empty()) << "refusing deletes nothing";

        EXPECT_TRUE(programs.set(1, new Counted(2)));
        EXPECT_EQ(Counted::deleted, (std::vector<int>{ 1 }));

        programs.add(new Counted(3));
        EXPECT_EQ(programs.remove(0), nullptr);
        EXPECT_EQ(Counted::deleted, (std::vector<int>{ 1, 0 }));

        PointersSet<Counted> keep;
        keep.add(programs[1]);
        programs.removeValuesNotIn(keep);
        EXPECT_EQ(Counted::deleted, (std::vector<int>{ 1, 0, 2 }));
        ASSERT_EQ(programs.getCount(), 1);
        EXPECT_EQ(programs[0]->id, 3);
        programs.removeValuesIn(keep);
        EXPECT_EQ(Counted::deleted, (std::vector<int>{ 1, 0, 2, 3 }));
        EXPECT_TRUE(programs.isEmpty());
    }

    Counted::deleted.clear();
    {
        OwnedPointersSet<Counted> programs;
        programs.add(new Counted(0));
        programs.add(new Counted(1));
        programs.add(new Counted(2));
        const auto allocated = programs.getAllocatedSize();
        programs.clearAndFree();
        EXPECT_EQ(Counted::deleted, (std::vector<int>{ 0, 1, 2 }));
        EXPECT_EQ(programs.getCount(), 0);
        EXPECT_EQ(programs.getAllocatedSize(), allocated) << "the storage stays allocated";

        programs.add(new DerivedCounted(4));
        programs.add(new Counted(5));
    }
    EXPECT_EQ(Counted::deleted, (std::vector<int>{ 0, 1, 2, 4, 5 })) << "destroying deletes from index 0 on";
}

//==================================================================================================
// Sorting

struct IntOrder : AbstractComparator<int>, Ostrum::Singleton<IntOrder>, Ostrum::Uncopyable
{
    int compare(const int& a, const int& b) const override { return a < b ? -1 : (a > b ? 1 : 0); }
    bool equals(const int& a, const int& b) const override { return a == b; }
};

struct Program
{
    std::string name;
};

/** Orders program pointers by name ignoring letter case (ASCII letters). */
struct ProgramNameOrder : AbstractComparator<Program*>, Ostrum::Singleton<ProgramNameOrder>, Ostrum::Uncopyable
{
    int compare(Program* const& a, Program* const& b) const override
    {
        const std::string& x = a->name;
        const std::string& y = b->name;
        for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        {
            const int cx = std::tolower(static_cast<unsigned char>(x[i]));
            const int cy = std::tolower(static_cast<unsigned char>(y[i]));
            if (cx != cy)
                return cx < cy ? -1 : 1;
        }
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    bool equals(Program* const& a, Program* const& b) const override { return compare(a, b) == 0; }
};

/** Pairs compared by their first member only. */
struct FirstOnly : AbstractComparator<std::pair<int, int>>
{
    int compare(const std::pair<int, int>& a, const std::pair<int, int>& b) const override { return a.first - b.first; }
    bool equals(const std::pair<int, int>& a, const std::pair<int, int>& b) const override { return a.first == b.first; }
};

/** Not an order at all: every element sorts before every other. */
struct Inconsistent : AbstractComparator<int>
{
    int compare(const int&, const int&) const override { return -1; }
    bool equals(const int&, const int&) const override { return false; }
};

/** Counts the exchanges the sort makes. */
struct CountingArray : Array<int>
{
    int swaps = 0;
    void swap(int a, int b) override
    {
        ++swaps;
        Array<int>::swap(a, b);
    }
};

TEST(Sort, QuicksortOrdersTheRangeByTheComparator)
{
    std::mt19937 random(7);
    std::vector<std::vector<int>> inputs = { { 2, 1 }, { 1, 2 }, { 3, 1, 2 }, { 5, 4, 3, 2, 1 }, { 1, 1, 1, 1 } };
    for (int n : { 10, 100, 1000 })
    {
        std::vector<int> shuffled(n), few(n), sorted(n);
        for (int i = 0; i < n; ++i)
        {
            shuffled[i] = int(random() % 100000);
            few[i] = int(random() % 4);
            sorted[i] = i;
        }
        inputs.push_back(shuffled);
        inputs.push_back(few);
        inputs.push_back(sorted);
        inputs.push_back(std::vector<int>(sorted.rbegin(), sorted.rend()));
    }

    for (const auto& input : inputs)
    {
        Array<int> array = ints(input);
        array.sort(IntOrder::getInstance(), 0, array.getCount() - 1);
        std::vector<int> expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(valuesOf(array), expected) << "n = " << input.size();
    }

    // only the range is touched
    Array<int> array = ints({ 9, 5, 4, 3, 0 });
    array.sort(IntOrder::getInstance(), 1, 3);
    EXPECT_EQ(valuesOf(array), (std::vector<int>{ 9, 3, 4, 5, 0 }));
    array.sort(IntOrder::getInstance(), 2, 2);
    EXPECT_EQ(valuesOf(array), (std::vector<int>{ 9, 3, 4, 5, 0 }));

    CountingArray counting;
    counting.add(2);
    counting.add(1);
    counting.sort(IntOrder::getInstance(), 0, 1);
    EXPECT_EQ(valuesOf(counting), (std::vector<int>{ 1, 2 }));
    EXPECT_EQ(counting.swaps, 1) << "elements are exchanged through the array's own swap";
}

TEST(Sort, ProgramsByNameIgnoringCase)
{
    Program beta{ "beta" }, alpha{ "Alpha" }, gamma{ "gamma" };
    Array<Program*> programs;
    programs.add(&beta);
    programs.add(&alpha);
    programs.add(&gamma);
    programs.sort(ProgramNameOrder::getInstance(), 0, 2);
    EXPECT_EQ(programs[0], &alpha);
    EXPECT_EQ(programs[1], &beta);
    EXPECT_EQ(programs[2], &gamma);
    EXPECT_EQ(&ProgramNameOrder::getInstance(), &ProgramNameOrder::getInstance());
}

TEST(Sort, EquivalentElementsEndAsAPermutation)
{
    Array<std::pair<int, int>> pairs;
    for (int i = 0; i < 9; ++i)
        pairs.add({ i % 3, i });
    pairs.sort(FirstOnly(), 0, pairs.getCount() - 1);

    std::vector<int> seconds;
    for (int i = 0; i < pairs.getCount(); ++i)
    {
        if (i > 0)
        {
            EXPECT_LE(pairs[i - 1].first, pairs[i].first);
        }
        seconds.push_back(pairs[i].second);
    }
    std::sort(seconds.begin(), seconds.end());
    EXPECT_EQ(seconds, (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST(Sort, ComparatorThatIsNoOrderStaysInsideTheRange)
{
    Array<int> array = ints({ 4, 2, 7, 1, 9, 3, 8 });
    array.sort(Inconsistent(), 0, array.getCount() - 1);
    std::vector<int> values = valuesOf(array);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int>{ 1, 2, 3, 4, 7, 8, 9 }));
}

} // namespace
