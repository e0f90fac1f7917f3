#include "framework/application/units/ParametricComponent.h"

namespace Ostrum
{

//==================================================================================================
// ParameterInfo

ParametricComponent::ParameterInfo::ParameterInfo(float min, float max, int32_t curveKind, const String& unit, int32_t valueDecimals)
    : range(min, max, curveKind), decimals(valueDecimals), unitText(unit)
{
}

ParametricComponent::ParameterInfo::ParameterInfo(float min, float max, ValueToTextFunction toText)
    : range(min, max, linearCurve), valueToText(std::move(toText))
{
}

ParametricComponent::ParameterInfo::ParameterInfo(const ParameterRange& valueRange, const String& unit) : range(valueRange), unitText(unit)
{
}

// The members release themselves: the function, the display name, the labels and the unit text.
ParametricComponent::ParameterInfo::~ParameterInfo() = default;

//==================================================================================================
// Parameter

ParametricComponent::Parameter::Parameter(const String& parameterName, float parameterValue, float parameterDefault,
                                          const ParameterInfo& parameterInfo)
    : name(parameterName), value(parameterValue), defaultValue(parameterDefault), info(parameterInfo)
{
    info.owner = this;
}

ParametricComponent::Parameter::Parameter(const Parameter& other)
    : name(other.name), value(other.value), defaultValue(other.defaultValue), info(other.info)
{
    info.owner = this;
}

ParametricComponent::Parameter& ParametricComponent::Parameter::operator=(const Parameter& other)
{
    if (this != &other)
    {
        name = other.name;
        value = other.value;
        defaultValue = other.defaultValue;
        info = other.info;
        info.owner = this;
    }
    return *this;
}

//==================================================================================================
// ParametricComponent

ParametricComponent::ParametricComponent(int parameterCount, float defaultValue)
{
    const String prefix = String::fromUTF8("Parameter ");
    for (int i = 0; i < parameterCount; ++i)
    {
        const String name = prefix.concatenateInt(i);
        auto* record = new Parameter(name, defaultValue, defaultValue, ParameterInfo());
        record->info.displayName = name;
        parameters.add(record);
    }
}

ParametricComponent::ParametricComponent(const ParametricComponent& other) { copyContentsFrom(other); }

ParametricComponent& ParametricComponent::operator=(const ParametricComponent& other)
{
    if (this != &other)
    {
        removeEverything();
        copyContentsFrom(other);
    }
    return *this;
}

ParametricComponent::~ParametricComponent() = default;

void ParametricComponent::copyContentsFrom(const ParametricComponent& other)
{
    for (int i = 0; i < other.parameters.getCount(); ++i)
        parameters.add(new Parameter(*other.parameters[i]));
    metadata = other.metadata;
}

void ParametricComponent::removeEverything()
{
    parameters.clearAndFree();
    metadata.clear();
}

void ParametricComponent::setValueByName(const String& name, float value)
{
    const int index = indexOfParameter(name);
    if (index >= 0)
        setValue(index, value);
}

void ParametricComponent::setValue(int index, float value)
{
    if (isValidIndex(index))
        parameters[index]->value = value;
}

void ParametricComponent::setDefaultByName(const String& name, float value)
{
    const int index = indexOfParameter(name);
    if (index >= 0)
        setDefault(index, value);
}

void ParametricComponent::setDefault(int index, float value)
{
    if (isValidIndex(index))
        parameters[index]->defaultValue = value;
}

void ParametricComponent::setInfoByName(const String& name, const ParameterRange& range)
{
    const int index = indexOfParameter(name);
    if (index >= 0)
        setInfo(index, range);
}

void ParametricComponent::setInfo(int index, const ParameterRange& range)
{
    if (isValidIndex(index))
        parameters[index]->info.range = range;
}

void ParametricComponent::setRealValueByName(const String& name, float realValue)
{
    const int index = indexOfParameter(name);
    if (index >= 0)
        setRealValue(index, realValue);
}

void ParametricComponent::setRealValue(int index, float realValue)
{
    if (isValidIndex(index))
        parameters[index]->value = parameters[index]->info.range.toNormalised(realValue, true);
}

void ParametricComponent::addFlagsByName(const String& name, uint64_t flags)
{
    const int index = indexOfParameter(name);
    if (index >= 0)
        addFlags(index, flags);
}

void ParametricComponent::addFlags(int index, uint64_t flags)
{
    if (isValidIndex(index))
        parameters[index]->info.flags |= flags;
}

void ParametricComponent::setMetadataValue(const String& key, const Variant& value)
{
    if (Metadata* entry = findMetadata(key))
        entry->value = value;
}

void ParametricComponent::setMetadataDefault(const String& key, const Variant& value)
{
    if (Metadata* entry = findMetadata(key))
        entry->defaultValue = value;
}

void ParametricComponent::addMetadataFlags(const String& key, uint64_t flags)
{
    if (Metadata* entry = findMetadata(key))
        entry->flags |= flags;
}

void ParametricComponent::resetToDefaults(bool notify)
{
    for (int i = 0; i < parameters.getCount(); ++i)
        parameters[i]->value = parameters[i]->defaultValue;
    forEachMetadata([](Metadata& entry) { entry.value = entry.defaultValue; });

    if (!notify)
        return;
    for (int i = 0; i < parameters.getCount(); ++i)
        setValue(i, parameters[i]->value);
    forEachMetadata([this](Metadata& entry) { setMetadataValue(entry.key, entry.value); });
}

void ParametricComponent::storeAsDefaults()
{
    for (int i = 0; i < parameters.getCount(); ++i)
        parameters[i]->defaultValue = parameters[i]->value;
    forEachMetadata([](Metadata& entry) { entry.defaultValue = entry.value; });
}

void ParametricComponent::insertParameter(int index, const String& name, float value, const ParameterInfo& info, const String& displayName,
                                          bool isMeta, int32_t version)
{
    const int count = parameters.getCount();
    if (count > 0 && (index < 0 || index >= count))
        return;

    auto* record = new Parameter(name, value, value, info);
    record->info.displayName = displayName.isEmpty() ? name : displayName;
    record->info.isMeta = isMeta;
    record->info.version = version;

    if (count == 0)
        parameters.add(record);
    else
        parameters.set(index, record);
}

void ParametricComponent::addParameter(int index, const String& name, float defaultValue, const ParameterRange& range,
                                       const String& displayName, bool isMeta, int32_t version)
{
    ParameterInfo info;
    info.range = range;
    insertParameter(index, name, defaultValue, info, displayName, isMeta, version);
}

int ParametricComponent::indexOfParameter(const String& name) const
{
    for (int i = 0; i < parameters.getCount(); ++i)
        if (parameters[i]->name == name)
            return i;
    return -1;
}

void ParametricComponent::addMetadata(const String& key, const Variant& value) { metadata.set(key, Metadata{ key, value, value, 0 }); }

ParametricComponent::Metadata* ParametricComponent::findMetadata(const String& key) noexcept
{
    auto* entry = metadata.findEntry(key);
    return entry != nullptr ? &entry->value : nullptr;
}

const ParametricComponent::Metadata* ParametricComponent::findMetadata(const String& key) const noexcept
{
    const auto* entry = metadata.findEntry(key);
    return entry != nullptr ? &entry->value : nullptr;
}

const Variant& ParametricComponent::metadataValue(const String& key) const noexcept
{
    const Metadata* entry = findMetadata(key);
    return entry != nullptr ? entry->value : Variant::nullValue;
}

} // namespace Ostrum
