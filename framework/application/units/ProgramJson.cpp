// The JSON form of a program: an object with the members "Model", "Name", "Attributes",
// "Parameters" and "Metadata", in this order.
//
//     { "Model" : "Delay", "Name" : "Slapback",
//       "Attributes" : { "Read Only" : false, "Copyable" : true, "Bank" : null, "Version" : 20001 },
//       "Parameters" : [ { "Delay Time" : 0.120000 }, { "Feedback" : 0.250000 } ],
//       "Metadata" : { "Cabinet" : "Open Back" } }
//
// Each "Parameters" element is an object whose first member names a parameter and holds its
// normalised value. Values read from a file are outside input: they are clamped to 0..1, and
// non-finite ones are skipped like any element of the wrong kind.

#include "framework/application/units/Program.h"
#include "framework/core/JsonMembers.h"

#include <cmath>

namespace Ostrum
{

namespace
{
struct ProgramJsonNames
{
    String model = String::fromUTF8("Model");
    String name = String::fromUTF8("Name");
    String attributes = String::fromUTF8("Attributes");
    String parameters = String::fromUTF8("Parameters");
    String metadata = String::fromUTF8("Metadata");
    String readOnly = String::fromUTF8("Read Only");
    String copyable = String::fromUTF8("Copyable");
    String bank = String::fromUTF8("Bank");
    String version = String::fromUTF8("Version");
    String errorProgram = String::fromUTF8("Error");
};

const ProgramJsonNames& names()
{
    static const ProgramJsonNames instance;
    return instance;
}

/** A string Variant of text, or null when text is null or empty. */
Variant textOrNull(const String& text) { return text.isEmpty() ? Variant() : Variant::fromString(text); }

/** A "Parameters" element that names a parameter: an object whose first member holds an int or
    a finite double. Its value is clamped to 0..1. */
struct ParameterElement
{
    const String* name = nullptr;
    float value = 0.0f;
};

bool readParameterElement(const Variant& element, ParameterElement& out)
{
    const NamedVariantArray* members = element.getObject();
    if (members == nullptr || members->getCount() == 0)
        return false;

    const NamedVariant& first = (*members)[0];
    if (!isJsonNumber(first.value))
        return false;
    const double x = jsonNumber(first.value);
    if (!std::isfinite(x))
        return false;

    out.name = &first.name;
    out.value = static_cast<float>(x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x));
    return true;
}

struct Attributes
{
    bool readOnly = false;
    bool copyable = true;
    const String* bank = nullptr; // null: not given as a string
    int32_t version = 0;
};

Attributes readAttributes(const Variant& attributes)
{
    Attributes a;
    const Variant& readOnly = jsonMember(attributes, names().readOnly);
    const Variant& copyable = jsonMember(attributes, names().copyable);
    const Variant& bank = jsonMember(attributes, names().bank);
    const Variant& version = jsonMember(attributes, names().version);
    if (readOnly.isBool())
        a.readOnly = readOnly.getBool();
    if (copyable.isBool())
        a.copyable = copyable.getBool();
    if (bank.isString())
        a.bank = &bank.getString();
    if (version.isInt())
        a.version = version.getInt();
    return a;
}

/** "Model" when it is a string, and the attributes when "Attributes" is an object; both readers
    take them alike (what is not given stays as the program holds it). */
void readModelAndAttributes(Program& program, const Variant& json)
{
    const Variant& modelValue = jsonMember(json, names().model);
    if (modelValue.isString())
        program.model = modelValue.getString();

    const Variant& attributesValue = jsonMember(json, names().attributes);
    if (attributesValue.isObject())
    {
        const Attributes a = readAttributes(attributesValue);
        program.readOnly = a.readOnly;
        program.copyable = a.copyable;
        if (a.bank != nullptr)
            program.bank = *a.bank;
        program.version = a.version;
    }
}

/** The parameter count of the program a JSON object describes; 0 when it is not a program. */
int parameterCountOf(const Variant& json)
{
    if (!json.isObject() || !jsonMember(json, names().name).isString())
        return 0;
    const VariantArray* list = jsonMember(json, names().parameters).getArray();
    return list != nullptr ? list->getCount() : 0;
}
} // namespace

