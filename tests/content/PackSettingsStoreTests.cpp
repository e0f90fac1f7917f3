// The pack settings store: one ratings file per pack, which files are read, what a rewrite keeps,
// and that a pack name never leads outside the "Pack Settings" folder.
#include "Source/content/PackSettingsStore.h"

#include "tests/content/ContentTestKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace content_test;
using Ostrum::Result;

namespace
{
class PackSettings : public TemporaryFolderTest
{
protected:
    const std::string folderPath = "documents/Korvane/Rigvale Sola/Pack Settings";

    PackSettingsStore makeStore() const { return PackSettingsStore(file(folderPath)); }
    std::string packFile(const std::string& pack) const { return folderPath + "/" + pack + ".rvps"; }
    std::string packText(const std::string& pack) const { return readBytes(packFile(pack)); }
    void writePack(const std::string& pack, const std::string& json) const { writeBytes(packFile(pack), json); }

    static int rating(const PackSettingsStore& store, const char* pack, const char* profile)
    {
        return store.getProfileRating(str(pack), str(profile));
    }
};

const std::string emptyRatings = "{ \"Profile Ratings\" : [  ] }";
} // namespace

TEST_F(PackSettings, TheFolderIsMadeAtFirstUse)
{
    PackSettingsStore& store = PackSettingsStore::getInstance();
    EXPECT_EQ(text(store.getFolder().getFullPath()), path(folderPath));
    EXPECT_TRUE(std::filesystem::is_directory(path(folderPath)));
    EXPECT_EQ(rating(store, "Any", "Preset"), 0);
}

TEST_F(PackSettings, RatingsAreWrittenThroughOneFilePerPack)
{
    PackSettingsStore store(file(folderPath));
    ASSERT_TRUE(store.setProfileRating(str("Crunch Pack"), str("Plexi Edge"), 5).ok);
    EXPECT_EQ(packText("Crunch Pack"), "{ \"Profile Ratings\" : [ { \"profile\" : \"Plexi Edge\", \"rating\" : 5 } ] }");
    ASSERT_TRUE(store.setProfileRating(str("Crunch Pack"), str("Plexi Edge"), 0).ok);
    EXPECT_EQ(packText("Crunch Pack"), emptyRatings);

    ASSERT_TRUE(store.setProfileRating(str("Never Rated"), str("Anything"), 0).ok);
    EXPECT_EQ(packText("Never Rated"), emptyRatings);
    EXPECT_EQ(folderNames(folderPath), (std::vector<std::string>{ "Crunch Pack.rvps", "Never Rated.rvps" }));

    ASSERT_TRUE(store.setProfileRating(str("Case"), str("Lead"), 2).ok);
    ASSERT_TRUE(store.setProfileRating(str("Case"), str("lead"), 4).ok);
    ASSERT_TRUE(store.setProfileRating(str("case"), str("Lead"), 1).ok);
    PackSettingsStore reread(file(folderPath));
    EXPECT_EQ(rating(reread, "Case", "Lead"), 2);
    EXPECT_EQ(rating(reread, "Case", "lead"), 4);
    EXPECT_EQ(rating(reread, "case", "Lead"), 1);
    EXPECT_EQ(rating(reread, "Case", "LEAD"), 0);
}

TEST_F(PackSettings, OnlyFilesWithTheExactExtensionAreRead)
{
    const std::string one = "{ \"Profile Ratings\" : [ { \"profile\" : \"P\", \"rating\" : 3 } ] }";
    writePack("Plain", one);
    writeBytes(folderPath + "/Capitals.RVPS", one);
    makeFolder(folderPath + "/Folder.rvps");
    writePack("Dotted.Name", one);
    writeBytes(folderPath + "/Other.rvp", one);

    PackSettingsStore store = makeStore();
    EXPECT_EQ(rating(store, "Plain", "P"), 3);
    EXPECT_EQ(rating(store, "Capitals", "P"), 0);
    EXPECT_EQ(rating(store, "Folder", "P"), 0);
    EXPECT_EQ(rating(store, "Dotted.Name", "P"), 3);
    EXPECT_EQ(rating(store, "Dotted", "P"), 0);
    EXPECT_EQ(rating(store, "Other", "P"), 0);
}

