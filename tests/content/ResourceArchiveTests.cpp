// The resource loader's archives, without the toolkit: what an archive holds after it was read,
// and that each archive is read once whatever happens to its file later.
#include "Source/content/RigvaleResourceLoader.h"

#include "tests/content/PackFixtures.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace content_test;
using Archive = RigvaleResourceLoader::Archive;

namespace
{
std::string bytesOf(const Ostrum::HeapBlock<unsigned char>* block)
{
    if (block == nullptr || block->getData() == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(block->getData()), static_cast<size_t>(block->getSize()));
}

Archive archiveOf(const std::string& bytes) { return Archive(bytes.data(), static_cast<int64_t>(bytes.size())); }

class ResourceArchive : public TemporaryFolderTest
{
protected:
    /** A loader on the folder "res" of the test, with "Rigvale.rsc" holding the entries. */
    void writeArchive(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& name = "Rigvale")
    {
        makeFolder("res");
        writeBytes("res/" + name + ".rsc", storedZip(entries));
    }
};
} // namespace

TEST(ResourceArchiveContent, EntriesAreFoundByTheirExactNameAndTheLaterOfTwoNamesakesWins)
{
    const Archive archive = archiveOf(storedZip({ { "Knob.png", "first" },
                                                  { "Amp&CabViewDarkMode.png", "amp" },
                                                  { "Folder/", "" },
                                                  { "Knob.png", "second" },
                                                  { "Empty.svg", "" } }));
    EXPECT_EQ(archive.getEntryCount(), 5); // every directory entry keeps its block
    EXPECT_EQ(bytesOf(archive.find(str("Knob.png"))), "second");
    EXPECT_EQ(bytesOf(archive.find(str("Amp&CabViewDarkMode.png"))), "amp");

    // Present but without storage: a folder and an empty file.
    for (const char* empty : { "Folder/", "Empty.svg" })
    {
        ASSERT_NE(archive.find(str(empty)), nullptr) << empty;
        EXPECT_EQ(archive.find(str(empty))->getData(), nullptr) << empty;
    }
    // Names are compared byte for byte.
    for (const char* other : { "knob.png", "KNOB.PNG", "Knob.PNG", "Knob.png ", "Folder", "amp&cabviewdarkmode.png" })
        EXPECT_EQ(archive.find(str(other)), nullptr) << other;
}

TEST(ResourceArchiveContent, DamagedArchivesHoldNoUsableEntry)
{
    const std::string good = storedZip({ { "Led.png", std::string(200, 'x') }, { "Icon.svg", "<svg/>" } });
    std::string badCrc = good;
    badCrc[30 + 7 + 10] ^= 0x55; // a byte of the first entry's content
    std::string hugeClaim = good;
    // The first directory record claims 3 GB for the entry (sizes at offsets 20 and 24).
    const size_t record = good.find("PK\x01\x02");
    for (size_t k : { record + 20, record + 24 })
        hugeClaim.replace(k, 4, std::string("\x00\x00\x00\xc0", 4));

    // The condition is what the editor tells the user: the archive damaged (or unreadable), so
    // the installation is to be repaired.
    using Condition = Archive::Condition;
    struct Case
    {
        const char* what;
        std::string bytes;
        int entries;    // listed in the directory
        bool ledUsable; // "Led.png" has its bytes
        bool iconUsable;
        Condition condition;
        int damagedEntries;
    };
    const Case cases[] = {
        { "intact", good, 2, true, true, Condition::whole, 0 },
        { "cut in half", good.substr(0, good.size() / 2), 0, false, false, Condition::unreadable, 0 },
        { "without its last byte", good.substr(0, good.size() - 1), 0, false, false, Condition::unreadable, 0 },
        { "not a zip", std::string(300, 'z'), 0, false, false, Condition::unreadable, 0 },
        { "empty", std::string(), 0, false, false, Condition::unreadable, 0 },
        { "content damaged", badCrc, 2, false, true, Condition::damaged, 1 },
        { "claiming a huge entry", hugeClaim, 2, false, true, Condition::damaged, 1 },
    };
    for (const auto& c : cases)
    {
        const Archive archive = archiveOf(c.bytes);
        EXPECT_EQ(archive.getEntryCount(), c.entries) << c.what;
        EXPECT_EQ(!bytesOf(archive.find(str("Led.png"))).empty(), c.ledUsable) << c.what;
        EXPECT_EQ(!bytesOf(archive.find(str("Icon.svg"))).empty(), c.iconUsable) << c.what;
        EXPECT_EQ(archive.getCondition(), c.condition) << c.what;
        EXPECT_EQ(archive.getDamagedEntryCount(), c.damagedEntries) << c.what;
    }
}

