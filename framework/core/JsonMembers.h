#pragma once

// Small helpers of the framework's JSON readers and writers (programs, banks, bank sets, MIDI
// bindings) for looking at the members of an object Variant.

#include "framework/core/String.h"
#include "framework/core/Variant.h"

namespace Ostrum
{

/** The value of the first member of that name of an object Variant; Variant::nullValue when the
    Variant is not an object or has no such member. */
inline const Variant& jsonMember(const Variant& object, const String& memberName)
{
    const NamedVariantArray* members = object.getObject();
    return members != nullptr ? *members->getProperty(memberName) : Variant::nullValue;
}

/** True when the Variant is an object with a member of that name (whatever its value). */
inline bool hasJsonMember(const Variant& object, const String& memberName)
{
    const NamedVariantArray* members = object.getObject();
    return members != nullptr && members->hasProperty(memberName);
}

/** A target a writer puts its members into: one that is not an object becomes an empty one. */
inline void makeJsonObject(Variant& target)
{
    if (!target.isObject())
        target = Variant::makeEmpty(Variant::objectKind);
}

/** An int or a double. */
inline bool isJsonNumber(const Variant& value) { return value.isInt() || value.isDouble(); }

/** The number of an int or double Variant, widened or kept in double precision. */
inline double jsonNumber(const Variant& value) { return value.isInt() ? static_cast<double>(value.getInt()) : value.getDouble(); }

} // namespace Ostrum
