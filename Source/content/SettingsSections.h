#pragma once

// The four kinds of section of the global settings store and their JSON forms inside
// "Settings.json":
//
//     "Favorite Packs" : [ "Pack A", "Pack B" ]
//     "Preset Table Settings" : [ { "id" : 1, "index" : 0, "name" : "Preset", "width" : 150,
//                                   "visible" : true, "sorting" : 1 }, ... ]
//     "Preset Filter Component Settings" : [ { "id" : 3, "index" : 0, "width" : 150, "visible" : true }, ... ]
//     "Loading Amp Trace Alert Bypass" : 0
//
// A section refuses a malformed member as a whole and keeps what it held.

#include "Source/content/PluginGlobalSettings.h"

#include "framework/core/LinkedHashMap.h"
#include "framework/core/Set.h"

#include <cstdint>

/** One integer flag (the alert bypasses: 0 means the editor asks, anything else that it does not). */
class GlobalIntegerSettings : public PluginGlobalSettings::SubSettings
{
public:
    GlobalIntegerSettings(PluginGlobalSettings* owner, const Ostrum::String& sectionName);

    Ostrum::String getName() const override { return name; }
    int32_t getExpectedType() const override { return Ostrum::Variant::intKind; }

    /** An int becomes the value; anything else is refused with "Unexpected Variant type". */
    Ostrum::Result fromVariant(const Ostrum::Variant& v) override;
    Ostrum::Result toVariant(Ostrum::Variant& v) const override;

    const Ostrum::String name;

    /** Read and written directly; the writer then saves the section. */
    int32_t value = 0;
};

/** A list of records kept by id in the order in which their ids first came, stored as an array of
    one object per record. Record provides its id, reads itself from an element (false for an
    element that is not an object or lacks one of its members, or has one of the wrong kind) and
    writes its members into an object. */
template <typename Record>
class RecordListSettings : public PluginGlobalSettings::SubSettings
{
public:
    using Map = Ostrum::LinkedHashMap<int, Record>;

    RecordListSettings(PluginGlobalSettings* owner, const Ostrum::String& sectionName)
        : PluginGlobalSettings::SubSettings(owner), name(sectionName), records(16, 0.75f)
    {
    }

    Ostrum::String getName() const override { return name; }
    int32_t getExpectedType() const override { return Ostrum::Variant::arrayKind; }

    /** The array's records replace the held ones, in array order; a later element with an id
        that came before overwrites that record in its earlier place. One malformed element
        refuses the whole array. */
    Ostrum::Result fromVariant(const Ostrum::Variant& v) override
    {
        const Ostrum::VariantArray* elements = v.getArray();
        if (elements == nullptr)
            return Ostrum::Result(false, "Supplied Variant object must be of type Array");
        Map fresh(16, 0.75f);
        for (int i = 0; i < elements->getCount(); ++i)
        {
            Record record;
            if (!Record::fromElement((*elements)[i], record))
                return Ostrum::Result(false, "Supplied Variant format is not valid");
            fresh.set(record.id, record);
        }
        records = fresh;
        return Ostrum::Result(true, "OK");
    }

    /** Appends one object per record, in the map's order, to an empty array. */
    Ostrum::Result toVariant(Ostrum::Variant& v) const override
    {
        Ostrum::VariantArray* elements = v.getArray();
        if (elements == nullptr)
            return Ostrum::Result(false, "Supplied Variant object must be of type Array");
        if (!elements->isEmpty())
            return Ostrum::Result(false, "Supplied Variant array must be empty");
        records.forEachInOrder([elements](const typename Map::Entry& entry) { elements->add(entry.value.toElement()); });
        return Ostrum::Result(true, "OK");
    }

    const Ostrum::String name;

protected:
    Map records;
};

/** The settings of one column of a browser table. */
struct TableColumnSettings
{
    int32_t id = 0;      // the table's column id (the browsers count from 1); the map key
    int32_t index = 0;   // position in the header from 0, hidden columns included
    Ostrum::String name; // the column's title
    int32_t width = 0;   // pixels
    bool visible = false;
    int32_t sorting = 0; // 1 sorted forwards, -1 backwards, 0 not the sort column

    static bool fromElement(const Ostrum::Variant& element, TableColumnSettings& record);
    Ostrum::Variant toElement() const;
};

/** The settings of one filter list of a browser's filter panel. */
struct FilterListSettings
{
    int32_t id = 0;    // the list's id; the map key
    int32_t index = 0; // position in the panel from 0
    int32_t width = 0; // pixels
    bool visible = false;

    static bool fromElement(const Ostrum::Variant& element, FilterListSettings& record);
    Ostrum::Variant toElement() const;
};

/** The column layout of a browser table (sections 1 and 3). */
class TableSettings : public RecordListSettings<TableColumnSettings>
{
public:
    using ColumnSettings = TableColumnSettings;

    TableSettings(PluginGlobalSettings* owner, const Ostrum::String& sectionName);

    /** Stores the record under its id (in place when the id is held, else at the end); with save,
        then saves the section and drops the result. */
    void putColumnSettings(const ColumnSettings& column, bool save);

    /** The column settings by id; get gives a pointer to a stored record or null. */
    Map& columns;
};

/** The filter-list layout of a browser's filter panel (sections 2 and 4). The panel sets entries
    with lists.set and then saves the section. */
class BrowserFilterComponentSettings : public RecordListSettings<FilterListSettings>
{
public:
    using ListSettings = FilterListSettings;

    BrowserFilterComponentSettings(PluginGlobalSettings* owner, const Ostrum::String& sectionName);

    Map& lists;
};

/** The favourite packs (section 0): pack names in the order they were marked, none twice. The pack
    list adds and removes names through the set's own operations and saves after each change. */
class FavoritePackSettings : public PluginGlobalSettings::SubSettings
{
public:
    explicit FavoritePackSettings(PluginGlobalSettings* owner);

    Ostrum::String getName() const override;
    int32_t getExpectedType() const override { return Ostrum::Variant::arrayKind; }

    /** The array's strings replace the set, in array order, a repeated name once. Elements that
        are not strings are passed over (no pack has such a name), so the valid names are kept.
        Anything but an array is refused with "Unexpected Variant type". */
    Ostrum::Result fromVariant(const Ostrum::Variant& v) override;

    /** Appends the names to an array (which need not be empty), each unless it is there already. */
    Ostrum::Result toVariant(Ostrum::Variant& v) const override;

    Ostrum::Set<Ostrum::String> packs;
};
