#include "framework/core/Variant.h"

#include <cstring>
#include <utility>

namespace Ostrum
{

constinit const Variant Variant::nullValue;

namespace
{
const String& nullString() noexcept
{
    static const String none;
    return none;
}
} // namespace

//==================================================================================================
// Construction

Variant Variant::makeEmpty(int32_t kind)
{
    Variant v;
    switch (kind)
    {
        case boolKind: v.setBool(false); break;
        case intKind: v.setInt(0); break;
        case doubleKind: v.setDouble(0.0); break;
        case stringKind:
            v.value_.string = new String();
            v.kind = stringKind;
            break;
        case objectKind:
            v.value_.object = new NamedVariantArray();
            v.kind = objectKind;
            break;
        case arrayKind:
            v.value_.array = new VariantArray();
            v.kind = arrayKind;
            break;
        default: v.kind = kind; break;
    }
    return v;
}

Variant Variant::makeObject(int capacity)
{
    Variant v;
    v.value_.object = new NamedVariantArray(capacity);
    v.kind = objectKind;
    return v;
}

Variant Variant::makeArray(int capacity)
{
    Variant v;
    v.value_.array = new VariantArray(capacity);
    v.kind = arrayKind;
    return v;
}

Variant Variant::fromBool(bool value) noexcept
{
    Variant v;
    v.setBool(value);
    return v;
}

Variant Variant::fromDouble(double value) noexcept
{
    Variant v;
    v.setDouble(value);
    return v;
}

Variant Variant::fromUTF8(const char* utf8) { return fromString(String::fromUTF8(utf8)); }

Variant Variant::fromString(const String& s)
{
    Variant v;
    v.value_.string = new String(s);
    v.kind = stringKind;
    return v;
}

Variant::Variant(const Variant& other) { copyValueFrom(other); }

void Variant::copyValueFrom(const Variant& other)
{
    // Called on a null Variant. The heap part is built before the kind is set, so that a failed
    // allocation leaves this Variant null.
    switch (other.kind)
    {
        case stringKind: value_.string = new String(*other.value_.string); break;
        case objectKind: value_.object = new NamedVariantArray(*other.value_.object); break;
        case arrayKind: value_.array = new VariantArray(*other.value_.array); break;
        default: value_.bits = other.value_.bits; break;
    }
    kind = other.kind;
}

Variant& Variant::operator=(const Variant& other)
{
    if (this == &other)
        return *this;

    // other may live inside this Variant's tree (a member being assigned to its parent), so the
    // copy is made before the old value goes.
    Variant copy(other);
    destroyValue();
    kind = copy.kind;
    value_ = copy.value_;
    copy.kind = nullKind;
    copy.value_.bits = 0;
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    if (this == &other)
        return *this;

    // The same care as the copy: detach other's value first, then destroy ours.
    const int32_t otherKind = other.kind;
    const Value otherValue = other.value_;
    other.kind = nullKind;
    other.value_.bits = 0;
    destroyValue();
    kind = otherKind;
    value_ = otherValue;
    return *this;
}

void Variant::destroyValue() noexcept
{
    const int32_t oldKind = kind;
    const Value oldValue = value_;
    kind = nullKind;
    value_.bits = 0;

    switch (oldKind)
    {
        case stringKind: delete oldValue.string; break;
        case objectKind: delete oldValue.object; break;
        case arrayKind: delete oldValue.array; break;
        default: break;
    }
}

//==================================================================================================
// Setters

void Variant::setBool(bool value) noexcept
{
    if (kind != boolKind)
    {
        destroyValue();
        kind = boolKind;
    }
    value_.bits = 0;
    value_.boolValue = value ? 1 : 0;
}

void Variant::setInt(int32_t value) noexcept
{
    if (kind != intKind)
    {
        destroyValue();
        kind = intKind;
    }
    value_.bits = 0;
    value_.intValue = value;
}

void Variant::setDouble(double value) noexcept
{
    if (kind != doubleKind)
    {
        destroyValue();
        kind = doubleKind;
    }
    value_.doubleValue = value;
}

void Variant::setString(String s)
{
    if (kind == stringKind)
    {
        *value_.string = std::move(s);
        return;
    }
    auto* held = new String(std::move(s));
    destroyValue();
    value_.string = held;
    kind = stringKind;
}

//==================================================================================================
// Reading

const String& Variant::getString() const noexcept { return kind == stringKind ? *value_.string : nullString(); }

String Variant::toString() const
{
    switch (kind)
    {
        case nullKind: return String::fromUTF8("<var::null>");
        case boolKind: return String::fromUTF8(value_.boolValue != 0 ? "true" : "false");
        case intKind: return String::fromInt(value_.intValue, "%i");
        case doubleKind: return String::fromCharPointer(CharPointer::createFormattedDouble(value_.doubleValue, "%f"));
        case stringKind: return *value_.string;
        case objectKind: return String::fromUTF8("<var::Object>");
        case arrayKind: return String::fromUTF8("<var::Array>");
        default: return String::fromUTF8("<Unsupported Variant type>");
    }
}

bool Variant::operator==(const Variant& other) const
{
    if (kind != other.kind)
        return false;

    switch (kind)
    {
        case boolKind: return value_.boolValue == other.value_.boolValue;
        case intKind: return value_.intValue == other.value_.intValue;
        case doubleKind: return value_.doubleValue == other.value_.doubleValue;
        case stringKind: return *value_.string == *other.value_.string;
        case objectKind:
        {
            const NamedVariantArray& a = *value_.object;
            const NamedVariantArray& b = *other.value_.object;
            if (&a == &b)
                return true;
            if (a.getCount() != b.getCount())
                return false;
            for (int i = 0; i < a.getCount(); ++i)
                if (!(a[i].name == b[i].name) || !(a[i].value == b[i].value))
                    return false;
            return true;
        }
        case arrayKind:
        {
            const VariantArray& a = *value_.array;
            const VariantArray& b = *other.value_.array;
            if (a.getCount() != b.getCount())
                return false;
            for (int i = 0; i < a.getCount(); ++i)
                if (!(a[i] == b[i]))
                    return false;
            return true;
        }
        default: return false; // null, and kind numbers outside 1 to 6
    }
}

//==================================================================================================
// Object members

int NamedVariantArray::indexOfProperty(const String& name) const noexcept
{
    if (name.isNull())
        return -1;
    for (int i = 0; i < getCount(); ++i)
        if ((*this)[i].name == name)
            return i;
    return -1;
}

int NamedVariantArray::indexOfProperty(const char* utf8Name) const noexcept
{
    if (utf8Name == nullptr)
        return -1;
    for (int i = 0; i < getCount(); ++i)
    {
        const char* memberName = (*this)[i].name.toUTF8();
        if (memberName != nullptr && std::strcmp(memberName, utf8Name) == 0)
            return i;
    }
    return -1;
}

const Variant* NamedVariantArray::getProperty(const String& name) const noexcept
{
    const int index = indexOfProperty(name);
    return index >= 0 ? &(*this)[index].value : &Variant::nullValue;
}

const Variant* NamedVariantArray::getProperty(const char* utf8Name) const noexcept
{
    const int index = indexOfProperty(utf8Name);
    return index >= 0 ? &(*this)[index].value : &Variant::nullValue;
}

void NamedVariantArray::setProperty(const String& name, const Variant& value)
{
    const int index = indexOfProperty(name);
    if (index >= 0)
        (*this)[index].value = value;
    else
        add(NamedVariant(name, value));
}

void NamedVariantArray::setProperty(const String& name, Variant&& value)
{
    const int index = indexOfProperty(name);
    if (index >= 0)
    {
        (*this)[index].value = std::move(value);
        return;
    }
    // The new member is made in an empty slot, so the value moves in without a copy. The value
    // is taken first: growing the storage may move the member that value belongs to.
    Variant taken(std::move(value));
    const String memberName(name);
    const int last = getCount();
    resize(last + 1);
    NamedVariant& member = (*this)[last];
    member.name = memberName;
    member.value = std::move(taken);
}

} // namespace Ostrum
