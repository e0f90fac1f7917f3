// The four section kinds: their refusals, the insertion order and duplicate-id rule of the layout
// sections, the favourites' set rules and the save of a whole table layout.
#include "Source/content/PluginGlobalSettings.h"
#include "Source/content/SettingsSections.h"

#include "tests/content/ContentTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace content_test;
using Ostrum::Result;
using Ostrum::Variant;

namespace
{
class SettingsSections : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        store = std::make_unique<PluginGlobalSettings>(file("Settings.json"));
    }

    void TearDown() override
    {
        store.reset();
        TemporaryFolderTest::TearDown();
    }

    TableSettings& presetTable() { return *static_cast<TableSettings*>(store->getSubSettings(PluginGlobalSettings::presetTableId)); }
    BrowserFilterComponentSettings& presetFilter()
    {
        return *static_cast<BrowserFilterComponentSettings*>(store->getSubSettings(PluginGlobalSettings::presetFilterId));
    }
    FavoritePackSettings& favourites()
    {
        return *static_cast<FavoritePackSettings*>(store->getSubSettings(PluginGlobalSettings::favoritePacksId));
    }

    static std::string written(const PluginGlobalSettings::SubSettings& section)
    {
        Variant v = Variant::makeEmpty(section.getExpectedType());
        EXPECT_TRUE(section.toVariant(v).ok);
        return text(Ostrum::JSON::write(v));
    }

    std::unique_ptr<PluginGlobalSettings> store;
};

const char* const oneColumn =
    "[ { \"id\" : 1, \"index\" : 0, \"name\" : \"Preset\", \"width\" : 150, \"visible\" : true, \"sorting\" : 1 } ]";
const char* const oneList = "[ { \"id\" : 3, \"index\" : 0, \"width\" : 150, \"visible\" : true } ]";
} // namespace

TEST_F(SettingsSections, LayoutSectionsRefuseMalformedMembersWholeAndKeepTheirContent)
{
    struct Case
    {
        bool table;
        const char* json;
        const char* message;
    };
    const char* const notArray = "Supplied Variant object must be of type Array";
    const char* const notValid = "Supplied Variant format is not valid";
    const Case cases[] = {
        { true, "{ \"id\" : 1 }", notArray },
        { true, "[ 1 ]", notValid },
        { true, "[ { \"id\" : 2, \"index\" : 0, \"name\" : \"A\", \"width\" : 9, \"visible\" : true } ]", notValid },
        { true, "[ { \"id\" : 2, \"index\" : 0, \"name\" : \"A\", \"width\" : 9, \"visible\" : 1, \"sorting\" : 0 } ]", notValid },
        { true, "[ { \"id\" : 2, \"index\" : 0, \"name\" : 7, \"width\" : 9, \"visible\" : true, \"sorting\" : 0 } ]", notValid },
        { true, "[ { \"id\" : 2, \"index\" : 0, \"name\" : \"A\", \"width\" : 9.5, \"visible\" : true, \"sorting\" : 0 } ]", notValid },
        { true, "[ { \"id\" : 2, \"index\" : 0, \"name\" : \"A\", \"width\" : 9, \"visible\" : true, \"sorting\" : 0 }, [ ] ]", notValid },
        { false, "5", notArray },
        { false, "[ { \"id\" : 4, \"index\" : 0, \"width\" : 9 } ]", notValid },
        { false, "[ { \"id\" : \"4\", \"index\" : 0, \"width\" : 9, \"visible\" : false } ]", notValid },
    };
    ASSERT_TRUE(presetTable().fromVariant(parseJson(oneColumn)).ok);
    ASSERT_TRUE(presetFilter().fromVariant(parseJson(oneList)).ok);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        PluginGlobalSettings::SubSettings& section =
            c.table ? static_cast<PluginGlobalSettings::SubSettings&>(presetTable()) : presetFilter();
        const std::string before = written(section);
        // Wrapped in an array, since a JSON text must have a container at its root.
        const Variant wrapped = parseJson(std::string("[ ") + c.json + " ]");
        const Result r = section.fromVariant((*wrapped.getArray())[0]);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(text(r.message), c.message);
        EXPECT_EQ(written(section), before);
    }
}

TEST_F(SettingsSections, ARepeatedIdTakesTheLaterValuesInTheEarlierPlace)
{
    ASSERT_TRUE(presetTable()
                    .fromVariant(parseJson(
                        "[ { \"id\" : 4, \"index\" : 0, \"name\" : \"Pack\", \"width\" : 10, \"visible\" : true, \"sorting\" : 0 }, "
                        "{ \"id\" : 1, \"index\" : 1, \"name\" : \"Preset\", \"width\" : 20, \"visible\" : false, \"sorting\" : -1 }, "
                        "{ \"id\" : 4, \"index\" : 2, \"name\" : \"Pack\", \"width\" : 30, \"visible\" : true, \"sorting\" : 1 } ]"))
                    .ok);
    EXPECT_EQ(written(presetTable()),
              "[ { \"id\" : 4, \"index\" : 2, \"name\" : \"Pack\", \"width\" : 30, \"visible\" : true, \"sorting\" : 1 }, "
              "{ \"id\" : 1, \"index\" : 1, \"name\" : \"Preset\", \"width\" : 20, \"visible\" : false, \"sorting\" : -1 } ]");
    ASSERT_NE(presetTable().columns.get(1), nullptr);
    EXPECT_EQ(presetTable().columns.get(1)->width, 20);
    EXPECT_EQ(presetTable().columns.get(2), nullptr);
}

