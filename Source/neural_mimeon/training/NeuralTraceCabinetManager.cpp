/*
 * Lists a folder's package files once, at construction, and loads a package the first time its
 * name is asked for. An index found in names also selects the matching entry, which holds the load
 * state, the refusal and the position in cabinets. The search needs no lock because names does not
 * change after construction; the entry is read and changed under the lock. getCabinet keeps the
 * lock through the whole load, so two threads cannot load one package twice, but a slow load also
 * delays other requests. getCabinetStatus reports what a load recorded and never starts one.
 */
#include "Source/neural_mimeon/training/NeuralTraceCabinetManager.h"

#include "framework/application/ProgramFiles.h"
#include "framework/core/DirectoryIterator.h"
#include "framework/core/FileStreams.h"
#include "framework/core/HeapBlock.h"
#include "framework/core/ZipFile.h"

using namespace Ostrum;

namespace
{
String text(const char* s) { return String::fromUTF8(s); }

/** The package files of the folder, sorted as listings are (ignoring case). */
std::vector<String> listPackageNames(const File& folder, const String& extension)
{
    std::vector<String> names;
    if (!folder.isDirectory())
        return names;
    Array<File> packages;
    DirectoryIterator it(folder);
    while (it.hasNext())
    {
        const File entry = it.next();
        if (!entry.isDirectory() && !entry.getFileName().startsWithCharacter('.') && ProgramFiles::fileHasExtension(entry, extension))
            packages.add(entry);
    }
    // The sort takes its first and last index, and with no packages the last would be -1.
    if (packages.getCount() > 1)
        packages.sort(File::CaseInsensitiveTypeAndNameComparator::getInstance(), 0, packages.getCount() - 1);
    for (int i = 0; i < packages.getCount(); ++i)
        names.push_back(packages[i].getFileName(false));
    return names;
}

/** The whole file, or the reason it cannot be had. */
Result readPackage(const File& file, HeapBlock<unsigned char>& bytes)
{
    if (!file.exists() || file.isDirectory())
        return Result(false, "The cabinet package does not exist");
    if (file.getSize() > NeuralTraceCabinetManager::maximumPackageBytes)
        return Result(false, "The cabinet package is too large");
    FileInputStream in(file);
    if (!in.openedOk() || !in.readIntoBlock(bytes, 1 << 20))
        return Result(false, "The cabinet package cannot be read");
    // The size is checked again on the bytes actually read, since the file can grow after getSize.
    if (bytes.getSize() > NeuralTraceCabinetManager::maximumPackageBytes)
        return Result(false, "The cabinet package is too large");
    return Result(true, "OK");
}
} // namespace

// Members are initialised in the header's declaration order, which must keep folder before names
// and names before entries: the listing reads the folder, and entries takes its length from names.
NeuralTraceCabinetManager::NeuralTraceCabinetManager(const String& cabinetsFolder, const String& packageExtension)
    : folder(cabinetsFolder.isNull() || cabinetsFolder.isEmpty() ? File() : File(cabinetsFolder))
    , extension(packageExtension)
    , names(listPackageNames(folder, packageExtension))
    , entries(names.size())
{
}

NeuralTraceCabinetManager::~NeuralTraceCabinetManager() = default;

int NeuralTraceCabinetManager::indexOfCabinet(const String& name) const
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

const RadialIR4DCabinetProcessor::IRHandler* NeuralTraceCabinetManager::getCabinet(const String& name)
{
    const int index = indexOfCabinet(name);
    if (index < 0)
        return nullptr;
    const std::lock_guard<std::mutex> held(lock);
    CabinetEntry& entry = entries[static_cast<size_t>(index)];
    if (entry.state == State::notLoaded)
        loadCabinet(index);
    if (entry.state != State::loaded)
        return nullptr;
    return cabinets[static_cast<size_t>(entry.cabinetIndex)]->getIRSet();
}

Result NeuralTraceCabinetManager::getCabinetStatus(const String& name) const
{
    const int index = indexOfCabinet(name);
    if (index < 0)
        return Result(true, "OK");
    const std::lock_guard<std::mutex> held(lock);
    return entries[static_cast<size_t>(index)].refusal;
}

// Expects the caller to hold the lock. std::mutex is not recursive, so calling getCabinet or
// getCabinetStatus from here would deadlock.
void NeuralTraceCabinetManager::loadCabinet(int index)
{
    CabinetEntry& entry = entries[static_cast<size_t>(index)];
    // Set before anything can fail, so every early return leaves the cabinet unavailable and
    // getCabinet does not try again.
    entry.state = State::unavailable;

    // The name is one of the folder's own file names; it still goes through the confined join,
    // which also refuses a package that is a link leading out of the folder.
    File file;
    entry.refusal = joinConfined(folder, names[static_cast<size_t>(index)] + text(".") + extension, file);
    HeapBlock<unsigned char> bytes;
    if (entry.refusal.ok)
        entry.refusal = readPackage(file, bytes);
    if (!entry.refusal.ok)
        return;

    ZipFile zip(text("IN_MEMORY_FILE"));
    zip.openFromMemory(bytes.getData(), static_cast<uint64_t>(bytes.getSize()));
    auto package = std::make_unique<RigvaleCabinetV2>(zip);
    if (!package->getStatus().ok || package->getIRSet() == nullptr)
    {
        entry.refusal =
            Result(false, package->getStatus().ok ? text("The cabinet package holds no responses") : package->getStatus().message);
        return;
    }
    // The vector owns packages through pointers, so its growth moves the pointers and not the
    // packages; response sets already handed out stay valid.
    cabinets.push_back(std::move(package));
    entry.state = State::loaded;
    entry.cabinetIndex = static_cast<int>(cabinets.size()) - 1;
}
