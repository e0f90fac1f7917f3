#pragma once

// Element types used by the container tests.

#include "framework/core/ElementTraits.h"

#include <string>
#include <type_traits>
#include <vector>

namespace ContainerFixtures
{

/** A value that must not be moved as raw bytes: it keeps a pointer to itself and counts live
    instances, so a container that relocates it bitwise, destroys it twice or leaks it is caught.
    Equality is by `value`; `tag` tells apart elements that are equal. */
struct Tracked
{
    static inline int live = 0;
    static inline int corrupted = 0;

    int value = 0;
    char tag = 0;
    const Tracked* self = this;

    Tracked() { ++live; }
    Tracked(int v, char t = 0) : value(v), tag(t) { ++live; }
    Tracked(const Tracked& other) : value(other.value), tag(other.tag)
    {
        check(other);
        ++live;
    }
    Tracked(Tracked&& other) noexcept : value(other.value), tag(other.tag)
    {
        check(other);
        ++live;
    }
    Tracked& operator=(const Tracked& other)
    {
        check(*this);
        check(other);
        value = other.value;
        tag = other.tag;
        return *this;
    }
    Tracked& operator=(Tracked&& other) noexcept { return *this = static_cast<const Tracked&>(other); }
    ~Tracked()
    {
        check(*this);
        self = nullptr;
        --live;
    }

    static void check(const Tracked& t)
    {
        if (t.self != &t)
            ++corrupted;
    }

    bool operator==(const Tracked& other) const { return value == other.value; }
};

/** A value with heap storage of its own (like a reference-counted text) that opts in to bitwise
    relocation. A wrong relocation shows up as a double free or a leak under the sanitizers. */
struct Boxed
{
    int* box = nullptr;

    Boxed() = default;
    Boxed(int v) : box(new int(v)) {}
    Boxed(const Boxed& other) : box(other.box != nullptr ? new int(*other.box) : nullptr) {}
    Boxed(Boxed&& other) noexcept : box(other.box) { other.box = nullptr; }
    Boxed& operator=(const Boxed& other)
    {
        if (this != &other)
        {
            delete box;
            box = other.box != nullptr ? new int(*other.box) : nullptr;
        }
        return *this;
    }
    Boxed& operator=(Boxed&& other) noexcept
    {
        if (this != &other)
        {
            delete box;
            box = other.box;
            other.box = nullptr;
        }
        return *this;
    }
    ~Boxed() { delete box; }

    int value() const { return box != nullptr ? *box : 0; }
    bool operator==(const Boxed& other) const { return value() == other.value(); }
};

/** Converts between test values (ints) and the element types above. */
template <typename T>
T make(int v)
{
    return T(v);
}

inline int valueOf(int v) { return v; }
inline int valueOf(const Tracked& t) { return t.value; }
inline int valueOf(const Boxed& b) { return b.value(); }

/** An owned element that records its deletion. */
struct Counted
{
    static inline std::vector<int> deleted;

    int id;
    explicit Counted(int i) : id(i) {}
    virtual ~Counted() { deleted.push_back(id); }
};

/** Deleting through a Counted pointer must run this destructor too. */
struct DerivedCounted : Counted
{
    static inline int derivedDestructions = 0;

    using Counted::Counted;
    ~DerivedCounted() override { ++derivedDestructions; }
};

/** A bank-like record whose container equality is its name ignoring letter case. */
struct NamedRecord
{
    std::string name;
    int payload = 0;
};

/** A binding-like record whose container equality is its target only. */
struct TargetedRecord
{
    int target = 0;
    int minimum = 0;
    int maximum = 0;
};

inline bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace ContainerFixtures

// Container equality of the two records, plugged in the way a type of a later subsystem does it.
namespace Ostrum
{
template <>
struct ElementEquality<ContainerFixtures::NamedRecord>
{
    static bool equal(const ContainerFixtures::NamedRecord& a, const ContainerFixtures::NamedRecord& b)
    {
        return ContainerFixtures::equalIgnoringCase(a.name, b.name);
    }
};

template <>
struct ElementEquality<ContainerFixtures::TargetedRecord>
{
    static bool equal(const ContainerFixtures::TargetedRecord& a, const ContainerFixtures::TargetedRecord& b)
    {
        return a.target == b.target;
    }
};

template <>
struct IsBitwiseRelocatable<ContainerFixtures::Boxed> : std::true_type
{
};
} // namespace Ostrum
