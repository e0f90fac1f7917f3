#include "framework/core/ZipFile.h"

#include <cstring>
#include <ctime>
#include <memory>

#include <zlib.h>

namespace Ostrum
{
namespace
{
constexpr uint32_t endOfDirectorySignature = 0x06054b50;
constexpr uint32_t directoryEntrySignature = 0x02014b50;
constexpr uint32_t localHeaderSignature = 0x04034b50;
constexpr uint32_t zip64LocatorSignature = 0x07064b50;
constexpr size_t endOfDirectorySize = 22;
constexpr size_t directoryEntrySize = 46;
constexpr size_t localHeaderSize = 30;

// Deflate cannot expand a byte of input into more than about 1032 bytes of output.
constexpr uint64_t maximumDeflateRatio = 1032;

uint16_t read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t read32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}

// The DOS date and time of an entry (local time, 2-second steps) as seconds since 1970.
int64_t dosToTime(uint16_t date, uint16_t time)
{
    std::tm t{};
    t.tm_year = ((date >> 9) & 0x7f) + 80;
    t.tm_mon = ((date >> 5) & 0x0f) - 1;
    t.tm_mday = date & 0x1f;
    t.tm_hour = (time >> 11) & 0x1f;
    t.tm_min = (time >> 5) & 0x3f;
    t.tm_sec = (time << 1) & 0x3e;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

String textOf(const unsigned char* p, size_t n)
{
    const std::string bytes(reinterpret_cast<const char*>(p), n);
    return String::fromUTF8(bytes.c_str());
}

Result ko() { return Result(false, String::fromUTF8("KO")); }

bool inflateRaw(const unsigned char* in, uint64_t inSize, unsigned char* out, uint64_t outSize)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    bool ok = false;
    uint64_t inLeft = inSize, outLeft = outSize;
    stream.next_in = const_cast<unsigned char*>(in);
    stream.next_out = out;
    for (;;)
    {
        const uInt inChunk = static_cast<uInt>(inLeft > 0x40000000u ? 0x40000000u : inLeft);
        const uInt outChunk = static_cast<uInt>(outLeft > 0x40000000u ? 0x40000000u : outLeft);
        stream.avail_in = inChunk;
        stream.avail_out = outChunk;
        const int status = inflate(&stream, Z_NO_FLUSH);
        inLeft -= inChunk - stream.avail_in;
        outLeft -= outChunk - stream.avail_out;
        if (status == Z_STREAM_END)
        {
            ok = outLeft == 0; // exactly the stated size
            break;
        }
        if (status != Z_OK)
            break; // damaged data, or more output than the entry states (Z_BUF_ERROR)
        if (stream.avail_in == inChunk && stream.avail_out == outChunk)
            break; // no progress: the data ended early
    }
    inflateEnd(&stream);
    return ok;
}
} // namespace

ZipFile::ZipFile(const String& name_) : name(name_) {}

ZipFile::~ZipFile() = default;

void ZipFile::openFromMemory(const void* data, uint64_t size)
{
    if (opened)
        return;
    opened = true;
    if (data != nullptr && readDirectory(static_cast<const unsigned char*>(data), size))
    {
        copy.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
        archive = copy.data();
        archiveSize = size;
    }
}

void ZipFile::openView(const void* data, uint64_t size)
{
    if (opened)
        return;
    opened = true;
    if (data != nullptr && readDirectory(static_cast<const unsigned char*>(data), size))
    {
        archive = static_cast<const unsigned char*>(data);
        archiveSize = size;
    }
}

bool ZipFile::readDirectory(const unsigned char* bytes, uint64_t size)
{
    if (size < endOfDirectorySize)
        return false;

    // The end record is the last 22 bytes plus a comment of at most 65535 bytes.
    const uint64_t lowest = size > endOfDirectorySize + 0xffff ? size - endOfDirectorySize - 0xffff : 0;
    uint64_t end = size - endOfDirectorySize;
    bool found = false;
    for (;; --end)
    {
        if (read32(bytes + end) == endOfDirectorySignature && end + endOfDirectorySize + read16(bytes + end + 20) <= size)
        {
            found = true;
            break;
        }
        if (end == lowest)
            break;
    }
    if (!found)
        return false;

    const unsigned char* record = bytes + end;
    const uint16_t disk = read16(record + 4), directoryDisk = read16(record + 6);
    const uint16_t entriesOnDisk = read16(record + 8), entryCount = read16(record + 10);
    const uint32_t directorySize = read32(record + 12), directoryOffset = read32(record + 16);
    if (disk != 0 || directoryDisk != 0 || entriesOnDisk != entryCount)
        return false; // archives spread over several disks are not read
    if (entryCount == 0xffff || directorySize == 0xffffffffu || directoryOffset == 0xffffffffu
        || (end >= 20 && read32(bytes + end - 20) == zip64LocatorSignature))
        return false; // the 64-bit extension is not read
    if (static_cast<uint64_t>(directoryOffset) + directorySize > end)
        return false;

    std::vector<std::unique_ptr<Entry>> read;
    std::vector<Record> readRecords;
    const unsigned char* p = bytes + directoryOffset;
    const unsigned char* directoryEnd = p + directorySize;
    for (uint32_t i = 0; i < entryCount; ++i)
    {
        if (static_cast<size_t>(directoryEnd - p) < directoryEntrySize || read32(p) != directoryEntrySignature)
            return false; // a damaged directory: nothing is listed
        const uint16_t nameLength = read16(p + 28), extraLength = read16(p + 30), commentLength = read16(p + 32);
        const size_t recordSize = directoryEntrySize + nameLength + extraLength + commentLength;
        if (static_cast<size_t>(directoryEnd - p) < recordSize)
            return false;

        auto entry = std::make_unique<Entry>();
        entry->owner = this;
        entry->index = i;
        entry->method = read16(p + 10);
        entry->modificationTime = dosToTime(read16(p + 14), read16(p + 12));
        entry->crc32 = read32(p + 16);
        entry->compressedSize = read32(p + 20);
        entry->uncompressedSize = read32(p + 24);
        entry->name = textOf(p + directoryEntrySize, nameLength);
        entry->comment = textOf(p + directoryEntrySize + nameLength + extraLength, commentLength);

        Record r;
        r.flags = read16(p + 8);
        r.localHeaderOffset = read32(p + 42);
        read.push_back(std::move(entry));
        readRecords.push_back(r);
        p += recordSize;
    }

    records = std::move(readRecords);
    for (auto& entry : read)
        entries.add(entry.release());
    return true;
}

