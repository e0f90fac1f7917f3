// The global settings store: the first start, what survives a save, invalid and missing files, and
// how one bad member is kept from costing the others their stored values.
#include "Source/content/PluginGlobalSettings.h"
#include "Source/content/SettingsSections.h"

#include "framework/application/PluginProperties.h"
#include "tests/content/ContentTestKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace content_test;
using Ostrum::Result;

namespace
{
// The file the writer makes on a first start: the seven members in id order, on one line.
const std::string defaultsText = "{ \"Favorite Packs\" : [  ], \"Preset Table Settings\" : [  ], "
                                 "\"Preset Filter Component Settings\" : [  ], \"Trace Table Settings\" : [  ], "
                                 "\"Trace Filter Component Settings\" : [  ], \"Loading Amp Trace Alert Bypass\" : 0, "
                                 "\"Mimeon Close Alert Bypass\" : 0 }";

struct Member
{
    std::string name;
    std::string value; // JSON text as the writer puts it
};

std::string objectText(const std::vector<Member>& members)
{
    std::string out = "{ ";
    for (size_t i = 0; i < members.size(); ++i)
        out += (i > 0 ? ", \"" : "\"") + members[i].name + "\" : " + members[i].value;
    return out + " }";
}

// A file in which every section holds something other than its defaults.
std::vector<Member> storedMembers()
{
    return { { "Favorite Packs", "[ \"Pack B\", \"Pack A\" ]" },
             { "Preset Table Settings",
               "[ { \"id\" : 1, \"index\" : 0, \"name\" : \"Preset\", \"width\" : 150, \"visible\" : true, \"sorting\" : 1 } ]" },
             { "Preset Filter Component Settings", "[ { \"id\" : 3, \"index\" : 0, \"width\" : 150, \"visible\" : true } ]" },
             { "Trace Table Settings",
               "[ { \"id\" : 2, \"index\" : 1, \"name\" : \"User\", \"width\" : 90, \"visible\" : false, \"sorting\" : -1 } ]" },
             { "Trace Filter Component Settings", "[ { \"id\" : 5, \"index\" : 2, \"width\" : 120, \"visible\" : false } ]" },
             { "Loading Amp Trace Alert Bypass", "1" },
             { "Mimeon Close Alert Bypass", "1" } };
}

class GlobalSettings : public TemporaryFolderTest
{
protected:
    const std::string settingsPath = "documents/Korvane/Rigvale Sola/Settings.json";

    Ostrum::File settingsFile() const { return file(settingsPath); }
    std::string settingsText() const { return readBytes(settingsPath); }
    void writeSettings(const std::string& json) const { writeBytes(settingsPath, json); }

    static int32_t flag(PluginGlobalSettings& store, int id)
    {
        return static_cast<GlobalIntegerSettings*>(store.getSubSettings(id))->value;
    }
};
} // namespace

TEST_F(GlobalSettings, AFirstStartCreatesTheFileWithTheSevenMembersInIdOrder)
{
    PluginGlobalSettings store(settingsFile());
    EXPECT_EQ(settingsText(), defaultsText);
    EXPECT_EQ(flag(store, PluginGlobalSettings::loadingAmpTraceAlertBypassId), 0);
}

TEST_F(GlobalSettings, TheProductStoreKeepsItsFileInTheDocumentsFolder)
{
    PluginGlobalSettings& store = PluginGlobalSettings::getInstance();
    EXPECT_EQ(text(store.getSettingsFile().getFullPath()), path(settingsPath));
    EXPECT_EQ(settingsText(), defaultsText);
}

