#pragma once

#include <concepts>
#include <new>
#include <type_traits>

namespace Ostrum
{

/** How the containers treat their element type. Each trait is a class template that a type's
    own header may specialise (right after the type, before any container of it is used), so
    types of later subsystems plug into Array, Set and their refinements without touching the
    container headers.

    ElementEquality<T>
        When two elements are "equal" for equals, indexOf, the matching removals,
        addIfNotAlreadyThere, countOccurrences and set membership. By default it is the type's
        operator==: identity for pointers, plain value comparison for int and bool, floating-point
        comparison for float and double (NaN equals nothing, -0 equals +0). A type whose
        container equality is not its operator== (or that has no operator==) specialises it:

            template <> struct ElementEquality<MidiBinding>
            {
                static bool equal(const MidiBinding& a, const MidiBinding& b) { return a.target == b.target; }
            };

        String, Variant and the other value types define their equality through operator== (a
        null String equals no String, not even itself), so they need no specialisation.

    IsBitwiseRelocatable<T>
        True when an element survives being moved to another address as raw bytes (no pointer
        into itself, nothing registered under its address). The arrays then open and close gaps
        and grow their storage with block moves; otherwise they move element by element (move
        construction, then destruction of the source), which is always correct. Trivially
        copyable types are relocatable; a type such as a reference-counted String (one pointer and
        a length) may opt in:

            template <> struct IsBitwiseRelocatable<String> : std::true_type {};

    EmptyElement<T>
        The empty value an array slot takes when `resize` gains elements or `resetElements` resets
        them. Every slot starts as zero bytes; the default then value-initialises the element,
        which leaves zero bytes for trivial types (0, 0.0, false, null pointers) and gives the
        default-constructed value (a null String, a null Variant) for the others. */
template <typename T>
concept HasEqualityOperator = requires(const T& a, const T& b)
{
    {
        a == b
        } -> std::convertible_to<bool>;
};

template <typename T>
struct ElementEquality
{
    static bool equal(const T& a, const T& b)
    {
        static_assert(HasEqualityOperator<T>, "the element type needs an operator== or a specialisation of Ostrum::ElementEquality");
        if constexpr (HasEqualityOperator<T>)
            return static_cast<bool>(a == b);
        else
            return false;
    }
};

template <typename T>
struct IsBitwiseRelocatable : std::bool_constant<std::is_trivially_copyable_v<T>>
{
};

template <typename T>
struct EmptyElement
{
    /** Turns a zeroed slot into a live element holding the empty value. */
    static void construct(T* zeroedSlot) { ::new (static_cast<void*>(zeroedSlot)) T(); }
};

/** Element equality as the containers use it. */
template <typename T>
inline bool elementsEqual(const T& a, const T& b)
{
    return ElementEquality<T>::equal(a, b);
}

} // namespace Ostrum
