// The JSON form of one scope's binding tables, and the files that hold the global bindings.
//
//     { "CC" : [ { "7" : "Gain", "Min" : 0.2, "Max" : 0.8, "Data" : null, "Tap" : false },
//                { "64" : "Tap Tempo", "Min" : 200.0, "Max" : 2000.0, "Data" : null, "Tap" : true } ],
//       "PC" : [ { "3" : "Preset - User selected", "Min" : 0, "Max" : 1,
//                  "Data" : { "Bank" : "User Presets 1", "Preset" : "Crunch" }, "Tap" : false } ] }
//
// Each element's first member is the message number as decimal text, holding the name of the
// target: a parameter name of the handler's parameter program, or the name of a global action.
// The same form is the global bindings file, an export file, and the program metadata entry that
// carries a program's own bindings.

#include "framework/application/MidiLearnHandler.h"
#include "framework/core/JsonMembers.h"

#include "framework/core/File.h"
#include "framework/core/FileStreams.h"
#include "framework/core/JSON.h"
#include "framework/core/NumberText.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

namespace
{
struct BindingJsonNames
{
    String cc = String::fromUTF8("CC");
    String pc = String::fromUTF8("PC");
    String min = String::fromUTF8("Min");
    String max = String::fromUTF8("Max");
    String data = String::fromUTF8("Data");
    String tap = String::fromUTF8("Tap");
};

const BindingJsonNames& names()
{
    static const BindingJsonNames instance;
    return instance;
}

Result failure(const String& message) { return Result(false, message); }

Result invalidFileData() { return Result(false, "The selected file doesn't contain valid MIDI bindings data"); }
} // namespace

String MidiLearnHandler::targetName(int32_t target) const
{
    if (parameterNames.isValidIndex(target))
        return parameterNames.getParameter(target).name;
    return globalMidiActionName(target);
}

Variant MidiLearnHandler::writeTable(const MidiBindingTable& source) const
{
    const BindingJsonNames& n = names();
    Variant list = Variant::makeEmpty(Variant::arrayKind);
    source.forEachEntry([&](const MidiBindingTable::Entry& entry) {
        for (const MidiBinding& b : entry.value)
        {
            // A target without a name could not be read back; the tables never hold one.
            const String name = targetName(b.target);
            if (name.isNull())
                continue;
            Variant element = Variant::makeEmpty(Variant::objectKind);
            NamedVariantArray& members = *element.getObject();
            members.setProperty(String::fromInt(entry.key), Variant::fromString(name));
            members.setProperty(n.min, Variant::fromDouble(static_cast<double>(b.min)));
            members.setProperty(n.max, Variant::fromDouble(static_cast<double>(b.max)));
            members.setProperty(n.data, b.data);
            members.setProperty(n.tap, Variant::fromBool(b.tap));
            list.getArray()->add(element);
        }
    });
    return list;
}

void MidiLearnHandler::toJson(Variant& object, bool programScope) const
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    const BindingJsonNames& n = names();
    makeJsonObject(object);

    const MidiBindingTable& cc = table(programScope, MidiBinding::KindCC);
    const MidiBindingTable& pc = table(programScope, MidiBinding::KindPC);
    if (cc.getCount() > 0)
        object.getObject()->setProperty(n.cc, writeTable(cc));
    if (pc.getCount() > 0)
        object.getObject()->setProperty(n.pc, writeTable(pc));
}

void MidiLearnHandler::readElement(const Variant& element, int32_t kind, int32_t scope, MidiBindingTable& into) const
{
    const BindingJsonNames& n = names();
    const NamedVariantArray* members = element.getObject();
    if (members == nullptr || members->getCount() == 0)
        return;

    // The first member: the number, naming the target.
    const NamedVariant& first = (*members)[0];
    if (first.name.isNull() || !first.value.isString() || !isNumberText(first.name.toUTF8()))
        return;
    const int32_t number = first.name.getIntValue();
    if (number < 0 || number > 127)
        return;

    int32_t target = parameterNames.indexOfParameter(first.value.getString());
    if (target < 0)
        target = globalMidiActionForName(first.value.getString());
    if (target < 0)
        return;

    const Variant& minValue = jsonMember(element, n.min);
    if (!isJsonNumber(minValue))
        return;
    const Variant& maxValue = jsonMember(element, n.max);

    MidiBinding binding;
    binding.scope = scope;
    binding.target = target;
    binding.kind = kind;
    binding.number = number;
    binding.min = static_cast<float>(jsonNumber(minValue));
    binding.max = isJsonNumber(maxValue) ? static_cast<float>(jsonNumber(maxValue)) : 0.0f;
    const Variant& tapValue = jsonMember(element, n.tap);
    binding.tap = tapValue.isBool() && tapValue.getBool();
    if (!std::isfinite(binding.min) || !std::isfinite(binding.max))
        return;
    if (!binding.tap)
    {
        binding.min = std::clamp(binding.min, 0.0f, 1.0f);
        binding.max = std::clamp(binding.max, 0.0f, 1.0f);
    }
    binding.data = jsonMember(element, n.data);

    // A second binding for the same target on the same number is dropped.
    if (MidiBindingTable::Entry* entry = into.findEntry(static_cast<unsigned char>(number)))
    {
        entry->value.add(binding);
        return;
    }
    MidiBindingSet set;
    set.add(binding);
    into.set(static_cast<unsigned char>(number), set);
}