TEST_F(PackSettings, AMalformedRatingIsPassedOverAndTheValidOnesSurviveTheNextRewrite)
{
    writePack("Pack", "{ \"Version\" : 2, \"Profile Ratings\" : [ { \"profile\" : \"A\", \"rating\" : 5 }, "
                      "{ \"profile\" : \"B\", \"rating\" : 0 }, { \"profile\" : \"C\" }, 7, "
                      "{ \"rating\" : 4, \"profile\" : \"D\", \"extra\" : true }, { \"profile\" : \"A\", \"rating\" : 2 } ] }");
    PackSettingsStore store = makeStore();
    EXPECT_EQ(rating(store, "Pack", "A"), 2) << "the later entry wins";
    EXPECT_EQ(rating(store, "Pack", "D"), 4);
    EXPECT_EQ(text(store.loadPackSettings(str("Pack")).message), "Supplied Variant format is not valid");

    ASSERT_TRUE(store.setProfileRating(str("Pack"), str("E"), 1).ok);
    PackSettingsStore reread = makeStore();
    EXPECT_EQ(rating(reread, "Pack", "A"), 2);
    EXPECT_EQ(rating(reread, "Pack", "D"), 4);
    EXPECT_EQ(rating(reread, "Pack", "E"), 1);
    const std::string rewritten = packText("Pack");
    EXPECT_EQ(rewritten.rfind("{ \"Version\" : 2, \"Profile Ratings\" : [ ", 0), 0u) << rewritten;
    EXPECT_NE(rewritten.find("{ \"profile\" : \"B\", \"rating\" : 0 }"), std::string::npos) << "a stored 0 is written back";
    EXPECT_EQ(rewritten.find("\"C\""), std::string::npos);
}

TEST_F(PackSettings, FilesThatDoNotHoldRatingsAreReportedAndInvalidOnesNeverOverwritten)
{
    struct Case
    {
        const char* json;
        const char* loadMessage;
        bool saved;
    };
    const Case cases[] = {
        { "{ \"Profile Ratings\" : [ ", nullptr, false }, // the reader's own message
        { "[ ]", "JSON root is not an Object", false },
        { "{ \"Other\" : 1 }", "Expected Variant object not found", true },
        { "{ \"Profile Ratings\" : { } }", "Expected Variant object type not matching", true },
        { "", "JSON root is not an Object", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        writePack("Pack", c.json);
        PackSettingsStore store = makeStore();
        const Result loaded = store.loadPackSettings(str("Pack"));
        EXPECT_FALSE(loaded.ok);
        if (c.loadMessage != nullptr)
        {
            EXPECT_EQ(text(loaded.message), c.loadMessage);
        }

        const Result saved = store.setProfileRating(str("Pack"), str("A"), 3);
        EXPECT_EQ(saved.ok, c.saved);
        EXPECT_EQ(rating(store, "Pack", "A"), 3) << "the rating lives in memory";
        if (!c.saved)
        {
            EXPECT_EQ(packText("Pack"), c.json);
        }
    }
    writePack("Pack", "{ not json");
    PackSettingsStore store = makeStore();
    EXPECT_EQ(text(store.setProfileRating(str("Pack"), str("A"), 3).message), "Error parsing pack settings file");
    EXPECT_EQ(text(store.loadPackSettings(str("Missing")).message), "File doesn't exist");
}

TEST_F(PackSettings, APackNameNeverLeadsOutsideTheFolder)
{
    const char* names[] = { "../Escaped", "../../Escaped", "Sub/Escaped", "/tmp/Escaped", "..", ".hidden", "Back\\slash", "Tab\tName", "" };
    PackSettingsStore store = makeStore();
    const std::vector<std::string> rootBefore = folderNames("");
    const std::vector<std::string> documentsBefore = folderNames("documents/Korvane/Rigvale Sola");
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        const Result saved = store.setProfileRating(str(name), str("Preset"), 4);
        EXPECT_FALSE(saved.ok);
        EXPECT_EQ(rating(store, name, "Preset"), 4);
    }
    EXPECT_TRUE(folderNames(folderPath).empty());
    EXPECT_EQ(folderNames(""), rootBefore);
    EXPECT_EQ(folderNames("documents/Korvane/Rigvale Sola"), documentsBefore);
    EXPECT_FALSE(std::filesystem::exists("/tmp/Escaped.rvps"));
}

TEST_F(PackSettings, AFailedWriteLeavesTheOldFileIntact)
{
    PackSettingsStore store = makeStore();
    ASSERT_TRUE(store.setProfileRating(str("Pack"), str("First"), 5).ok);
    const std::string before = packText("Pack");
    {
        FileSizeLimit limit;
        ASSERT_TRUE(limit.isActive());
        const Result saved = store.setProfileRating(str("Pack"), str("Second"), 4);
        EXPECT_FALSE(saved.ok);
        EXPECT_EQ(text(saved.message), "KO");
    }
    EXPECT_EQ(packText("Pack"), before);
    EXPECT_EQ(folderNames(folderPath), std::vector<std::string>{ "Pack.rvps" });
}
