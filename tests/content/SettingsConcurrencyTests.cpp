// Sections saved from two threads while a third reads the file: no save loses the other's member
// and the file always parses whole.
#include "Source/content/PluginGlobalSettings.h"
#include "Source/content/SettingsSections.h"

#include "framework/core/FileStreams.h"
#include "tests/content/ContentTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace content_test;

namespace
{
class SettingsConcurrency : public TemporaryFolderTest
{
};
} // namespace

TEST_F(SettingsConcurrency, SectionsSavedFromTwoThreadsWhileAThirdReads)
{
    constexpr int savesPerThread = 40;
    PluginGlobalSettings store(file("Settings.json"));
    auto& bypass = *static_cast<GlobalIntegerSettings*>(store.getSubSettings(PluginGlobalSettings::loadingAmpTraceAlertBypassId));
    auto& favourites = *static_cast<FavoritePackSettings*>(store.getSubSettings(PluginGlobalSettings::favoritePacksId));

    std::atomic<int> writersDone{ 0 };
    std::atomic<int> failures{ 0 };
    std::thread flagWriter([&] {
        for (int k = 1; k <= savesPerThread; ++k)
        {
            bypass.value = k;
            if (!bypass.save().ok)
                ++failures;
        }
        ++writersDone;
    });
    std::thread favouritesWriter([&] {
        for (int k = 1; k <= savesPerThread; ++k)
        {
            favourites.packs.add(Ostrum::String::fromUTF8("Pack ").concatenateInt(k));
            if (!favourites.save().ok)
                ++failures;
        }
        ++writersDone;
    });

    int reads = 0;
    int unreadable = 0;
    while (writersDone.load() < 2 || reads == 0)
    {
        Ostrum::FileInputStream in(file("Settings.json"));
        Ostrum::Variant root;
        const bool parsed = Ostrum::JSON::parse(in.readRemainingAsString(), root).ok && root.isObject()
                            && root.getObject()->getCount() == PluginGlobalSettings::sectionCount;
        unreadable += parsed ? 0 : 1;
        ++reads;
    }
    flagWriter.join();
    favouritesWriter.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(unreadable, 0) << "of " << reads << " reads";

    PluginGlobalSettings reread(file("Settings.json"));
    EXPECT_EQ(static_cast<GlobalIntegerSettings*>(reread.getSubSettings(PluginGlobalSettings::loadingAmpTraceAlertBypassId))->value,
              savesPerThread);
    EXPECT_EQ(static_cast<FavoritePackSettings*>(reread.getSubSettings(PluginGlobalSettings::favoritePacksId))->packs.getCount(),
              savesPerThread);
}
