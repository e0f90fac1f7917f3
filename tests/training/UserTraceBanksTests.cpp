// The scan of the user traces folder over a fixture tree: which folders become banks and which
// files traces, the names and banks the traces take, the default bank, and names that lead out
// of the folder.
#include "Source/neural_mimeon/training/UserTraceBanks.h"

#include "framework/application/PluginProperties.h"
#include "tests/core/TemporaryFolder.h"
#include "tests/training/TraceFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using namespace trace_test;
using Ostrum::Program;
using Ostrum::ProgramBankAggregator;

class UserTraceBanks : public testing_support::TemporaryFolderTest
{
protected:
    std::unique_ptr<Ostrum::ProgramStore> scan(const std::string& folder)
    {
        return Ostrum::scanUserTraceFolders(str(folder), str(".kvntrc"), str("Default"), Ostrum::makeDefaultTraceProgram(),
                                            &PluginProperties::getInstance());
    }

    std::vector<std::string> bankOrder(const ProgramBankAggregator& banks) const
    {
        std::vector<std::string> names;
        for (int b = 0; b < banks.banks.getCount(); ++b)
            names.push_back(text(banks.banks[b].name));
        return names;
    }
};
} // namespace

TEST_F(UserTraceBanks, FoldersAreBanksAndTraceFilesTheirPrograms)
{
    writeBytes("traces/Clean/Twin.kvntrc", traceJson({ "Other Name", "Elsewhere", 0.9f }));
    writeBytes("traces/Clean/Old.kvntrc", traceJson({ "Old", "Clean", 0.5f, false, 19000 }));
    // Read-only programs keep the name in their file: two names equal but for case are one
    // trace, the later file's.
    writeBytes("traces/Clean/Alpha.kvntrc", traceJson({ "Lead", "Clean", 0.2f, true }));
    writeBytes("traces/Clean/Beta.kvntrc", traceJson({ "LEAD", "Clean", 0.7f, true }));
    // Not trace files: the extension in other case, no extension, text that does not begin with
    // '{', text that does not parse.
    writeBytes("traces/Clean/Upper.KVNTRC", traceJson({ "Upper", "Clean" }));
    writeBytes("traces/Clean/NoDot", traceJson({ "NoDot", "Clean" }));
    writeBytes("traces/Clean/Spaced.kvntrc", " " + traceJson({ "Spaced", "Clean" }));
    writeBytes("traces/Clean/Broken.kvntrc", "{ \"Name\" : ");
    writeBytes("traces/Trace 10/A.kvntrc", traceJson({ "A", "Trace 10" }));
    writeBytes("traces/Trace 2/B.kvntrc", traceJson({ "B", "Trace 2" }));
    writeBytes("traces/.hidden/Secret.kvntrc", traceJson({ "Secret", ".hidden" }));
    writeBytes("traces/Loose.kvntrc", traceJson({ "Loose", "" }));
    makeFolder("traces/Empty");
    // Links that lead out of the folder: a folder and a trace file.
    writeBytes("elsewhere/Far.kvntrc", traceJson({ "Far", "elsewhere" }));
    std::filesystem::create_directory_symlink(path("elsewhere"), path("traces/Linked"));
    std::filesystem::create_symlink(path("elsewhere/Far.kvntrc"), path("traces/Clean/Far.kvntrc"));

    testing::internal::CaptureStdout();
    const auto store = scan(path("traces"));
    testing::internal::GetCapturedStdout();
    const ProgramBankAggregator& banks = store->getBanks();

    // Every bank starts with the default trace program; the folders in order ignoring case, then
    // the built-in "Default" bank, which is the default.
    EXPECT_EQ(bankOrder(banks), (std::vector<std::string>{ "Clean", "Empty", "Trace 10", "Trace 2", "Default" }));
    EXPECT_EQ(contentsOf(banks), (BankContents{ { "Clean", { "Default", "LEAD", "Old", "Twin" } },
                                                { "Empty", { "Default" } },
                                                { "Trace 10", { "A", "Default" } },
                                                { "Trace 2", { "B", "Default" } },
                                                { "Default", { "Default" } } }));
    EXPECT_EQ(text(banks.banks[banks.defaultBankIndex].name), "Default");

    // Named after the file, filed in the folder's bank, with the values and version read.
    const Program* twin = findTrace(banks, "Clean", "Twin");
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(text(twin->bank), "Clean");
    EXPECT_FLOAT_EQ(twin->getParameter(0).value, 0.9f);
    EXPECT_EQ(findTrace(banks, "Clean", "Old")->version, 19000);
    EXPECT_EQ(text(findTrace(banks, "Clean", "Lead")->name), "LEAD");
    EXPECT_FLOAT_EQ(findTrace(banks, "Clean", "Lead")->getParameter(0).value, 0.7f);
}

TEST_F(UserTraceBanks, AUserDefaultFolderIsTheDefaultBankInAnyCase)
{
    for (const char* folder : { "Default", "default" })
    {
        const std::string root = std::string("traces-") + folder;
        writeBytes(root + "/" + folder + "/Mine.kvntrc", traceJson({ "Mine", folder }));
        writeBytes(root + "/Other/Theirs.kvntrc", traceJson({ "Theirs", "Other" }));
        const auto store = scan(path(root));
        const ProgramBankAggregator& banks = store->getBanks();
        EXPECT_EQ(bankOrder(banks), (std::vector<std::string>{ folder, "Other" })) << folder;
        EXPECT_EQ(text(banks.banks[banks.defaultBankIndex].name), folder);
        EXPECT_EQ(contentsOf(banks)[folder], (std::vector<std::string>{ "Default", "Mine" }));
    }
}

TEST_F(UserTraceBanks, NoFolderGivesTheDefaultBankAlone)
{
    for (const std::string& folder : { path("missing"), std::string() })
    {
        const auto store = scan(folder);
        EXPECT_EQ(contentsOf(store->getBanks()), (BankContents{ { "Default", { "Default" } } })) << folder;
        EXPECT_EQ(store->getBanks().defaultBankIndex, 0);
    }
}
