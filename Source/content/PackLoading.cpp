// Loading a pack's bank (on its thread or the caller's) and the preset indexes of all packs.
#include "Source/content/PackLoadingTasks.h"
#include "Source/content/RigvaleProfilesManager.h"

#include "framework/core/CSVReader.h"
#include "framework/core/FileStreams.h"
#include "framework/core/JSON.h"
#include "framework/core/MemoryStreams.h"
#include "framework/core/ZipFile.h"

#include <utility>

using Ostrum::File;
using Ostrum::HeapBlock;
using Ostrum::Result;
using Ostrum::String;

namespace
{
// The bank version above which a bank needs a product of version 1200 or later.
constexpr int32_t newestBankVersionForOlderProducts = 910;
constexpr int32_t firstProductVersionForNewerBanks = 1200;

// An index row describes a preset in 9 values, or 13 with the instrument, gain and stomp columns;
// the preset browser reads exactly those.
constexpr int shortIndexRow = 9;
constexpr int fullIndexRow = 13;

Result ok() { return Result(true, "OK"); }
Result ko() { return Result(false, "KO"); }

bool isFinal(uint32_t state)
{
    return state == RigvaleProfilesManager::Unavailable || state == RigvaleProfilesManager::Damaged
           || state == RigvaleProfilesManager::NeedsNewerVersion;
}

/** The whole content of a file; false when it cannot be opened or read to its end. */
bool readWholeFile(const File& file, HeapBlock<unsigned char>& block)
{
    if (file.getFullPath().isEmpty() || !file.exists() || file.isDirectory())
        return false;
    Ostrum::FileInputStream in(file);
    return in.openedOk() && in.readIntoBlock(block, 1 << 20) && in.getStatus().ok;
}

bool stopRequested() { return Ostrum::Thread::currentThreadShouldStop(); }
} // namespace

void RigvaleProfilesManager::createLoadingThreads()
{
    const int count = references.getCount();
    loadLocks = std::make_unique<std::mutex[]>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        auto* task = new ProfilePackLoadTask(this, i);
        loadTasks.add(task);
        loadThreads.add(new Ostrum::Thread(String::fromUTF8("Pack Loading Thread ").concatenateInt(i), task));
        packLocks.add(new Ostrum::CriticalSection());
    }
    indexesTask = std::make_unique<ProfilePackIndexesLoadTask>(this);
    indexesThread = std::make_unique<Ostrum::Thread>(String::fromUTF8("Pack Indexes Loading Thread "), indexesTask.get());
    indexesLock = std::make_unique<Ostrum::CriticalSection>();
}

// ---- banks -------------------------------------------------------------------------------------

void RigvaleProfilesManager::requestPackLoad(int index)
{
    if (!isValidIndex(index))
        return;
    const uint32_t state = stateOf(index);
    if (state == Loaded || isFinal(state) || loadThreads[index]->isRunning())
        return;

    // Two requests at once start the thread once: the decision is taken again under the lock.
    Ostrum::CriticalSection& lock = *packLocks[index];
    lock.enter();
    const uint32_t now = stateOf(index);
    if (now != Loaded && !isFinal(now))
        loadThreads[index]->start();
    lock.exit();
}

Result RigvaleProfilesManager::loadPack(int index)
{
    if (!isValidIndex(index))
        return ko();
    const std::lock_guard<std::mutex> guard(loadLocks[static_cast<size_t>(index)]);
    return loadPackLocked(index);
}

Result RigvaleProfilesManager::ensurePackLoaded(int index)
{
    if (stateOf(index) == Loaded)
        return ok();
    // A load of this pack running elsewhere is waited for rather than repeated.
    const std::lock_guard<std::mutex> guard(loadLocks[static_cast<size_t>(index)]);
    return stateOf(index) == Loaded ? ok() : loadPackLocked(index);
}

const Ostrum::ProgramBank& RigvaleProfilesManager::getPackBank(int index)
{
    if (!isValidIndex(index) || !ensurePackLoaded(index).ok)
        return emptyBank;
    const Ostrum::ProgramBank* bank = banks.find(references[index].name);
    return bank != nullptr ? *bank : emptyBank;
}

Result RigvaleProfilesManager::refuseLoad(int index, LoadState finalState)
{
    references[index].state.store(finalState, std::memory_order_release);
    return ko();
}