TEST_F(ResourceArchive, AnArchiveIsReadOnceAndTheFileIsNotNeededAfterwards)
{
    writeArchive({ { "A.png", "a" }, { "B.png", "b" } });
    RigvaleResourceLoader loader(file("res"));
    const Archive& first = loader.loadArchive(str("Rigvale"));
    EXPECT_EQ(bytesOf(first.find(str("A.png"))), "a");

    std::filesystem::remove(path("res/Rigvale.rsc"));
    writeArchive({ { "C.png", "c" } }, "Other");
    const Archive& again = loader.loadArchive(str("Rigvale"));
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(bytesOf(again.find(str("B.png"))), "b");
    EXPECT_EQ(bytesOf(loader.loadArchive(str("Other")).find(str("C.png"))), "c");
}

TEST_F(ResourceArchive, AMissingArchiveStaysEmptyEvenWhenItsFileAppearsLater)
{
    RigvaleResourceLoader loader(file("res"));
    EXPECT_EQ(loader.loadArchive(str("Rigvale")).getEntryCount(), 0);
    EXPECT_EQ(loader.loadArchive(str("Rigvale")).getCondition(), Archive::Condition::missing);
    writeArchive({ { "A.png", "a" } });
    EXPECT_EQ(loader.loadArchive(str("Rigvale")).getEntryCount(), 0);
    EXPECT_EQ(loader.loadArchive(str("Rigvale")).find(str("A.png")), nullptr);
    // A loader made after the file exists reads it.
    EXPECT_EQ(bytesOf(RigvaleResourceLoader(file("res")).loadArchive(str("Rigvale")).find(str("A.png"))), "a");
}

TEST_F(ResourceArchive, TheProductLoaderReadsTheArchiveOfTheResourcesFolder)
{
    // The product's Resources folder lies below the data root the test fixture chose.
    makeFolder("data/Korvane/Rigvale Sola/Resources");
    writeBytes("data/Korvane/Rigvale Sola/Resources/Rigvale.rsc", storedZip({ { "Logo.png", "logo" } }));
    const Archive& archive = RigvaleResourceLoader::getInstance().loadArchive(RigvaleResourceLoader::editorArchiveName());
    EXPECT_EQ(bytesOf(archive.find(str("Logo.png"))), "logo");
}

TEST_F(ResourceArchive, ConcurrencyOfFirstRequestsReadsTheArchiveOnce)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 200; ++i)
        entries.push_back({ "Entry" + std::to_string(i) + ".png", std::string(1000, static_cast<char>('a' + i % 26)) });
    writeArchive(entries);
    RigvaleResourceLoader loader(file("res"));
    std::vector<const Archive*> seen(8, nullptr);
    std::vector<std::string> found(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            seen[t] = &loader.loadArchive(str("Rigvale"));
            found[t] = bytesOf(seen[t]->find(str("Entry" + std::to_string(190 + t) + ".png")));
        });
    for (auto& thread : threads)
        thread.join();
    for (size_t t = 0; t < seen.size(); ++t)
    {
        EXPECT_EQ(seen[t], seen[0]);
        EXPECT_EQ(found[t], std::string(1000, static_cast<char>('a' + (190 + t) % 26)));
    }
}
