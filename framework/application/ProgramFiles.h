#pragma once

#include "framework/application/ProgramStore.h"
#include "framework/application/units/Program.h"
#include "framework/core/File.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Ostrum
{

/** Programs and banks on disk, read into (and converted for) a program store: files that each
    hold one bank, folders of banks with one program per file, and the one-time conversion of
    legacy bank files into that folder layout.

    Files that cannot be read or parsed, or that the readers refuse, are skipped without a
    message; name corrections and created files are reported on the standard output. Every
    program and bank read from a file hands what it does not hold to the unknown-parameter
    handler given here (none is allowed). The owner holds its state lock around each call. */
class ProgramFiles
{
public:
    /** Tells whether a program file's text is to be read at all. */
    using TextFilter = bool (*)(const String& text);

    /** Files above this size are passed over unread. */
    static constexpr int64_t maximumFileBytes = int64_t{ 64 } << 20;

    /** programText, when given, passes over the program files whose text it refuses (bank files
        are not filtered). */
    ProgramFiles(ProgramStore& programStore, Program::UnmatchedHandler* unknownParameterHandler, TextFilter programText = nullptr);

    /** One bank per file with the extension, in name order; a bank replaces the one of its name
        or is appended. Then the bank named defaultBankName becomes current, or a "Default" bank
        holding defaultProgram. A missing folder gives only that "Default" bank. */
    void loadBankFiles(const String& folder, const String& extension, const String& defaultBankName, const Program& defaultProgram);

    /** One bank per sub-folder (hidden ones and those whose name begins with '.' passed over),
        one program per file with the extension: a program is named after its file and filed in
        its folder's bank, correcting (and reporting) names that differ. Then as loadBankFiles. */
    void loadProgramFiles(const String& folder, const String& extension, const String& defaultBankName, const Program& defaultProgram);

    /** Writes every program of every legacy bank file into the folder-per-bank layout of
        loadProgramFiles. Returns a failure as soon as a program file cannot be written (the
        conversion stops there, what was written stays); the caller moves the legacy folder away
        only on success. */
    Result convertBankFilesToProgramFiles(const String& bankFolder, const String& bankExtension, const String& programFolder,
                                          const String& programExtension, const Program& defaultProgram);

    /** True when the file's extension (the text after the last '.' of its name) equals extension
        exactly; an extension given with its dot is compared with the dot. */
    static bool fileHasExtension(const File& file, const String& extension);

    /** The file name rule of legacy conversion: white space cut from both ends, the characters
        " # @ , ; : < > * ^ | ? \ / removed, a name over 128 characters shortened (keeping a short
        extension), then every '.' at the start removed. May give the empty text. */
    static String cleanLegacyName(const String& name);

private:
    /** A bank file read into a bank named "Default" whose template is defaultProgram; nothing
        when the file cannot be read, does not parse or is refused. */
    std::optional<ProgramBank> readBankFile(const File& file, const Program& defaultProgram) const;

    /** Files one program read from a bank folder into bank, as loadProgramFiles describes. */
    void readProgramFile(const File& file, const String& folderName, const Program& defaultProgram, ProgramBank& bank);

    /** Writes the programs of one legacy bank into its folder below programsDirectory. */
    Result convertBank(const ProgramBank& bank, const File& programsDirectory, const String& programExtension,
                       std::vector<String>& written);

    ProgramStore& store;
    Program::UnmatchedHandler* handler;
    TextFilter acceptProgramText;
};

} // namespace Ostrum
