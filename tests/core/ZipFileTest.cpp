#include "TemporaryFolder.h"

#include "framework/core/MemoryStreams.h"
#include "framework/core/ZipFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <zlib.h>

namespace
{
using Ostrum::String;
using testing_support::text;

using Bytes = std::string;

// A small zip writer for the fixtures. Each entry can lie about itself: its flags, its CRC and
// its sizes are written as given.
struct FixtureEntry
{
    std::string name;
    Bytes data;
    uint16_t method = 0;
    uint16_t flags = 0;
    std::string comment;
    // Overrides of what the headers state; -1 keeps the true value.
    int64_t statedCrc = -1;
    int64_t statedUncompressedSize = -1;
    int64_t statedCompressedSize = -1;
    int flipDataByte = -1; // damages the stored data after the CRC was taken
};

void put16(Bytes& out, uint32_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

void put32(Bytes& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

Bytes deflateRaw(const Bytes& data)
{
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&s, data.size()) + 16, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// 2023-05-17 13:45:30 as DOS date and time.
constexpr uint16_t dosDate = ((2023 - 1980) << 9) | (5 << 5) | 17;
constexpr uint16_t dosTime = (13 << 11) | (45 << 5) | (30 / 2);

Bytes buildZip(const std::vector<FixtureEntry>& entries, const std::string& archiveComment = "")
{
    Bytes out, directory;
    for (const auto& e : entries)
    {
        const uint32_t crc =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        Bytes stored = e.method == 8 ? deflateRaw(e.data) : e.data;
        if (e.flipDataByte >= 0)
            stored[static_cast<size_t>(e.flipDataByte)] ^= 0x20;
        const uint32_t statedCrc = e.statedCrc >= 0 ? static_cast<uint32_t>(e.statedCrc) : crc;
        const uint32_t compressed =
            e.statedCompressedSize >= 0 ? static_cast<uint32_t>(e.statedCompressedSize) : static_cast<uint32_t>(stored.size());
        const uint32_t uncompressed =
            e.statedUncompressedSize >= 0 ? static_cast<uint32_t>(e.statedUncompressedSize) : static_cast<uint32_t>(e.data.size());
        const uint32_t offset = static_cast<uint32_t>(out.size());

        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, dosTime);
        put16(out, dosDate);
        put32(out, statedCrc);
        put32(out, compressed);
        put32(out, uncompressed);
        put16(out, static_cast<uint32_t>(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += stored;

        put32(directory, 0x02014b50);
        put16(directory, (3 << 8) | 20); // made on Unix
        put16(directory, 20);
        put16(directory, e.flags);
        put16(directory, e.method);
        put16(directory, dosTime);
        put16(directory, dosDate);
        put32(directory, statedCrc);
        put32(directory, compressed);
        put32(directory, uncompressed);
        put16(directory, static_cast<uint32_t>(e.name.size()));
        put16(directory, 0);
        put16(directory, static_cast<uint32_t>(e.comment.size()));
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, e.name.back() == '/' ? 0x41ed0010u : 0x81a40000u);
        put32(directory, offset);
        directory += e.name;
        directory += e.comment;
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, static_cast<uint32_t>(archiveComment.size()));
    out += archiveComment;
    return out;
}

struct Listed
{
    uint64_t length;
    std::string date, time, name;
    bool operator==(const Listed& o) const { return length == o.length && date == o.date && time == o.time && name == o.name; }
};

std::ostream& operator<<(std::ostream& os, const Listed& l) { return os << l.length << " " << l.date << " " << l.time << " " << l.name; }

class ZipArchives : public testing_support::TemporaryFolderTest
{
protected:
    // Debian's unzip -l on the same bytes: its exit status and the entries it lists.
    int unzipList(const Bytes& archive, std::vector<Listed>& listed)
    {
        writeBytes("work/archive.zip", archive);
        const std::string command = "unzip -l '" + path("work/archive.zip") + "' 2>/dev/null";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::string output;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, n);
        const int status = ::pclose(pipe);
        const std::regex line(R"(^\s*(\d+)\s+(\d{4}-\d\d-\d\d) (\d\d:\d\d)   (.*)$)");
        std::istringstream lines(output);
        std::string l;
        while (std::getline(lines, l))
        {
            std::smatch m;
            if (std::regex_match(l, m, line))
                listed.push_back({ std::stoull(m[1]), m[2], m[3], m[4] });
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int unzipTest(const Bytes& archive)
    {
        writeBytes("work/archive.zip", archive);
        const std::string command = "unzip -tqq '" + path("work/archive.zip") + "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::vector<Listed> ours(const Ostrum::ZipFile& zip)
    {
        std::vector<Listed> listed;
        const auto& entries = zip.getEntries();
        for (int i = 0; i < entries.getCount(); ++i)
        {
            const auto* e = entries[i];
            const std::time_t t = static_cast<std::time_t>(e->modificationTime);
            std::tm local{};
            ::localtime_r(&t, &local);
            char date[16], time[8];
            std::strftime(date, sizeof(date), "%Y-%m-%d", &local);
            std::strftime(time, sizeof(time), "%H:%M", &local);
            listed.push_back({ e->uncompressedSize, date, time, text(e->name) });
        }
        return listed;
    }

    struct Extracted
    {
        bool ok;
        std::string message;
        Bytes bytes;
    };

    static Extracted extract(Ostrum::ZipFile& zip, uint32_t index)
    {
        Ostrum::HeapBlock<unsigned char> target;
        Ostrum::MemoryOutputStream out(target);
        const auto r = zip.extractEntry(index, out);
        return { r.ok, text(r.message), Bytes(reinterpret_cast<const char*>(target.getData()), static_cast<size_t>(target.getSize())) };
    }
};

Bytes compressible()
{
    Bytes b;
    for (int i = 0; i < 2000; ++i)
        b += "sample " + std::to_string(i % 17) + "\n";
    return b;
}

TEST_F(ZipArchives, StoredAndDeflatedEntriesAgreeWithUnzip)
{
    const Bytes deflatedData = compressible();
    std::vector<FixtureEntry> fixture(5);
    fixture[0].name = "a.txt";
    fixture[0].data = "hello stored";
    fixture[0].comment = "first entry";
    fixture[1].name = "dir/";
    fixture[2].name = "dir/b.bin";
    fixture[2].data = deflatedData;
    fixture[2].method = 8;
    fixture[3].name = "empty.txt";
    fixture[4].name = "Cr\xC3\xA8me.txt";
    fixture[4].data = "caf\xC3\xA9";
    fixture[4].method = 8;
    fixture[4].flags = 0x0800; // UTF-8 name
    const Bytes archive = buildZip(fixture, "archive comment");

    std::vector<Listed> unzipListed;
    ASSERT_EQ(unzipList(archive, unzipListed), 0);

    auto source = std::make_unique<Bytes>(archive);
    Ostrum::ZipFile zip;
    EXPECT_EQ(text(zip.getName()), "IN_MEMORY_FILE");
    zip.openFromMemory(source->data(), source->size());
    source.reset(); // the archive was copied

    EXPECT_EQ(ours(zip), unzipListed);
    const auto& entries = zip.getEntries();
    ASSERT_EQ(entries.getCount(), 5);
    for (int i = 0; i < entries.getCount(); ++i)
    {
        EXPECT_EQ(entries[i]->index, static_cast<uint32_t>(i));
        EXPECT_EQ(entries[i]->owner, &zip);
        EXPECT_EQ(entries[i]->method, fixture[static_cast<size_t>(i)].method);
        EXPECT_EQ(entries[i]->crc32,
                  static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(fixture[static_cast<size_t>(i)].data.data()),
                                              static_cast<uInt>(fixture[static_cast<size_t>(i)].data.size()))));
    }
    EXPECT_EQ(text(entries[0]->comment), "first entry");
    EXPECT_LT(entries[2]->compressedSize, entries[2]->uncompressedSize);

    for (uint32_t i = 0; i < 5; ++i)
    {
        const auto e = extract(zip, i);
        EXPECT_TRUE(e.ok) << i;
        EXPECT_EQ(e.message, "OK");
        EXPECT_EQ(e.bytes, fixture[i].data) << i; // stored, directory, deflated, empty
        EXPECT_EQ(e.bytes.size(), entries[static_cast<int>(i)]->uncompressedSize);
    }

    const auto beyond = extract(zip, 5);
    EXPECT_FALSE(beyond.ok);
    EXPECT_EQ(beyond.message, "KO");
    EXPECT_TRUE(beyond.bytes.empty());

    zip.openFromMemory("junk", 4); // opened once: a later call changes nothing
    EXPECT_EQ(zip.getEntries().getCount(), 5);
}

// Entries whose headers cannot be trusted are listed as the directory states them (so the list
// agrees with unzip) and refused when extracted.
TEST_F(ZipArchives, DamagedEntriesAreRefused)
{
    const Bytes data = compressible();
    struct Case
    {
        const char* what;
        FixtureEntry entry;
        bool unzipTestFails; // unzip -t checks only the CRC, not the stated size
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, FixtureEntry e, bool unzipTestFails) { cases.push_back({ what, e, unzipTestFails }); };

    FixtureEntry e;
    e.name = "bad-crc.txt";
    e.data = "stored text whose bytes were damaged";
    e.flipDataByte = 3;
    add("CRC mismatch of a stored entry", e, true);

    e = {};
    e.name = "bad-crc.bin";
    e.data = data;
    e.method = 8;
    e.statedCrc = 0x12345678;
    add("CRC mismatch of a deflated entry", e, true);

    e = {};
    e.name = "secret.txt";
    e.data = "not really encrypted";
    e.flags = 0x0001;
    add("encrypted flag", e, true);

    e = {};
    e.name = "huge.bin";
    e.data = data;
    e.method = 8;
    e.statedUncompressedSize = 0xFFFFFFFE;
    add("a deflated entry claiming a huge size", e, false);

    e = {};
    e.name = "short.bin";
    e.data = data;
    e.method = 8;
    e.statedUncompressedSize = static_cast<int64_t>(data.size()) - 1;
    add("a deflated entry inflating to more than stated", e, false);

    e = {};
    e.name = "long.bin";
    e.data = data;
    e.method = 8;
    e.statedUncompressedSize = static_cast<int64_t>(data.size()) + 1;
    add("a deflated entry inflating to less than stated", e, false);

    e = {};
    e.name = "bzip2.bin";
    e.data = "whatever";
    e.method = 12;
    add("an unsupported method", e, true);

    for (const auto& c : cases)
    {
        FixtureEntry good;
        good.name = "good.txt";
        good.data = "fine";
        const Bytes archive = buildZip({ good, c.entry });

        std::vector<Listed> unzipListed;
        unzipList(archive, unzipListed);
        Ostrum::ZipFile zip;
        zip.openFromMemory(archive.data(), archive.size());
        EXPECT_EQ(ours(zip), unzipListed) << c.what;
        ASSERT_EQ(zip.getEntries().getCount(), 2) << c.what;
        EXPECT_TRUE(extract(zip, 0).ok) << c.what;
        const auto refused = extract(zip, 1);
        EXPECT_FALSE(refused.ok) << c.what;
        EXPECT_EQ(refused.message, "KO") << c.what;
        EXPECT_TRUE(refused.bytes.empty()) << c.what;
        if (c.unzipTestFails)
        {
            EXPECT_NE(unzipTest(archive), 0) << c.what << ": unzip accepts it";
        }
    }
}

TEST_F(ZipArchives, EntryDataOutsideTheArchiveIsRefused)
{
    FixtureEntry e;
    e.name = "beyond.bin";
    e.data = "12345678";
    e.statedCompressedSize = 0x7FFFFFFF;
    e.statedUncompressedSize = 0x7FFFFFFF;
    const Bytes archive = buildZip({ e });
    Ostrum::ZipFile zip;
    zip.openFromMemory(archive.data(), archive.size());
    ASSERT_EQ(zip.getEntries().getCount(), 1);
    EXPECT_FALSE(extract(zip, 0).ok);

    // A local header offset that points past the archive.
    Bytes moved = buildZip({ e });
    moved[moved.size() - 22 - 10 - 1] = '\x7f'; // the high byte of the entry's local header offset
    Ostrum::ZipFile movedZip;
    movedZip.openFromMemory(moved.data(), moved.size());
    ASSERT_EQ(movedZip.getEntries().getCount(), 1);
    EXPECT_FALSE(extract(movedZip, 0).ok);
}

TEST_F(ZipArchives, ArchivesThatCannotBeReadListNothing)
{
    FixtureEntry e;
    e.name = "a.txt";
    e.data = "abc";
    const Bytes valid = buildZip({ e, e });

    const struct
    {
        const char* what;
        Bytes bytes;
        int unzipStatus; // -1: not compared
    } cases[] = {
        { "empty archive", buildZip({}), 1 },
        { "not a zip", Bytes(300, 'x'), 9 },
        { "nothing at all", Bytes(), -1 },
        { "cut inside the directory", valid.substr(0, valid.size() - 22 - 10) + valid.substr(valid.size() - 22), -1 },
        { "directory offset beyond the end",
          [&] {
              Bytes b = valid;
              b[b.size() - 6] = '\x7f';
              return b;
          }(),
          -1 },
    };
    for (const auto& c : cases)
    {
        if (c.unzipStatus >= 0)
        {
            std::vector<Listed> listed;
            EXPECT_EQ(unzipList(c.bytes, listed), c.unzipStatus) << c.what;
            EXPECT_TRUE(listed.empty()) << c.what;
        }
        Ostrum::ZipFile zip;
        zip.openFromMemory(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(zip.getEntries().getCount(), 0) << c.what;
        EXPECT_EQ(extract(zip, 0).message, "KO") << c.what;
    }

    Ostrum::ZipFile never;
    EXPECT_EQ(extract(never, 0).message, "KO");
}
} // namespace