TEST_F(GlobalSettings, EachIdGivesItsSectionAndOtherIdsNone)
{
    PluginGlobalSettings store(settingsFile());
    const std::vector<std::string> names = {
        "Favorite Packs",           "Preset Table Settings",           "Preset Filter Component Settings",
        "Trace Table Settings",     "Trace Filter Component Settings", "Loading Amp Trace Alert Bypass",
        "Mimeon Close Alert Bypass"
    };
    for (int id = 0; id < PluginGlobalSettings::sectionCount; ++id)
        EXPECT_EQ(text(store.getSubSettings(id)->getName()), names[static_cast<size_t>(id)]);
    EXPECT_NE(dynamic_cast<FavoritePackSettings*>(store.getSubSettings(0)), nullptr);
    EXPECT_NE(dynamic_cast<TableSettings*>(store.getSubSettings(3)), nullptr);
    EXPECT_NE(dynamic_cast<BrowserFilterComponentSettings*>(store.getSubSettings(4)), nullptr);
    EXPECT_EQ(store.getSubSettings(-1), nullptr);
    EXPECT_EQ(store.getSubSettings(7), nullptr);
}

TEST_F(GlobalSettings, StoredValuesLoadAndForeignMembersKeepTheirPlacesOnEverySave)
{
    std::vector<Member> members = storedMembers();
    members.insert(members.begin(), { "Window", "{ \"x\" : [ 1, 2 ] }" });
    members.insert(members.begin() + 4, { "Zeta", "\"kept\"" });
    members.push_back({ "Last", "null" });
    writeSettings(objectText(members));

    PluginGlobalSettings store(settingsFile());
    EXPECT_EQ(settingsText(), objectText(members)) << "a file that loads whole is not rewritten";
    EXPECT_EQ(flag(store, PluginGlobalSettings::mimeonCloseAlertBypassId), 1);
    auto& favourites = *static_cast<FavoritePackSettings*>(store.getSubSettings(PluginGlobalSettings::favoritePacksId));
    ASSERT_EQ(favourites.packs.getCount(), 2);
    EXPECT_EQ(text(favourites.packs[0]), "Pack B");

    favourites.packs.add(str("Pack C"));
    ASSERT_TRUE(favourites.save().ok);
    members[1].value = "[ \"Pack B\", \"Pack A\", \"Pack C\" ]";
    EXPECT_EQ(settingsText(), objectText(members));
}

