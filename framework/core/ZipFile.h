#pragma once

#include "framework/core/HeapBlock.h"
#include "framework/core/OutputStream.h"
#include "framework/core/OwnedPointersArray.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Uncopyable.h"

#include <cstdint>
#include <vector>

namespace Ostrum
{

/** Lists and extracts the entries of a zip archive held in memory. The archive is copied when it
    is opened, so the caller's bytes may be freed afterwards.

    The archive's central directory is read as stored; an archive whose end record or directory
    is damaged, that spans several disks or that needs the 64-bit extension lists nothing.
    Extraction checks everything that comes from the archive before it trusts it: the local
    header, that the entry's data lies inside the archive, the method (0 stored, 8 deflated), the
    encryption flag, a size cap and the CRC-32. */
class ZipFile : private Uncopyable
{
public:
    /** Entries larger than this are refused when extracted (a guard against archives that claim
        huge sizes). */
    static constexpr uint64_t maximumEntrySize = 64ull * 1024 * 1024;

    struct Entry
    {
        ZipFile* owner = nullptr;
        uint32_t index = 0; // index in the central directory
        String name;        // stored name, paths inside the archive keep their '/'
        String comment;
        uint64_t uncompressedSize = 0;
        uint64_t compressedSize = 0;
        uint32_t crc32 = 0;
        uint16_t method = 0;          // 0 stored, 8 deflated
        int64_t modificationTime = 0; // seconds since 1970 of the stored DOS local date and time
    };

    /** An archive opened from memory is named "IN_MEMORY_FILE". */
    explicit ZipFile(const String& name = String::fromUTF8("IN_MEMORY_FILE"));
    virtual ~ZipFile();

    /** Reads the archive's directory into the entries (central-directory order); they stay empty
        when the bytes are no readable archive. A ZipFile is opened once; later calls do nothing. */
    void openFromMemory(const void* data, uint64_t size);

    /** The same without a copy: the bytes (a mapped file, say) must stay as they are while the
        ZipFile extracts from them. */
    void openView(const void* data, uint64_t size);

    /** Inflates the entry with the given central-directory index and hands all its bytes to
        stream's write in one call. Success gives a copy of the stream's status; every failure
        (nothing open, no such index, a damaged, encrypted, oversized or unsupported entry, a CRC
        mismatch) gives failure "KO" and writes nothing. An empty entry writes nothing and
        succeeds. */
    Result extractEntry(uint32_t index, OutputStream& stream);

    /** The same into a block made exactly the entry's size (with no copy in between); a failure
        leaves the block without storage. */
    Result extractEntry(uint32_t index, HeapBlock<unsigned char>& target);

    const String& getName() const noexcept { return name; }

    /** The entries in central-directory order: entries[i]->index is i. */
    const OwnedPointersArray<Entry>& getEntries() const noexcept { return entries; }

private:
    struct Record
    {
        uint64_t localHeaderOffset = 0;
        uint16_t flags = 0;
    };

    /** Lists the directory of the bytes into the entries; false (nothing listed) when they are no
        readable archive. */
    bool readDirectory(const unsigned char* bytes, uint64_t size);

    /** The start of an entry's data once every check of it passed, else null. */
    const unsigned char* locateEntry(uint32_t index) const;

    /** Copies or inflates the entry's data into target (its uncompressed size) and checks the
        CRC-32. */
    static bool decodeEntry(const Entry& entry, const unsigned char* source, unsigned char* target);

    String name;
    OwnedPointersArray<Entry> entries;
    std::vector<unsigned char> copy;        // the archive's bytes when they were copied
    const unsigned char* archive = nullptr; // the archive's bytes (the copy's, or the caller's)
    uint64_t archiveSize = 0;
    std::vector<Record> records; // per central-directory index, beside the entries
    bool opened = false;
};

} // namespace Ostrum
