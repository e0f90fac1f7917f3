// The shared name lists hold exactly their tables.
#include "Source/content/StartupNameLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
template <size_t n>
std::vector<std::string> listOf(const std::array<const char*, n>& names)
{
    return std::vector<std::string>(names.begin(), names.end());
}
} // namespace

TEST(StartupNameLists, HoldTheExactTables)
{
    using namespace RigvaleNameLists;
    EXPECT_EQ(listOf(trainingArchitectureIds),
              (std::vector<std::string>{ "EWA_FEATHER", "EWA_LIGHT", "EWA_STANDARD", "EWA_STANDARD_WITH_IR", "EWA_STANDARD_WITH_LONG_IR",
                                         "EWA_LONG", "EWA_HEAVY", "EWA_LONGANDHEAVY", "EWA_DEEP", "EWA_STANDARD_WITH_PRE_IR",
                                         "EWA_STANDARD_WITH_PRE_AND_POST_IR" }));
    EXPECT_EQ(listOf(trainingArchitectureNames),
              (std::vector<std::string>{ "Feather", "Light", "Standard", "Standard with IR", "Standard with Long IR", "Long", "Heavy",
                                         "Long and Heavy", "Deep", "Standard with Pre IR", "Standard with Pre and Post IR" }));
    EXPECT_EQ(listOf(presetBrowserColumns),
              (std::vector<std::string>{ "Preset", "Pack", "Artist", "Amplifier", "Cabinet", "Microphone", "Guitar", "Pickup", "Notes",
                                         "Instrument", "Gain Type", "Gain Level", "Stomp", "My Rating" }));
    EXPECT_EQ(listOf(traceBrowserColumns),
              (std::vector<std::string>{ "Trace Name", "Folder", "User", "Trace Type", "Instrument", "Amplifier", "Cabinet", "Microphone",
                                         "Stomp", "Gain Type", "Notes" }));
    EXPECT_EQ(listOf(mimeonWizardSteps), (std::vector<std::string>{ "Welcome", "Setup", "Tracing", "Settings", "Save" }));
    EXPECT_EQ(listOf(mimeonWizardShortSteps), (std::vector<std::string>{ "Type", "Settings", "Info" }));
}

TEST(StartupNameLists, AnArchitectureIsFoundOnlyByItsExactIdentifier)
{
    using RigvaleNameLists::findTrainingArchitecture;
    struct Case
    {
        const char* text;
        int index;
    };
    for (const Case& c : { Case{ "EWA_FEATHER", 0 }, Case{ "EWA_STANDARD_WITH_PRE_AND_POST_IR", 10 }, Case{ "EWA_STANDARD", 2 },
                           Case{ "ewa_feather", -1 }, Case{ "EWA_STANDARD ", -1 }, Case{ "", -1 }, Case{ nullptr, -1 } })
        EXPECT_EQ(findTrainingArchitecture(c.text), c.index) << (c.text == nullptr ? "null" : c.text);
}
