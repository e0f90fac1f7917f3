#include "framework/application/AudioApplicationCore.h"

#include "framework/core/JsonMembers.h"

#include "framework/core/DirectoryIterator.h"
#include "framework/core/FileStreams.h"
#include "framework/core/JSON.h"
#include "framework/core/UTF8.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Ostrum
{

namespace
{
struct FixedNames
{
    String sessionMetadata = String::fromUTF8("Session Metadata");
    String midiBindings = String::fromUTF8("MIDI Bindings");
    String tempo = String::fromUTF8("TempoBpm");
    String defaultName = String::fromUTF8("Default");
    String userPresets = String::fromUTF8("User Presets 1");
    String userPreset = String::fromUTF8("User Preset 1");
    String suffix = String::fromUTF8(" 2");
    String parameterType = String::fromUTF8("Parameter");
    String metadataType = String::fromUTF8("Metadata");
    String bank = String::fromUTF8("Bank");
    String preset = String::fromUTF8("Preset");
    String cc = String::fromUTF8("CC");
    String pc = String::fromUTF8("PC");
};

const FixedNames& names()
{
    static const FixedNames instance;
    return instance;
}

Result success() { return Result(true, "OK"); }

void printLine(const String& line)
{
    std::fputs(line.toUTF8() != nullptr ? line.toUTF8() : "", stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

/** The entries of a folder, without "." and "..", sorted (directories first, then names ignoring
    case) or in the order the file system gives them. */
Array<File> listFolder(const File& folder, bool sorted)
{
    Array<File> entries;
    DirectoryIterator it(folder);
    while (it.hasNext())
    {
        File entry = it.next();
        const String name = entry.getFileName();
        if (name == String::fromUTF8(".") || name == String::fromUTF8(".."))
            continue;
        entries.add(entry);
    }
    if (sorted && entries.getCount() > 1)
        entries.sort(File::CaseInsensitiveTypeAndNameComparator::getInstance(), 0, entries.getCount() - 1);
    return entries;
}

/** The folder a path names; none for a missing or empty path. */
File folderAt(const String& path) { return path.isNull() || path.isEmpty() ? File() : File(path); }

/** The files of a folder whose extension matches, sorted or in the file system's order. */
Array<File> matchingFiles(const File& folder, const String& extension, bool sorted)
{
    Array<File> files;
    const Array<File> entries = listFolder(folder, sorted);
    for (int i = 0; i < entries.getCount(); ++i)
        if (!entries[i].isDirectory() && AudioApplicationCore::fileHasExtension(entries[i], extension))
            files.add(entries[i]);
    return files;
}

/** The whole text of a file, or nothing when it cannot be read. */
std::optional<String> readWholeFile(const File& file)
{
    if (!file.exists() || file.isDirectory())
        return std::nullopt;
    FileInputStream in(file);
    if (!in.openedOk())
        return std::nullopt;
    String text = in.readRemainingAsString();
    if (!in.getStatus().ok)
        return std::nullopt;
    return text;
}

/** The JSON of a file, or nothing. */
std::optional<Variant> readJsonFile(const File& file)
{
    const std::optional<String> text = readWholeFile(file);
    if (!text)
        return std::nullopt;
    Variant json;
    if (!JSON::parse(*text, json).ok)
        return std::nullopt;
    return json;
}

/** A file name without its extension (the text before the last '.', when that is not the first
    character). */
String baseName(const File& file) { return file.getFileName(false); }

bool isAsciiSpace(uint32_t c) { return c == ' ' || (c >= 9 && c <= 13); }

String trimWhiteSpace(const String& s)
{
    if (s.isNull())
        return s;
    int64_t start = 0;
    int64_t end = s.getLength();
    while (start < end && isAsciiSpace(s.codePointAt(start)))
        ++start;
    while (end > start && isAsciiSpace(s.codePointAt(end - 1)))
        --end;
    return s.substring(start, end);
}

String removeCharacters(const String& s, const char* characters)
{
    std::string out;
    const char* bytes = s.toUTF8();
    if (bytes == nullptr)
        return String::fromUTF8("");
    for (const char* p = bytes; *p != 0; ++p)
        if (std::strchr(characters, *p) == nullptr)
            out.push_back(*p);
    return String::fromUTF8(out.c_str());
}

/** The value stored under key in a metadata map, or the null Variant. */
const Variant& entryOf(const HashMap<String, Variant>& map, const String& key)
{
    const auto* entry = map.findEntry(key);
    return entry != nullptr ? entry->value : Variant::nullValue;
}

Variant emptyBindingsObject()
{
    Variant object = Variant::makeEmpty(Variant::objectKind);
    object.getObject()->setProperty(names().cc, Variant::makeEmpty(Variant::arrayKind));
    object.getObject()->setProperty(names().pc, Variant::makeEmpty(Variant::arrayKind));
    return object;
}

float clampUnit(float v) { return std::clamp(v, 0.0f, 1.0f); }
} // namespace

// ---- fixed names ----------------------------------------------------------------------------------

const String& AudioApplicationCore::sessionMetadataMemberName() { return names().sessionMetadata; }

const String& AudioApplicationCore::midiBindingsKey() { return names().midiBindings; }

const String& AudioApplicationCore::tempoKey() { return names().tempo; }

bool AudioApplicationCore::fileHasExtension(const File& file, const String& extension)
{
    if (extension.isNull() || extension.isEmpty())
        return false;
    const String name = file.getFileName();
    const int64_t dot = name.lastIndexOfCharacter('.');
    if (dot < 0)
        return false;
    const bool withDot = extension.startsWithCharacter('.');
    return name.substringFrom(withDot ? dot : dot + 1) == extension;
}

String AudioApplicationCore::cleanLegacyName(const String& name)
{
    // The rule of the toolkit's legal file names, so that converted names stay what they always
    // were: these characters go, and a name over 128 characters keeps its start and, when it has
    // a short one, its extension.
    String s = removeCharacters(trimWhiteSpace(name), "\"#@,;:<>*^|?\\/");
    const int64_t maxLength = 128;
    const int64_t length = s.getLength();
    if (length > maxLength)
    {
        const int64_t lastDot = s.lastIndexOfCharacter('.');
        if (lastDot > std::max<int64_t>(0, length - 12))
            s = s.substring(0, maxLength - (length - lastDot)).concatenate(s.substringFrom(lastDot));
        else
            s = s.substring(0, maxLength);
    }

    int64_t start = 0;
    while (start < s.getLength() && s.codePointAt(start) == '.')
        ++start;
    return start > 0 ? s.substringFrom(start) : s;
}

// ---- undo -----------------------------------------------------------------------------------------

AudioApplicationCore::UndoRedoHandler::UndoRedoHandler(AudioApplicationCore& owner) : application(&owner) {}

AudioApplicationCore::UndoRedoHandler::~UndoRedoHandler() = default;

void AudioApplicationCore::UndoRedoHandler::push(const Action& action)
{
    const std::lock_guard<std::mutex> lock(historyLock);
    AbstractUndoRedoHandler::push(action);
}

bool AudioApplicationCore::UndoRedoHandler::canUndo() const
{
    const std::lock_guard<std::mutex> lock(historyLock);
    return AbstractUndoRedoHandler::canUndo();
}

bool AudioApplicationCore::UndoRedoHandler::canRedo() const
{
    const std::lock_guard<std::mutex> lock(historyLock);
    return AbstractUndoRedoHandler::canRedo();
}

bool AudioApplicationCore::UndoRedoHandler::undo() { return replayStep(true); }

bool AudioApplicationCore::UndoRedoHandler::redo() { return replayStep(false); }

bool AudioApplicationCore::UndoRedoHandler::replayStep(bool back)
{
    // The step is taken under the history's lock, the replay outside it (under the state lock
    // only), so that the lock a gesture takes is never held while the host hears of a change.
    const std::lock_guard<std::recursive_mutex> state(application->stateLock);
    Action action;
    {
        const std::lock_guard<std::mutex> lock(historyLock);
        if (!(back ? stepBack(action) : stepForward(action)))
            return false;
    }
    if (back)
        undoAction(action);
    else
        redoAction(action);
    return true;
}

void AudioApplicationCore::UndoRedoHandler::clear()
{
    const std::lock_guard<std::mutex> lock(historyLock);
    AbstractUndoRedoHandler::clear();
}

void AudioApplicationCore::UndoRedoHandler::beginParameterGesture(int index)
{
    Action action;
    action.type = Variant::fromString(names().parameterType);
    action.subject = Variant(static_cast<int32_t>(index));
    action.oldValue = Variant::fromDouble(application->getHostParameterValue(index));
    action.newValue = Variant::fromDouble(0.0);
    const std::lock_guard<std::mutex> lock(historyLock);
    openGestures.set(index, action);
}

void AudioApplicationCore::UndoRedoHandler::endParameterGesture(int index)
{
    const double newValue = application->getHostParameterValue(index);
    const std::lock_guard<std::mutex> lock(historyLock);
    Action* open = openGestures.get(index);
    if (open == nullptr)
        return;
    Action action = *open;
    openGestures.remove(index);
    action.newValue = Variant::fromDouble(newValue);
    AbstractUndoRedoHandler::push(action);
}

int AudioApplicationCore::UndoRedoHandler::getOpenGestureCount() const
{
    const std::lock_guard<std::mutex> lock(historyLock);
    return openGestures.getCount();
}

void AudioApplicationCore::UndoRedoHandler::replay(const Action& action, const Variant& value)
{
    if (action.type.isString() && action.type.getString() == names().parameterType)
    {
        const int index = action.subject.getInt();
        if (action.subject.isInt() && index >= 0 && index < application->getHostParameterCount())
        {
            const double v = value.isDouble() ? value.getDouble() : static_cast<double>(value.getInt());
            if (std::isfinite(v))
                application->setHostParameterValueNotifyingHost(index, static_cast<float>(v));
        }
    }
    else if (action.type.isString() && action.type.getString() == names().metadataType)
    {
        application->setProgramMetadata(action.subject.getString(), value);
    }
}

void AudioApplicationCore::UndoRedoHandler::undoAction(const Action& action) { replay(action, action.oldValue); }

void AudioApplicationCore::UndoRedoHandler::redoAction(const Action& action) { replay(action, action.newValue); }

// ---- construction ------------------------------------------------------------------------------------

AudioApplicationCore::AudioApplicationCore(const AudioApplicationDescriptor* applicationDescriptor)
    : descriptor(applicationDescriptor), bankAggregator(applicationDescriptor), undoHandler(*this)
{
}

AudioApplicationCore::~AudioApplicationCore() { midiLearnHandler.reset(); }

// ---- host parameters ----------------------------------------------------------------------------------

void AudioApplicationCore::hostParametersCreated(int count)
{
    const ScopedStateLock lock(stateLock);
    hostParameterCountSeen = std::max(count, 0);
    changedParameterWords = (hostParameterCountSeen + 31) / 32;
    changedParameters = std::make_unique<std::atomic<uint32_t>[]>(static_cast<size_t>(std::max(changedParameterWords, 1)));
    for (int w = 0; w < std::max(changedParameterWords, 1); ++w)
        changedParameters[w].store(0, std::memory_order_relaxed);
}

void AudioApplicationCore::hostParameterChanged(int index, float value)
{
    if (changedParameters != nullptr && index >= 0 && index < hostParameterCountSeen)
        changedParameters[index / 32].fetch_or(1u << (index % 32), std::memory_order_acq_rel);
    applyHostParameter(index, value);
}

void AudioApplicationCore::hostParameterGestureChanged(int index, bool starting)
{
    if (starting)
        undoHandler.beginParameterGesture(index);
    else
        undoHandler.endParameterGesture(index);
}

void AudioApplicationCore::synchroniseWithHost()
{
    const ScopedStateLock lock(stateLock);
    if (changedParameters != nullptr)
    {
        Program* program = nullptr;
        if (bankAggregator.defaultBankIndex >= 0 && bankAggregator.defaultBankIndex < bankAggregator.banks.getCount())
            program = bankAggregator.banks[bankAggregator.defaultBankIndex].getProgram(
                bankAggregator.banks[bankAggregator.defaultBankIndex].currentIndex);

        const int hostCount = std::min(hostParameterCountSeen, getHostParameterCount());
        for (int w = 0; w < changedParameterWords; ++w)
        {
            uint32_t bits = changedParameters[w].exchange(0, std::memory_order_acq_rel);
            while (bits != 0)
            {
                const int bit = __builtin_ctz(bits);
                bits &= bits - 1;
                const int index = w * 32 + bit;
                if (program != nullptr && index < hostCount && index < program->getParameterCount())
                    program->setValue(index, getHostParameterValue(index));
            }
        }
    }

    if (programBindingsChanged.load(std::memory_order_acquire))
        writeProgramBindings();
}

ProgramBank* AudioApplicationCore::getActiveBank()
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    const int index = bankAggregator.defaultBankIndex;
    if (index < 0 || index >= bankAggregator.banks.getCount())
        return nullptr;
    return &bankAggregator.banks[index];
}

Program* AudioApplicationCore::getActiveProgram()
{
    const ScopedStateLock lock(stateLock);
    ProgramBank* bank = getActiveBank();
    return bank != nullptr ? bank->getProgram(bank->currentIndex) : nullptr;
}

// ---- programs and banks ----------------------------------------------------------------------------------

void AudioApplicationCore::selectProgramByName(const String& name, bool force)
{
    const ScopedStateLock lock(stateLock);
    ProgramBank* bank = getActiveBank();
    if (bank == nullptr)
        return;
    const int index = bank->indexOfProgram(name);
    if (index >= 0)
        selectProgram(index, force);
}

void AudioApplicationCore::selectProgram(int index, bool force)
{
    const ScopedStateLock lock(stateLock);
    ProgramBank* bank = getActiveBank();
    if (bank == nullptr || index < 0 || index >= bank->getProgramCount())
        return;
    if (!force && index == bank->currentIndex)
        return;
    bank->currentIndex = index;
    applyCurrentProgram();
    currentProgramChanged();
}

void AudioApplicationCore::selectBankByName(const String& name, bool apply)
{
    const ScopedStateLock lock(stateLock);
    const int index = bankAggregator.indexOfBank(name);
    if (index >= 0)
        selectBank(index, apply);
}

void AudioApplicationCore::selectBank(int index, bool apply)
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    if (index == bankAggregator.defaultBankIndex || index < 0 || index >= bankAggregator.banks.getCount())
        return;
    bankAggregator.defaultBankIndex = index;
    if (apply)
        applyCurrentProgram();
    currentProgramChanged();
}

ProgramBankAggregator& AudioApplicationCore::getBankAggregator() { return bankAggregator; }

Result AudioApplicationCore::upgradeProgram(Program& program) { return migrateProgram(program); }

Result AudioApplicationCore::upgradeBank(ProgramBank& bank) { return migrateBank(bank); }

Program::UnmatchedHandler* AudioApplicationCore::getUnknownParameterHandler() { return nullptr; }

void AudioApplicationCore::resetProcessing() { resetUnits(); }

void AudioApplicationCore::upgradeAllBanks()
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    for (int i = 0; i < bankAggregator.banks.getCount(); ++i)
        upgradeBank(bankAggregator.banks[i]);
}

