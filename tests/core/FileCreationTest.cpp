#include "TemporaryFolder.h"

#include "framework/core/File.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
using Ostrum::File;
using Ostrum::String;
using testing_support::str;
using testing_support::text;

class FileCreation : public testing_support::TemporaryFolderTest
{
};

TEST_F(FileCreation, DirectoryChainAndItsMessages)
{
    makeFolder("work/existing");
    writeBytes("work/plain", "x");
    const struct
    {
        std::string relative; // "" for the empty path
        bool ok;
        const char* message; // null: the system's own text
    } cases[] = {
        { "work/existing", true, "Directory already exists" },
        { "work/existing/", true, "Directory already exists" },
        { "work/a/b/c", true, "OK" },
        { "work/plain/sub", false, nullptr }, // below a plain file
        { "work/plain", false, nullptr },     // a plain file is no directory
    };
    for (const auto& c : cases)
    {
        const auto r = file(c.relative).createDirectory();
        EXPECT_EQ(r.ok, c.ok) << c.relative;
        EXPECT_EQ(r.code, 0);
        if (c.message != nullptr)
            EXPECT_EQ(text(r.message), c.message) << c.relative;
        else
            EXPECT_FALSE(r.message.isEmpty());
    }
    EXPECT_TRUE(file("work/a/b/c").isDirectory());

    const auto empty = File(str("")).createDirectory();
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(text(empty.message), "Cannot create parent directory");
    EXPECT_EQ(text(File().createDirectory().message), "Cannot create parent directory");

    const auto single = File::createSingleDirectory(str(" " + path("work/single") + " "));
    EXPECT_TRUE(single.ok);
    EXPECT_TRUE(file("work/single").isDirectory());
    EXPECT_FALSE(File::createSingleDirectory(str(path("work/single"))).ok); // exists: the system refuses
}

TEST_F(FileCreation, CreatingFiles)
{
    // A missing file below missing folders: the folders from the outermost down, then the file.
    auto r = file("work/x/y/new.txt").create();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(text(r.message), "OK");
    EXPECT_TRUE(file("work/x/y").isDirectory());
    EXPECT_TRUE(file("work/x/y/new.txt").exists());
    EXPECT_EQ(file("work/x/y/new.txt").getSize(), 0);

    writeBytes("work/keep.txt", "content");
    r = file("work/keep.txt").create();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(text(r.message), "File already exists");
    EXPECT_EQ(readBytes("work/keep.txt"), "content");

    // No file can be written where a directory stands, so that is a failure, not "already exists".
    r = file("work/x").create();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(text(r.message), "Path is an existing directory");

    writeBytes("work/plain", "p");
    EXPECT_FALSE(file("work/plain/inside.txt").create().ok);
    EXPECT_EQ(text(File(str("")).create().message), "Cannot create parent directory");
}

TEST_F(FileCreation, WholeFileReplacementGoesThroughATemporaryFile)
{
    writeBytes("work/settings.json", "old content");
    ::chmod(path("work/settings.json").c_str(), 0640);
    auto r = file("work/settings.json").replaceWithText(str("{\n\"a\": 1\n}"));
    ASSERT_TRUE(r.ok) << text(r.message);
    EXPECT_EQ(readBytes("work/settings.json"), "{\r\n\"a\": 1\r\n}");
    EXPECT_EQ(folderNames("work"), std::vector<std::string>{ "settings.json" }); // no temporary file left
    struct stat info
    {
    };
    ::stat(path("work/settings.json").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u); // the file keeps its mode

    // A file that did not exist is made; a link is kept and the file it names is replaced.
    EXPECT_TRUE(file("work/fresh.bin").replaceWithData("\0\1\2", 3).ok);
    EXPECT_EQ(readBytes("work/fresh.bin"), std::string("\0\1\2", 3));
    std::filesystem::create_symlink(path("work/fresh.bin"), path("work/link.bin"));
    EXPECT_TRUE(file("work/link.bin").replaceWithData("new", 3).ok);
    EXPECT_TRUE(std::filesystem::is_symlink(path("work/link.bin")));
    EXPECT_EQ(readBytes("work/fresh.bin"), "new");

    EXPECT_FALSE(file("work/missing-folder/x.json").replaceWithText(str("x")).ok);
    makeFolder("work/dir");
    EXPECT_FALSE(file("work/dir").replaceWithText(str("x")).ok);
    EXPECT_TRUE(file("work/dir").isDirectory());
}

