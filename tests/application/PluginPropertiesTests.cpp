// The product descriptor and its folders, under temporary Documents and data roots.
#include "framework/application/PluginProperties.h"

#include "tests/application/TemporaryRoots.h"
#include "tests/application/TestText.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Ostrum;

namespace
{
using app_text::text;
} // namespace

TEST(PluginProperties, IdentityOfTheProduct)
{
    PluginProperties& p = PluginProperties::getInstance();
    EXPECT_EQ(&p, &PluginProperties::getInstance());
    EXPECT_EQ(p.getApplicationCode(), makeFourCharacterCode("RGVL"));
    EXPECT_EQ(text(p.getName()), "Korvane Rigvale Sola");
    EXPECT_EQ(text(p.getDescription()), "Korvane Rigvale Sola");
    EXPECT_EQ(text(p.getManufacturer()), "Korvane");
    EXPECT_EQ(p.getVersionNumber(), 20001);
    EXPECT_EQ(text(p.getVersionString(false)), "2.0.1");
    EXPECT_EQ(text(p.getVersionString(true)), "2.0.1.0");
    EXPECT_EQ(text(p.getFullName()), "Korvane Rigvale Sola v2.0.1 x86_64");
    EXPECT_EQ(text(p.getBundleIdentifier()), "com.korvane.korvanerigvalesola");
    EXPECT_EQ(text(p.getBuildNumber()), "198");
    EXPECT_EQ(PluginProperties::getProductNumber(), 198);
    EXPECT_EQ(p.getParameterCount(), 180);
    EXPECT_TRUE(p.usesThreePartVersion());
    EXPECT_EQ(text(p.getFileExtension()), "json");
    EXPECT_EQ(text(p.getDisplayName()), "Korvane Rigvale Sola");
}

TEST(PluginProperties, FoldersAndFilesBelowTheTwoRoots)
{
    const std::string documents = testing_roots::documentsRoot() + "/Korvane/Rigvale Sola";
    const std::string data = testing_roots::dataRoot() + "/Korvane/Rigvale Sola";

    struct Case
    {
        std::string actual;
        std::string expected;
    };
    PluginProperties& p = PluginProperties::getInstance();
    const Case cases[] = {
        { text(PluginProperties::getSettingsFile().getFullPath()), documents + "/Settings.json" },
        { text(p.getBanksFolder().getFullPath()), documents + "/Banks" },
        { text(PluginProperties::getUserPresetsFolderPath()), documents + "/User Presets" },
        { text(PluginProperties::getUserTracesFolderPath()), documents + "/User Traces" },
        { text(PluginProperties::getPackSettingsFolder().getFullPath()), documents + "/Pack Settings" },
        { text(PluginProperties::getGlobalMidiBindingsFile().getFullPath()), documents + "/GlobalMidiBindings.rvmb" },
        { text(PluginProperties::getResourcesFolder().getFullPath()), data + "/Resources" },
        { text(PluginProperties::getCabinetsFolderPath()), data + "/Resources/Cabinets" },
        { text(PluginProperties::getMimeonToneFilePath()), data + "/Audio/MimeonTone.wav" },
        { text(PluginProperties::getWhiteNoiseFilePath()), data + "/Audio/WhiteNoise.wav" },
        { text(PluginProperties::getTracesFolder().getFullPath()), data + "/Traces" },
        { text(PluginProperties::getReferenceTracesFolder().getFullPath()), data + "/Traces/Refs" },
        { text(PluginProperties::getUserManualFile().getFullPath()), data + "/Manual/Korvane Rigvale Sola User Manual.pdf" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);

    // No getter creates anything.
    EXPECT_FALSE(PluginProperties::getSettingsFile().exists());
    EXPECT_FALSE(File(String::fromUTF8(documents.c_str())).exists());
    EXPECT_FALSE(File(String::fromUTF8(data.c_str())).exists());

    EXPECT_STREQ(PluginProperties::userPresetExtension, "rvup");
    EXPECT_STREQ(PluginProperties::traceExtension, "kvntrc");
    EXPECT_STREQ(PluginProperties::cabinetExtension, "rvc");
    EXPECT_STREQ(PluginProperties::coreBankName, "Rigvale Sola Core");
}

TEST(PluginProperties, BanksFolderIgnoresTheConfiguredFolder)
{
    PluginProperties& p = PluginProperties::getInstance();
    const File before = p.getBanksFolder();
    p.setBanksFolder(File(String::fromUTF8("${temp}")));
    EXPECT_TRUE(p.getBanksFolder() == before);
    p.setBanksFolder(File());
}

TEST(PluginProperties, PathsAreFixedAtFirstUse)
{
    const String first = PluginProperties::getSettingsFile().getFullPath();
    const std::string saved = testing_roots::documentsRoot();
    setenv("RIGVALE_DOCUMENTS_DIR", "/somewhere/else", 1);
    EXPECT_TRUE(PluginProperties::getSettingsFile().getFullPath() == first);
    setenv("RIGVALE_DOCUMENTS_DIR", saved.c_str(), 1);
}

TEST(PluginPropertiesConcurrency, FirstCallsFromManyThreadsAgree)
{
    std::vector<std::thread> threads;
    std::vector<const File*> seen(8, nullptr);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i, &seen] {
            PluginProperties::getInstance();
            seen[static_cast<size_t>(i)] = &PluginProperties::getTracesFolder();
        });
    for (auto& t : threads)
        t.join();
    for (const File* f : seen)
        EXPECT_EQ(f, seen[0]);
}
