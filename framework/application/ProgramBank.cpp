#include "framework/application/ProgramBank.h"

#include "framework/core/JsonMembers.h"

#include <algorithm>

namespace Ostrum
{

namespace
{
struct BankJsonNames
{
    String name = String::fromUTF8("Name");
    String application = String::fromUTF8("Application");
    String vendor = String::fromUTF8("Vendor");
    String version = String::fromUTF8("Version");
    String attributes = String::fromUTF8("Attributes");
    String readOnly = String::fromUTF8("Read Only");
    String metadata = String::fromUTF8("Metadata");
    String programs = String::fromUTF8("Programs");
    String defaultProgram = String::fromUTF8("Default Program");
    String programBanks = String::fromUTF8("Program Banks");
    String defaultProgramBank = String::fromUTF8("Default Program Bank");
    String defaultName = String::fromUTF8("Default");
};

const BankJsonNames& names()
{
    static const BankJsonNames instance;
    return instance;
}

Result failure(const char* message) { return Result(false, message); }

Result success() { return Result(true, "OK"); }

/** An index read from a file, kept inside a list of count elements: -1 up to count - 1. */
int32_t clampIndex(int32_t index, int count) { return std::clamp(index, -1, count - 1); }

String textOf(const ApplicationDescriptor* descriptor, String (ApplicationDescriptor::*getter)() const)
{
    return descriptor != nullptr ? (descriptor->*getter)() : String();
}
} // namespace

//==================================================================================================

ProgramBank::ProgramBank(const String& bankName, const ApplicationDescriptor* applicationDescriptor)
    : ProgramBank(bankName,
                  Program(names().defaultName, applicationDescriptor != nullptr ? applicationDescriptor->getParameterCount() : 0,
                          textOf(applicationDescriptor, &ApplicationDescriptor::getDisplayName)),
                  applicationDescriptor)
{
}

ProgramBank::ProgramBank(const String& bankName, const Program& program, const ApplicationDescriptor* applicationDescriptor)
    : name(bankName)
    , version(applicationDescriptor != nullptr ? applicationDescriptor->getVersionNumber() : 0)
    , templateProgram(program)
    , currentIndex(0)
    , descriptor(applicationDescriptor)
{
    appendStampedCopy(templateProgram);
}

ProgramBank::ProgramBank() : templateProgram(String(), 0, String()) {}

ProgramBank::ProgramBank(const ProgramBank& other)
    : name(other.name)
    , version(other.version)
    , templateProgram(other.templateProgram)
    , currentIndex(other.currentIndex)
    , metadata(other.metadata)
    , descriptor(other.descriptor)
    , readOnly(other.readOnly)
{
    copyProgramsFrom(other);
}

ProgramBank& ProgramBank::operator=(const ProgramBank& other)
{
    if (this == &other)
        return *this;

    programs.clearAndFree();
    metadata.clear();
    name = other.name;
    version = other.version;
    templateProgram = other.templateProgram;
    currentIndex = other.currentIndex;
    metadata.addAll(other.metadata);
    descriptor = other.descriptor;
    readOnly = other.readOnly;
    copyProgramsFrom(other);
    return *this;
}

ProgramBank::~ProgramBank() = default;

Program* ProgramBank::makeStampedCopy(const Program& program) const
{
    auto* copy = new Program(program);
    copy->bank = name;
    copy->version = version;
    return copy;
}

void ProgramBank::appendStampedCopy(const Program& program) { programs.add(makeStampedCopy(program)); }

void ProgramBank::copyProgramsFrom(const ProgramBank& other)
{
    for (int i = 0; i < other.programs.getCount(); ++i)
        appendStampedCopy(*other.programs[i]);
}

void ProgramBank::addProgram(const Program& program, bool select)
{
    const int existing = indexOfProgram(program.name);
    if (existing >= 0)
    {
        programs.set(existing, makeStampedCopy(program));
        if (select)
            currentIndex = existing;
        return;
    }

    appendStampedCopy(program);
    if (select)
        currentIndex = programs.getCount() - 1;
}

int ProgramBank::removeProgram(int index)
{
    if (index < 0 || index >= programs.getCount())
        return currentIndex;

    programs.remove(index);
    if (index == currentIndex)
    {
        if (currentIndex != 0)
            --currentIndex;
    }
    else if (index < currentIndex)
    {
        --currentIndex;
    }
    return currentIndex;
}

void ProgramBank::removeCurrentProgram()
{
    if (currentIndex < 0 || currentIndex >= programs.getCount())
        return;

    programs.remove(currentIndex);
    if (currentIndex != 0)
        --currentIndex;
}

int ProgramBank::indexOfProgram(const String& programName) const
{
    if (programName.isNull())
        return -1;
    for (int i = 0; i < programs.getCount(); ++i)
        if (programs[i]->name.equalsIgnoreCase(programName))
            return i;
    return -1;
}

void ProgramBank::sortPrograms()
{
    Program* const remembered = getProgram(currentIndex);
    if (programs.getCount() >= 2)
        programs.sort(ProgramComparator::getInstance(), 0, programs.getCount() - 1);
    currentIndex = remembered != nullptr ? programs.indexOf(remembered) : -1;
}

Program* ProgramBank::getProgram(int index) const noexcept { return index >= 0 && index < programs.getCount() ? programs[index] : nullptr; }

void ProgramBank::toJson(Variant& object) const
{
    const BankJsonNames& n = names();
    makeJsonObject(object);
    NamedVariantArray& members = *object.getObject();

    members.setProperty(n.name, Variant::fromString(name));

    Variant application = Variant::makeEmpty(Variant::objectKind);
    application.getObject()->setProperty(n.name, Variant::fromString(textOf(descriptor, &ApplicationDescriptor::getDisplayName)));
    application.getObject()->setProperty(n.vendor, Variant::fromString(textOf(descriptor, &ApplicationDescriptor::getManufacturer)));
    application.getObject()->setProperty(n.version,
                                         Variant::fromString(descriptor != nullptr ? descriptor->getVersionString(false) : String()));
    members.setProperty(n.application, std::move(application));

    Variant attributes = Variant::makeEmpty(Variant::objectKind);
    attributes.getObject()->setProperty(n.readOnly, Variant::fromBool(readOnly));
    attributes.getObject()->setProperty(n.version, Variant(version));
    members.setProperty(n.attributes, std::move(attributes));

    if (!metadata.isEmpty())
    {
        Variant entries = Variant::makeEmpty(Variant::objectKind);
        metadata.forEachEntry([&entries](const HashMap<String, Variant>::Entry& e) { entries.getObject()->setProperty(e.key, e.value); });
        members.setProperty(n.metadata, std::move(entries));
    }

    Variant list = Variant::makeEmpty(Variant::arrayKind);
    for (int i = 0; i < programs.getCount(); ++i)
    {
        Variant programObject = Variant::makeEmpty(Variant::objectKind);
        programs[i]->toJson(programObject);
        list.getArray()->add(programObject);
    }
    members.setProperty(n.programs, std::move(list));

    members.setProperty(n.defaultProgram, Variant(currentIndex));
}

Result ProgramBank::fromJson(const Variant& json, Program::UnmatchedHandler* handler)
{
    const BankJsonNames& n = names();

    if (!json.isObject())
        return failure("JSON root is not an Object.");

    const Variant& jsonName = jsonMember(json, n.name);
    if (!jsonName.isString())
        return failure("Program Bank Name not valid.");

    const Variant& application = jsonMember(json, n.application);
    if (!application.isObject())
        return failure("Application object not present.");

    const Variant& applicationName = jsonMember(application, n.name);
    if (!applicationName.isString())
        return failure("Application name not valid.");

    const String expected = textOf(descriptor, &ApplicationDescriptor::getDisplayName);
    if (!(applicationName.getString() == expected))
        return failure("Application name doesn't match.");

    int32_t newVersion = 0;
    const Variant& attributes = jsonMember(json, n.attributes);
    if (attributes.isObject())
    {
        const Variant& readOnlyValue = jsonMember(attributes, n.readOnly);
        if (readOnlyValue.isBool())
            readOnly = readOnlyValue.getBool();
        const Variant& versionValue = jsonMember(attributes, n.version);
        newVersion = versionValue.isInt() ? versionValue.getInt() : 0;
    }

    const Variant& metadataValue = jsonMember(json, n.metadata);
    if (!metadataValue.isNull())
    {
        if (!metadataValue.isObject())
            return failure("Metadata object not valid.");
        const NamedVariantArray& entries = *metadataValue.getObject();
        for (int i = 0; i < entries.getCount(); ++i)
        {
            // A key given twice keeps the value of its first member.
            if (entries.indexOfProperty(entries[i].name) == i)
                metadata.set(entries[i].name, entries[i].value);
        }
    }

    const Variant& list = jsonMember(json, n.programs);
    if (!list.isNull() && !list.isArray())
        return failure("Error parsing programs array.");

    name = jsonName.getString();
    version = newVersion;
    programs.clearAndFree();

    if (list.isNull() || list.getArray()->isEmpty())
    {
        currentIndex = -1;
        return success();
    }

    const VariantArray& elements = *list.getArray();
    for (int i = 0; i < elements.getCount(); ++i)
    {
        const Variant& element = elements[i];
        if (!element.isObject() || !hasJsonMember(element, n.name))
            continue;
        Program candidate(templateProgram);
        if (candidate.fromJson(element, handler).ok)
            appendStampedCopy(candidate);
    }

    // The index comes from a file: keep it inside the programs actually read.
    const Variant& defaultProgram = jsonMember(json, n.defaultProgram);
    currentIndex = clampIndex(defaultProgram.isInt() ? defaultProgram.getInt() : 0, programs.getCount());
    return success();
}

//==================================================================================================

ProgramBankAggregator::ProgramBankAggregator(const ApplicationDescriptor* applicationDescriptor) : descriptor(applicationDescriptor) {}

ProgramBankAggregator::~ProgramBankAggregator() = default;

void ProgramBankAggregator::toJson(Variant& target)
{
    const BankJsonNames& n = names();
    makeJsonObject(target);

    Variant list = Variant::makeEmpty(Variant::arrayKind);
    for (int i = 0; i < banks.getCount(); ++i)
    {
        Variant bankObject = Variant::makeEmpty(Variant::objectKind);
        banks[i].toJson(bankObject);
        list.getArray()->add(bankObject);
    }
    target.getObject()->setProperty(n.programBanks, std::move(list));
    target.getObject()->setProperty(n.defaultProgramBank, Variant(defaultBankIndex));
}

Result ProgramBankAggregator::fromJson(const Variant& source)
{
    const BankJsonNames& n = names();

    if (!source.isObject())
        return failure("JSON root is not an Object.");

    const Variant& list = jsonMember(source, n.programBanks);
    if (!list.isArray())
        return failure("Program Banks not found.");

    banks.clearAndFree();

    const VariantArray& elements = *list.getArray();
    for (int i = 0; i < elements.getCount(); ++i)
    {
        const Variant& element = elements[i];
        if (!element.isObject() || !hasJsonMember(element, n.name))
            continue;
        ProgramBank bank(n.defaultName, descriptor);
        if (bank.fromJson(element, nullptr).ok)
            banks.add(bank);
    }

    const Variant& defaultBank = jsonMember(source, n.defaultProgramBank);
    defaultBankIndex = clampIndex(defaultBank.isInt() ? defaultBank.getInt() : 0, banks.getCount());
    return success();
}

void ProgramBankAggregator::setBank(const ProgramBank& bank, bool makeDefault)
{
    const int existing = indexOfBank(bank.name);
    if (existing >= 0)
    {
        // The set would refuse the copy, since it already holds a bank of that name: replace the
        // element through the plain array operation.
        banks.Array<ProgramBank>::set(existing, bank);
        if (makeDefault)
            defaultBankIndex = existing;
        return;
    }

    banks.add(bank);
    if (makeDefault || defaultBankIndex == -1)
        defaultBankIndex = banks.getCount() - 1;
}

int ProgramBankAggregator::indexOfBank(const String& bankName) const
{
    if (bankName.isNull())
        return -1;
    for (int i = 0; i < banks.getCount(); ++i)
        if (banks[i].name.equalsIgnoreCase(bankName))
            return i;
    return -1;
}

} // namespace Ostrum
