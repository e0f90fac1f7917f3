#include "host/HostFiles.h"

#include "framework/application/StateChunk.h"
#include "framework/core/JSON.h"
#include "framework/core/JsonMembers.h"
#include "framework/core/String.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace rigvale_host
{

namespace
{
std::string quoted(const std::string& path) { return "'" + path + "'"; }

/** The identity (device and inode) of an existing file, following links. */
bool identityOf(const juce::File& file, struct stat& info) { return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0; }

/** A state file is a few kilobytes; a much larger file is not one, and is not read whole. */
constexpr juce::int64 largestStateFile = 64 * 1024 * 1024;

/** What the first bytes of a file say it is, for the message when the reader does not take it. */
std::string formatHint(const juce::File& file)
{
    juce::FileInputStream in(file);
    char head[12] = {};
    if (!in.openedOk() || in.read(head, sizeof(head)) < 4)
        return "";
    const std::string tag(head, 4);
    if (tag == "fLaC")
        return " (it is a FLAC file)";
    if (tag == "OggS")
        return " (it is an Ogg file)";
    if (tag == "RF64")
        return " (it is an RF64 file)";
    if (tag == "caff")
        return " (it is a CAF file)";
    if (tag.compare(0, 3, "ID3") == 0
        || (static_cast<unsigned char>(head[0]) == 0xFF && (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0))
        return " (it looks like an MP3 file)";
    if (std::string(head + 4, 4) == "ftyp")
        return " (it is an MP4/M4A file)";
    return "";
}

const char* const readableFormats = "rigvale-host reads uncompressed WAV (8- to 32-bit PCM, 32-bit float) and AIFF/AIFC files";
} // namespace

juce::File fileOf(const std::string& path) { return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path)); }

juce::File checkedInput(const std::string& path, const std::string& what)
{
    const juce::File file = fileOf(path);
    struct stat info
    {
    };
    if (!identityOf(file, info))
        throw Failure{ what + " " + quoted(path) + " does not exist" };
    if (S_ISDIR(info.st_mode))
        throw Failure{ what + " " + quoted(path) + " is a folder" };
    if (!S_ISREG(info.st_mode))
        throw Failure{ what + " " + quoted(path) + " is not a regular file" };
    return file;
}

