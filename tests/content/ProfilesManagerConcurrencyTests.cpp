// The profiles manager under several threads: requests, synchronous bank loads and reads of the
// pack list at once, and a manager destroyed while its threads load.
#include "Source/content/RigvaleProfilesManager.h"

#include "tests/content/PackFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace content_test;
using Manager = RigvaleProfilesManager;

namespace
{
class ProfilesManagerConcurrency : public PackFolderTest
{
protected:
    /** packs packs named "Pack <n>", each with presets presets and an index. */
    void installPacks(int packs, int presets)
    {
        for (int p = 0; p < packs; ++p)
        {
            const std::string name = "Pack " + std::to_string(p);
            std::vector<std::string> programs;
            std::string index;
            for (int i = 0; i < presets; ++i)
            {
                programs.push_back(programJson("Preset " + std::to_string(i), { "\"Preamp Gain\" : 0.7" }));
                index += "Preset " + std::to_string(i) + ";" + name + ";a;b;c;d;e;f;g\n";
            }
            installPack(name, bankJson(name, programs), "Info;;amp", "PIC 2 2", index.c_str());
        }
    }
};
} // namespace

TEST_F(ProfilesManagerConcurrency, RequestsAndBankLookupsOnSeveralPacksAtOnce)
{
    constexpr int packs = 6;
    constexpr int presets = 20;
    installPacks(packs, presets);
    auto manager = makeManager();
    ASSERT_EQ(manager->getPackCount(), packs);

    std::atomic<int> wrongBanks{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
            {
                for (int k = 0; k < packs; ++k)
                {
                    const int p = (k + t) % packs;
                    manager->requestPackLoad(p);
                    const Ostrum::ProgramBank& bank = manager->getPackBank(p);
                    if (!(bank.name == manager->getReference(p).name) || bank.getProgramCount() != presets)
                        ++wrongBanks;
                    // What the views do meanwhile: poll states and copy references.
                    const Manager::ProgramBankReference copy(manager->getReference((p + 1) % packs));
                    if (copy.indexState.load() == Manager::Loaded && copy.presetIndex.rows.getCount() != presets)
                        ++wrongBanks;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrongBanks.load(), 0);
    ASSERT_TRUE(indexesLoaded(*manager));
    for (int p = 0; p < packs; ++p)
    {
        EXPECT_EQ(manager->getReference(p).state.load(), Manager::Loaded);
        EXPECT_EQ(manager->getReference(p).presetIndex.rows.getCount(), presets);
    }
}

TEST_F(ProfilesManagerConcurrency, DestroyingTheManagerStopsItsLoadingThreads)
{
    installPacks(4, 60);
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        auto manager = makeManager();
        for (int p = 0; p < manager->getPackCount(); ++p)
            manager->requestPackLoad(p);
        const auto start = std::chrono::steady_clock::now();
        manager.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}