TEST_F(FileCreation, FailedWriteLeavesTheOldFile)
{
    writeBytes("work/bank.json", "the old bank");
    // Make the write itself fail half-way: the process may not write files beyond 1000 bytes.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    const std::string big(5000, 'x');
    const auto r = file("work/bank.json").replaceWithText(str(big));

    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(readBytes("work/bank.json"), "the old bank");
    EXPECT_EQ(folderNames("work"), std::vector<std::string>{ "bank.json" });
}

// Names from outside become files only inside their folder.
TEST_F(FileCreation, ConfinedJoin)
{
    makeFolder("packs/inside");
    makeFolder("elsewhere");
    std::filesystem::create_symlink(path("elsewhere"), path("packs/escape"));
    std::filesystem::create_symlink(path("packs/inside"), path("packs/alias"));
    std::filesystem::create_symlink(path("nowhere/x"), path("packs/dangling"));
    const File packs = file("packs");

    const struct
    {
        const char* name;
        const char* result; // relative to packs; null when refused
        const char* message;
    } cases[] = {
        { "Factory Pack", "Factory Pack", "OK" },
        { "IRs/a.wav", "IRs/a.wav", "OK" },
        { "IRs\\b.wav", "IRs/b.wav", "OK" },
        { "./x//y/", "x/y", "OK" },
        { "..x", "..x", "OK" },
        { "alias/new.txt", "alias/new.txt", "OK" }, // a link that stays inside
        { "", nullptr, "Empty name" },
        { "./", nullptr, "Empty name" },
        { "..", nullptr, "Parent folder reference refused: \"..\"" },
        { "a/../../etc", nullptr, "Parent folder reference refused: \"a/../../etc\"" },
        { "a\\..\\b", nullptr, "Parent folder reference refused: \"a\\..\\b\"" },
        { "/etc/passwd", nullptr, "Absolute name refused: \"/etc/passwd\"" },
        { "\\x", nullptr, "Absolute name refused: \"\\x\"" },
        { "C:\\x", nullptr, "Absolute name refused: \"C:\\x\"" },
        { "escape/x.txt", nullptr, "Name leaves its folder: \"escape/x.txt\"" },
        { "dangling", nullptr, "Name leaves its folder: \"dangling\"" },
    };
    for (const auto& c : cases)
    {
        File result(str("/placeholder"));
        const auto r = Ostrum::joinConfined(packs, str(c.name), result);
        EXPECT_EQ(r.ok, c.result != nullptr) << c.name;
        EXPECT_EQ(text(r.message), c.message) << c.name;
        if (c.result != nullptr)
            EXPECT_EQ(text(result.getFullPath()), path(std::string("packs/") + c.result)) << c.name;
        else
            EXPECT_TRUE(result.isNull()) << c.name;
    }
    File result;
    EXPECT_FALSE(Ostrum::joinConfined(File(), str("x"), result).ok);
    EXPECT_TRUE(Ostrum::joinConfined(file("packs/not-yet"), str("a/b"), result).ok);

    const struct
    {
        const char* in;
        const char* out;
    } legal[] = {
        { "My Preset", "My Preset" },
        { "a/b\\c", "a_b_c" },
        { "..", "" },
        { " . . ", "" },
        { ".hidden", "hidden" },
        { "  Clean  ", "Clean" },
        { "tab\there", "tab_here" },
        { "Crème brûlée", "Crème brûlée" },
    };
    for (const auto& c : legal)
        EXPECT_EQ(text(Ostrum::legaliseFileName(str(c.in))), c.out) << c.in;
    const std::string longName(300, 'a');
    EXPECT_EQ(Ostrum::legaliseFileName(str(longName)).getSizeInBytes(), 255);
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "é"; // two bytes each
    const String cut = Ostrum::legaliseFileName(str(accents));
    EXPECT_EQ(cut.getSizeInBytes(), 254); // never half a character
    EXPECT_EQ(cut.getLength(), 127);
}
} // namespace
