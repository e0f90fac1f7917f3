#include "TemporaryFolder.h"

#include "framework/core/Array.h"
#include "framework/core/File.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <unistd.h>
#include <zlib.h>

namespace
{
using Ostrum::File;
using Ostrum::String;
using testing_support::str;
using testing_support::text;

class FilePaths : public testing_support::TemporaryFolderTest
{
};

// Token expansion and the normal form. "cwd" stands for the working directory, "docs" for the
// Documents folder, "data" for the all-users data root.
TEST_F(FilePaths, TokenExpansionAndNormalForm)
{
    const std::string cwd = path("work"), docs = path("documents"), data = path("data");
    const struct
    {
        std::string in, expected;
    } cases[] = {
        { "${documents}", docs },
        { "${documents}/A/B/", docs + "/A/B" },
        { "${Documents}", "" },   // not a token: expands to nothing
        { "${Documents}/x", "" }, // never rooted at "/" instead
        { "${foo}/x", "" },
        { "${documents", cwd + "/${documents" }, // no closing brace: a relative path
        { "x${documents}", cwd + "/x${documents}" },
        { "${home}", path("home") },
        { "${temp}/t.wav", path("tmp") + "/t.wav" },
        { "${common_application_data}/Korvane", data + "/Korvane" },
        { "${user_application_data}", path("home/.config") },
        { "${current_working_directory}", cwd },
        { "${programs}", "/usr/bin" },
        { "/Data/", "/Data" },
        { "/Data//", "/Data" },
        { "/", "/" },
        { "//", "/" },
        { "Data", cwd + "/Data" },
        { "Data/", cwd + "/Data" },
        { "./a/../b", cwd + "/a/../b" }, // leading "./" resolved, inner parts kept
        { "../up", path("up") },
        { "/a/./b//c", "/a/./b//c" },
        { "C:\\Data\\", cwd + "/C:\\Data\\" }, // a backslash is part of a name here
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(File(str(c.in)).getFullPath()), c.expected) << '"' << c.in << '"';

    EXPECT_TRUE(File().isNull());
    EXPECT_FALSE(File(str("")).isNull());
    EXPECT_EQ(text(File(str("")).getFullPath()), "");
}

TEST_F(FilePaths, SpecialLocationsFollowTheEnvironment)
{
    EXPECT_EQ(File::getSpecialLocationId(str("${documents}")), 1);
    EXPECT_EQ(File::getSpecialLocationId(str("${host_application_path}")), 15);
    EXPECT_EQ(File::getSpecialLocationId(str("${Documents}")), -1);
    EXPECT_EQ(File::getSpecialLocationId(str("documents")), -1);
    EXPECT_EQ(File::getSpecialLocationId(String()), -1);
    EXPECT_TRUE(File::getSpecialLocation(16).isNull());
    EXPECT_TRUE(File::getSpecialLocation(-1).isNull());

    // Without the override, Documents is the XDG documents folder, else ~/Documents; nothing is
    // cached, so every call sees the environment of the moment.
    unsetVariable("RIGVALE_DOCUMENTS_DIR");
    EXPECT_EQ(text(File::getSpecialLocation(File::documentsFolder).getFullPath()), path("home/Documents"));
    writeBytes("home/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                              "XDG_MUSIC_DIR=\"/srv/music\"\n");
    EXPECT_EQ(text(File(str("${documents}/Korvane")).getFullPath()), path("home/Dokumente/Korvane"));
    EXPECT_EQ(text(File::getSpecialLocation(File::desktopFolder).getFullPath()), path("home/Schreibtisch"));
    EXPECT_EQ(text(File::getSpecialLocation(File::musicFolder).getFullPath()), "/srv/music");
    EXPECT_EQ(text(File::getSpecialLocation(File::picturesFolder).getFullPath()), path("home/Pictures"));
    EXPECT_FALSE(File::getSpecialLocation(File::documentsFolder).exists()); // never created

    unsetVariable("RIGVALE_DATA_DIR");
    EXPECT_EQ(text(File::getSpecialLocation(File::commonApplicationDataFolder).getFullPath()), "/usr/local/share");
    unsetVariable("TMPDIR");
    EXPECT_EQ(text(File::getSpecialLocation(File::tempFolder).getFullPath()), "/tmp");

    const File exe = File::getSpecialLocation(File::currentExecutableFile);
    EXPECT_TRUE(exe.exists());
    EXPECT_FALSE(exe.isDirectory());
    EXPECT_EQ(text(File::getSpecialLocation(File::hostApplicationPath).getFullPath()), text(exe.getFullPath()));
    EXPECT_EQ(text(File::getModuleFile(nullptr).getFullPath()), text(exe.getFullPath()));
    EXPECT_EQ(text(File::getModuleFile(reinterpret_cast<const void*>(&::zlibVersion)).getFileName()).rfind("libz.so", 0), 0u);
}

TEST_F(FilePaths, NamesParentsAndChildren)
{
    const struct
    {
        const char* in;
        const char* withExtension;
        const char* withoutExtension;
    } names[] = {
        { "/A/b.tar.gz", "b.tar.gz", "b.tar" },
        { "/A/.cfg", ".cfg", ".cfg" },
        { "/A.B/file", "file", "file" },
        { "/", "", "" },
    };
    for (const auto& c : names)
    {
        EXPECT_EQ(text(File(str(c.in)).getFileName(true)), c.withExtension) << c.in;
        EXPECT_EQ(text(File(str(c.in)).getFileName(false)), c.withoutExtension) << c.in;
    }
    EXPECT_EQ(text(File().getFileName()), "<null>");
    EXPECT_EQ(text(File(str("")).getFileName()), "");

    const struct
    {
        const char* in;
        const char* parent;
    } parents[] = { { "/A/B", "/A" }, { "/A", "/" }, { "/", "/" } };
    for (const auto& c : parents)
        EXPECT_EQ(text(File(str(c.in)).getParentDirectory().getFullPath()), c.parent) << c.in;
    EXPECT_TRUE(File().getParentDirectory().isNull());

    const File base(str("/A/B"));
    const struct
    {
        const char* relative;
        const char* child;
    } children[] = {
        { "../C/d.txt", "/A/C/d.txt" },
        { "./x", "/A/B/x" },
        { "../../y", "/y" },
        { "../../../../y", "/y" }, // never above the root
        { "..", "/A" },
        { ".", "/A/B/." },
        { ".hidden", "/A/B/.hidden" },
        { "..hidden", "/A/B/..hidden" },
        { "x/../y", "/A/B/x/../y" }, // only leading parts are resolved
        { "x/", "/A/B/x" },
        { "/z", "/z" },
        { "", "/A/B" },
    };
    for (const auto& c : children)
        EXPECT_EQ(text(base.getChildFile(str(c.relative)).getFullPath()), c.child) << c.relative;
    EXPECT_EQ(text(File(str("/")).getChildFile(str("x")).getFullPath()), "/x");
    EXPECT_EQ(text(File().getChildFile(str("x")).getFullPath()), "");
    EXPECT_EQ(text(File(str("")).getChildFile(str("x")).getFullPath()), "");

    EXPECT_EQ(text(base.addTrailingSeparator()), "/A/B/");
    EXPECT_EQ(text(File(str("/")).addTrailingSeparator()), "/");
    EXPECT_TRUE(File::isAbsolutePath(str("/x")));
    EXPECT_FALSE(File::isAbsolutePath(str("x")));
    EXPECT_FALSE(File::isAbsolutePath(str("")));
    EXPECT_FALSE(File::isAbsolutePath(String()));
}

TEST_F(FilePaths, QueriesAndSystemErrors)
{
    writeBytes("work/five.bin", "12345");
    makeFolder("work/folder");
    EXPECT_TRUE(file("work/five.bin").exists());
    EXPECT_FALSE(file("work/five.bin").isDirectory());
    EXPECT_EQ(file("work/five.bin").getSize(), 5);
    EXPECT_TRUE(file("work/folder").isDirectory());
    EXPECT_EQ(file("work/missing").getAttributes(), File::invalidAttributes);
    EXPECT_FALSE(file("work/missing").exists());
    EXPECT_EQ(file("work/missing").getSize(), 0);
    for (const File& nothing : { File(), File(str("")) })
    {
        EXPECT_FALSE(nothing.exists());
        EXPECT_FALSE(nothing.isDirectory());
        EXPECT_EQ(nothing.getSize(), 0);
    }

    errno = 0;
    auto r = File::getLastSystemError();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(text(r.message), "OK");
    errno = ENOENT;
    r = File::getLastSystemError();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.message.isEmpty());
}