void AudioApplicationCore::applyProgramBindings(const Program& program)
{
    if (midiLearnHandler == nullptr)
        return;
    const ParametricComponent::Metadata* entry = program.findMetadata(names().midiBindings);
    if (entry == nullptr)
        return;

    const Variant& value = entry->value;
    // A program whose bindings were all removed carries an object without "CC" and "PC" (that is
    // what the handler writes for empty tables): it has no program-scope bindings, exactly like a
    // null value, instead of keeping the previous program's.
    const bool empty = value.isNull() || (value.isObject() && !hasJsonMember(value, names().cc) && !hasJsonMember(value, names().pc));
    if (empty)
        midiLearnHandler->fromJson(emptyBindingsObject(), true);
    else
        midiLearnHandler->fromJson(value, true);
}

void AudioApplicationCore::applyCurrentProgram()
{
    const ScopedStateLock lock(stateLock);
    Program* program = getActiveProgram();
    if (program == nullptr)
        return;

    const int count = std::min(program->getParameterCount(), getHostParameterCount());
    for (int i = 0; i < count; ++i)
    {
        const float value = program->getParameter(i).value;
        if (!std::isfinite(value))
            continue;
        // The mark goes first: a host change that arrives after the value was set marks the
        // parameter again, so the program follows the host's latest value.
        if (changedParameters != nullptr && i < hostParameterCountSeen)
            changedParameters[i / 32].fetch_and(~(1u << (i % 32)), std::memory_order_acq_rel);
        setHostParameterValue(i, value);
        applyHostParameter(i, value);
    }

    // The hooks see a copy of the entries, so that one of them may change the program's metadata.
    std::vector<std::pair<String, Variant>> entries;
    program->forEachMetadata([&entries](const ParametricComponent::Metadata& m) { entries.emplace_back(m.key, m.value); });
    for (const auto& [key, value] : entries)
        if (checkProgramMetadata(key, value).ok)
            programMetadataChanged(key, value);

    applyProgramBindings(*program);
    undoHandler.clear();
}

