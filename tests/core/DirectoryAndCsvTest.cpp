#include "TemporaryFolder.h"

#include "framework/core/Array.h"
#include "framework/core/CSVReader.h"
#include "framework/core/DirectoryIterator.h"
#include "framework/core/FileStreams.h"
#include "framework/core/MemoryStreams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{
using Ostrum::File;
using Ostrum::String;
using testing_support::text;

class DirectoryListing : public testing_support::TemporaryFolderTest
{
protected:
    std::vector<std::string> list(const File& f)
    {
        Ostrum::DirectoryIterator it(f);
        std::vector<std::string> paths;
        while (it.hasNext())
            paths.push_back(text(it.next().getFullPath()));
        EXPECT_FALSE(it.hasNext());
        EXPECT_TRUE(it.next().isNull());
        return paths;
    }
};

TEST_F(DirectoryListing, EveryEntryIncludingDotsAsFullPaths)
{
    writeBytes("work/A/b.txt", "b");
    writeBytes("work/A/a.txt", "a");
    writeBytes("work/A/.hidden", "h");
    makeFolder("work/A/sub/deeper");
    const std::string a = path("work/A");
    const std::set<std::string> expected{ a + "/.", a + "/..", a + "/a.txt", a + "/b.txt", a + "/.hidden", a + "/sub" };

    auto listed = list(file("work/A"));
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
    EXPECT_EQ(listed.size(), expected.size()); // no recursion

    // Made on a file, or on a path that does not exist, it lists the parent folder.
    listed = list(file("work/A/a.txt"));
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
    listed = list(file("work/A/missing"));
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
    EXPECT_TRUE(list(file("work/missing/deeper")).empty());
    EXPECT_TRUE(list(File()).empty());

    // Sorted by the callers: the directories "." and ".." come first.
    Ostrum::Array<File> files;
    Ostrum::DirectoryIterator it(file("work/A"));
    while (it.hasNext())
        files.add(it.next());
    files.sort(File::CaseInsensitiveTypeAndNameComparator::getInstance(), 0, files.getCount() - 1);
    std::string order;
    for (int i = 0; i < files.getCount(); ++i)
        order += text(files[i].getFileName()) + " ";
    EXPECT_EQ(order, ". .. sub .hidden a.txt b.txt ");
}

TEST_F(DirectoryListing, RootFolder)
{
    const auto listed = list(File(String::fromUTF8("/")));
    EXPECT_NE(std::find(listed.begin(), listed.end(), "/."), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "/tmp"), listed.end());
}

struct Text : Ostrum::HeapBlock<unsigned char>
{
    explicit Text(const std::string& s) { copyFrom(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int64_t>(s.size())); }
};

std::vector<std::vector<std::string>> cellsOf(const Ostrum::CSVReader& reader)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < reader.rows.getCount(); ++i)
    {
        std::vector<std::string> row;
        for (int j = 0; j < reader.rows[i].values.getCount(); ++j)
            row.push_back(text(reader.rows[i].values[j]));
        rows.push_back(row);
    }
    return rows;
}

using Cells = std::vector<std::vector<std::string>>;

TEST(CSVReaderCells, SplitsAndCountChecks)
{
    const struct
    {
        std::string input;
        bool ok;
        const char* message;
        Cells rows;
    } cases[] = {
        { "a;b;c\n1;2;3", true, "OK", { { "a", "b", "c" }, { "1", "2", "3" } } },
        { "a;;b", true, "OK", { { "a", "", "b" } } },
        { "a;b;", true, "OK", { { "a", "b", "" } } },
        { ";;", true, "OK", { { "", "", "" } } },
        { "single", true, "OK", { { "single" } } },
        { " x ; y \r\n", true, "OK", { { " x ", " y " } } },
        { "\"x;y\"", true, "OK", { { "\"x", "y\"" } } },
        { "a;b\n\n\r\n1;2\n", true, "OK", { { "a", "b" }, { "1", "2" } } },
        { "a;b\n1;2;3\nx;y", false, "Number of values mismatch at line: 1", { { "a", "b" } } },
        { "a;b\n\n1;2\n\nx\n", false, "Number of values mismatch at line: 2", { { "a", "b" }, { "1", "2" } } },
        { "", true, "OK", {} },
        { "\xC3\xA9t\xC3\xA9;hiver", true, "OK", { { "\xC3\xA9t\xC3\xA9", "hiver" } } },
    };
    for (const auto& c : cases)
    {
        Ostrum::CSVReader reader;
        const Text bytes(c.input);
        Ostrum::MemoryInputStream in(bytes);
        const auto r = reader.read(in);
        EXPECT_EQ(r.ok, c.ok) << c.input;
        EXPECT_EQ(text(r.message), c.message) << c.input;
        EXPECT_EQ(text(reader.status.message), c.message);
        EXPECT_EQ(cellsOf(reader), c.rows) << c.input;
    }
}

TEST(CSVReaderCells, StatusAndRepeatedReads)
{
    Ostrum::CSVReader reader;
    EXPECT_FALSE(reader.status.ok);
    EXPECT_EQ(text(reader.status.message), "Ready to read");

    // A second read appends to the rows of the first, whose cell count still rules.
    const Text first("a;b"), second("c;d\ne;f;g");
    Ostrum::MemoryInputStream in1(first), in2(second);
    EXPECT_TRUE(reader.read(in1).ok);
    EXPECT_EQ(text(reader.read(in2).message), "Number of values mismatch at line: 2");
    EXPECT_EQ(cellsOf(reader), (Cells{ { "a", "b" }, { "c", "d" } }));
    EXPECT_TRUE(reader.rows[0] == reader.rows[0]);
    EXPECT_FALSE(reader.rows[0] == reader.rows[1]);
}

class CSVReaderFiles : public testing_support::TemporaryFolderTest
{
};

// A stream failure is reported, never "OK", and never reads the same nothing for ever.
TEST_F(CSVReaderFiles, StreamFailuresAreReported)
{
    writeBytes("work/index.csv", "Name;File\nClean;clean.json\n");
    Ostrum::CSVReader good;
    Ostrum::FileInputStream in(file("work/index.csv"));
    EXPECT_TRUE(good.read(in).ok);
    EXPECT_EQ(good.rows.getCount(), 2);

    Ostrum::CSVReader missing;
    Ostrum::FileInputStream none(file("work/missing.csv"));
    const auto r = missing.read(none);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(text(r.message), text(none.getStatus().message));
    EXPECT_EQ(missing.rows.getCount(), 0);

    makeFolder("work/folder.csv"); // opens, but every read fails
    Ostrum::CSVReader unreadable;
    Ostrum::FileInputStream folder(file("work/folder.csv"));
    EXPECT_FALSE(unreadable.read(folder).ok);
    EXPECT_FALSE(unreadable.status.message.isEmpty());
}

TEST(TemporaryFileFromMemory, HoldsTheBytesFromTheStart)
{
    std::FILE* empty = Ostrum::createTemporaryFileFromMemory(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(std::ftell(empty), 0);
    EXPECT_EQ(std::fgetc(empty), EOF);
    std::fclose(empty);

    const char data[] = { 'R', 'I', 'F', 'F', 0, 1, 2 };
    std::FILE* f = Ostrum::createTemporaryFileFromMemory(data, sizeof(data));
    ASSERT_NE(f, nullptr);
    char back[8] = {};
    EXPECT_EQ(std::fread(back, 1, sizeof(back), f), sizeof(data));
    EXPECT_EQ(std::string(back, sizeof(data)), std::string(data, sizeof(data)));
    std::fclose(f);
}
} // namespace
