#include "Source/content/SettingsSections.h"

#include "framework/core/JsonMembers.h"

#include <cstddef>
#include <initializer_list>

using Ostrum::Result;
using Ostrum::String;
using Ostrum::Variant;

namespace
{
struct MemberNames
{
    String id = String::fromUTF8("id");
    String index = String::fromUTF8("index");
    String name = String::fromUTF8("name");
    String width = String::fromUTF8("width");
    String visible = String::fromUTF8("visible");
    String sorting = String::fromUTF8("sorting");
};

const MemberNames& names()
{
    static const MemberNames instance;
    return instance;
}

struct MemberSpec
{
    const String& name;
    int32_t kind;
};

/** The values of an element's members, in the order of spec: each the first member of its name,
    which must hold a value of its kind. False when the element is not an object, or a member is
    missing or of another kind. */
template <size_t N>
bool readMembers(const Variant& element, const MemberSpec (&spec)[N], const Variant* (&values)[N])
{
    for (size_t i = 0; i < N; ++i)
    {
        const Variant& value = Ostrum::jsonMember(element, spec[i].name);
        if (value.getKind() != spec[i].kind)
            return false;
        values[i] = &value;
    }
    return true;
}

/** An object holding the members in the given order. */
Variant makeElement(std::initializer_list<Ostrum::NamedVariant> members)
{
    Variant element = Variant::makeEmpty(Variant::objectKind);
    for (const Ostrum::NamedVariant& member : members)
        element.getObject()->setProperty(member.name, member.value);
    return element;
}

Result unexpectedType() { return Result(false, "Unexpected Variant type"); }
} // namespace

// ---- GlobalIntegerSettings ---------------------------------------------------------------------

GlobalIntegerSettings::GlobalIntegerSettings(PluginGlobalSettings* owner, const String& sectionName)
    : PluginGlobalSettings::SubSettings(owner), name(sectionName)
{
}

Result GlobalIntegerSettings::fromVariant(const Variant& v)
{
    if (!v.isInt())
        return unexpectedType();
    value = v.getInt();
    return Result(true, "OK");
}

Result GlobalIntegerSettings::toVariant(Variant& v) const
{
    if (v.getKind() != getExpectedType())
        return unexpectedType();
    v.setInt(value);
    return Result(true, "OK");
}

// ---- records -----------------------------------------------------------------------------------

bool TableColumnSettings::fromElement(const Variant& element, TableColumnSettings& record)
{
    const MemberNames& n = names();
    const MemberSpec spec[] = { { n.id, Variant::intKind },    { n.index, Variant::intKind },    { n.name, Variant::stringKind },
                                { n.width, Variant::intKind }, { n.visible, Variant::boolKind }, { n.sorting, Variant::intKind } };
    const Variant* v[6] = {};
    if (!readMembers(element, spec, v))
        return false;
    record = { v[0]->getInt(), v[1]->getInt(), v[2]->getString(), v[3]->getInt(), v[4]->getBool(), v[5]->getInt() };
    return true;
}

Variant TableColumnSettings::toElement() const
{
    const MemberNames& n = names();
    return makeElement({ { n.id, Variant(id) },
                         { n.index, Variant(index) },
                         { n.name, Variant::fromString(name) },
                         { n.width, Variant(width) },
                         { n.visible, Variant::fromBool(visible) },
                         { n.sorting, Variant(sorting) } });
}

bool FilterListSettings::fromElement(const Variant& element, FilterListSettings& record)
{
    const MemberNames& n = names();
    const MemberSpec spec[] = {
        { n.id, Variant::intKind }, { n.index, Variant::intKind }, { n.width, Variant::intKind }, { n.visible, Variant::boolKind }
    };
    const Variant* v[4] = {};
    if (!readMembers(element, spec, v))
        return false;
    record = { v[0]->getInt(), v[1]->getInt(), v[2]->getInt(), v[3]->getBool() };
    return true;
}

Variant FilterListSettings::toElement() const
{
    const MemberNames& n = names();
    return makeElement(
        { { n.id, Variant(id) }, { n.index, Variant(index) }, { n.width, Variant(width) }, { n.visible, Variant::fromBool(visible) } });
}

// ---- TableSettings and BrowserFilterComponentSettings ------------------------------------------

TableSettings::TableSettings(PluginGlobalSettings* owner, const String& sectionName)
    : RecordListSettings<TableColumnSettings>(owner, sectionName), columns(records)
{
}

void TableSettings::putColumnSettings(const ColumnSettings& column, bool saveNow)
{
    columns.set(column.id, column);
    if (saveNow)
        (void)save();
}

BrowserFilterComponentSettings::BrowserFilterComponentSettings(PluginGlobalSettings* owner, const String& sectionName)
    : RecordListSettings<FilterListSettings>(owner, sectionName), lists(records)
{
}

// ---- FavoritePackSettings ----------------------------------------------------------------------

FavoritePackSettings::FavoritePackSettings(PluginGlobalSettings* owner) : PluginGlobalSettings::SubSettings(owner) {}

String FavoritePackSettings::getName() const
{
    static const String name = String::fromUTF8("Favorite Packs");
    return name;
}

Result FavoritePackSettings::fromVariant(const Variant& v)
{
    const Ostrum::VariantArray* elements = v.getArray();
    if (elements == nullptr)
        return unexpectedType();
    Ostrum::Set<String> fresh;
    for (int i = 0; i < elements->getCount(); ++i)
        if ((*elements)[i].isString())
            fresh.add((*elements)[i].getString());
    packs = fresh;
    return Result(true, "OK");
}

Result FavoritePackSettings::toVariant(Variant& v) const
{
    Ostrum::VariantArray* elements = v.getArray();
    if (elements == nullptr)
        return unexpectedType();
    for (int i = 0; i < packs.getCount(); ++i)
        elements->addIfNotAlreadyThere(Variant::fromString(packs[i]));
    return Result(true, "OK");
}