void AudioApplicationCore::storeProgram(Program& program)
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    const FixedNames& n = names();

    if (program.bank == n.defaultName)
        program.bank = n.userPresets;
    if (program.name == n.defaultName && !program.readOnly)
        program.setName(n.userPreset);

    const int bankIndex = bankAggregator.indexOfBank(program.bank);
    if (bankIndex >= 0)
    {
        bankAggregator.defaultBankIndex = bankIndex;
        ProgramBank& bank = bankAggregator.banks[bankIndex];
        const int existing = bank.indexOfProgram(program.name);
        if (existing >= 0)
        {
            bank.currentIndex = existing;
            bank.getProgram(existing)->copyValuesFrom(program);
            return;
        }
        program.readOnly = false;
        program.unsaved = true;
        bank.addProgram(program, true);
        return;
    }

    program.readOnly = false;
    program.unsaved = true;
    ProgramBank* bank = getActiveBank();
    if (bank == nullptr)
    {
        // No bank at all: the program starts one of its own.
        ProgramBank fresh(program.bank.isNull() || program.bank.isEmpty() ? n.userPresets : program.bank, program, descriptor);
        bankAggregator.setBank(fresh, true);
        return;
    }
    while (bank->indexOfProgram(program.name) >= 0)
        program.setName(program.name.concatenate(n.suffix));
    bank->addProgram(program, true);
}

