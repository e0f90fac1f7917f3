// The profiles manager: the pack list, what each kind of bank file loads to, the preset indexes and
// the guards of the index-taking operations.
#include "Source/content/RigvaleProfilesManager.h"

#include "framework/core/MemoryStreams.h"
#include "tests/content/PackFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace content_test;
using Manager = RigvaleProfilesManager;

namespace
{
class ProfilesManager : public PackFolderTest
{
};

std::string bankOf(const std::string& name) { return bankJson(name, { programJson("Preset B"), programJson("preset a") }); }
} // namespace

TEST_F(ProfilesManager, ListsTheCorePackFirstThenInstalledPacksThenAdvertisedPacks)
{
    installPack("beta", bankOf("beta"), "Modern;;ARTIST");
    installPack("Alpha", bankOf("Alpha"), "Classic tones;;amp");
    installPack("rigvale sola CORE", bankOf("Rigvale Sola Core"), "Factory;;amp");
    installPack("VESTRA VX300", bankOf("VESTRA VX300"), "A captured amplifier;;artist");
    installPack("Gamma", bankOf("Gamma"), "Plain text without a kind", "not a picture");
    installPack("Delta", bankOf("Delta"), "", "PIC 1 1");
    installPack("NoInfo", bankOf("NoInfo"), nullptr);
    installPack("NoPicture", bankOf("NoPicture"), "Info", nullptr);
    writeBytes(traces + "/Upper.RVT", bankOf("Upper"));
    makeFolder(traces + "/Folder.rvt");
    advertisePack("Zeta");
    advertisePack("alpha2");
    advertisePack("Alpha");
    writeBytes(refs + "/Readme.txt", "not a picture file");

    auto manager = makeManager();
    ASSERT_TRUE(manager->getScanResult().ok);
    EXPECT_EQ(packNames(*manager),
              (std::vector<std::string>{ "rigvale sola CORE", "Alpha", "beta", "Delta", "Gamma", "VESTRA VX300", "Zeta", "alpha2" }));

    struct Expected
    {
        const char* info;
        int kind;
        uint32_t state;
        int pictureWidth; // 0: no picture
    };
    const Expected expected[] = {
        { "Factory", Manager::Amp, Manager::NotLoaded, 4 },
        { "Classic tones", Manager::Amp, Manager::NotLoaded, 4 },
        { "Modern", Manager::Artist, Manager::NotLoaded, 4 },
        { "", Manager::Artist, Manager::NotLoaded, 1 },
        { "Plain text without a kind", Manager::Artist, Manager::NotLoaded, 0 },
        { "A captured amplifier", Manager::Amp, Manager::NotLoaded, 4 },
        { "", Manager::Artist, Manager::Unavailable, 8 },
        { "", Manager::Artist, Manager::Unavailable, 8 },
    };
    for (int i = 0; i < manager->getPackCount(); ++i)
    {
        const Manager::ProgramBankReference& reference = manager->getReference(i);
        SCOPED_TRACE(text(reference.name));
        EXPECT_EQ(text(reference.info), expected[i].info);
        EXPECT_EQ(reference.kind, expected[i].kind);
        EXPECT_EQ(reference.state.load(), expected[i].state);
        EXPECT_EQ(reference.picture != nullptr ? reference.picture->getWidth() : 0, expected[i].pictureWidth);
    }
    EXPECT_EQ(manager->findPackIndex(str("Alpha")), 1);
    EXPECT_EQ(manager->findPackIndex(str("alpha")), -1) << "names are found with their letter case";
    EXPECT_EQ(manager->findPackIndex(Ostrum::String()), -1);
}

TEST_F(ProfilesManager, AMissingTracesFolderGivesNoPacksAndFinishedIndexes)
{
    auto manager = makeManager();
    EXPECT_FALSE(manager->getScanResult().ok);
    EXPECT_EQ(text(manager->getScanResult().message), "Profiles folder does not exist");
    EXPECT_EQ(manager->getPackCount(), 0);
    EXPECT_TRUE(indexesLoaded(*manager));
    manager->requestPackIndexesLoad(); // finished: nothing starts again
    EXPECT_EQ(manager->getIndexesState(), Manager::Loaded);
}

