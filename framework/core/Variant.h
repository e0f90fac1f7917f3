#pragma once

#include "framework/core/Array.h"
#include "framework/core/ElementTraits.h"
#include "framework/core/String.h"

#include <cstdint>
#include <type_traits>

namespace Ostrum
{

class NamedVariant;
class NamedVariantArray;
class Variant;
class VariantArray;

// A Variant holds its value in one 8-byte slot (pointers for the heap kinds) and a NamedVariant
// is a String and a Variant, so both survive being moved as raw bytes.
template <>
struct IsBitwiseRelocatable<Variant> : std::true_type
{
};

template <>
struct IsBitwiseRelocatable<NamedVariant> : std::true_type
{
};

/** The framework's dynamic value and the in-memory form of every JSON document: a small tagged
    value of seven kinds.

    | kind | name   | holds                                                    |
    |------|--------|----------------------------------------------------------|
    | 0    | null   | nothing                                                  |
    | 1    | bool   | false or true                                            |
    | 2    | int    | a signed 32-bit integer                                  |
    | 3    | double | a 64-bit floating-point number                           |
    | 4    | string | a heap String (which may itself be a null String)        |
    | 5    | object | a heap member list (NamedVariantArray), insertion order  |
    | 6    | array  | a heap item list (VariantArray)                          |

    Strings, objects and arrays belong to the Variant that holds them: copying a Variant copies the
    whole tree, except string texts, which are shared. An all-zero Variant is null, so array slots
    that hold zero bytes hold null Variants. Any other kind number is written as null by the JSON
    writer and is an unsupported kind for toString.

    Equality: values of different kinds are unequal, and a null Variant is unequal to everything,
    another null Variant and itself included (see operator==).

    Variants are not synchronised: a document is built, read and written by one thread at a time.
    nullValue is read-only and may be read by any thread. */
class Variant
{
public:
    enum Kind : int32_t
    {
        nullKind = 0,
        boolKind = 1,
        intKind = 2,
        doubleKind = 3,
        stringKind = 4,
        objectKind = 5,
        arrayKind = 6
    };

    /** The process-wide null Variant: what getProperty answers for a missing member (compare its
        address to detect absence). It is never modified. */
    static const Variant nullValue;

    /** A null Variant. */
    constexpr Variant() noexcept = default;

    /** An int Variant. */
    Variant(int32_t value) noexcept : kind(intKind) { value_.intValue = value; }

    /** The empty value of a kind: false, 0, 0.0, a string holding a null String, an object
        without members, an array without items. For kind 0 and any other number only the kind
        is set. */
    static Variant makeEmpty(int32_t kind);

    /** An object without members (an array without items) whose list has room for capacity
        members (items) before it grows; makeEmpty gives lists of 16. */
    static Variant makeObject(int capacity);
    static Variant makeArray(int capacity);

    static Variant fromBool(bool value) noexcept;
    static Variant fromDouble(double value) noexcept;

    /** A string Variant holding String::fromUTF8(utf8). */
    static Variant fromUTF8(const char* utf8);

    /** A string Variant whose String shares the text of s. */
    static Variant fromString(const String& s);

    /** Copies the whole tree; string texts are shared. */
    Variant(const Variant& other);

    /** Takes over other's value; other becomes null. */
    Variant(Variant&& other) noexcept : kind(other.kind), value_(other.value_)
    {
        other.kind = nullKind;
        other.value_.bits = 0;
    }

    /** Assignment to itself does nothing; otherwise the old value is destroyed first and the other
        is copied as by the copy constructor. */
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;

    ~Variant() { destroyValue(); }

    /** Destroys what the value owns (the String, the member list or the item list); the Variant
        is null afterwards. */
    void destroyValue() noexcept;

    //==============================================================================================
    // Setters. Each one destroys the old value first when the kind changes.

    void setBool(bool value) noexcept;
    void setInt(int32_t value) noexcept;
    void setDouble(double value) noexcept;

    /** A string Variant keeps its heap String and assigns s to it; any other kind becomes a
        string Variant sharing s's text. */
    void setString(String s);

    //==============================================================================================
    // Reading. Readers test the kind before they take a value; a getter of another kind answers
    // false, 0, 0.0, a null String or a null pointer.

    int32_t getKind() const noexcept { return kind; }
    bool isNull() const noexcept { return kind == nullKind; }
    bool isBool() const noexcept { return kind == boolKind; }
    bool isInt() const noexcept { return kind == intKind; }
    bool isDouble() const noexcept { return kind == doubleKind; }
    bool isString() const noexcept { return kind == stringKind; }
    bool isObject() const noexcept { return kind == objectKind; }
    bool isArray() const noexcept { return kind == arrayKind; }

    bool getBool() const noexcept { return kind == boolKind && value_.boolValue != 0; }
    int32_t getInt() const noexcept { return kind == intKind ? value_.intValue : 0; }
    double getDouble() const noexcept { return kind == doubleKind ? value_.doubleValue : 0.0; }