void AudioApplicationCore::putDefaultBank(const Program& defaultProgram)
{
    bankAggregator.setBank(ProgramBank(names().defaultName, defaultProgram, descriptor), true);
}

void AudioApplicationCore::chooseDefaultBank(const String& defaultBankName, const Program& defaultProgram)
{
    const int index = bankAggregator.indexOfBank(defaultBankName);
    if (index >= 0)
        bankAggregator.defaultBankIndex = index;
    else
        putDefaultBank(defaultProgram);
}

void AudioApplicationCore::loadBankFiles(const String& folder, const String& extension, const String& defaultBankName,
                                         const Program& defaultProgram)
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    const File directory = folderAt(folder);
    if (!directory.isDirectory())
    {
        putDefaultBank(defaultProgram);
        return;
    }

    const Array<File> files = matchingFiles(directory, extension, true);
    for (int i = 0; i < files.getCount(); ++i)
    {
        const std::optional<Variant> json = readJsonFile(files[i]);
        if (!json)
            continue;
        ProgramBank bank(names().defaultName, defaultProgram, descriptor);
        if (!bank.fromJson(*json, getUnknownParameterHandler()).ok)
            continue;
        bank.sortPrograms();
        bankAggregator.setBank(bank, false);
    }

    chooseDefaultBank(defaultBankName, defaultProgram);
}

void AudioApplicationCore::loadProgramFiles(const String& folder, const String& extension, const String& defaultBankName,
                                            const Program& defaultProgram)
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    const File directory = folderAt(folder);
    if (!directory.isDirectory())
    {
        putDefaultBank(defaultProgram);
        return;
    }

    const Array<File> folders = listFolder(directory, true);
    for (int f = 0; f < folders.getCount(); ++f)
    {
        const File& bankFolder = folders[f];
        const String folderName = bankFolder.getFileName();
        if (!bankFolder.isDirectory() || folderName.startsWithCharacter('.'))
            continue;

        ProgramBank bank(folderName, defaultProgram, descriptor);
        const Array<File> files = matchingFiles(bankFolder, extension, true);
        for (int i = 0; i < files.getCount(); ++i)
        {
            const File& file = files[i];
            const std::optional<Variant> json = readJsonFile(file);
            if (!json)
                continue;
            Program program(defaultProgram);
            if (!program.fromJson(*json, getUnknownParameterHandler()).ok)
                continue;

            const String fileName = baseName(file);
            if (!(program.name == fileName))
            {
                printLine(String::fromUTF8("Loaded program file '") + fileName + String::fromUTF8("' with mismatched name '") + program.name
                          + String::fromUTF8("'. Correcting... "));
                program.setName(fileName);
            }
            if (!(program.bank == folderName))
            {
                printLine(String::fromUTF8("Loaded program file from folder '") + folderName
                          + String::fromUTF8("' with mismatched bank name '") + program.bank + String::fromUTF8("'. Correcting... "));
                program.bank = folderName;
            }

            // The bank stamps its own version on the copy; the program keeps the one it was read
            // with.
            const int32_t readVersion = program.version;
            bank.addProgram(program, false);
            const int stored = bank.indexOfProgram(program.name);
            if (Program* copy = bank.getProgram(stored))
                copy->version = readVersion;
        }

        bank.sortPrograms();
        bankAggregator.setBank(bank, false);

        // Storing copies the bank, which stamps the versions again: give them back.
        const int storedBank = bankAggregator.indexOfBank(folderName);
        if (storedBank >= 0)
        {
            ProgramBank& target = bankAggregator.banks[storedBank];
            for (int i = 0; i < target.getProgramCount() && i < bank.getProgramCount(); ++i)
                target.getProgram(i)->version = bank.getProgram(i)->version;
        }
    }

    chooseDefaultBank(defaultBankName, defaultProgram);
}