TEST_F(ProfilesManager, EachKindOfBankFileEndsInItsState)
{
    struct Case
    {
        const char* pack;
        std::string bankFile;
        int32_t productVersion;
        uint32_t state;
        const char* bankName; // the bank getPackBank returns
        int programs;
    };
    const std::string good = bankOf("Pack");
    const Case cases[] = {
        { "Raw", bankOf("Raw"), 20001, Manager::Loaded, "Raw", 2 },
        { "Zipped", storedZip({ { "bank.json", bankOf("Zipped") } }), 20001, Manager::Loaded, "Zipped", 2 },
        { "TwoEntries", storedZip({ { "a.json", bankOf("TwoEntries") }, { "b.json", "{}" } }), 20001, Manager::Damaged, "Default", 1 },
        { "WrongApplication", bankJson("WrongApplication", { programJson("P") }, 2010, "Other"), 20001, Manager::Damaged, "Default", 1 },
        { "Empty", "", 20001, Manager::Damaged, "Default", 1 },
        { "LeadingBlank", " " + bankOf("LeadingBlank"), 20001, Manager::Damaged, "Default", 1 },
        { "NotJson", "{ \"Name\" : ", 20001, Manager::Damaged, "Default", 1 },
        { "Newer", bankJson("Newer", { programJson("P") }, 911), 1000, Manager::NeedsNewerVersion, "Default", 1 },
        { "NewerOnNewProduct", bankJson("NewerOnNewProduct", { programJson("P") }, 911), 1200, Manager::Loaded, "NewerOnNewProduct", 1 },
        { "Older", bankJson("Older", { programJson("P") }, 910), 1000, Manager::Loaded, "Older", 1 },
        { "OtherCase", bankOf("OTHERcase"), 20001, Manager::Loaded, "OTHERcase", 2 },
        { "OtherName", bankOf("Someone Else"), 20001, Manager::Loaded, "Default", 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pack);
        installPack(c.pack, c.bankFile);
        auto manager = makeManager(c.productVersion);
        const int index = manager->findPackIndex(str(c.pack));
        ASSERT_GE(index, 0);
        const Ostrum::ProgramBank& bank = manager->getPackBank(index);
        EXPECT_EQ(manager->getReference(index).state.load(), c.state);
        EXPECT_EQ(text(bank.name), c.bankName);
        EXPECT_EQ(bank.getProgramCount(), c.programs);
        std::filesystem::remove(path(traces + "/" + c.pack + ".rvt"));
    }
}

TEST_F(ProfilesManager, LoadedBanksAreSortedAndTheirPresetsReadOnTheMasterProgram)
{
    installPack("Pack", bankJson("Pack", { programJson("Zed"), programJson("alpha", { "\"Output Level\" : 0.8", "\"Unknown Knob\" : 1" },
                                                                           "\"PreampModel\" : \"VoxAC30\"") }));
    auto manager = makeManager();
    const Ostrum::ProgramBank& bank = manager->getPackBank(0);
    ASSERT_EQ(bank.getProgramCount(), 2);
    const Ostrum::Program& alpha = *bank.getProgram(0);
    EXPECT_EQ(text(alpha.name), "alpha");
    EXPECT_EQ(text(bank.getProgram(1)->name), "Zed");

    const Ostrum::Program& master = manager->getDefaultProgram();
    ASSERT_EQ(alpha.getParameterCount(), 160);
    for (int i = 0; i < 160; ++i)
    {
        const Ostrum::ParametricComponent::Parameter& p = alpha.getParameter(i);
        EXPECT_EQ(text(p.name), text(master.getParameter(i).name));
        EXPECT_FLOAT_EQ(p.value, text(p.name) == "Output Level" ? 0.8f : master.getParameter(i).defaultValue) << text(p.name);
    }
    EXPECT_EQ(alpha.indexOfParameter(str("Unknown Knob")), -1);
    EXPECT_EQ(text(alpha.metadataValue(str("PreampModel")).getString()), "VoxAC30");
    EXPECT_EQ(text(alpha.metadataValue(str("TraceArtist")).getString()), "Unknown");
    EXPECT_TRUE(alpha.metadataValue(str("Routing")).isString());
    EXPECT_EQ(text(alpha.metadataValue(str("Routing")).getString()), "");
    EXPECT_EQ(alpha.version, 2010);
    EXPECT_EQ(text(alpha.bank), "Pack");
}

TEST_F(ProfilesManager, AFinalStateIsNeverLoadedAgain)
{
    installPack("Pack", "not a bank");
    auto manager = makeManager();
    OpenCounter opens(path(traces + "/Pack.rvt"));
    ASSERT_TRUE(opens.isActive());
    EXPECT_EQ(text(manager->getPackBank(0).name), "Default");
    EXPECT_EQ(manager->getReference(0).state.load(), Manager::Damaged);

    writeBytes(traces + "/Pack.rvt", bankOf("Pack"));
    const int opensBefore = opens.count();
    EXPECT_EQ(text(manager->getPackBank(0).name), "Default");
    EXPECT_FALSE(manager->loadPack(0).ok);
    manager->requestPackLoad(0);
    EXPECT_EQ(opens.count(), opensBefore) << "the file is not read again";
}

