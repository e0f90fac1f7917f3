// The profiles manager: its identity, the pack scan and its end. Loading is in PackLoading.cpp.
#include "Source/content/RigvaleProfilesManager.h"

#include "Source/content/MasterProgram.h"
#include "Source/content/PackLoadingTasks.h"
#include "framework/application/PluginProperties.h"
#include "framework/application/ProgramFiles.h"
#include "framework/core/DirectoryIterator.h"
#include "framework/core/FileStreams.h"
#include "framework/core/StringTokenizer.h"

using Ostrum::File;
using Ostrum::Result;
using Ostrum::String;

namespace
{
const char* const coreBankName = PluginProperties::coreBankName;

// The one pack that is always an amplifier pack, whatever its info file says.
const char* const alwaysAmpPackName = "VESTRA VX300";

/** The files of a folder that are not folders and carry the extension, in listing order. */
Ostrum::Array<File> filesWithExtension(const File& folder, const String& extension)
{
    Ostrum::Array<File> files;
    if (folder.getFullPath().isEmpty() || !folder.isDirectory())
        return files;
    Ostrum::DirectoryIterator it(folder);
    while (it.hasNext())
    {
        const File entry = it.next();
        if (!entry.isDirectory() && Ostrum::ProgramFiles::fileHasExtension(entry, extension))
            files.add(entry);
    }
    return files;
}

bool isUsableFile(const File& file) { return !file.getFullPath().isEmpty() && file.exists() && !file.isDirectory(); }
} // namespace

// ---- the pack banks' identity ------------------------------------------------------------------

RigvaleProfilesManager::ApplicationDescriptor::ApplicationDescriptor() : Ostrum::ApplicationDescriptor(false)
{
    setApplicationCode(Ostrum::makeFourCharacterCode("RGMN"));
    setName(String::fromUTF8("Rigvale - Mimeon"));
    setDescription(String::fromUTF8("Rigvale - Mimeon"));
    setManufacturer(PluginProperties::getInstance().getManufacturer());
    setVersionString(String::fromUTF8("2.0.1"));
    setParameterCount(160);
}

// ---- construction and the scan -----------------------------------------------------------------

RigvaleProfilesManager::RigvaleProfilesManager(const File& traces, const File& refs, const String& bank, const String& spare,
                                               const String& picture, const String& infoText, const PackPictureDecoder* decoder,
                                               int32_t productVersionNumber)
    : defaultProgram(MasterProgram::makePlaceholders())
    , tracesFolder(traces)
    , refsFolder(refs)
    , bankExtension(bank)
    , spareExtension(spare)
    , pictureExtension(picture)
    , infoExtension(infoText)
    , pictureDecoder(decoder)
    , productVersion(productVersionNumber)
    , scanResult(false, "Not initialized")
    ,
    // Built before the master program is filled, so the empty bank holds the placeholders.
    emptyBank(String::fromUTF8("Default"), defaultProgram, &ApplicationDescriptor::getInstance())
{
    MasterProgram::fill(defaultProgram);
    scanResult = scanPacks();
    createLoadingThreads();
    requestPackIndexesLoad();
}

RigvaleProfilesManager::~RigvaleProfilesManager()
{
    // Every thread is asked first, so that they all wind down together; each task polls the
    // request between its steps. A thread is never ended by force, and each is waited for to its
    // end here: its task uses the members that are destroyed after this body.
    for (int i = 0; i < loadThreads.getCount(); ++i)
        loadThreads[i]->stop(0);
    if (indexesThread != nullptr)
        indexesThread->stop(0);
    for (int i = 0; i < loadThreads.getCount(); ++i)
        loadThreads[i]->stop(-1);
    if (indexesThread != nullptr)
        indexesThread->stop(-1);
}

File RigvaleProfilesManager::packFile(const File& folder, const String& packName, const String& extension) const
{
    const String bare = extension.startsWithCharacter('.') ? extension.substringFrom(1) : extension;
    return folder.getChildFile(packName.concatenateUTF8(".").concatenate(bare));
}

void RigvaleProfilesManager::readInfoFile(ProgramBankReference& reference, const File& infoFile) const
{
    Ostrum::FileInputStream in(infoFile);
    const String text = in.readRemainingAsString();
    Ostrum::StringTokenizer tokens(text, String::fromUTF8(";;"));
    reference.info = tokens.hasMoreTokens() ? tokens.nextToken() : text;
    if (reference.name == String::fromUTF8(alwaysAmpPackName))
        reference.kind = Amp;
    else
        reference.kind = ProgramBankReference::kindFromText(tokens.hasMoreTokens() ? tokens.nextToken() : String::fromUTF8("artist"));
}

Result RigvaleProfilesManager::scanPacks()
{
    if (tracesFolder.getFullPath().isEmpty() || !tracesFolder.exists() || !tracesFolder.isDirectory())
        return Result(false, "Profiles folder does not exist");

    const String coreName = String::fromUTF8(coreBankName);
    Ostrum::Array<File> bankFiles;
    File coreBankFile;
    const Ostrum::Array<File> listed = filesWithExtension(tracesFolder, bankExtension);
    for (const File& file : listed)
    {
        if (coreBankFile.isNull() && file.getFileName(false).equalsIgnoreCase(coreName))
            coreBankFile = file;
        else
            bankFiles.add(file);
    }
    if (bankFiles.getCount() > 1)
        bankFiles.sort(File::CaseInsensitiveTypeAndNameWithoutExtensionComparator::getInstance(), 0, bankFiles.getCount() - 1);
    if (!coreBankFile.isNull())
        bankFiles.insert(0, coreBankFile);

    for (const File& bankFile : bankFiles)
    {
        // A pack is listed only with its picture and its info file.
        const String name = bankFile.getFileName(false);
        const File infoFile = packFile(tracesFolder, name, infoExtension);
        if (!isUsableFile(packFile(tracesFolder, name, pictureExtension)) || !isUsableFile(infoFile))
            continue;
        ProgramBankReference reference(bankFile, pictureDecoder);
        readInfoFile(reference, infoFile);
        references.add(reference);
    }

    Ostrum::Array<ProgramBankReference> advertised;
    for (const File& pictureFile : filesWithExtension(refsFolder, pictureExtension))
    {
        const String name = pictureFile.getFileName(false);
        if (findPackIndex(name) < 0)
            advertised.add(ProgramBankReference(name, String::fromUTF8(""), pictureFile, pictureDecoder));
    }
    if (advertised.getCount() > 1)
        advertised.sort(ProgramBankReference::NameComparator::getInstance(), 0, advertised.getCount() - 1);
    references.addArray(advertised);
    return Result(true, "OK");
}

int RigvaleProfilesManager::findPackIndex(const String& name) const
{
    if (name.isNull())
        return -1;
    for (int i = 0; i < references.getCount(); ++i)
        if (references[i].name == name)
            return i;
    return -1;
}