void Program::toJson(Variant& object) const
{
    makeJsonObject(object);
    NamedVariantArray& members = *object.getObject();
    const ProgramJsonNames& n = names();

    members.setProperty(n.model, textOrNull(model));
    members.setProperty(n.name, Variant::fromString(name));

    Variant attributes = Variant::makeEmpty(Variant::objectKind);
    attributes.getObject()->setProperty(n.readOnly, Variant::fromBool(readOnly));
    attributes.getObject()->setProperty(n.copyable, Variant::fromBool(copyable));
    attributes.getObject()->setProperty(n.bank, textOrNull(bank));
    attributes.getObject()->setProperty(n.version, Variant(version));
    members.setProperty(n.attributes, std::move(attributes));

    Variant list = Variant::makeEmpty(Variant::arrayKind);
    for (int i = 0; i < getParameterCount(); ++i)
    {
        const Parameter& record = getParameter(i);
        if ((record.info.flags & notInProgramJsonFlag) != 0)
            continue;
        Variant element = Variant::makeEmpty(Variant::objectKind);
        element.getObject()->setProperty(record.name, Variant::fromDouble(static_cast<double>(record.value)));
        list.getArray()->add(std::move(element));
    }
    members.setProperty(n.parameters, std::move(list));

    if (!metadata.isEmpty())
    {
        Variant entries = Variant::makeEmpty(Variant::objectKind);
        forEachMetadata([&entries](const Metadata& entry) {
            if ((entry.flags & notInProgramJsonFlag) == 0)
                entries.getObject()->setProperty(entry.key, entry.value);
        });
        members.setProperty(n.metadata, std::move(entries));
    }
}

Result Program::fromJson(const Variant& json, UnmatchedHandler* handler)
{
    const ProgramJsonNames& n = names();
    if (!json.isObject())
        return Result(false, "JSON root is not an Object.");

    const Variant& nameValue = jsonMember(json, n.name);
    if (!nameValue.isString())
        return Result(false, "Program Name not valid.");
    const String newName = nameValue.getString();

    readModelAndAttributes(*this, json);

    const VariantArray* list = jsonMember(json, n.parameters).getArray();
    if (list == nullptr)
        return Result(false, "Parameters array not valid.");

    name = newName;

    for (int i = 0; i < list->getCount(); ++i)
    {
        ParameterElement element;
        if (!readParameterElement((*list)[i], element))
            continue;
        const int index = indexOfParameter(*element.name);
        if (index >= 0)
        {
            Parameter& record = getParameter(index);
            record.value = element.value;
            record.defaultValue = element.value;
        }
        else if (handler != nullptr)
        {
            const Parameter unmatched(*element.name, element.value, element.value, ParameterInfo());
            handler->unmatchedParameter(*this, unmatched);
        }
    }

    const Variant& metadataValue = jsonMember(json, n.metadata);
    if (!metadataValue.isNull())
    {
        const NamedVariantArray* entries = metadataValue.getObject();
        if (entries == nullptr)
            return Result(false, "Metadata object not valid.");
        for (int i = 0; i < entries->getCount(); ++i)
        {
            const String& key = (*entries)[i].name;
            const Variant& value = *entries->getProperty(key);
            if (Metadata* entry = findMetadata(key))
            {
                entry->value = value;
                entry->defaultValue = value;
            }
            else if (handler != nullptr)
            {
                const Metadata unmatched{ key, value, value, 0 };
                handler->unmatchedMetadata(*this, unmatched);
            }
        }
    }

    modified = false;
    return Result(true, "OK");
}

Program::Program(const Variant& json) : ParametricComponent(parameterCountOf(json), 0.5f)
{
    const ProgramJsonNames& n = names();
    const bool valid = json.isObject() && jsonMember(json, n.name).isString() && jsonMember(json, n.parameters).isArray();
    if (!valid)
    {
        name = n.errorProgram;
        return;
    }

    readModelAndAttributes(*this, json);
    name = jsonMember(json, n.name).getString();

    const VariantArray& list = *jsonMember(json, n.parameters).getArray();
    for (int i = 0; i < list.getCount(); ++i)
    {
        ParameterElement element;
        if (readParameterElement(list[i], element))
            addParameter(i, *element.name, element.value, ParameterRange(), String(), false, 1);
    }

    if (const NamedVariantArray* entries = jsonMember(json, n.metadata).getObject())
        for (int i = 0; i < entries->getCount(); ++i)
            addMetadata((*entries)[i].name, (*entries)[i].value);
}

} // namespace Ostrum