TEST_F(ProfilesManager, AFileThatVanishesIsUnavailableAndAReloadReplacesTheBank)
{
    installPack("Vanishing", bankOf("Vanishing"));
    installPack("Reloaded", bankOf("Reloaded"));
    auto manager = makeManager();
    const int vanishing = manager->findPackIndex(str("Vanishing"));
    const int reloaded = manager->findPackIndex(str("Reloaded"));
    std::filesystem::remove(path(traces + "/Vanishing.rvt"));
    EXPECT_EQ(text(manager->getPackBank(vanishing).name), "Default");
    EXPECT_EQ(manager->getReference(vanishing).state.load(), Manager::Unavailable);

    const Ostrum::ProgramBank& first = manager->getPackBank(reloaded);
    ASSERT_EQ(first.getProgramCount(), 2);
    writeBytes(traces + "/Reloaded.rvt", bankJson("Reloaded", { programJson("Only") }));
    ASSERT_TRUE(manager->loadPack(reloaded).ok);
    EXPECT_EQ(manager->getPackBank(reloaded).getProgramCount(), 1);
    EXPECT_EQ(first.getProgramCount(), 2) << "a bank handed out stays as it was";
}

TEST_F(ProfilesManager, TwoQuickRequestsLoadThePackOnce)
{
    std::vector<std::string> programs;
    for (int i = 0; i < 100; ++i)
        programs.push_back(programJson("Preset " + std::to_string(i), { "\"Output Level\" : 0.25" }));
    installPack("Big", bankJson("Big", programs));
    auto manager = makeManager();
    OpenCounter opens(path(traces + "/Big.rvt"));
    ASSERT_TRUE(opens.isActive());

    manager->requestPackLoad(0);
    manager->requestPackLoad(0);
    ASSERT_TRUE(eventually([&] { return manager->getReference(0).state.load() == Manager::Loaded; }));
    manager->requestPackLoad(0); // loaded: nothing to do
    EXPECT_EQ(manager->getPackBank(0).getProgramCount(), 100);
    EXPECT_EQ(opens.count(), 1);
}

TEST_F(ProfilesManager, IndexesLoadOnOneThreadAndABadIndexSpoilsOnlyItsPack)
{
    const std::string row13 = "Preset;Pack;Artist;Amp;Cab;Mic;Guitar;Pickup;Notes;Guitar;Clean;2;None\n";
    const std::string row9 = "Preset;Pack;Artist;Amp;Cab;Mic;Guitar;Pickup;Notes\n";
    installPack("Full", bankOf("Full"), "i", "PIC 1 1", (row13 + "\n" + row13).c_str());
    installPack("Short", bankOf("Short"), "i", "PIC 1 1", row9.c_str());
    installPack("Mismatch", bankOf("Mismatch"), "i", "PIC 1 1", (row9 + row13).c_str());
    installPack("TenValues", bankOf("TenValues"), "i", "PIC 1 1", "a;b;c;d;e;f;g;h;i;j\n");
    installPack("NoIndex", bankOf("NoIndex"));
    advertisePack("Later");

    auto manager = makeManager();
    ASSERT_TRUE(indexesLoaded(*manager));

    struct Expected
    {
        const char* pack;
        uint32_t indexState;
        int rows;
    };
    const Expected expected[] = {
        { "Full", Manager::Loaded, 2 },       { "Short", Manager::Loaded, 1 },    { "Mismatch", Manager::Damaged, 0 },
        { "TenValues", Manager::Damaged, 0 }, { "NoIndex", Manager::Damaged, 0 }, { "Later", Manager::Unavailable, 0 },
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.pack);
        const Manager::ProgramBankReference& reference = manager->getReference(manager->findPackIndex(str(e.pack)));
        EXPECT_EQ(reference.indexState.load(), e.indexState);
        EXPECT_EQ(reference.presetIndex.rows.getCount(), e.rows);
        const Manager::ProgramBankReference copy(reference);
        EXPECT_EQ(copy.presetIndex.rows.getCount(), e.rows);
    }
    const auto& full = manager->getReference(manager->findPackIndex(str("Full")));
    EXPECT_EQ(text(full.presetIndex.rows[0].values[10]), "Clean");
}

TEST_F(ProfilesManager, IndexesOutsideTheListAreHarmless)
{
    installPack("Pack", bankOf("Pack"));
    auto manager = makeManager();
    for (int index : { -1, 1, 1000 })
    {
        manager->requestPackLoad(index);
        EXPECT_FALSE(manager->loadPack(index).ok);
        EXPECT_EQ(text(manager->getPackBank(index).name), "Default");
    }
    EXPECT_EQ(manager->getReference(0).state.load(), Manager::NotLoaded);
}

TEST_F(ProfilesManager, OnlyTheOneEntryOfAZipIsExtracted)
{
    struct Case
    {
        std::string bytes;
        bool extracted;
    };
    const Case cases[] = {
        { storedZip({ { "a", "content" } }), true },
        { storedZip({ { "a", "x" }, { "b", "y" } }), false },
        { storedZip({}), false },
        { "{ not an archive }", false },
        { "", false },
    };
    for (const Case& c : cases)
    {
        Ostrum::HeapBlock<unsigned char> out;
        Ostrum::MemoryOutputStream stream(out);
        EXPECT_EQ(Manager::extractSingleZipEntry(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), stream), c.extracted);
        EXPECT_EQ(out.getSize(), c.extracted ? 7 : 0);
    }
}