TEST_F(FilePaths, DirectoriesSortFirstThenNamesIgnoringCase)
{
    writeBytes("work/readme.txt", "r");
    writeBytes("work/alpha.wav", "a");
    makeFolder("work/Zeta");
    makeFolder("work/Beta");

    Ostrum::Array<File> files;
    for (const char* name : { "readme.txt", "Zeta", "alpha.wav", "Beta" })
        files.add(file(std::string("work/") + name));
    files.sort(File::CaseInsensitiveTypeAndNameComparator::getInstance(), 0, files.getCount() - 1);
    std::string order;
    for (int i = 0; i < files.getCount(); ++i)
        order += text(files[i].getFileName()) + " ";
    EXPECT_EQ(order, "Beta Zeta alpha.wav readme.txt ");

    writeBytes("work/song.json", "{}");
    writeBytes("work/song.wav", "w");
    const File json = file("work/song.json"), wav = file("work/song.wav");
    const auto& withoutExtension = File::CaseInsensitiveTypeAndNameWithoutExtensionComparator::getInstance();
    const auto& withExtension = File::CaseInsensitiveTypeAndNameComparator::getInstance();
    EXPECT_EQ(withoutExtension.compare(json, wav), 0);
    EXPECT_TRUE(withoutExtension.equals(json, wav));
    EXPECT_LT(withExtension.compare(json, wav), 0);
    EXPECT_FALSE(withExtension.equals(json, wav));
    EXPECT_TRUE(withExtension.equals(file("work/ALPHA.WAV"), file("work/alpha.wav"))); // neither is a directory
    EXPECT_TRUE(withoutExtension.equals(file("work/Beta"), file("work/beta")));        // a missing path is neither kind
    writeBytes("work/beta", "not a folder");
    EXPECT_FALSE(withoutExtension.equals(file("work/Beta"), file("work/beta"))); // a directory and a file
    EXPECT_GT(withExtension.compare(file("work/beta"), file("work/Beta")), 0);
}

// The file system tells letter cases apart, so Files are equal only when their paths are the
// same bytes; a null File equals nothing.
TEST_F(FilePaths, EqualityIsByteEquality)
{
    Ostrum::Array<File> files;
    files.add(File(str("/Data/A")));
    EXPECT_EQ(files.indexOf(File(str("/Data/A/"))), 0);
    EXPECT_EQ(files.indexOf(File(str("/data/a"))), -1);
    EXPECT_FALSE(File() == File());
    files.add(File());
    EXPECT_EQ(files.indexOf(File()), -1);
}
} // namespace
