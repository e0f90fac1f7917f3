// The factory core pack as the build places it: it lists first, loads through the manager, and
// every preset is complete and names only what the rig knows.
#include "Source/content/RigvaleProfilesManager.h"

#include "framework/core/FileStreams.h"
#include "framework/core/MemoryStreams.h"
#include "tests/content/PackFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace content_test;
using Manager = RigvaleProfilesManager;

namespace
{
const std::string tracesFolder = std::string(RIGVALE_BUILD_DATA_ROOT) + "/Korvane/Rigvale Sola/Traces";

/** Counts what a bank reader cannot place in the master program. */
struct UnmatchedCounter : Ostrum::Program::UnmatchedHandler
{
    void unmatchedParameter(Ostrum::Program&, const Ostrum::ParametricComponent::Parameter&) override { ++count; }
    void unmatchedMetadata(Ostrum::Program&, const Ostrum::ParametricComponent::Metadata&) override { ++count; }
    int count = 0;
};

std::string textOf(const Ostrum::Program& program, const char* key) { return text(program.metadataValue(str(key)).getString()); }

class CorePack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = std::make_unique<Manager>(Ostrum::File(str(tracesFolder)), Ostrum::File(str(tracesFolder + "/Refs")), str("rvt"),
                                            str("rvl"), str("rvp"), str("rvi"), &decoder, 20001);
    }

    TestPictureDecoder decoder;
    std::unique_ptr<Manager> manager;
};
} // namespace

TEST_F(CorePack, ListsFirstAndLoadsWithItsIndex)
{
    ASSERT_TRUE(manager->getScanResult().ok) << tracesFolder;
    ASSERT_GE(manager->getPackCount(), 1);
    const Manager::ProgramBankReference& core = manager->getReference(0);
    EXPECT_EQ(text(core.name), "Rigvale Sola Core");
    EXPECT_EQ(core.kind, Manager::Amp);
    EXPECT_FALSE(core.info.isEmpty());

    const Ostrum::ProgramBank& bank = manager->getPackBank(0);
    ASSERT_EQ(core.state.load(), Manager::Loaded);
    EXPECT_EQ(text(bank.name), "Rigvale Sola Core");
    EXPECT_TRUE(bank.readOnly);
    EXPECT_GE(bank.getProgramCount(), 24);

    ASSERT_TRUE(eventually([&] { return manager->getIndexesState() == Manager::Loaded; }));
    ASSERT_EQ(core.indexState.load(), Manager::Loaded);
    ASSERT_EQ(core.presetIndex.rows.getCount(), bank.getProgramCount());
    for (int i = 0; i < bank.getProgramCount(); ++i)
    {
        const auto& row = core.presetIndex.rows[i].values;
        ASSERT_EQ(row.getCount(), 13);
        EXPECT_GE(bank.indexOfProgram(row[0]), 0) << text(row[0]);
        EXPECT_EQ(text(row[1]), "Rigvale Sola Core");
        EXPECT_EQ(text(row[9]), textOf(*bank.getProgram(bank.indexOfProgram(row[0])), "TraceInstrumentType"));
    }
}

TEST_F(CorePack, EveryPresetIsCompleteAndNamesOnlyWhatTheRigKnows)
{
    // The bank read again with a reader that reports what it cannot place.
    Ostrum::FileInputStream in(Ostrum::File(str(tracesFolder + "/Rigvale Sola Core.rvt")));
    Ostrum::HeapBlock<unsigned char> archive;
    ASSERT_TRUE(in.readIntoBlock(archive, 1 << 20));
    Ostrum::HeapBlock<unsigned char> json;
    Ostrum::MemoryOutputStream out(json);
    ASSERT_TRUE(Manager::extractSingleZipEntry(archive.getData(), archive.getSize(), out)) << "the bank is a one-entry zip";
    Ostrum::Variant root;
    ASSERT_TRUE(Ostrum::JSON::parse(Ostrum::String::fromUTF8Bytes(reinterpret_cast<const char*>(json.getData()), json.getSize()), root).ok);
    Ostrum::ProgramBank bank(str("Default"), manager->getDefaultProgram(), &Manager::ApplicationDescriptor::getInstance());
    UnmatchedCounter unmatched;
    ASSERT_TRUE(bank.fromJson(root, &unmatched).ok);
    EXPECT_EQ(unmatched.count, 0);

    const std::set<std::string> preamps = { "EVH5150III",      "Peavey5150", "Wizard",        "Wizard Low", "DiezelVH4", "BognerUberschall",
                                            "MesaTripleCrown", "VoxAC30",    "FenderBassman", "AmpegSVT",   "Vantor" };
    const std::set<std::string> tonestacks = { "JCM800",          "EVH5150III", "Peavey5150",    "DiezelVH4", "BognerUberschall",
                                               "MesaTripleCrown", "VoxAC30",    "FenderBassman", "AmpegSVT" };
    const std::set<std::string> tubes = { "EL34", "6L6", "KT88", "KT77", "EL84" };
    const std::set<std::string> reverbs = { "LongPlate", "Plate", "Hall" };
    const std::set<std::string> routings = { "Mono", "Mono/Stereo", "Stereo" };
    const std::set<std::string> instruments = { "Guitar", "Bass" };
    const std::set<std::string> gainTypes = { "Clean", "Low Gain", "Mid Gain", "High Gain" };
    std::set<std::string> families;
    for (int i = 0; i < bank.getProgramCount(); ++i)
    {
        const Ostrum::Program& p = *bank.getProgram(i);
        SCOPED_TRACE(text(p.name));
        ASSERT_EQ(p.getParameterCount(), 160);
        for (int k = 0; k < 160; ++k)
        {
            EXPECT_GE(p.getParameter(k).value, 0.0f);
            EXPECT_LE(p.getParameter(k).value, 1.0f);
        }
        EXPECT_EQ(p.version, 2010) << "no fix-ups of older pack versions apply";
        EXPECT_EQ(preamps.count(textOf(p, "PreampModel")), 1u);
        EXPECT_EQ(tonestacks.count(textOf(p, "TonestackModel")), 1u);
        EXPECT_EQ(textOf(p, "PowerampModel"), "Default");
        EXPECT_EQ(tubes.count(textOf(p, "PowerampTubes")), 1u);
        EXPECT_EQ(reverbs.count(textOf(p, "ReverbAlgorithm")), 1u);
        EXPECT_EQ(routings.count(textOf(p, "Routing")), 1u);
        EXPECT_EQ(textOf(p, "OutputMode"), "Stream");
        EXPECT_EQ(textOf(p, "MatchingEq"), "");
        EXPECT_EQ(instruments.count(textOf(p, "TraceInstrumentType")), 1u);
        EXPECT_EQ(gainTypes.count(textOf(p, "TraceGainType")), 1u);
        const int gainLevel = std::stoi(textOf(p, "TraceGainLevel"));
        EXPECT_GE(gainLevel, 0);
        EXPECT_LE(gainLevel, 10);
        families.insert(textOf(p, "TraceGainType") + "/" + textOf(p, "TraceInstrumentType"));
        // The sections a player expects on stay on.
        for (const char* section :
             { "Stomps Status", "Preamp Status", "Tonestack Status", "Poweramp Status", "Cab Status", "Effects Status" })
            EXPECT_EQ(p.getParameter(p.indexOfParameter(str(section))).value, 1.0f) << section;
    }
    EXPECT_GE(families.size(), 5u) << "clean, low, mid and high gain guitars and basses";
}