Result MidiLearnHandler::readTables(const Variant& json, bool programScope, MidiBindingTable& cc, MidiBindingTable& pc) const
{
    const BindingJsonNames& n = names();
    if (!json.isObject())
        return Result(false, "JSON root is not an Object.");

    const Variant& ccList = jsonMember(json, n.cc);
    const Variant& pcList = jsonMember(json, n.pc);
    if (ccList.isNull() && pcList.isNull())
        return Result(false, "JSON does not contain any CC or PC binding");
    if (!ccList.isNull() && !ccList.isArray())
        return Result(false, "CC array not valid.");

    const int32_t scope = programScope ? MidiBinding::ScopeProgram : MidiBinding::ScopeGlobal;
    if (const VariantArray* elements = ccList.getArray())
        for (const Variant& element : *elements)
            readElement(element, MidiBinding::KindCC, scope, cc);

    if (!pcList.isNull() && !pcList.isArray())
        return Result(false, "PC array not valid.");
    if (const VariantArray* elements = pcList.getArray())
        for (const Variant& element : *elements)
            readElement(element, MidiBinding::KindPC, scope, pc);

    return Result(true, "OK");
}

Result MidiLearnHandler::fromJson(const Variant& json, bool programScope)
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    MidiBindingTable cc;
    MidiBindingTable pc;
    const Result read = readTables(json, programScope, cc, pc);
    if (!read.ok)
        return read;

    table(programScope, MidiBinding::KindCC) = cc;
    table(programScope, MidiBinding::KindPC) = pc;
    publish();
    return read;
}

Result MidiLearnHandler::writeGlobalTables(const String& path)
{
    Variant object = Variant::makeEmpty(Variant::objectKind);
    toJson(object, false);
    const Result written = File(path).replaceWithText(JSON::write(object));
    if (written.ok)
        return Result(true, "OK");
    return failure(String::fromUTF8("Error writing file: ").concatenate(path));
}

Result MidiLearnHandler::saveGlobalBindings()
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    lastSaveResult = writeGlobalTables(globalBindingsFile);
    return lastSaveResult;
}

Result MidiLearnHandler::exportToFile(const String& path)
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    const Result written = writeGlobalTables(path);
    if (written.ok)
        return written;
    return failure(written.message.concatenate(
        String::fromUTF8("\nCheck your user permission for the selected folder and the available drive space.")));
}

Result MidiLearnHandler::loadGlobalBindings(const String& path)
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    const File file(path);
    if (path.isNull() || path.isEmpty() || !file.exists() || file.isDirectory())
        return failure(String::fromUTF8("File does not exist: ").concatenate(path));

    // The file is the user's choice: its size is checked before it sizes any allocation.
    if (file.getSize() > maximumFileSize)
        return invalidFileData();

    FileInputStream in(file);
    const String text = in.readRemainingAsString();
    if (!in.getStatus().ok)
        return invalidFileData();

    Variant json;
    if (!JSON::parse(text, json).ok)
        return invalidFileData();

    MidiBindingTable cc;
    MidiBindingTable pc;
    if (!readTables(json, false, cc, pc).ok)
        return invalidFileData();

    globalCCBindings = cc;
    globalPCBindings = pc;
    return Result(true, "OK");
}

Result MidiLearnHandler::importFromFile(const String& path)
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    const Result loaded = loadGlobalBindings(path);
    if (!loaded.ok)
        return loaded;

    // The imported bindings replace the global ones for good: the audio thread sees them and
    // the global bindings file holds them.
    publish();
    saveGlobalBindingsAndReport();
    return loaded;
}

} // namespace Ostrum
