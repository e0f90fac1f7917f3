#include "framework/application/ProgramFiles.h"

#include "framework/core/DirectoryIterator.h"
#include "framework/core/FileStreams.h"
#include "framework/core/JSON.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace Ostrum
{

namespace
{
void printLine(const String& line)
{
    std::fputs(line.toUTF8() != nullptr ? line.toUTF8() : "", stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

/** The entries of a folder, without "." and "..", sorted (directories first, then names ignoring
    case) or in the order the file system gives them. Every name is joined to the folder through
    the confined join, so an entry that is a link leading out of the folder is not listed. */
Array<File> listFolder(const File& folder, bool sorted)
{
    Array<File> entries;
    DirectoryIterator it(folder);
    while (it.hasNext())
    {
        const String name = it.next().getFileName();
        File entry;
        if (name == String::fromUTF8(".") || name == String::fromUTF8("..") || !joinConfined(folder, name, entry).ok)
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
        if (!entries[i].isDirectory() && ProgramFiles::fileHasExtension(entries[i], extension))
            files.add(entries[i]);
    return files;
}

/** The whole text of a file, or nothing when it cannot be read or is larger than any program
    file (the folders read here hold files from anywhere, downloads among them). */
std::optional<String> readWholeFile(const File& file)
{
    if (!file.exists() || file.isDirectory() || file.getSize() > ProgramFiles::maximumFileBytes)
        return std::nullopt;
    FileInputStream in(file);
    if (!in.openedOk())
        return std::nullopt;
    String text = in.readRemainingAsString();
    if (!in.getStatus().ok)
        return std::nullopt;
    return text;
}

/** The JSON of a file, or nothing; a text the filter (when there is one) refuses is not parsed. */
std::optional<Variant> readJsonFile(const File& file, ProgramFiles::TextFilter acceptText = nullptr)
{
    const std::optional<String> text = readWholeFile(file);
    if (!text || (acceptText != nullptr && !acceptText(*text)))
        return std::nullopt;
    Variant json;
    if (!JSON::parse(*text, json).ok)
        return std::nullopt;
    return json;
}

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

/** The console line and the failure of a program file that cannot be written. */
Result writeFailure(const String& path, const String& reason)
{
    printLine(String::fromUTF8("Error creating program file '") + path + String::fromUTF8("' - quitting process."));
    return Result(false, String::fromUTF8("Error creating program file '") + path + String::fromUTF8("'") + reason);
}
} // namespace

ProgramFiles::ProgramFiles(ProgramStore& programStore, Program::UnmatchedHandler* unknownParameterHandler, TextFilter programText)
    : store(programStore), handler(unknownParameterHandler), acceptProgramText(programText)
{
}

bool ProgramFiles::fileHasExtension(const File& file, const String& extension)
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

String ProgramFiles::cleanLegacyName(const String& name)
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

std::optional<ProgramBank> ProgramFiles::readBankFile(const File& file, const Program& defaultProgram) const
{
    const std::optional<Variant> json = readJsonFile(file);
    if (!json)
        return std::nullopt;
    ProgramBank bank(ProgramStore::defaultName(), defaultProgram, store.getDescriptor());
    if (!bank.fromJson(*json, handler).ok)
        return std::nullopt;
    return bank;
}

void ProgramFiles::loadBankFiles(const String& folder, const String& extension, const String& defaultBankName,
                                 const Program& defaultProgram)
{
    const File directory = folderAt(folder);
    if (!directory.isDirectory())
    {
        store.putDefaultBank(defaultProgram);
        return;
    }

    const Array<File> files = matchingFiles(directory, extension, true);
    for (int i = 0; i < files.getCount(); ++i)
    {
        std::optional<ProgramBank> bank = readBankFile(files[i], defaultProgram);
        if (!bank)
            continue;
        bank->sortPrograms();
        store.getBanks().setBank(*bank, false);
    }

    store.chooseDefaultBank(defaultBankName, defaultProgram);
}

void ProgramFiles::loadProgramFiles(const String& folder, const String& extension, const String& defaultBankName,
                                    const Program& defaultProgram)
{
    const File directory = folderAt(folder);
    if (!directory.isDirectory())
    {
        store.putDefaultBank(defaultProgram);
        return;
    }

    ProgramBankAggregator& banks = store.getBanks();
    const Array<File> folders = listFolder(directory, true);
    for (int f = 0; f < folders.getCount(); ++f)
    {
        const File& bankFolder = folders[f];
        const String folderName = bankFolder.getFileName();
        if (!bankFolder.isDirectory() || folderName.startsWithCharacter('.'))
            continue;

        ProgramBank bank(folderName, defaultProgram, store.getDescriptor());
        const Array<File> files = matchingFiles(bankFolder, extension, true);
        for (int i = 0; i < files.getCount(); ++i)
            readProgramFile(files[i], folderName, defaultProgram, bank);

        bank.sortPrograms();
        banks.setBank(bank, false);

        // Storing copies the bank, which stamps the versions again: give them back.
        const int storedBank = banks.indexOfBank(folderName);
        if (storedBank >= 0)
        {
            ProgramBank& target = banks.banks[storedBank];
            for (int i = 0; i < target.getProgramCount() && i < bank.getProgramCount(); ++i)
                target.getProgram(i)->version = bank.getProgram(i)->version;
        }
    }

    store.chooseDefaultBank(defaultBankName, defaultProgram);
}

void ProgramFiles::readProgramFile(const File& file, const String& folderName, const Program& defaultProgram, ProgramBank& bank)
{
    const std::optional<Variant> json = readJsonFile(file, acceptProgramText);
    if (!json)
        return;
    Program program(defaultProgram);
    if (!program.fromJson(*json, handler).ok)
        return;

    const String fileName = file.getFileName(false);
    if (!(program.name == fileName))
    {
        printLine(String::fromUTF8("Loaded program file '") + fileName + String::fromUTF8("' with mismatched name '") + program.name
                  + String::fromUTF8("'. Correcting... "));
        program.setName(fileName);
    }
    if (!(program.bank == folderName))
    {
        printLine(String::fromUTF8("Loaded program file from folder '") + folderName + String::fromUTF8("' with mismatched bank name '")
                  + program.bank + String::fromUTF8("'. Correcting... "));
        program.bank = folderName;
    }

    // The bank stamps its own version on the copy; the program keeps the one it was read with.
    const int32_t readVersion = program.version;
    bank.addProgram(program, false);
    if (Program* copy = bank.getProgram(bank.indexOfProgram(program.name)))
        copy->version = readVersion;
}

Result ProgramFiles::convertBankFilesToProgramFiles(const String& bankFolder, const String& bankExtension, const String& programFolder,
                                                    const String& programExtension, const Program& defaultProgram)
{
    const File banksDirectory = folderAt(bankFolder);
    if (!banksDirectory.isDirectory())
        return Result(true, "OK");

    const File programsDirectory(programFolder);
    std::vector<String> written;
    const Array<File> bankFiles = matchingFiles(banksDirectory, bankExtension, false);
    for (int e = 0; e < bankFiles.getCount(); ++e)
    {
        const std::optional<ProgramBank> bank = readBankFile(bankFiles[e], defaultProgram);
        if (!bank)
            continue;
        const Result converted = convertBank(*bank, programsDirectory, programExtension, written);
        if (!converted.ok)
            return converted;
    }
    return Result(true, "OK");
}

Result ProgramFiles::convertBank(const ProgramBank& bank, const File& programsDirectory, const String& programExtension,
                                 std::vector<String>& written)
{
    const String& defaultName = ProgramStore::defaultName();
    String folderName = bank.name == defaultName ? ProgramStore::userPresetsBankName() : cleanLegacyName(bank.name);
    if (folderName.isEmpty())
        folderName = ProgramStore::userPresetsBankName();

    File bankDirectory;
    if (!joinConfined(programsDirectory, folderName, bankDirectory).ok)
    {
        const String path = programsDirectory.getFullPath() + File::getSeparatorString() + folderName;
        printLine(String::fromUTF8("Error creating program file '") + path + String::fromUTF8("' - quitting process."));
        return Result(false, String::fromUTF8("Error creating program folder '") + path + String::fromUTF8("'"));
    }
    bankDirectory.createDirectory();

    const auto writtenNow = [&written](const File& file) {
        return std::any_of(written.begin(), written.end(), [&file](const String& p) { return p == file.getFullPath(); });
    };

    for (int p = 0; p < bank.getProgramCount(); ++p)
    {
        Program copy(*bank.getProgram(p));
        String fileName = copy.name == defaultName ? ProgramStore::userPresetName() : cleanLegacyName(copy.name);
        if (fileName.isEmpty())
            fileName = ProgramStore::userPresetName();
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
            fileName = fileName.concatenate(ProgramStore::takenNameSuffix());
        }

        if (target.isNull())
            return writeFailure(bankDirectory.getFullPath() + File::getSeparatorString() + fileName,
                                String::fromUTF8(": Refused file name"));
        const Result result = target.replaceWithText(text);
        if (!result.ok)
            return writeFailure(target.getFullPath(), String::fromUTF8(": ") + result.message);
        written.push_back(target.getFullPath());
        printLine(String::fromUTF8("Created program file: ") + target.getFullPath());
    }
    return Result(true, "OK");
}

} // namespace Ostrum
