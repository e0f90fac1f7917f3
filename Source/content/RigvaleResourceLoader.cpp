#include "Source/content/RigvaleResourceLoader.h"

#include "framework/application/PluginProperties.h"
#include "framework/core/FileStreams.h"
#include "framework/core/ZipFile.h"

#include <vector>

using Ostrum::HeapBlock;
using Ostrum::String;

// ---- one archive ---------------------------------------------------------------------------------

RigvaleResourceLoader::Archive::Archive(const Ostrum::File& file)
{
    // A missing, unreadable or partly read file is no archive: it stays empty.
    if (file.getFullPath().isEmpty() || !file.exists() || file.isDirectory())
        return;
    const int64_t size = file.getSize();
    if (size <= 0)
        return;
    // One buffer for the whole file, which the zip reader takes over.
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    Ostrum::FileInputStream in(file);
    if (in.openedOk() && in.read(bytes.data(), size) == size && in.getStatus().ok)
        read(std::move(bytes));
}

RigvaleResourceLoader::Archive::Archive(const void* bytes, int64_t size)
{
    if (bytes != nullptr && size > 0)
        read(std::vector<unsigned char>(static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + size));
}

void RigvaleResourceLoader::Archive::read(std::vector<unsigned char>&& bytes)
{
    Ostrum::ZipFile zip;
    zip.openFromBytes(std::move(bytes));
    const auto& listed = zip.getEntries();
    int64_t total = 0;
    for (int i = 0; i < listed.getCount(); ++i)
    {
        // Every entry of the directory gets its block, in directory order; a later entry of the
        // same name takes the name over, the earlier block staying owned. An entry that cannot be
        // extracted whole (or would pass the archive's total) keeps an empty block: a picture
        // padded with zeros would not decode either.
        auto block = std::make_unique<HeapBlock<unsigned char>>();
        const Ostrum::ZipFile::Entry& entry = *listed[i];
        if (entry.uncompressedSize > 0 && static_cast<int64_t>(entry.uncompressedSize) <= maximumTotalSize - total
            && zip.extractEntry(static_cast<uint32_t>(i), *block).ok)
            total += block->getSize();
        entries.set(entry.name, block.get());
        blocks.add(block.release());
    }
}

const HeapBlock<unsigned char>* RigvaleResourceLoader::Archive::find(const String& entryName) const
{
    auto* found = entries.get(entryName);
    return found == nullptr ? nullptr : *found;
}

// ---- the loader ----------------------------------------------------------------------------------

RigvaleResourceLoader& RigvaleResourceLoader::getInstance()
{
    static RigvaleResourceLoader loader(PluginProperties::getResourcesFolder());
    return loader;
}

RigvaleResourceLoader::RigvaleResourceLoader(const Ostrum::File& resourcesFolder) : folder(resourcesFolder) {}

RigvaleResourceLoader::~RigvaleResourceLoader() = default;

const String& RigvaleResourceLoader::editorArchiveName()
{
    static const String name = String::fromUTF8("Rigvale");
    return name;
}

const RigvaleResourceLoader::Archive& RigvaleResourceLoader::loadArchive(const String& name)
{
    lock.enter();
    Archive* const* known = archives.get(name);
    Archive* archive = known != nullptr ? *known : nullptr;
    if (archive == nullptr)
    {
        // Read while the lock is held, so that concurrent first requests read the file once; the
        // archive is complete before any other thread can see it.
        const String fileName = name + String::fromUTF8(".rsc");
        archive = new Archive(folder.isNull() ? Ostrum::File() : folder.getChildFile(fileName));
        ownedArchives.add(archive);
        archives.set(name, archive);
    }
    lock.exit();
    return *archive;
}