Result AudioApplicationCore::convertBankFilesToProgramFiles(const String& bankFolder, const String& bankExtension,
                                                            const String& programFolder, const String& programExtension,
                                                            const Program& defaultProgram)
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    const FixedNames& n = names();
    const File banksDirectory = folderAt(bankFolder);
    if (!banksDirectory.isDirectory())
        return success();

    const File programsDirectory(programFolder);
    std::vector<String> written;
    const auto writtenNow = [&written](const File& file) {
        return std::any_of(written.begin(), written.end(), [&file](const String& p) { return p == file.getFullPath(); });
    };

    const Array<File> bankFiles = matchingFiles(banksDirectory, bankExtension, false);
    for (int e = 0; e < bankFiles.getCount(); ++e)
    {
        const std::optional<Variant> json = readJsonFile(bankFiles[e]);
        if (!json)
            continue;
        ProgramBank bank(n.defaultName, defaultProgram, descriptor);
        if (!bank.fromJson(*json, getUnknownParameterHandler()).ok)
            continue;

        String folderName = bank.name == n.defaultName ? n.userPresets : cleanLegacyName(bank.name);
        if (folderName.isEmpty())
            folderName = n.userPresets;

        File bankDirectory;
        if (!joinConfined(programsDirectory, folderName, bankDirectory).ok)
        {
            const String path = programsDirectory.getFullPath() + File::getSeparatorString() + folderName;
            printLine(String::fromUTF8("Error creating program file '") + path + String::fromUTF8("' - quitting process."));
            return Result(false, String::fromUTF8("Error creating program folder '") + path + String::fromUTF8("'"));
        }
        bankDirectory.createDirectory();

        for (int p = 0; p < bank.getProgramCount(); ++p)
        {
            Program copy(*bank.getProgram(p));
            String fileName = copy.name == n.defaultName ? n.userPreset : cleanLegacyName(copy.name);
            if (fileName.isEmpty())
                fileName = n.userPreset;
            copy.bank = folderName;

            // Two legacy programs whose names clean to one file name never share a file: a file
            // written by this conversion, or an existing file with other content, makes the name
            // take " 2". An existing file with the very same content is written again, so a
            // conversion that is run twice makes no copies.
            File target;
            String text;
            for (;;)
            {
                copy.setName(fileName);
                Variant object = Variant::makeEmpty(Variant::objectKind);
                copy.toJson(object);
                text = JSON::write(object);
                const String leaf = fileName + String::fromUTF8(".") + programExtension;
                if (!joinConfined(bankDirectory, leaf, target).ok)
                    break;
                bool taken = writtenNow(target);
                if (!taken && target.exists())
                {
                    const std::optional<String> existing = readWholeFile(target);
                    taken = !existing || !(*existing == text);
                }
                if (!taken)
                    break;
                fileName = fileName.concatenate(n.suffix);
            }

            const Result result = target.isNull() ? Result(false, "Refused file name") : target.replaceWithText(text);
            const String path =
                target.isNull() ? bankDirectory.getFullPath() + File::getSeparatorString() + fileName : target.getFullPath();
            if (!result.ok)
            {
                printLine(String::fromUTF8("Error creating program file '") + path + String::fromUTF8("' - quitting process."));
                return Result(false, String::fromUTF8("Error creating program file '") + path + String::fromUTF8("': ") + result.message);
            }
            written.push_back(target.getFullPath());
            printLine(String::fromUTF8("Created program file: ") + path);
        }
    }
    return success();
}

// ---- metadata -----------------------------------------------------------------------------------------------

void AudioApplicationCore::putSessionMetadata(const String& key, const Variant& value)
{
    const ScopedStateLock lock(stateLock);
    sessionMetadata.set(key, value);
}

void AudioApplicationCore::putGlobalMetadata(const String& key, const Variant& value)
{
    const ScopedStateLock lock(stateLock);
    globalMetadata.set(key, value);
}

const Variant& AudioApplicationCore::getProgramMetadata(const String& key)
{
    const ScopedStateLock lock(stateLock);
    Program* program = getActiveProgram();
    return program != nullptr ? program->metadataValue(key) : Variant::nullValue;
}

Result AudioApplicationCore::setProgramMetadata(const String& key, const Variant& value)
{
    const ScopedStateLock lock(stateLock);
    Result checked = checkProgramMetadata(key, value);
    if (!checked.ok)
        return checked;
    if (Program* program = getActiveProgram())
        program->setMetadataValue(key, value);
    programMetadataChanged(key, value);
    return checked;
}

Result AudioApplicationCore::setProgramMetadataUndoable(const String& key, const Variant& value)
{
    const ScopedStateLock lock(stateLock);
    const Variant oldValue = getProgramMetadata(key);
    Result result = setProgramMetadata(key, value);
    if (result.ok)
    {
        UndoRedoHandler::Action action;
        action.type = Variant::fromString(names().metadataType);
        action.subject = Variant::fromString(key);
        action.oldValue = oldValue;
        action.newValue = value;
        undoHandler.push(action);
    }
    return result;
}

Result AudioApplicationCore::setCheckedEntry(HashMap<String, Variant>& map, const String& key, const Variant& value,
                                             Result (AudioApplicationCore::*check)(const String&, const Variant&),
                                             void (AudioApplicationCore::*changed)(const String&, const Variant&))
{
    const ScopedStateLock lock(stateLock);
    Result checked = (this->*check)(key, value);
    if (checked.ok)
    {
        map.set(key, value);
        (this->*changed)(key, value);
    }
    return checked;
}

const Variant& AudioApplicationCore::getSessionMetadata(const String& key)
{
    const ScopedStateLock lock(stateLock);
    return entryOf(sessionMetadata, key);
}

