#include "framework/application/units/ProgrammableComponent.h"

namespace Ostrum
{

namespace
{
const String& defaultProgramName()
{
    static const String text = String::fromUTF8("Default");
    return text;
}
} // namespace

ProgrammableComponent::ProgrammableComponent(const String& componentName, int parameterCount)
    : name(componentName)
    , currentProgram(defaultProgramName(), parameterCount, componentName)
    , defaultProgram(defaultProgramName(), parameterCount, componentName)
{
}

ProgrammableComponent::~ProgrammableComponent() = default;

bool ProgrammableComponent::setParameter(int index, float value)
{
    // An index outside the declarations is refused like a locked parameter, so that a stray
    // index from a binder or a host never reaches memory outside the programs.
    if (!defaultProgram.isValidIndex(index))
        return false;
    if ((defaultProgram.getParameter(index).info.flags & lockedFlag) != 0)
        return false;
    if (!validateParameter(index, value))
        return false;

    parameterChanging(index, value);
    currentProgram.setValue(index, value);
    parameterChanged(index, value);
    for (int i = 0; i < listeners.getCount(); ++i)
        listeners[i]->parameterChanged(*this, index, value);
    return true;
}

bool ProgrammableComponent::setParameterReal(int index, float realValue)
{
    if (!defaultProgram.isValidIndex(index))
        return false;
    return setParameter(index, defaultProgram.getParameter(index).info.range.toNormalised(realValue, true));
}

bool ProgrammableComponent::setParameterDefault(int index, float value)
{
    if (!defaultProgram.isValidIndex(index) || !validateParameter(index, value))
        return false;
    currentProgram.setDefault(index, value);
    defaultProgram.setDefault(index, value);
    defaultProgram.setValue(index, value);
    parameterDefaultChanged(index, value);
    return true;
}

void ProgrammableComponent::addParameterFlags(int index, uint64_t flags)
{
    currentProgram.addFlags(index, flags);
    defaultProgram.addFlags(index, flags);
}

Result ProgrammableComponent::setMetadata(const String& key, const Variant& value)
{
    const ParametricComponent::Metadata* declared = defaultProgram.findMetadata(key);
    if (declared == nullptr)
        return Result(false, "Metadata not declared");
    if ((declared->flags & lockedFlag) != 0)
        return Result(false, "Metadata locked");

    Result result = validateMetadata(key, value);
    if (result.ok)
    {
        currentProgram.setMetadataValue(key, value);
        metadataChanged(key, value);
        for (int i = 0; i < listeners.getCount(); ++i)
            listeners[i]->metadataChanged(*this, key, value);
    }
    return result;
}

void ProgrammableComponent::addMetadataFlags(const String& key, uint64_t flags)
{
    currentProgram.addMetadataFlags(key, flags);
    defaultProgram.addMetadataFlags(key, flags);
}

const ParametricComponent::Parameter& ProgrammableComponent::getParameter(int index) const { return defaultProgram.getParameter(index); }

float ProgrammableComponent::getParameterDefault(int index) const { return defaultProgram.getParameter(index).defaultValue; }

float ProgrammableComponent::getParameterValue(int index) const { return currentProgram.getParameter(index).value; }

float ProgrammableComponent::getParameterRealValue(int index) const
{
    return defaultProgram.getParameter(index).info.range.mapThroughResponseCurve(currentProgram.getParameter(index).value);
}

uint64_t ProgrammableComponent::getParameterFlags(int index) const { return defaultProgram.getParameter(index).info.flags; }

const ParameterRange& ProgrammableComponent::getParameterInfo(int index) const { return defaultProgram.getParameter(index).info.range; }

const ParametricComponent::MetadataMap& ProgrammableComponent::getMetadataMap() const { return currentProgram.getMetadataMap(); }

const Variant& ProgrammableComponent::getMetadata(const String& key) const { return currentProgram.metadataValue(key); }

uint64_t ProgrammableComponent::getMetadataFlags(const String& key) const
{
    const ParametricComponent::Metadata* entry = defaultProgram.findMetadata(key);
    return entry != nullptr ? entry->flags : 0;
}

void ProgrammableComponent::storeAsDefaults()
{
    currentProgram.storeAsDefaults();
    for (int i = 0; i < defaultProgram.getParameterCount(); ++i)
        defaultProgram.setDefault(i, currentProgram.getParameter(i).value);
    currentProgram.forEachMetadata(
        [this](const ParametricComponent::Metadata& entry) { defaultProgram.setMetadataDefault(entry.key, entry.value); });
    defaultProgram.resetToDefaults(true);
    defaultsStored();
}

void ProgrammableComponent::applyAllParameters()
{
    for (int i = 0; i < currentProgram.getParameterCount(); ++i)
        parameterChanged(i, currentProgram.getParameter(i).value);
    currentProgram.forEachMetadata([this](const ParametricComponent::Metadata& entry) { metadataChanged(entry.key, entry.value); });
}

void ProgrammableComponent::loadDefaultProgram() { loadProgram(defaultProgram, false); }

void ProgrammableComponent::loadProgram(const Program& program, bool throughSetters)
{
    if (!throughSetters)
    {
        currentProgram.copyValuesFrom(program);
        applyAllParameters();
        return;
    }

    for (int i = 0; i < program.getParameterCount(); ++i)
    {
        const ParametricComponent::Parameter& record = program.getParameter(i);
        const int index = currentProgram.indexOfParameter(record.name);
        if (index >= 0)
            setParameter(index, record.value);
    }
    program.forEachMetadata([this](const ParametricComponent::Metadata& entry) {
        if (currentProgram.findMetadata(entry.key) != nullptr)
            setMetadata(entry.key, entry.value);
    });
}

void ProgrammableComponent::setParameterInfo(int index, const ParameterRange& range)
{
    currentProgram.setInfo(index, range);
    defaultProgram.setInfo(index, range);
    parameterInfoChanged(index, range);
}

void ProgrammableComponent::declareParameter(int index, const String& parameterName, float defaultValue, const ParameterRange& range)
{
    if (index < 0 || index >= getParameterCount())
        return;
    currentProgram.addParameter(index, parameterName, defaultValue, range, String(), false, 1);
    defaultProgram.addParameter(index, parameterName, defaultValue, range, String(), false, 1);
}

void ProgrammableComponent::addMetadata(const String& key, const Variant& value)
{
    currentProgram.addMetadata(key, value);
    defaultProgram.addMetadata(key, value);
}

void ProgrammableComponent::addListener(ParameterChangeListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void ProgrammableComponent::removeListener(ParameterChangeListener* listener) { listeners.removeFirstMatchingValue(listener); }

bool ProgrammableComponent::validateParameter(int, float) { return true; }

Result ProgrammableComponent::validateMetadata(const String&, const Variant&) { return Result(true, "OK"); }

void ProgrammableComponent::parameterChanging(int, float) {}
void ProgrammableComponent::parameterChanged(int, float) {}
void ProgrammableComponent::parameterDefaultChanged(int, float) {}
void ProgrammableComponent::parameterInfoChanged(int, const ParameterRange&) {}
void ProgrammableComponent::defaultsStored() {}
void ProgrammableComponent::metadataChanged(const String&, const Variant&) {}

} // namespace Ostrum
