#pragma once

#include "framework/application/units/ParameterRange.h"
#include "framework/core/Array.h"
#include "framework/core/HashMap.h"
#include "framework/core/Set.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>
#include <functional>

namespace Ostrum
{

/** Flag bits of parameters and metadata entries. Flags are only ever added, never removed. */
enum ParameterFlag : uint64_t
{
    /** Not written to a program's JSON (the program still keeps the entry). */
    notInProgramJsonFlag = 2,

    /** Locked: a programmable component refuses to change the parameter or metadata entry. */
    lockedFlag = 4
};

/** An ordered collection of normalised parameter records plus a map of named metadata values.

    Parameters are handled in normalised form, 0 to 1; only a unit maps them onto their real
    range (dB, ms, Hz, a switch) through the record's ParameterRange. A parameter's index is its
    position; its name is its identity, matched exactly (every code point, letter case included).
    Metadata values are Variants of any kind, kept in a hash map whose iteration order follows the
    map, not the order of insertion.

    A component is built with its final parameter count: N placeholder records ("Parameter 0",
    "Parameter 1", ... with the range 0..1) that the owner then replaces one by one. The count
    never changes afterwards through these operations.

    Index arguments must be below the parameter count and metadata keys must be held. The setters
    ignore an index outside the records or a key the component does not hold, so that a caller's
    mistake never touches memory outside the component; nothing is reported. No value is clamped
    here.

    A component takes no lock: its owner decides which thread writes it. It is a plain value that
    can be copied as a whole (Program), so a later hand-over can publish copies of it. */
class ParametricComponent
{
public:
    class Parameter;

    /** How a host shows a real value as text: (real value, maximum length) -> text. */
    using ValueToTextFunction = std::function<String(float, int)>;

    /** The descriptive part of a parameter. Copying an info copies every field and makes its own
        copy of the value-to-text function. */
    class ParameterInfo
    {
    public:
        /** The placeholder info: range 0..1 linear with both ends included, host kind 1, 2
            decimals, no unit, no labels, flags 0, no function, not meta, version 1. */
        ParameterInfo() = default;

        /** min..max with the curve made from the kind (see ParameterCurve). */
        ParameterInfo(float min, float max, int32_t curveKind, const String& unit, int32_t valueDecimals = 2);

        /** min..max linear, shown as text by the given function. */
        ParameterInfo(float min, float max, ValueToTextFunction toText);

        ParameterInfo(const ParameterRange& valueRange, const String& unit);

        ParameterInfo(const ParameterInfo&) = default;
        ParameterInfo& operator=(const ParameterInfo&) = default;

        /** Destroys the value-to-text function when there is one, releases the display name,
            destroys the label list and releases the unit text. */
        ~ParameterInfo();

        /** The record that holds this info, or null for a free-standing info. */
        Parameter* owner = nullptr;

        ParameterRange range;

        /** Below 2 a host shows a continuous parameter over the range, 2 and above a choice over
            labels. */
        int32_t hostKind = 1;

        /** Decimals of the default value text. */
        int32_t decimals = 2;

        /** For example "dB"; empty unless given. */
        String unitText;

        /** The choice texts, in order. */
        Array<String> labels;

        /** ParameterFlag bits. */
        uint64_t flags = 0;

        /** The name a host shows. */
        String displayName;

        /** Optional; empty when the host formats the value itself. */
        ValueToTextFunction valueToText;

        /** The host parameter reports itself as one whose changes move other parameters. */
        bool isMeta = false;

        /** The version hint of the host parameter's identifier. */
        int32_t version = 1;
    };

    /** One parameter record: its name, its normalised value and default, and its info (whose
        owner refers back to this record). */
    class Parameter
    {
    public:
        Parameter(const String& parameterName, float parameterValue, float parameterDefault, const ParameterInfo& parameterInfo);

        /** A copy of every field; the copied info's owner is the new record. */
        Parameter(const Parameter& other);
        Parameter& operator=(const Parameter& other);

        String name;
        float value = 0.0f;
        float defaultValue = 0.0f;
        ParameterInfo info;
    };

    /** One metadata entry. */
    struct Metadata
    {
        String key;
        Variant value;
        Variant defaultValue;
        uint64_t flags = 0;
    };

    using MetadataMap = HashMap<String, Metadata>;

    /** parameterCount placeholder records, in index order: name "Parameter " followed by the index
        in decimal, value and default defaultValue, the placeholder info (ParameterInfo()) with the
        name as display name; and an empty metadata map. */
    ParametricComponent(int parameterCount, float defaultValue);

    /** A copy of every record (in index order) and of the whole metadata map. */
    ParametricComponent(const ParametricComponent& other);