Result AudioApplicationCore::setSessionMetadata(const String& key, const Variant& value)
{
    return setCheckedEntry(sessionMetadata, key, value, &AudioApplicationCore::checkSessionMetadata,
                           &AudioApplicationCore::sessionMetadataChanged);
}

const Variant& AudioApplicationCore::getGlobalMetadata(const String& key)
{
    const ScopedStateLock lock(stateLock);
    return entryOf(globalMetadata, key);
}

Result AudioApplicationCore::setGlobalMetadata(const String& key, const Variant& value)
{
    return setCheckedEntry(globalMetadata, key, value, &AudioApplicationCore::checkGlobalMetadata,
                           &AudioApplicationCore::globalMetadataChanged);
}

// ---- state ----------------------------------------------------------------------------------------------------

String AudioApplicationCore::createStateText()
{
    const ScopedStateLock lock(stateLock);
    Variant object = Variant::makeEmpty(Variant::objectKind);
    if (Program* program = getActiveProgram())
        program->toJson(object);

    if (!sessionMetadata.isEmpty())
    {
        Variant session = Variant::makeEmpty(Variant::objectKind);
        NamedVariantArray* members = session.getObject();
        sessionMetadata.forEachEntry([members](const HashMap<String, Variant>::Entry& e) { members->setProperty(e.key, e.value); });
        object.getObject()->setProperty(names().sessionMetadata, session);
    }
    return JSON::write(object);
}

std::vector<char> AudioApplicationCore::createStateChunk()
{
    const String text = createStateText();
    const char* bytes = text.toUTF8();
    const size_t size = bytes != nullptr ? std::strlen(bytes) : 0;
    std::vector<char> chunk(bytes, bytes + size);
    chunk.push_back(0);
    return chunk;
}

Result AudioApplicationCore::readStateProgram(const Variant& json, Program& program)
{
    const Result read = program.fromJson(json, getUnknownParameterHandler());
    if (!read.ok)
        return read;
    return upgradeProgram(program);
}

Result AudioApplicationCore::restoreState(const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    if (bytes == nullptr || size < 2 || size > static_cast<size_t>(INT32_MAX))
        return Result(false, "State refused: not a state chunk.");
    if (bytes[0] != '{' || bytes[size - 1] != 0 || bytes[size - 2] != '}')
        return Result(false, "State refused: not a state chunk.");
    if (!isValidUTF8(bytes, static_cast<int32_t>(size - 1), true))
        return Result(false, "State refused: not UTF-8 text.");

    Variant json;
    const Result parsed = JSON::parse(String::fromUTF8Bytes(bytes, static_cast<int64_t>(size - 1)), json);
    if (!parsed.ok)
        return parsed;

    const ScopedStateLock lock(stateLock);
    ProgramBank* bank = getActiveBank();
    if (bank == nullptr)
        return Result(false, "State refused: there is no bank to restore into.");

    // The whole chunk is checked before anything changes: a chunk whose program is refused leaves
    // the session entries as they were too.
    Program program(bank->templateProgram);
    const Result read = readStateProgram(json, program);
    if (!read.ok)
        return read;

    const Variant& session = jsonMember(json, names().sessionMetadata);
    if (const NamedVariantArray* members = session.getObject())
        for (int i = 0; i < members->getCount(); ++i)
            setSessionMetadata((*members)[i].name, (*members)[i].value);

    storeProgram(program);
    applyCurrentProgram();
    return success();
}

// ---- MIDI -----------------------------------------------------------------------------------------------------

void AudioApplicationCore::dispatchMidiMessage(uint8_t status, uint8_t data1, uint8_t data2)
{
    const int type = status & 0xF0;
    if (type != 0xB0 && type != 0xC0)
        return;
    const int32_t kind = type == 0xB0 ? MidiBinding::KindCC : MidiBinding::KindPC;
    if (midiLearnHandler != nullptr && midiLearnHandler->captureLearnMessage(kind, status & 0x0F, data1 & 0x7F, data2 & 0x7F))
        return;
    if (kind == MidiBinding::KindCC)
        handleControlChange(data1 & 0x7F, data2 & 0x7F);
    else
        handleProgramChange(data1 & 0x7F);
}

void AudioApplicationCore::handleControlChange(int number, int value)
{
    if (midiLearnHandler == nullptr || number < 0 || number > 127)
        return;
    const MidiLearnHandler::BindingsReader reader(*midiLearnHandler);
    const auto n = static_cast<uint8_t>(number);
    if (!reader.hasCCBindings(n))
        return;

    const float v = clampUnit(static_cast<float>(value) / 127.0f);
    const MidiBindingSet& bindings = reader.getCCBindings(n);
    for (int i = 0; i < bindings.getCount(); ++i)
    {
        const MidiBinding& binding = bindings[i];
        if (isGlobalMidiAction(binding.target))
            performGlobalAction(binding);
        else if (binding.tap)
            handleTap(binding);
        else if (binding.target >= 0 && binding.target < getHostParameterCount())
        {
            const float x = binding.min + (binding.max - binding.min) * v;
            if (std::isfinite(x))
                setHostParameterValueNotifyingHost(binding.target, clampUnit(x));
        }
    }
}