TEST_F(GlobalSettings, OneBadMemberResetsOnlyItsOwnSection)
{
    struct Case
    {
        const char* what;
        int section;
        const char* badValue; // null: the member is missing
        const char* defaultValue;
    };
    const Case cases[] = {
        { "a member of the wrong kind", PluginGlobalSettings::presetFilterId, "5", "[  ]" },
        { "an element without \"sorting\"", PluginGlobalSettings::presetTableId,
          "[ { \"id\" : 1, \"index\" : 0, \"name\" : \"Preset\", \"width\" : 150, \"visible\" : true } ]", "[  ]" },
        { "\"visible\" as 1", PluginGlobalSettings::traceFilterId, "[ { \"id\" : 5, \"index\" : 2, \"width\" : 120, \"visible\" : 1 } ]",
          "[  ]" },
        { "a double flag", PluginGlobalSettings::loadingAmpTraceAlertBypassId, "1.500000", "0" },
        { "the last member missing", PluginGlobalSettings::mimeonCloseAlertBypassId, nullptr, "0" },
        { "the first member missing", PluginGlobalSettings::favoritePacksId, nullptr, "[  ]" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Member> members = storedMembers();
        std::vector<Member> expected = members;
        const std::string name = members[static_cast<size_t>(c.section)].name;
        if (c.badValue != nullptr)
        {
            members[static_cast<size_t>(c.section)].value = c.badValue;
            expected[static_cast<size_t>(c.section)].value = c.defaultValue;
        }
        else
        {
            members.erase(members.begin() + c.section);
            expected.erase(expected.begin() + c.section);
            expected.push_back({ name, c.defaultValue }); // a missing member is appended
        }
        writeSettings(objectText(members));

        PluginGlobalSettings store(settingsFile());
        EXPECT_EQ(settingsText(), objectText(expected));
    }
}

TEST_F(GlobalSettings, AFileThatIsNotValidJsonIsNeverOverwritten)
{
    const std::string broken = "{ \"Favorite Packs\" : [ \"Pack A\" ], \"Loading Amp Trace Alert Bypass\" : ";
    writeSettings(broken);

    PluginGlobalSettings store(settingsFile());
    EXPECT_EQ(settingsText(), broken);
    EXPECT_EQ(text(store.loadAll().message), "Error parsing global settings file");
    for (int id = 0; id < PluginGlobalSettings::sectionCount; ++id)
    {
        const Result saved = store.getSubSettings(id)->save();
        EXPECT_FALSE(saved.ok);
        EXPECT_EQ(text(saved.message), "Error parsing global settings file");
    }
    EXPECT_EQ(settingsText(), broken);
    auto& favourites = *static_cast<FavoritePackSettings*>(store.getSubSettings(PluginGlobalSettings::favoritePacksId));
    EXPECT_EQ(favourites.packs.getCount(), 0);
}

TEST_F(GlobalSettings, ASaveTakesAnEmptyOrBlankFileAsAnEmptyObjectAndLeavesOtherRootsAlone)
{
    struct Case
    {
        const char* before;
        bool saved;
        const char* after; // null: unchanged
    };
    const Case cases[] = {
        { "", true, "{ \"Loading Amp Trace Alert Bypass\" : 1 }" },
        { " \t\r\n ", true, "{ \"Loading Amp Trace Alert Bypass\" : 1 }" },
        { "[ 1, 2 ]", false, nullptr },
    };
    PluginGlobalSettings store(settingsFile());
    auto& bypass = *static_cast<GlobalIntegerSettings*>(store.getSubSettings(PluginGlobalSettings::loadingAmpTraceAlertBypassId));
    bypass.value = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        writeSettings(c.before);
        EXPECT_EQ(bypass.save().ok, c.saved);
        EXPECT_EQ(settingsText(), c.after != nullptr ? std::string(c.after) : std::string(c.before));
    }
    writeSettings("[ 1, 2 ]");
    EXPECT_EQ(text(bypass.save().message), "JSON root is not an Object");
    EXPECT_EQ(text(bypass.load().message), "JSON root is not an Object");
}

TEST_F(GlobalSettings, AFolderInPlaceOfTheFileIsReportedAndLeftAlone)
{
    makeFolder(settingsPath);
    PluginGlobalSettings store(settingsFile());
    EXPECT_EQ(text(store.loadAll().message), "Global settings file does not exist");
    EXPECT_FALSE(store.getSubSettings(0)->save().ok);
    EXPECT_TRUE(std::filesystem::is_directory(path(settingsPath)));
}

TEST_F(GlobalSettings, AFileDeletedWhileRunningIsNotMadeAgainBySaves)
{
    PluginGlobalSettings store(settingsFile());
    std::filesystem::remove(path(settingsPath));
    const Result saved = store.getSubSettings(PluginGlobalSettings::presetTableId)->save();
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(text(saved.message), "OK");
    EXPECT_FALSE(std::filesystem::exists(path(settingsPath)));

    PluginGlobalSettings next(settingsFile());
    EXPECT_EQ(settingsText(), defaultsText) << "the next start makes it again";
}

TEST_F(GlobalSettings, AFailedWriteLeavesTheOldFileIntact)
{
    PluginGlobalSettings store(settingsFile());
    auto& favourites = *static_cast<FavoritePackSettings*>(store.getSubSettings(PluginGlobalSettings::favoritePacksId));
    favourites.packs.add(str("A pack name long enough to pass the limit"));
    {
        FileSizeLimit limit;
        ASSERT_TRUE(limit.isActive());
        const Result saved = favourites.save();
        EXPECT_FALSE(saved.ok);
        EXPECT_EQ(text(saved.message), "KO");
    }
    EXPECT_EQ(settingsText(), defaultsText);
    EXPECT_EQ(folderNames("documents/Korvane/Rigvale Sola"), std::vector<std::string>{ "Settings.json" }) << "no temporary file is left";
}