const unsigned char* ZipFile::locateEntry(uint32_t index) const
{
    if (archive == nullptr || index >= records.size() || static_cast<int64_t>(index) >= entries.getCount())
        return nullptr;
    const Entry& entry = *entries[static_cast<int>(index)];
    const Record& record = records[index];

    if ((record.flags & 0x0001) != 0 || (entry.method != 0 && entry.method != 8))
        return nullptr; // encrypted, or a method other than stored and deflated
    if (entry.uncompressedSize > maximumEntrySize)
        return nullptr;
    if (entry.method == 0 && entry.compressedSize != entry.uncompressedSize)
        return nullptr;
    if (entry.method == 8 && entry.uncompressedSize > entry.compressedSize * maximumDeflateRatio + 64)
        return nullptr; // more than deflate can ever produce from that much data

    // The entry's data follows its local header; both must lie inside the archive.
    const uint64_t size = archiveSize;
    const uint64_t offset = record.localHeaderOffset;
    if (offset > size || size - offset < localHeaderSize || read32(archive + offset) != localHeaderSignature)
        return nullptr;
    const uint64_t dataStart = offset + localHeaderSize + read16(archive + offset + 26) + read16(archive + offset + 28);
    if (dataStart > size || size - dataStart < entry.compressedSize)
        return nullptr;
    if ((read16(archive + offset + 6) & 0x0001) != 0)
        return nullptr;
    return archive + dataStart;
}

bool ZipFile::decodeEntry(const Entry& entry, const unsigned char* source, unsigned char* target)
{
    if (entry.uncompressedSize > 0)
    {
        if (entry.method == 0)
            std::memcpy(target, source, entry.uncompressedSize);
        else if (!inflateRaw(source, entry.compressedSize, target, entry.uncompressedSize))
            return false;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t left = entry.uncompressedSize;
    const unsigned char* q = target;
    while (left > 0)
    {
        const uInt chunk = static_cast<uInt>(left > 0x40000000u ? 0x40000000u : left);
        crc = crc32(crc, q, chunk);
        q += chunk;
        left -= chunk;
    }
    return static_cast<uint32_t>(crc) == entry.crc32;
}

Result ZipFile::extractEntry(uint32_t index, OutputStream& stream)
{
    const unsigned char* source = locateEntry(index);
    if (source == nullptr)
        return ko();
    const Entry& entry = *entries[static_cast<int>(index)];
    std::unique_ptr<unsigned char[]> buffer;
    if (entry.uncompressedSize > 0)
    {
        buffer.reset(new (std::nothrow) unsigned char[entry.uncompressedSize]);
        if (buffer == nullptr)
            return ko();
    }
    if (!decodeEntry(entry, source, buffer.get()))
        return ko();
    if (entry.uncompressedSize > 0 && !stream.write(buffer.get(), static_cast<int64_t>(entry.uncompressedSize)))
        return stream.getStatus().ok ? ko() : stream.getStatus();
    return stream.getStatus();
}

Result ZipFile::extractEntry(uint32_t index, HeapBlock<unsigned char>& target)
{
    target.free();
    const unsigned char* source = locateEntry(index);
    if (source == nullptr)
        return ko();
    const Entry& entry = *entries[static_cast<int>(index)];
    HeapBlock<unsigned char> block(static_cast<int64_t>(entry.uncompressedSize));
    if (entry.uncompressedSize > 0 && block.getData() == nullptr)
        return ko();
    if (!decodeEntry(entry, source, block.getData()))
        return ko();
    target.swapWith(block);
    return Result(true, String::fromUTF8("OK"));
}

} // namespace Ostrum