juce::File checkedOutput(const std::string& path, const std::string& what, const std::vector<juce::File>& inputs)
{
    const juce::File file = fileOf(path);
    const std::string name = what + " " + quoted(path);
    if (path.empty() || path.back() == '/')
        throw Failure{ "cannot write " + name + ": it names a folder" };

    struct stat own
    {
    };
    struct stat link
    {
    };
    const bool exists = identityOf(file, own);
    if (!exists && ::lstat(file.getFullPathName().toRawUTF8(), &link) == 0)
        throw Failure{ "cannot write " + name + ": it is a link to a file that does not exist" };
    if (!exists)
    {
        if (!file.getParentDirectory().isDirectory())
            throw Failure{ "cannot write " + name + ": its folder does not exist" };
        return file;
    }
    if (S_ISDIR(own.st_mode))
        throw Failure{ "cannot write " + name + ": it is a folder" };
    if (!S_ISREG(own.st_mode))
        throw Failure{ "cannot write " + name + ": it is not a regular file (a device, a pipe or a socket)" };
    for (const juce::File& input : inputs)
    {
        struct stat other
        {
        };
        if (identityOf(input, other) && other.st_dev == own.st_dev && other.st_ino == own.st_ino)
            throw Failure{ "cannot write " + name + ": it is the input file " + quoted(input.getFullPathName().toStdString()) };
    }

    // A link to a regular file keeps pointing at the new content: its target is replaced.
    char resolved[PATH_MAX];
    if (::realpath(file.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::File(juce::String::fromUTF8(resolved));
    return file;
}

void checkDistinctOutputs(const juce::File& a, const juce::File& b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    const bool same = identityOf(a, first) && identityOf(b, second) ? first.st_dev == second.st_dev && first.st_ino == second.st_ino
                                                                    : a.getFullPathName() == b.getFullPathName();
    if (same)
        throw Failure{ "the output file and the state file to save are the same file " + quoted(a.getFullPathName().toStdString()) };
}

void writeReplacing(const juce::File& target, const void* data, size_t size, const std::string& what)
{
    juce::TemporaryFile temporary(target);
    const std::string name = what + " " + quoted(target.getFullPathName().toStdString());
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk() || !out.write(data, size))
            throw Failure{ "cannot write " + name };
        out.flush();
        if (out.getStatus().failed())
            throw Failure{ "cannot write " + name + ": " + out.getStatus().getErrorMessage().toStdString() };
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        throw Failure{ "cannot write " + name };
}

// ---- audio input --------------------------------------------------------------------------------

InputAudio readInputHeader(const juce::File& file, const std::string& path)
{
    InputAudio input;
    input.file = std::make_unique<Ostrum::AudioFile>();
    const int result = input.file->loadFromFile(Ostrum::String::fromJuceString(file.getFullPathName()), 0, true);
    const std::string name = "the input file " + quoted(path);
    switch (result)
    {
        case Ostrum::AudioFile::loaded: break;
        case Ostrum::AudioFile::notAudioFile:
            throw Failure{ name + " is not a WAV or AIFF file" + formatHint(file) + "; " + readableFormats };
        case Ostrum::AudioFile::unsupportedEncoding:
            throw Failure{ name + " holds a sample format the reader does not take (compressed or packed audio); " + readableFormats };
        case Ostrum::AudioFile::unusableSampleRate:
            throw Failure{ name + " declares no usable sample rate (0, not a number, or beyond 4294967295 Hz); nothing was rendered" };
        case Ostrum::AudioFile::damagedFile:
            throw Failure{ name
                           + " is damaged: a chunk is missing, or its header declares more audio than the file holds (a file cut "
                             "short?); nothing was rendered" };
        default: throw Failure{ name + ": " + Ostrum::AudioFile::getResultText(result) };
    }
    input.sampleRate = input.file->getSampleRate();
    input.channels = input.file->getChannels();
    input.frames = input.file->getFrameCount();
    return input;
}

void readInputSamples(InputAudio& input, const juce::File& file, const std::string& path)
{
    const int result = input.file->loadFromFile(Ostrum::String::fromJuceString(file.getFullPathName()));
    if (result != Ostrum::AudioFile::loaded)
        throw Failure{ "the input file " + quoted(path) + ": " + Ostrum::AudioFile::getResultText(result) };
    input.frames = input.file->getFrameCount();
    input.samples = input.frames > 0 ? input.file->getSamples() : nullptr;
    if (input.frames > 0 && input.samples == nullptr)
        throw Failure{ "the input file " + quoted(path) + " cannot be read" };
}

// ---- states -------------------------------------------------------------------------------------

namespace
{
Ostrum::String key(const char* name) { return Ostrum::String::fromUTF8(name); }

/** The names of a program's "Parameters" elements (the first member of each object). */
std::set<std::string> parameterNames(const Ostrum::Variant& program)
{
    std::set<std::string> names;
    if (const Ostrum::VariantArray* list = Ostrum::jsonMember(program, key("Parameters")).getArray())
        for (int i = 0; i < list->getCount(); ++i)
            if (const Ostrum::NamedVariantArray* element = (*list)[i].getObject(); element != nullptr && element->getCount() > 0)
                names.insert((*element)[0].name.toStdString());
    return names;
}

bool isProgram(const Ostrum::Variant& json)
{
    return Ostrum::jsonMember(json, key("Name")).isString() && Ostrum::jsonMember(json, key("Parameters")).isArray();
}

/** The model text of a program, "" for a null model, and whether "Model" is a text or null. */
bool modelOf(const Ostrum::Variant& program, std::string& model)
{
    const Ostrum::Variant& value = Ostrum::jsonMember(program, key("Model"));
    model = value.isString() ? value.getString().toStdString() : std::string();
    return value.isString() || value.isNull();
}
} // namespace

juce::MemoryBlock readStateFile(const juce::File& file, const std::string& path, const juce::MemoryBlock& ownState)
{
    const std::string name = "the state file " + quoted(path);
    const std::string notAState = name + " is not a saved plug-in state (the JSON text of a program followed by one NUL byte)";
    if (file.getSize() > largestStateFile)
        throw Failure{ notAState + ": it is far too large" };
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        throw Failure{ name + " cannot be read" };

    Ostrum::Variant json;
    const Ostrum::Result parsed = Ostrum::StateChunk::read(data.getData(), data.getSize(), json);
    if (!parsed.ok)
        throw Failure{ notAState + ": " + std::string(parsed.message.toUTF8()) };
    std::string stateModel;
    if (!isProgram(json) || !modelOf(json, stateModel))
        throw Failure{ notAState + ": it holds no program" };

    Ostrum::Variant own;
    std::string ownModel;
    if (!Ostrum::StateChunk::read(ownState.getData(), ownState.getSize(), own).ok || !isProgram(own) || !modelOf(own, ownModel))
        return data;
    auto shown = [](const std::string& model) { return model.empty() ? std::string("a product without a model name") : "'" + model + "'"; };
    if (stateModel != ownModel)
        throw Failure{ name + " is a state of " + shown(stateModel) + ", not of this plug-in (" + shown(ownModel) + ")" };
    const std::set<std::string> ownParameters = parameterNames(own);
    const std::set<std::string> stateParameters = parameterNames(json);
    if (std::none_of(stateParameters.begin(), stateParameters.end(), [&](const std::string& p) { return ownParameters.count(p) != 0; }))
        throw Failure{ name + " holds none of this plug-in's parameters: it is a state of another plug-in" };
    return data;
}

} // namespace rigvale_host