void AudioApplicationCore::handleProgramChange(int number)
{
    if (midiLearnHandler == nullptr || number < 0 || number > 127)
        return;
    const MidiLearnHandler::BindingsReader reader(*midiLearnHandler);
    const auto n = static_cast<uint8_t>(number);
    if (!reader.hasPCBindings(n))
        return;

    const MidiBindingSet& bindings = reader.getPCBindings(n);
    for (int i = 0; i < bindings.getCount(); ++i)
    {
        const MidiBinding& binding = bindings[i];
        if (isGlobalMidiAction(binding.target))
            performGlobalAction(binding);
        else if (binding.tap)
            handleTap(binding);
        else if (binding.target >= 0 && binding.target < getHostParameterCount())
        {
            const float hi = std::max(binding.min, binding.max);
            const float lo = std::min(binding.min, binding.max);
            // The host parameter holds the value the current program follows; the audio thread
            // reads it instead of the program, which only control threads touch.
            const float current = getHostParameterValue(binding.target);
            const float x = current >= hi ? lo : hi;
            if (std::isfinite(x))
                setHostParameterValueNotifyingHost(binding.target, clampUnit(x));
        }
    }
}

void AudioApplicationCore::performGlobalAction(const MidiBinding& binding)
{
    PostedJob job;
    job.kind = PostedJob::GlobalAction;
    job.target = binding.target;
    job.scope = binding.scope;
    job.messageKind = binding.kind;
    job.number = binding.number;
    postJob(job);
}

void AudioApplicationCore::handleTap(const MidiBinding& binding)
{
    PostedJob job;
    job.kind = PostedJob::BindingTap;
    job.target = binding.target;
    job.scope = binding.scope;
    job.messageKind = binding.kind;
    job.number = binding.number;
    job.min = binding.min;
    job.max = binding.max;
    job.timeMs = currentTimeMillis();
    postJob(job);
}

bool AudioApplicationCore::postTapTempoJob(int64_t timeMs) noexcept
{
    PostedJob job;
    job.kind = PostedJob::TempoTap;
    job.target = TapTempo;
    job.timeMs = timeMs;
    return postJob(job);
}

int64_t AudioApplicationCore::currentTimeMillis() noexcept
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void AudioApplicationCore::armMidiLearn(int32_t scope, int32_t target, float min, float max, const Variant& data, bool tap,
                                        std::optional<MidiBindingMessage> sourceMessage)
{
    if (midiLearnHandler == nullptr)
        return;
    MidiBinding learn;
    learn.scope = scope;
    learn.target = target;
    learn.kind = MidiBinding::KindNone;
    learn.number = -1;
    learn.min = min;
    learn.max = max;
    learn.data = data;
    learn.tap = tap || target == TapTempo;

    MidiBinding replaced;
    if (sourceMessage)
    {
        replaced.target = target;
        replaced.kind = sourceMessage->kind;
        replaced.number = sourceMessage->number;
    }
    else
    {
        replaced.target = -1;
        replaced.kind = MidiBinding::KindNone;
        replaced.number = -1;
    }
    midiLearnHandler->armLearn(learn, replaced);
}

void AudioApplicationCore::midiLearnRequested(const MidiLearnRequest& request)
{
    if (request.scope != 0 && request.scope != 1)
        return;
    armMidiLearn(request.scope, request.target, request.min, request.max, request.data, request.tap);
}

void AudioApplicationCore::programBindingChanged(MidiLearnHandler& handler, const MidiBinding&, int32_t)
{
    if (&handler != midiLearnHandler.get())
        return;
    programBindingsChanged.store(true, std::memory_order_release);

    // The handler calls this under its own lock. The write-back needs the state lock, which a
    // restore on another thread may hold while it waits for the handler: only take it when it is
    // free; otherwise the next control-thread operation writes the bindings back.
    if (stateLock.try_lock())
    {
        writeProgramBindings();
        stateLock.unlock();
    }
}

void AudioApplicationCore::writeProgramBindings()
{
    programBindingsChanged.store(false, std::memory_order_release);
    if (midiLearnHandler == nullptr)
        return;
    const int bankIndex = bankAggregator.defaultBankIndex;
    if (bankIndex < 0 || bankIndex >= bankAggregator.banks.getCount())
        return;
    ProgramBank& bank = bankAggregator.banks[bankIndex];
    Program* program = bank.getProgram(bank.currentIndex);
    if (program == nullptr || program->findMetadata(names().midiBindings) == nullptr)
        return;
    Variant object = Variant::makeEmpty(Variant::objectKind);
    midiLearnHandler->toJson(object, true);
    program->setMetadataValue(names().midiBindings, object);
}

void AudioApplicationCore::setMidiLearnHandler(std::unique_ptr<MidiLearnHandler> handler)
{
    const ScopedStateLock lock(stateLock);
    if (handler == nullptr)
        return;
    if (midiLearnHandler != nullptr)
        midiLearnHandler->removeListener(this);
    midiLearnHandler = std::move(handler);
    midiLearnHandler->addListener(this);
}

// ---- jobs ------------------------------------------------------------------------------------------------------

bool AudioApplicationCore::postJob(const PostedJob& job) noexcept
{
    if (jobs.push(job))
        return true;
    droppedJobs.fetch_add(1, std::memory_order_relaxed);
    return false;
}

int AudioApplicationCore::dispatchPendingJobs()
{
    const ScopedStateLock lock(stateLock);
    if (midiLearnHandler != nullptr && midiLearnHandler->hasCapturedLearnMessage())
        midiLearnHandler->processCapturedLearn();
    synchroniseWithHost();

    int count = 0;
    PostedJob job;
    while (jobs.pop(job))
    {
        ++count;

        switch (job.kind)
        {
            case PostedJob::GlobalAction:
            {
                Variant data;
                if (midiLearnHandler != nullptr)
                    if (const std::optional<MidiBinding> binding =
                            midiLearnHandler->getBinding(job.scope, job.messageKind, job.target, job.number))
                        data = binding->data;
                globalActionJob(job.target, data);
                break;
            }
            case PostedJob::BindingTap: bindingTapJob(job.timeMs, job.min, job.max, job.target); break;
            case PostedJob::TempoTap: tapTempoJob(job.timeMs); break;
            default: break;
        }
    }
    return count;
}