Result RigvaleProfilesManager::loadPackLocked(int index)
{
    ProgramBankReference& reference = references[index];
    const uint32_t before = reference.state.load(std::memory_order_acquire);
    if (isFinal(before))
        return ko();
    reference.state.store(Loading, std::memory_order_release);

    // A stop request (the manager is going) ends the load between its steps, leaving the pack as
    // it was.
    auto abandon = [&reference, before] {
        reference.state.store(before == Loaded ? Loaded : NotLoaded, std::memory_order_release);
        return ko();
    };

    HeapBlock<unsigned char> block;
    if (!readWholeFile(packFile(tracesFolder, reference.name, bankExtension), block))
        return refuseLoad(index, Unavailable);
    if (stopRequested())
        return abandon();

    std::unique_ptr<Ostrum::ProgramBank> bank;
    const LoadState decoded = decodeBankFile(block, defaultProgram, productVersion, bank);
    if (decoded != Loaded)
        return refuseLoad(index, decoded);
    if (stopRequested())
        return abandon();

    banks.put(std::move(bank));
    reference.state.store(Loaded, std::memory_order_release);
    return ok();
}

RigvaleProfilesManager::LoadState RigvaleProfilesManager::decodeBankFile(HeapBlock<unsigned char>& bytes, const Ostrum::Program& master,
                                                                         int32_t productVersionNumber,
                                                                         std::unique_ptr<Ostrum::ProgramBank>& bank)
{
    HeapBlock<unsigned char> extracted;
    Ostrum::MemoryOutputStream extraction(extracted);
    if (extractSingleZipEntry(bytes.getData(), bytes.getSize(), extraction))
        bytes.swapWith(extracted);

    // The bank's JSON text starts at the first byte; an empty file holds no bank.
    if (bytes.getSize() < 1 || bytes[0] != '{')
        return Damaged;
    Ostrum::Variant json = Ostrum::Variant::makeEmpty(Ostrum::Variant::objectKind);
    const String text = String::fromUTF8Bytes(reinterpret_cast<const char*>(bytes.getData()), bytes.getSize());
    if (!Ostrum::JSON::parse(text, json).ok)
        return Damaged;
    auto read = std::make_unique<Ostrum::ProgramBank>(String::fromUTF8("Default"), master, &ApplicationDescriptor::getInstance());
    if (!read->fromJson(json, nullptr).ok)
        return Damaged;
    if (read->version > newestBankVersionForOlderProducts && productVersionNumber < firstProductVersionForNewerBanks)
        return NeedsNewerVersion;
    read->sortPrograms();
    bank = std::move(read);
    return Loaded;
}
bool RigvaleProfilesManager::extractSingleZipEntry(const void* bytes, int64_t count, Ostrum::OutputStream& output)
{
    if (bytes == nullptr || count <= 0)
        return false;
    Ostrum::ZipFile archive;
    archive.openFromMemory(bytes, static_cast<uint64_t>(count));
    if (archive.getEntries().getCount() != 1)
        return false;
    return archive.extractEntry(0, output).ok;
}

// ---- preset indexes ----------------------------------------------------------------------------

void RigvaleProfilesManager::requestPackIndexesLoad()
{
    if (indexesThread == nullptr || indexesThread->isRunning() || indexesTask->finished.load(std::memory_order_acquire))
        return;
    indexesLock->enter();
    if (!indexesTask->finished.load(std::memory_order_acquire))
        indexesThread->start();
    indexesLock->exit();
}

Result RigvaleProfilesManager::loadPackIndexes()
{
    for (int j = 0; j < references.getCount() && !stopRequested(); ++j)
    {
        ProgramBankReference& reference = references[j];
        const uint32_t indexState = reference.indexState.load(std::memory_order_acquire);
        // Published rows are never written again: readers may be holding them.
        if (isFinal(stateOf(j)) || isFinal(indexState) || indexState == Loaded)
            continue;
        loadPackIndex(reference);
    }
    return ok();
}

void RigvaleProfilesManager::loadPackIndex(ProgramBankReference& reference)
{
    reference.indexState.store(Loading, std::memory_order_release);

    HeapBlock<unsigned char> block;
    Ostrum::CSVReader reader;
    if (readWholeFile(packFile(tracesFolder, reference.name, String::fromUTF8("rvidx")), block))
    {
        Ostrum::MemoryInputStream in(block);
        const bool read = reader.read(in).ok;
        const int values = reader.rows.isEmpty() ? shortIndexRow : reader.rows[0].values.getCount();
        if (read && (values == shortIndexRow || values == fullIndexRow))
        {
            reference.presetIndex = reader;
            reference.indexState.store(Loaded, std::memory_order_release);
            return;
        }
    }
    reference.indexState.store(Damaged, std::memory_order_release);
}
