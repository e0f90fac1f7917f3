/*
 * Connects the sharing feature to the product's traces. For an upload, a trace's type, name and
 * metadata are read from the program, and its JSON text is encoded to file bytes by the editor's
 * views. A download takes the reverse path: the bytes are decrypted and parsed into a program,
 * which is then checked and stored in a user trace folder. Encoding and storing need the view
 * links and fail while these are null; reading, parsing and the name check work without them.
 * Failures are reported as null, none or a message text, where an empty message means success.
 */
#include "Source/sharing/juce_ext/RigvalePatchmartImpl.h"

#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/sharing/SharingSettings.h"
#include "Source/sharing/juce_ext/PatchmartSetup.h"
#include "Source/sharing/juce_ext/RigvalePatchmartProgram.h"

#include "framework/core/File.h"
#include "framework/core/JSON.h"
#include "framework/core/juce_ext/JuceString.h"

#include <array>

namespace Rigvale::Sharing
{

namespace
{

// One row ties three texts together: traceType as it stands in a trace's "TraceType" entry, key as
// the service's entity type, and displayName as the label in the list of types. The first two are
// compared exactly, including letter case.
struct EntityType
{
    const char* traceType;
    const char* key;
    const char* displayName;
};

// filterOrder refers to these rows by position, so moving or inserting a row means adapting its
// indexes too. The last row's label differs from its trace type.
constexpr std::array<EntityType, 5> entityTypes{ { { "Amp", "entity_type_0", "Amp" },
                                                   { "Amp + Cab", "entity_type_1", "Amp + Cab" },
                                                   { "Stomp", "entity_type_2", "Stomp" },
                                                   { "Stomp + Amp", "entity_type_3", "Stomp + Amp" },
                                                   { "Stomp + Amp + Cab", "entity_type_4", "Rig" } } };

// The filter list's order, as indexes into entityTypes.
constexpr std::array<int, 5> filterOrder{ 1, 4, 0, 3, 2 };

// The only entries copied into the entity metadata, under the same names that describeTrace reads
// back. The recording path is not among them.
constexpr std::array<const char*, 8> metadataKeys{ "TraceType", "InstrumentType", "GainType", "Amplifier",
                                                   "Cabinet",   "Microphone",     "Stomp",    "Notes" };

// The full local path of the recording a trace was made from: an upload sends only its file name.
constexpr const char* recordingPathKey = "ProcessedMimeonAudioFilePath";

// An override file longer than this holds no address.
constexpr juce::int64 overrideFileLimitBytes = 4096;

Ostrum::String ostrumText(const juce::String& s) { return Ostrum::String::fromUTF8(s.toRawUTF8()); }
// Only the pointer is passed on, so text after an embedded null character is lost.
Ostrum::String ostrumText(const std::string& s) { return Ostrum::String::fromUTF8(s.c_str()); }
juce::String juceText(const Ostrum::String& s) { return Ostrum::juce_ext::toJuceString(s); }

// Null for a program of another class, which callers must handle. The pointer leads into the given
// program and is valid only as long as that program lives.
const Ostrum::Program* traceOf(const PatchmartPluginInterface::ProgramInterface& program)
{
    const auto* trace = dynamic_cast<const RigvalePatchmartProgram*>(&program);
    return trace != nullptr ? &trace->getProgram() : nullptr;
}

/** The text of a metadata entry, or none when the trace does not hold it. */
std::optional<juce::String> entryText(const Ostrum::Program& trace, const char* key)
{
    const Ostrum::String name = Ostrum::String::fromUTF8(key);
    if (trace.findMetadata(name) == nullptr)
        return std::nullopt;
    return juceText(trace.metadataValue(name).toString());
}

} // namespace

// The extension is stored with its dot: "abc" becomes ".abc", ".abc" stays as it is, and an empty
// one stays empty instead of becoming a lone dot.
RigvalePatchmartImpl::RigvalePatchmartImpl(NeuralTraceManager& traceManager, juce::File tracesFolder, juce::String extension)
    : traces(traceManager)
    , userTracesFolder(std::move(tracesFolder))
    , traceExtension(extension.startsWithChar('.') || extension.isEmpty() ? extension : "." + extension)
{
}

juce::File RigvalePatchmartImpl::overrideFileIn(const juce::File& documentsFolder)
{
    return documentsFolder.getChildFile("Korvane").getChildFile("Korvane Rigvale Sola").getChildFile("patchmart_service_url.txt");
}

juce::String RigvalePatchmartImpl::getServiceBaseUrl()
{
    const juce::File documents = Ostrum::File::getSpecialLocation(Ostrum::File::documentsFolder).toJuceFile();
    const juce::File file = overrideFileIn(documents);
    std::optional<std::string> overrideText;
    // Keeps a missing file (no value) apart from one that is too long (empty text), so the choice
    // below can tell "no override" from "an override without an address". A file of exactly 4096
    // bytes is still read, one of 4097 is not.
    if (file.existsAsFile())
        overrideText = file.getSize() <= overrideFileLimitBytes ? file.loadFileAsString().toStdString() : std::string();
    const ServiceBaseAddressChoice choice = chooseServiceBaseAddress(SharingSettings::defaultServiceBaseAddress, overrideText);
    if (choice.source == ServiceBaseAddressChoice::Source::override)
        juce::Logger::writeToLog("Sharing service: the address " + juce::String(choice.address) + " from " + file.getFullPathName());
    else if (choice.source == ServiceBaseAddressChoice::Source::fallback)
        juce::Logger::writeToLog("Sharing service: " + file.getFullPathName()
                                 + " holds no https address (http only on this computer); using " + juce::String(choice.address));
    return juce::String(choice.address);
}

const PatchmartClientConfig& RigvalePatchmartImpl::getClientConfig()
{
    // The address is worked out inside the initialiser, so the override file is read and the
    // choice logged on the first call only. A later edit of the file has no effect until the
    // module is loaded again.
    static const PatchmartClientConfig& config =
        configurePatchmartClient("rigvale", getServiceBaseUrl().toStdString(), "Korvane Rigvale Sola", "2.0.1");
    return config;
}

bool RigvalePatchmartImpl::isValidEntityType(const std::string& entityType)
{
    for (const auto& type : entityTypes)
        if (entityType == type.key)
            return true;
    return false;
}

// For example, a trace whose "TraceType" is "Stomp" gives "entity_type_2". A missing or unknown
// type gives empty text, which isValidEntityType rejects.
std::string RigvalePatchmartImpl::getEntityType(const ProgramInterface& program)
{
    const Ostrum::Program* trace = traceOf(program);
    const auto type = trace != nullptr ? entryText(*trace, "TraceType") : std::nullopt;
    if (type.has_value())
        for (const auto& entry : entityTypes)
            if (*type == entry.traceType)
                return entry.key;
    return {};
}

std::string RigvalePatchmartImpl::getProgramName(const ProgramInterface& program)
{
    const Ostrum::Program* trace = traceOf(program);
    return trace != nullptr ? trace->name.toStdString() : std::string();
}

// Never null: a program of another class gives an object without properties. Entries the trace
// lacks are left out, not written as empty text.
juce::DynamicObject::Ptr RigvalePatchmartImpl::getEntityMetadata(const ProgramInterface& program)
{
    juce::DynamicObject::Ptr metadata = new juce::DynamicObject();
    if (const Ostrum::Program* trace = traceOf(program))
        for (const char* key : metadataKeys)
            if (const auto text = entryText(*trace, key))
                metadata->setProperty(key, *text);
    return metadata;
}

std::optional<juce::MemoryBlock> RigvalePatchmartImpl::serializeProgram(const ProgramInterface& program)
{
    const Ostrum::Program* trace = traceOf(program);
    if (viewLinks == nullptr || trace == nullptr)
        return std::nullopt;
    // The path is shortened in a copy, so the caller's program keeps its full path.
    Ostrum::Program copy(*trace);
    // Cuts at both kinds of separator, since the trace may come from either system. With
    // "C:\Takes\di.wav" the first cut finds no "/" and keeps the whole text, and the second leaves
    // "di.wav".
    if (const auto path = entryText(copy, recordingPathKey); path.has_value() && path->isNotEmpty())
        copy.setMetadataValue(Ostrum::String::fromUTF8(recordingPathKey),
                              Ostrum::Variant::fromString(
                                  ostrumText(path->fromLastOccurrenceOf("/", false, false).fromLastOccurrenceOf("\\", false, false))));
    Ostrum::Variant json = Ostrum::Variant::makeObject(8);
    copy.toJson(json);
    return viewLinks->encodeProgramText(juceText(Ostrum::JSON::write(json)));
}

// Each step must succeed before the next: a known entity type, bytes that decrypt, text that
// starts like a JSON object, and a successful parse. Any failure gives null. The entity type is
// only checked here and is not written into the program.
PatchmartPluginInterface::Program RigvalePatchmartImpl::makeProgramFromData(juce::MemoryBlock bytes, std::string entityType)
{
    if (!isValidEntityType(entityType))
        return nullptr;
    const auto text = NeuralTraceManager::decryptTraceData(bytes);
    if (!text.has_value() || !text->startsWithChar('{'))
        return nullptr;
    Ostrum::Variant json;
    if (!Ostrum::JSON::parse(ostrumText(*text), json).ok)
        return nullptr;
    return std::make_shared<RigvalePatchmartProgram>(Ostrum::Program(json));
}

// Returns empty text on success, otherwise a message. All checks come before createFolder, so a
// refused name leaves no new folder behind.
juce::String RigvalePatchmartImpl::saveIntoFolder(ProgramInterface& program, std::string folder, std::string name, std::string entityType)
{
    if (viewLinks == nullptr)
        return "nullptr";
    if (!isValidEntityType(entityType))
        return "Invalid entity type";
    const Ostrum::Program* trace = traceOf(program);
    if (trace == nullptr)
        return "Invalid entity type";

    // The folder is one of the user's trace folders (or a new one beside them); the name comes
    // from the service and is cleaned into a file name. Either that would land outside the user
    // traces folder is refused before anything is created.
    const Ostrum::String folderName = ostrumText(folder);
    const Ostrum::String cleanName = Ostrum::legaliseFileName(ostrumText(name));
    const Ostrum::File root = Ostrum::File::fromJuceFile(userTracesFolder);
    Ostrum::File folderFile, traceFile;
    // Unlike the name, the folder is refused rather than cleaned: it must already equal its
    // cleaned form, because the same text is used below to find or create the bank. This step also
    // fills folderFile, which the name check needs.
    if (folder.empty() || !(Ostrum::legaliseFileName(folderName) == folderName) || !Ostrum::joinConfined(root, folderName, folderFile).ok)
        return "Invalid folder name. Please try a different folder.";
    // The name is tested together with its extension, as the file would be called. The empty check
    // comes first, since the extension alone would otherwise pass as a name. traceFile serves only
    // this test; the writing goes through addProgram.
    if (cleanName.isEmpty() || !Ostrum::joinConfined(folderFile, ostrumText(juceText(cleanName) + traceExtension), traceFile).ok)
        return "Invalid Trace name.";

    auto& banks = traces.getTraceBanks();
    // createFolder runs only if no bank has this name, so an existing folder is simply used.
    if (banks.indexOfBank(folderName) < 0 && !viewLinks->createFolder(juce::String(folder)))
        return "Cannot create folder. Please try a different folder.";
    const Ostrum::Program copy(*trace);
    // Looked up again, because a bank created just above had no index at the first lookup. If it
    // still cannot be found, nothing is added.
    const int bankIndex = banks.indexOfBank(folderName);
    if (bankIndex < 0 || !viewLinks->addProgram(bankIndex, copy, juceText(cleanName)))
        return "Cannot store the Trace '" + juceText(cleanName) + "' in '" + juce::String(folder) + "'.";
    // Reached only after the trace has been stored, so the browser picks up the new entry.
    viewLinks->rebuildTraceData();
    return {};
}

// Empty text means the name is free, otherwise the result is the message to show. It changes
// nothing and reserves nothing.
juce::String RigvalePatchmartImpl::checkNameInFolder(std::string folder, std::string name, std::string entityType)
{
    if (!isValidEntityType(entityType))
        return "Invalid entity type";
    const auto& banks = traces.getTraceBanks();
    const int bankIndex = banks.indexOfBank(ostrumText(folder));
    // A folder without a bank cannot hold a clash; saveIntoFolder would create it.
    if (bankIndex < 0)
        return {};
    // The name is looked up as it will be stored (cleaned), ignoring letter case like the file
    // system of many users.
    const Ostrum::String cleanName = Ostrum::legaliseFileName(ostrumText(name));
    // The name is also looked up as given, so a trace listed under the uncleaned text counts as
    // taken too.
    if (banks.banks[bankIndex].indexOfProgram(cleanName) < 0 && banks.banks[bankIndex].indexOfProgram(ostrumText(name)) < 0)
        return {};
    return "A Trace named '" + juce::String(name) + "' already exists in '" + juce::String(folder)
           + "'. Please remove it and try again or choose another name or folder.";
}

// The type only decides between the full list and an empty one; the folders are not filtered by
// it.
juce::StringArray RigvalePatchmartImpl::getFolderNames(std::string entityType)
{
    return isValidEntityType(entityType) ? traces.getUserTraceFolderNames() : juce::StringArray();
}

// Builds the description from the type in the metadata; the entity type argument is not used.
// Metadata that is not an object gives empty text.
std::string RigvalePatchmartImpl::describeTrace(const juce::var& metadata, std::string)
{
    const auto* object = metadata.getDynamicObject();
    if (object == nullptr)
        return {};
    const juce::String type = object->hasProperty("TraceType") ? object->getProperty("TraceType").toString() : juce::String();
    // These texts must match the traceType column of entityTypes, or the cabinet lines disappear.
    const bool withCabinet = type == "Amp + Cab" || type == "Stomp + Amp + Cab";
    struct Line
    {
        const char* label;
        const char* property;
        bool shown;
    };
    // Chooses the lines that suit the type. "Amp" gives type, instrument, gain type and amplifier,
    // without cabinet, microphone or stomp. With no type at all, the amplifier and stomp lines are
    // still allowed but the cabinet ones are not. An allowed line appears only if its property
    // exists.
    const Line lines[] = { { "Type: ", "TraceType", true },
                           { "Instrument: ", "InstrumentType", true },
                           { "Gain Type: ", "GainType", true },
                           { "Amplifier: ", "Amplifier", type != "Stomp" },
                           { "Cabinet: ", "Cabinet", withCabinet },
                           { "Microphone: ", "Microphone", withCabinet },
                           { "Stomp: ", "Stomp", type != "Amp + Cab" && type != "Amp" } };
    juce::String text;
    for (const auto& line : lines)
        if (line.shown && object->hasProperty(line.property))
            text << line.label << object->getProperty(line.property).toString() << "\n";
    // Notes come last, for every type and without a line break after them.
    if (object->hasProperty("Notes"))
        text << "Notes: " << object->getProperty("Notes").toString();
    return text.toStdString();
}

// Pairs of key and label in the order of filterOrder: "Amp + Cab", "Rig", "Amp", "Stomp + Amp",
// "Stomp".
std::vector<std::pair<std::string, std::string>> RigvalePatchmartImpl::getEntityTypes()
{
    std::vector<std::pair<std::string, std::string>> list;
    for (int index : filterOrder)
        list.emplace_back(entityTypes[static_cast<size_t>(index)].key, entityTypes[static_cast<size_t>(index)].displayName);
    return list;
}

} // namespace Rigvale::Sharing
