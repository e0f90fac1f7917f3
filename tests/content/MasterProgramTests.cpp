// The master program of the packs: its parameters at their positions with their defaults, its
// metadata keys, and the empty bank built before it was filled.
#include "Source/content/MasterProgram.h"
#include "Source/content/RigvaleProfilesManager.h"

#include "tests/content/PackFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace content_test;

TEST(MasterProgram, HoldsTheHundredAndSixtyParametersWithTheirDefaults)
{
    Ostrum::Program program = MasterProgram::makePlaceholders();
    MasterProgram::fill(program);
    EXPECT_EQ(text(program.name), "Default");
    EXPECT_EQ(text(program.model), "");
    ASSERT_EQ(program.getParameterCount(), 160);

    struct Spot
    {
        int position;
        const char* name;
        float defaultValue;
    };
    const Spot spots[] = { { 0, "Input Level", 0.5f },        { 1, "Noise Gate Threshold", 0.0f }, { 2, "Stomps Status", 1.0f },
                           { 13, "Comp Attack", 0.5f },       { 56, "Cab LPF Freq", 1.0f },        { 108, "Output Level", 0.5f },
                           { 146, "Direct Dry Level", 0.0f }, { 151, "Octaver Wet Level", 1.0f },  { 159, "Poweramp Sag", 0.0f } };
    for (const Spot& s : spots)
    {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(program.indexOfParameter(str(s.name)), s.position);
        const Ostrum::ParametricComponent::Parameter& p = program.getParameter(s.position);
        EXPECT_EQ(p.defaultValue, s.defaultValue);
        EXPECT_EQ(p.value, s.defaultValue);
        EXPECT_EQ(text(p.info.displayName), s.name);
        EXPECT_EQ(p.info.range, Ostrum::ParameterRange(0.0f, 1.0f));
        EXPECT_EQ(text(p.info.unitText), "");
        EXPECT_FALSE(p.info.isMeta);
        EXPECT_EQ(p.info.version, 1);
    }

    int ones = 0;
    int zeros = 0;
    int halves = 0;
    for (int i = 0; i < 160; ++i)
    {
        const float d = program.getParameter(i).defaultValue;
        ones += d == 1.0f ? 1 : 0;
        zeros += d == 0.0f ? 1 : 0;
        halves += d == 0.5f ? 1 : 0;
        EXPECT_EQ(program.indexOfParameter(program.getParameter(i).name), i) << "names are unique";
    }
    EXPECT_EQ(ones, 24);
    EXPECT_EQ(zeros, 50);
    EXPECT_EQ(halves, 86);
}

TEST(MasterProgram, CarriesTheNineteenMetadataKeys)
{
    Ostrum::Program program = MasterProgram::makePlaceholders();
    MasterProgram::fill(program);
    // The eleven descriptive trace keys say "Unknown"; the keys that steer the rig are empty.
    int traceKeys = 0;
    int rigKeys = 0;
    program.forEachMetadata([&](const Ostrum::ParametricComponent::Metadata& entry) {
        SCOPED_TRACE(text(entry.key));
        const bool trace = text(entry.key).rfind("Trace", 0) == 0;
        (trace ? traceKeys : rigKeys) += 1;
        ASSERT_TRUE(entry.value.isString());
        EXPECT_EQ(text(entry.value.getString()), trace ? "Unknown" : "");
        EXPECT_EQ(text(entry.defaultValue.getString()), trace ? "Unknown" : "");
    });
    EXPECT_EQ(traceKeys, 11);
    EXPECT_EQ(rigKeys, 8);
    for (const char* key : { "PreampModel", "TonestackModel", "PowerampModel", "PowerampTubes", "Routing", "OutputMode", "MatchingEq",
                             "ReverbAlgorithm", "TraceArtist", "TraceGainLevel" })
        EXPECT_NE(program.findMetadata(str(key)), nullptr) << key;
}

namespace
{
class MasterProgramOfTheManager : public PackFolderTest
{
};
} // namespace

TEST_F(MasterProgramOfTheManager, TheEmptyBankHoldsThePlaceholders)
{
    auto manager = makeManager();
    const Ostrum::ProgramBank& empty = manager->getPackBank(-1);
    EXPECT_EQ(text(empty.name), "Default");
    ASSERT_EQ(empty.getProgramCount(), 1);
    const Ostrum::Program& program = *empty.getProgram(0);
    ASSERT_EQ(program.getParameterCount(), 160);
    EXPECT_EQ(text(program.getParameter(0).name), "Parameter 0");
    EXPECT_EQ(program.getParameter(159).defaultValue, 0.5f);
    EXPECT_EQ(program.getMetadataMap().getCount(), 0);
    EXPECT_EQ(manager->getDefaultProgram().getMetadataMap().getCount(), 19);
    EXPECT_EQ(empty.version, 2010);
    EXPECT_EQ(text(empty.descriptor->getName()), "Rigvale - Mimeon");
    EXPECT_EQ(empty.descriptor->getParameterCount(), 160);
}