TEST_F(SettingsSections, LayoutsRefuseToWriteIntoAnythingButAnEmptyArray)
{
    ASSERT_TRUE(presetTable().fromVariant(parseJson(oneColumn)).ok);
    Variant full = parseJson("[ 1 ]");
    EXPECT_EQ(text(presetTable().toVariant(full).message), "Supplied Variant array must be empty");
    EXPECT_EQ(text(presetFilter().toVariant(full).message), "Supplied Variant array must be empty");
    Variant object = Variant::makeEmpty(Variant::objectKind);
    EXPECT_EQ(text(presetTable().toVariant(object).message), "Supplied Variant object must be of type Array");
}

TEST_F(SettingsSections, SavingAHeaderLayoutWritesTheFileOnceAfterTheLastColumn)
{
    const char* titles[] = { "Preset", "Pack", "Artist" };
    for (int i = 0; i < 3; ++i)
    {
        TableSettings::ColumnSettings column;
        column.id = 3 - i; // ids need not follow the header order
        column.index = i;
        column.name = str(titles[i]);
        column.width = 100 + i;
        column.visible = i != 1;
        column.sorting = i == 0 ? -1 : 0;
        const std::string before = readBytes("Settings.json");
        presetTable().putColumnSettings(column, i == 2);
        if (i < 2)
        {
            EXPECT_EQ(readBytes("Settings.json"), before);
        }
    }

    PluginGlobalSettings reread(file("Settings.json"));
    auto& table = *static_cast<TableSettings*>(reread.getSubSettings(PluginGlobalSettings::presetTableId));
    EXPECT_EQ(written(table),
              "[ { \"id\" : 3, \"index\" : 0, \"name\" : \"Preset\", \"width\" : 100, \"visible\" : true, \"sorting\" : -1 }, "
              "{ \"id\" : 2, \"index\" : 1, \"name\" : \"Pack\", \"width\" : 101, \"visible\" : false, \"sorting\" : 0 }, "
              "{ \"id\" : 1, \"index\" : 2, \"name\" : \"Artist\", \"width\" : 102, \"visible\" : true, \"sorting\" : 0 } ]");
}

TEST_F(SettingsSections, FilterListsSetThroughTheMapComeBackInTheirOrder)
{
    FilterListSettings list;
    for (int id : { 11, 2, 7 })
    {
        list.id = id;
        list.index = id % 5;
        list.width = id * 10;
        list.visible = id != 2;
        presetFilter().lists.set(id, list);
    }
    ASSERT_TRUE(presetFilter().save().ok);

    PluginGlobalSettings reread(file("Settings.json"));
    auto& filter = *static_cast<BrowserFilterComponentSettings*>(reread.getSubSettings(PluginGlobalSettings::presetFilterId));
    EXPECT_EQ(written(filter), "[ { \"id\" : 11, \"index\" : 1, \"width\" : 110, \"visible\" : true }, "
                               "{ \"id\" : 2, \"index\" : 2, \"width\" : 20, \"visible\" : false }, "
                               "{ \"id\" : 7, \"index\" : 2, \"width\" : 70, \"visible\" : true } ]");
}

TEST_F(SettingsSections, FavouritesHoldEachNameOnceAndOnlyNames)
{
    ASSERT_TRUE(favourites().fromVariant(parseJson("[ \"Pack B\", 3, \"Pack A\", \"Pack B\", null, \"pack a\" ]")).ok);
    EXPECT_EQ(written(favourites()), "[ \"Pack B\", \"Pack A\", \"pack a\" ]");

    Variant some = parseJson("[ \"Pack A\", \"Other\" ]");
    ASSERT_TRUE(favourites().toVariant(some).ok);
    EXPECT_EQ(text(Ostrum::JSON::write(some)), "[ \"Pack A\", \"Other\", \"Pack B\", \"pack a\" ]");

    const Result refused = favourites().fromVariant(parseJson("{ \"Pack A\" : 1 }"));
    EXPECT_EQ(text(refused.message), "Unexpected Variant type");
    EXPECT_EQ(favourites().packs.getCount(), 3);
}

TEST_F(SettingsSections, IntegerFlagsTakeIntsOnly)
{
    auto& bypass = *static_cast<GlobalIntegerSettings*>(store->getSubSettings(PluginGlobalSettings::loadingAmpTraceAlertBypassId));
    EXPECT_TRUE(bypass.fromVariant(Variant(7)).ok);
    EXPECT_EQ(text(bypass.fromVariant(Variant::fromDouble(1.0)).message), "Unexpected Variant type");
    EXPECT_EQ(bypass.value, 7);
    Variant array = Variant::makeEmpty(Variant::arrayKind);
    EXPECT_EQ(text(bypass.toVariant(array).message), "Unexpected Variant type");

    // A double member is refused by the store before the section sees it.
    writeBytes("Settings.json", "{ \"Loading Amp Trace Alert Bypass\" : 1.5 }");
    EXPECT_EQ(text(bypass.load().message), "Expected Variant object type not matching");
    EXPECT_EQ(bypass.value, 7);
    writeBytes("Settings.json", "{ }");
    EXPECT_EQ(text(bypass.load().message), "Expected Variant object not found");
}
