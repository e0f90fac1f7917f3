#include "framework/application/units/Program.h"

namespace Ostrum
{

Program::Program(const String& programName, int parameterCount, const String& programModel)
    : ParametricComponent(parameterCount, 0.5f), model(programModel), name(programName)
{
}

Program::Program(const Program& other) : ParametricComponent(other) { copyFieldsFrom(other); }

Program& Program::operator=(const Program& other)
{
    if (this != &other)
    {
        ParametricComponent::operator=(other);
        copyFieldsFrom(other);
    }
    return *this;
}

Program::~Program() = default;

void Program::copyFieldsFrom(const Program& other)
{
    model = other.model;
    name = other.name;
    readOnly = other.readOnly;
    unsaved = other.unsaved;
    copyable = other.copyable;
    bank = other.bank;
    version = other.version;
    modified = false;
}

Program Program::copyAs(const Program& other, const String& newName)
{
    Program copy(other);
    copy.readOnly = false;
    copy.unsaved = false;
    copy.copyable = true;
    copy.name = newName;
    copy.storeAsDefaults();
    return copy;
}

Program Program::copyAs(const Program& other, const String& newName, const String& newBank, int32_t newVersion)
{
    Program copy = copyAs(other, newName);
    copy.bank = newBank;
    copy.version = newVersion;
    return copy;
}

void Program::setValue(int index, float value)
{
    if (!isValidIndex(index))
        return;
    float& current = parameters[index]->value;
    if (!(value == current))
    {
        current = value;
        modified = true;
    }
}

void Program::setValueByName(const String& parameterName, float value)
{
    const int index = indexOfParameter(parameterName);
    if (index >= 0)
        setValue(index, value);
}

void Program::setDefault(int index, float value)
{
    if (!readOnly)
        ParametricComponent::setDefault(index, value);
}

void Program::setDefaultByName(const String& parameterName, float value)
{
    if (!readOnly)
        ParametricComponent::setDefaultByName(parameterName, value);
}

void Program::setMetadataValue(const String& key, const Variant& value)
{
    Metadata* entry = findMetadata(key);
    if (entry == nullptr)
        return;
    if (!(value == entry->value))
    {
        entry->value = value;
        modified = true;
    }
}

void Program::setMetadataDefault(const String& key, const Variant& value)
{
    if (!readOnly)
        ParametricComponent::setMetadataDefault(key, value);
}

void Program::resetToDefaults(bool notify)
{
    ParametricComponent::resetToDefaults(notify);
    modified = false;
}

void Program::storeAsDefaults()
{
    if (readOnly)
        return;
    ParametricComponent::storeAsDefaults();
    modified = false;
}

void Program::setName(const String& newName)
{
    if (!readOnly)
        name = newName;
}

void Program::copyValuesFrom(const Program& other)
{
    // setValueByName ignores the names this program does not hold.
    for (int i = 0; i < other.getParameterCount(); ++i)
        setValueByName(other.getParameter(i).name, other.getParameter(i).value);
    other.forEachMetadata([this](const Metadata& entry) {
        if (findMetadata(entry.key) != nullptr)
            setMetadataValue(entry.key, entry.value);
    });
}

int ProgramComparator::compare(Program* const& a, Program* const& b) const { return a->name.compareIgnoreCase(b->name); }

bool ProgramComparator::equals(Program* const& a, Program* const& b) const { return a->name.equalsIgnoreCase(b->name); }

} // namespace Ostrum