    /** Replaces every record and the metadata map by copies of the other's; nothing when other is
        this component. */
    ParametricComponent& operator=(const ParametricComponent& other);

    /** Deletes the records and the metadata entries. */
    virtual ~ParametricComponent();

    // ---- virtual setters (base behaviour; Program refines several) ------------------------

    /** The index form on the first record of that name; an unknown name changes nothing. */
    virtual void setValueByName(const String& name, float value);

    /** Stores value as the record's value (not clamped). */
    virtual void setValue(int index, float value);

    virtual void setDefaultByName(const String& name, float value);

    /** Stores value as the record's default (not clamped). */
    virtual void setDefault(int index, float value);

    virtual void setInfoByName(const String& name, const ParameterRange& range);

    /** Replaces the record's range; the rest of its info stays. */
    virtual void setInfo(int index, const ParameterRange& range);

    virtual void setRealValueByName(const String& name, float realValue);

    /** value = the record range's toNormalised(realValue, clamped). */
    virtual void setRealValue(int index, float realValue);

    virtual void addFlagsByName(const String& name, uint64_t flags);

    /** flags = flags OR added. */
    virtual void addFlags(int index, uint64_t flags);

    /** Replaces the value of the entry of key. */
    virtual void setMetadataValue(const String& key, const Variant& value);

    /** Replaces the default of the entry of key. */
    virtual void setMetadataDefault(const String& key, const Variant& value);

    virtual void addMetadataFlags(const String& key, uint64_t flags);

    /** Every value takes its default and every metadata value its default. With notify, setValue
        (i, value) then runs for every record in index order and setMetadataValue (key, value) for
        every entry in map order, so that an override sees every value. */
    virtual void resetToDefaults(bool notify);

    /** Every default takes the value, every metadata default the metadata value. */
    virtual void storeAsDefaults();

    // ---- records -----------------------------------------------------------------------------

    /** Replaces the record at index by a new one: name; value and default both value; a copy of
        info whose owner is the new record; the display name given, or the name when the given one
        is empty; isMeta and version as given. Nothing happens when the component holds records
        and index is not below their count. A component without records takes the record as its
        first one. */
    void insertParameter(int index, const String& name, float value, const ParameterInfo& info, const String& displayName, bool isMeta,
                         int32_t version);

    /** insertParameter with an info of that range, host kind 1, 2 decimals, no unit, no labels,
        flags 0 and no function. */
    void addParameter(int index, const String& name, float defaultValue, const ParameterRange& range, const String& displayName,
                      bool isMeta, int32_t version);

    /** The index of the first record whose name equals name exactly, or -1. */
    int indexOfParameter(const String& name) const;

    int getParameterCount() const noexcept { return parameters.getCount(); }

    /** The record at index (which must be below the count). */
    Parameter& getParameter(int index) noexcept { return *parameters[index]; }
    const Parameter& getParameter(int index) const noexcept { return *parameters[index]; }

    /** True when index names a record. */
    bool isValidIndex(int index) const noexcept { return index >= 0 && index < parameters.getCount(); }

    // ---- metadata ----------------------------------------------------------------------------

    /** Stores the entry {key, value v, default v, flags 0}, replacing an entry of the same key
        whole. */
    void addMetadata(const String& key, const Variant& value);

    /** The entry of key, or null. */
    Metadata* findMetadata(const String& key) noexcept;
    const Metadata* findMetadata(const String& key) const noexcept;

    /** The value of the entry of key; Variant::nullValue when the component does not hold it. */
    const Variant& metadataValue(const String& key) const noexcept;

    const MetadataMap& getMetadataMap() const noexcept { return metadata; }

    /** Calls visit(Metadata&) for every entry in map order. visit may change the entry's value,
        default and flags, but must not add or remove entries. */
    template <typename Visit>
    void forEachMetadata(Visit&& visit)
    {
        for (int b = 0; b < metadata.getBucketCount(); ++b)
            for (auto* e = const_cast<MetadataMap::Entry*>(metadata.getBucketHead(b)); e != nullptr; e = e->next)
                visit(e->value);
    }

    template <typename Visit>
    void forEachMetadata(Visit&& visit) const
    {
        metadata.forEachEntry([&visit](const MetadataMap::Entry& e) { visit(e.value); });
    }

protected:
    /** Makes this component's records and metadata copies of the other's. */
    void copyContentsFrom(const ParametricComponent& other);

    /** Removes (and deletes) every record and every metadata entry. */
    void removeEverything();

    OwnedPointersSet<Parameter> parameters;
    MetadataMap metadata;
};

using ParameterInfo = ParametricComponent::ParameterInfo;

} // namespace Ostrum
