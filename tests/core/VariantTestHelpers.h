#pragma once

#include "framework/core/JSON.h"
#include "framework/core/Variant.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace Ostrum::test
{

inline String text(const char* utf8) { return String::fromUTF8(utf8); }

/** A String holding exactly these bytes (no normalisation). */
inline String rawText(const std::string& bytes) { return String::fromUTF8Bytes(bytes.data(), static_cast<int64_t>(bytes.size())); }

inline Variant str(const char* utf8) { return Variant::fromUTF8(utf8); }

inline Variant dbl(double value) { return Variant::fromDouble(value); }

/** An object Variant with these members, in this order. */
inline Variant object(std::initializer_list<std::pair<const char*, Variant>> members)
{
    Variant v = Variant::makeEmpty(Variant::objectKind);
    for (const auto& [name, value] : members)
        v.getObject()->setProperty(text(name), value);
    return v;
}

/** An array Variant with these items. */
inline Variant array(std::initializer_list<Variant> items)
{
    Variant v = Variant::makeEmpty(Variant::arrayKind);
    for (const auto& item : items)
        v.getArray()->add(item);
    return v;
}

/** Whether two trees hold the same values: unlike Variant equality, nulls match nulls and doubles
    match bit for bit (so -0.0 differs from 0.0 and NaN matches NaN). */
inline bool sameTree(const Variant& a, const Variant& b)
{
    if (a.getKind() != b.getKind())
        return false;
    switch (a.getKind())
    {
        case Variant::doubleKind:
        {
            const double x = a.getDouble();
            const double y = b.getDouble();
            return std::memcmp(&x, &y, sizeof(double)) == 0;
        }
        case Variant::stringKind:
            return a.getString().isNull() ? b.getString().isNull()
                                          : a.getString().toStdString() == b.getString().toStdString() && !b.getString().isNull();
        case Variant::objectKind:
        {
            const auto& m = *a.getObject();
            const auto& n = *b.getObject();
            if (m.getCount() != n.getCount())
                return false;
            for (int i = 0; i < m.getCount(); ++i)
                if (m[i].name.toStdString() != n[i].name.toStdString() || !sameTree(m[i].value, n[i].value))
                    return false;
            return true;
        }
        case Variant::arrayKind:
        {
            const auto& m = *a.getArray();
            const auto& n = *b.getArray();
            if (m.getCount() != n.getCount())
                return false;
            for (int i = 0; i < m.getCount(); ++i)
                if (!sameTree(m[i], n[i]))
                    return false;
            return true;
        }
        default: return a == b || a.getKind() == Variant::nullKind;
    }
}

inline std::string written(const Variant& v) { return JSON::write(v).toStdString(); }

} // namespace Ostrum::test