void AudioApplicationCore::globalActionJob(int32_t target, const Variant& data)
{
    const ScopedStateLock lock(stateLock);
    switch (target)
    {
        case PresetNext: stepPreset(1); break;
        case PresetPrevious: stepPreset(-1); break;
        case PresetUserSelected: selectUserPreset(data); break;
        default: break;
    }
}

void AudioApplicationCore::stepPreset(int direction)
{
    ProgramBank* bank = getActiveBank();
    if (bank == nullptr)
        return;
    const int count = bank->getProgramCount();
    if (count <= 1)
        return;

    const int start = std::clamp(bank->currentIndex, 0, count - 1);
    int index = start;
    for (int visited = 0; visited < count; ++visited)
    {
        index = ((index + direction) % count + count) % count;
        if (!bank->getProgram(index)->name.equalsIgnoreCase(names().defaultName))
            break;
    }
    if (index == bank->currentIndex)
        return;

    if (Program* current = bank->getProgram(bank->currentIndex))
        current->resetToDefaults(false);
    selectProgram(index, false);
}

void AudioApplicationCore::selectUserPreset(const Variant& data)
{
    const FixedNames& n = names();
    const Variant& bankName = jsonMember(data, n.bank);
    const Variant& presetName = jsonMember(data, n.preset);
    if (!data.isObject() || !bankName.isString() || !presetName.isString())
        return;

    const String bankText = bankName.getString().equalsIgnoreCase(n.defaultName) ? n.userPresets : bankName.getString();
    const String presetText = presetName.getString().equalsIgnoreCase(n.defaultName) ? n.userPreset : presetName.getString();
    const int bankIndex = bankAggregator.indexOfBank(bankText);
    if (bankIndex < 0)
        return;
    const int programIndex = bankAggregator.banks[bankIndex].indexOfProgram(presetText);
    if (programIndex < 0)
        return;

    if (Program* current = getActiveProgram())
        current->resetToDefaults(false);
    bankAggregator.defaultBankIndex = bankIndex;
    selectProgram(programIndex, true);
}

void AudioApplicationCore::bindingTapJob(int64_t timeMs, float min, float max, int32_t target)
{
    if (!bindingTapDetector.addTap(timeMs))
        return;
    const double interval = bindingTapDetector.averageIntervalMs;
    double value = 0.0;
    if (interval > max)
        value = 1.0;
    else if (interval < min)
        value = 0.0;
    else if (max > min)
        value = (interval - min) / (static_cast<double>(max) - min);
    // min equal to max (with the interval on it) has no span to divide: the bottom of the range.
    if (!std::isfinite(value))
        return;
    if (target >= 0 && target < getHostParameterCount())
        setHostParameterValueNotifyingHost(target, clampUnit(static_cast<float>(value)));
}

void AudioApplicationCore::tapTempoJob(int64_t timeMs)
{
    if (!tempoTapDetector.addTap(timeMs))
        return;
    double bpm = 60000.0 / tempoTapDetector.averageIntervalMs;
    if (bpm > tempoTapDetector.minBpm)
        bpm = std::min(bpm, tempoTapDetector.maxBpm);
    else
        bpm = tempoTapDetector.minBpm;
    if (!std::isfinite(bpm))
        bpm = tempoTapDetector.maxBpm;

    // Rounded to one decimal through its text, in the "C" form whatever the locale.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof(text), bpm, std::chars_format::fixed, 1);
    double rounded = bpm;
    std::from_chars(text, written.ptr, rounded);

    setProgramMetadataUndoable(names().tempo, Variant::fromDouble(rounded));
}

// ---- hooks ----------------------------------------------------------------------------------------------------

void AudioApplicationCore::applyHostParameter(int, float) {}

Result AudioApplicationCore::checkProgramMetadata(const String&, const Variant&) { return success(); }

Result AudioApplicationCore::checkSessionMetadata(const String&, const Variant&) { return success(); }

Result AudioApplicationCore::checkGlobalMetadata(const String&, const Variant&) { return success(); }

void AudioApplicationCore::programMetadataChanged(const String&, const Variant&) {}
void AudioApplicationCore::sessionMetadataChanged(const String&, const Variant&) {}
void AudioApplicationCore::globalMetadataChanged(const String&, const Variant&) {}
void AudioApplicationCore::currentProgramChanged() {}
void AudioApplicationCore::resetUnits() {}
void AudioApplicationCore::sampleRateChanged(float) {}
void AudioApplicationCore::blockSizeChanged(int) {}
void AudioApplicationCore::releaseUnits() {}

Result AudioApplicationCore::migrateProgram(Program&) { return success(); }

Result AudioApplicationCore::migrateBank(ProgramBank&) { return success(); }

Result AudioApplicationCore::handleEvent(const Event& event)
{
    return Result(false, String::fromUTF8("Unsupported event").concatenate(String::fromUTF8(event.getName())));
}

// ---- tempo divisions ------------------------------------------------------------------------------------------

const Array<String>& getDelayTempoDivisionNames()
{
    static const Array<String> list = [] {
        Array<String> names;
        for (const char* name : { "1/32 T", "1/32",  "1/32 D", "1/16 T", "1/16", "1/16 D", "1/8 T", "1/8", "1/8 D", "1/4 T", "1/4",
                                  "1/4 D",  "1/2 T", "1/2",    "1/2 D",  "1 T",  "1",      "1 D",   "2 T", "2",     "2 D" })
            names.add(String::fromUTF8(name));
        return names;
    }();
    return list;
}

} // namespace Ostrum
