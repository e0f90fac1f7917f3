#include "Source/content/RigvaleResourceLoader.h"

#include "framework/application/PluginProperties.h"
#include "framework/core/ZipFile.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Ostrum::HeapBlock;
using Ostrum::String;

// ---- one archive ---------------------------------------------------------------------------------

namespace
{
/** A file's whole content in memory (not cleared first: the read fills it), or nothing when the
    file cannot be read whole. The file is read, not mapped, so a file that shrinks meanwhile can
    only make the read short. */
class FileContent
{
public:
    explicit FileContent(const Ostrum::File& file)
    {
        const int handle = ::open(file.getFullPath().toUTF8(), O_RDONLY | O_CLOEXEC);
        if (handle < 0)
        {
            missing = errno == ENOENT || errno == ENOTDIR;
            return;
        }
        struct stat info
        {
        };
        if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        {
            const auto length = static_cast<size_t>(info.st_size);
            bytes.reset(new (std::nothrow) unsigned char[length]);
            size_t got = 0;
            while (bytes != nullptr && got < length)
            {
                const ssize_t n = ::read(handle, bytes.get() + got, length - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += static_cast<size_t>(n);
            }
            size = bytes != nullptr && got == length ? static_cast<int64_t>(length) : 0;
        }
        ::close(handle);
    }

    std::unique_ptr<unsigned char[]> bytes;
    int64_t size = 0; // 0 unless the whole file was read
    bool missing = false;
};
} // namespace

RigvaleResourceLoader::Archive::Archive(const Ostrum::File& file)
{
    // A missing, unreadable or empty file is no archive: it stays empty.
    if (file.getFullPath().isEmpty())
    {
        condition = Condition::missing;
        return;
    }
    const FileContent content(file);
    if (content.missing)
    {
        condition = Condition::missing;
        return;
    }
    read(content.bytes.get(), content.size);
}

RigvaleResourceLoader::Archive::Archive(const void* bytes, int64_t size) { read(bytes, size); }

void RigvaleResourceLoader::Archive::read(const void* bytes, int64_t size)
{
    if (bytes == nullptr || size <= 0)
        return;
    Ostrum::ZipFile zip;
    zip.openView(bytes, static_cast<uint64_t>(size));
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
        if (entry.uncompressedSize > 0)
        {
            if (static_cast<int64_t>(entry.uncompressedSize) <= maximumTotalSize - total
                && zip.extractEntry(static_cast<uint32_t>(i), *block).ok)
                total += block->getSize();
            else
                ++damagedEntries;
        }
        entries.set(entry.name, block.get());
        blocks.add(block.release());
    }
    if (listed.getCount() > 0)
        condition = damagedEntries > 0 ? Condition::damaged : Condition::whole;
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