    /** The held String (a null String for other kinds, or when the string Variant holds one). */
    const String& getString() const noexcept;

    /** The member list of an object Variant, else null. */
    NamedVariantArray* getObject() noexcept { return kind == objectKind ? value_.object : nullptr; }
    const NamedVariantArray* getObject() const noexcept { return kind == objectKind ? value_.object : nullptr; }

    /** The item list of an array Variant, else null. */
    VariantArray* getArray() noexcept { return kind == arrayKind ? value_.array : nullptr; }
    const VariantArray* getArray() const noexcept { return kind == arrayKind ? value_.array : nullptr; }

    /** The value as text: "<var::null>", "true"/"false", the "%i" text, the "%f" text (0 as "0"),
        the held String itself (a null String stays null), "<var::Object>", "<var::Array>", or
        "<Unsupported Variant type>" for any other kind number. No other conversion between kinds
        exists. */
    String toString() const;

    /** False when the kinds differ or the kind is null (two nulls are unequal, and a null Variant
        is unequal to itself). Bools, ints and doubles compare their values (NaN equals nothing,
        0.0 equals -0.0); strings are equal when both hold text with the same bytes; objects when
        they are the same member list, or hold equal names and equal values position by position
        (member order matters); arrays when they hold equal items position by position (an array
        holding a null item is therefore unequal to itself). */
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    union Value
    {
        uint64_t bits;
        uint8_t boolValue;
        int32_t intValue;
        double doubleValue;
        String* string;
        NamedVariantArray* object;
        VariantArray* array;
    };

    void copyValueFrom(const Variant& other);

    int32_t kind = nullKind;
    Value value_{ 0 };
};

/** A member of a JSON object: a name and the Variant it owns. */
class NamedVariant
{
public:
    NamedVariant() noexcept = default;
    NamedVariant(const String& memberName, const Variant& memberValue) : name(memberName), value(memberValue) {}
    NamedVariant(const String& memberName, Variant&& memberValue) noexcept : name(memberName), value(std::move(memberValue)) {}

    NamedVariant(const NamedVariant&) = default;
    NamedVariant(NamedVariant&&) noexcept = default;
    NamedVariant& operator=(const NamedVariant&) = default;
    NamedVariant& operator=(NamedVariant&&) noexcept = default;

    /** Destroys the value, then releases the name. */
    ~NamedVariant() = default;

    /** The names are equal Strings and the values equal Variants. */
    bool operator==(const NamedVariant& other) const { return name == other.name && value == other.value; }

    String name;
    Variant value;
};

/** The item list of an array Variant: the array operations, with Variant equality for their
    comparisons. */
class VariantArray : public Array<Variant>
{
public:
    /** No items, room for 16. */
    VariantArray() = default;

    /** No items, room for exactly capacity (none for 0). */
    explicit VariantArray(int capacity) : Array<Variant>(capacity) {}

    /** The same count and room, every item copied. */
    VariantArray(const VariantArray& other) : Array<Variant>(static_cast<int>(other.getAllocatedSize())) { addArray(other); }

    VariantArray& operator=(const VariantArray&) = default;
};

/** The member list of an object Variant: the array operations plus lookup by name.

    Lookup is a linear scan from the first member, and the first member with an equal name wins
    (String equality: both names hold text with the same bytes; a null name matches nothing).
    Members are never reordered by assignment, so a document written back keeps the order in
    which it was read or built. */
class NamedVariantArray : public Array<NamedVariant>
{
public:
    /** No members, room for 16. */
    NamedVariantArray() = default;

    /** No members, room for exactly capacity (none for 0). */
    explicit NamedVariantArray(int capacity) : Array<NamedVariant>(capacity) {}

    /** The same count and room: names shared, values copied. */
    NamedVariantArray(const NamedVariantArray& other) : Array<NamedVariant>(static_cast<int>(other.getAllocatedSize())) { addArray(other); }

    NamedVariantArray& operator=(const NamedVariantArray&) = default;

    /** When a member with an equal name exists, the first such member is assigned a copy of value
        and keeps its place; otherwise a new member (name shared, value copied) is added at the
        end. */
    void setProperty(const String& name, const Variant& value);

    /** The same, taking over value (which is left null). */
    void setProperty(const String& name, Variant&& value);

    /** True when a member with an equal name exists. */
    bool hasProperty(const String& name) const noexcept { return indexOfProperty(name) >= 0; }
    bool hasProperty(const char* utf8Name) const noexcept { return indexOfProperty(utf8Name) >= 0; }

    /** The value of the first member with an equal name, or the address of Variant::nullValue
        when there is none. A member whose value is null answers its own value (another address). */
    const Variant* getProperty(const String& name) const noexcept;
    const Variant* getProperty(const char* utf8Name) const noexcept;

    /** Index of the first member with an equal name, -1 when there is none. The UTF-8 form compares
        the bytes exactly (null matches nothing). */
    int indexOfProperty(const String& name) const noexcept;
    int indexOfProperty(const char* utf8Name) const noexcept;
};

} // namespace Ostrum
