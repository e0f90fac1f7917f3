#include "tests/application/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{
using namespace app_test;

std::vector<std::string> lines(const std::string& output)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < output.size())
    {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        out.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string> programNames(const ProgramBank& bank)
{
    std::vector<std::string> out;
    for (int i = 0; i < bank.getProgramCount(); ++i)
        out.push_back(text(bank.getProgram(i)->name));
    return out;
}

std::vector<std::string> bankNames(AudioApplicationCore& app)
{
    std::vector<std::string> out;
    auto& set = app.getBankAggregator();
    for (int i = 0; i < set.banks.getCount(); ++i)
        out.push_back(text(set.banks[i].name));
    return out;
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            out.push_back(std::filesystem::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ProgramFileExtension, MatchesTheTextAfterTheLastDot)
{
    struct Case
    {
        const char* path;
        const char* extension;
        bool matches;
    };
    const Case cases[] = {
        { "/a/Lead.rvup", "rvup", true },      { "/a/Lead.rvup", ".rvup", true }, { "/a/Lead.RVUP", "rvup", false },
        { "/a/Lead.rvup.bak", "rvup", false }, { "/a.rvup/Lead", "rvup", false }, { "/a/Lead", "", false },
        { "/a/.rvup", "rvup", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioApplicationCore::fileHasExtension(File(str(c.path)), str(c.extension)), c.matches) << c.path;
}

TEST(ProgramFiles, FolderPerBankWithNameAndBankCorrections)
{
    const std::string root = freshFolder("presets");
    writeFile(root + "/Clean/Lead.rvup", programJson("Solo", "Clean", 0.9f));
    writeFile(root + "/Clean/Rhythm.rvup", programJson("Rhythm", "Elsewhere"));
    writeFile(root + "/Clean/Broken.rvup", "{ \"Name\" : ");
    writeFile(root + "/Clean/notes.txt", programJson("Notes", "Clean"));
    writeFile(root + "/.hidden/Secret.rvup", programJson("Secret", ".hidden"));
    writeFile(root + "/User Presets 1/A.rvup", programJson("A", "User Presets 1"));
    writeFile(root + "/Loose.rvup", programJson("Loose", ""));

    // A program keeps the version it was written with.
    Program old = defaultProgram();
    old.setName(str("Old"));
    old.bank = str("Clean");
    old.version = 19000;
    Variant object = Variant::makeEmpty(Variant::objectKind);
    old.toJson(object);
    writeFile(root + "/Clean/Old.rvup", text(JSON::write(object)));

    TestApplication app;
    testing::internal::CaptureStdout();
    app.loadProgramFiles(str(root), str("rvup"), str("User Presets 1"), defaultProgram());
    const std::vector<std::string> printed = lines(testing::internal::GetCapturedStdout());

    EXPECT_EQ(printed, (std::vector<std::string>{
                           "Loaded program file 'Lead' with mismatched name 'Solo'. Correcting... ",
                           "Loaded program file from folder 'Clean' with mismatched bank name 'Elsewhere'. Correcting... ",
                       }));
    EXPECT_EQ(bankNames(app), (std::vector<std::string>{ "Clean", "User Presets 1" }));
    EXPECT_EQ(app.currentBankName(), "User Presets 1");

    const ProgramBank& clean = app.getBankAggregator().banks[0];
    EXPECT_EQ(programNames(clean), (std::vector<std::string>{ "Default", "Lead", "Old", "Rhythm" }));
    EXPECT_FLOAT_EQ(clean.getProgram(1)->getParameter(0).value, 0.9f);
    EXPECT_EQ(text(clean.getProgram(3)->bank), "Clean");
    EXPECT_EQ(clean.getProgram(2)->version, 19000);
    EXPECT_EQ(clean.getProgram(1)->version, 0);
    EXPECT_EQ(programNames(app.getBankAggregator().banks[1]), (std::vector<std::string>{ "A", "Default" }));
}

TEST(ProgramFiles, MissingFolderOrNoDefaultBankGivesADefaultBank)
{
    TestApplication app;
    app.loadProgramFiles(str(freshFolder("none") + "/missing"), str("rvup"), str("User Presets 1"), defaultProgram());
    EXPECT_EQ(bankNames(app), (std::vector<std::string>{ "Default" }));
    EXPECT_EQ(app.currentName(), "Default");

    const std::string root = freshFolder("presets");
    writeFile(root + "/Clean/Lead.rvup", programJson("Lead", "Clean"));
    TestApplication other;
    other.loadProgramFiles(str(root), str("rvup"), str("User Presets 1"), defaultProgram());
    EXPECT_EQ(bankNames(other), (std::vector<std::string>{ "Clean", "Default" }));
    EXPECT_EQ(other.currentBankName(), "Default");
}

TEST(BankFiles, EachFileIsOneSortedBank)
{
    const std::string root = freshFolder("banks");
    writeFile(root + "/factory.bank", bankJson("Factory", { "Zed", "Alpha" }));
    writeFile(root + "/broken.bank", "[ 1, 2 ]");
    writeFile(root + "/other.json", bankJson("Other", { "X" }));

    TestApplication app;
    app.loadBankFiles(str(root), str(".bank"), str("Factory"), defaultProgram());
    EXPECT_EQ(bankNames(app), (std::vector<std::string>{ "Factory" }));
    EXPECT_EQ(programNames(app.getBankAggregator().banks[0]), (std::vector<std::string>{ "Alpha", "Zed" }));
    EXPECT_EQ(app.currentBankName(), "Factory");
}

TEST(LegacyBankConversion, NamesAreCleanedAndNeverShareAFile)
{
    EXPECT_EQ(text(AudioApplicationCore::cleanLegacyName(str(" .My:Bank "))), "MyBank");
    EXPECT_EQ(text(AudioApplicationCore::cleanLegacyName(str("a\"#@,;:<>*^|?\\/b"))), "ab");
    EXPECT_EQ(text(AudioApplicationCore::cleanLegacyName(str("..."))), "");
    EXPECT_EQ(AudioApplicationCore::cleanLegacyName(str(std::string(200, 'x'))).getLength(), 128);

    const std::string root = freshFolder("legacy");
    writeFile(root + "/Banks/one.bank", bankJson(" .My:Bank ", { "Default", "default", "Lead:1", "Lead1", "..." }));
    writeFile(root + "/Banks/two.bank", bankJson("Default", { "Clean" }));
    writeFile(root + "/Banks/skip.txt", bankJson("Skipped", { "X" }));

    TestApplication app;
    testing::internal::CaptureStdout();
    const Result result =
        app.convertBankFilesToProgramFiles(str(root + "/Banks"), str(".bank"), str(root + "/Presets"), str("rvup"), defaultProgram());
    const std::vector<std::string> printed = lines(testing::internal::GetCapturedStdout());
    ASSERT_TRUE(result.ok) << text(result.message);

    EXPECT_EQ(filesIn(root + "/Presets"), (std::vector<std::string>{
                                              "MyBank/Lead1 2.rvup",
                                              "MyBank/Lead1.rvup",
                                              "MyBank/User Preset 1 2.rvup",
                                              "MyBank/User Preset 1.rvup",
                                              "MyBank/default.rvup",
                                              "User Presets 1/Clean.rvup",
                                          }));
    EXPECT_EQ(printed.size(), 6u);
    for (const std::string& line : printed)
        EXPECT_EQ(line.rfind("Created program file: " + root + "/Presets/", 0), 0u) << line;

    // The converted files read back without corrections, each in its folder's bank.
    TestApplication reader;
    testing::internal::CaptureStdout();
    reader.loadProgramFiles(str(root + "/Presets"), str("rvup"), str("User Presets 1"), defaultProgram());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(bankNames(reader), (std::vector<std::string>{ "MyBank", "User Presets 1" }));

    // Converting again writes the same files again and makes no copies.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(
        app.convertBankFilesToProgramFiles(str(root + "/Banks"), str(".bank"), str(root + "/Presets"), str("rvup"), defaultProgram()).ok);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(filesIn(root + "/Presets").size(), 6u);
}

TEST(LegacyBankConversion, AFailedWriteStopsAndIsReported)
{
    const std::string root = freshFolder("legacy-fail");
    writeFile(root + "/Banks/one.bank", bankJson("Mine", { "A", "B" }));
    writeFile(root + "/NotAFolder", "x");

    TestApplication app;
    testing::internal::CaptureStdout();
    const Result result =
        app.convertBankFilesToProgramFiles(str(root + "/Banks"), str("bank"), str(root + "/NotAFolder"), str("rvup"), defaultProgram());
    const std::vector<std::string> printed = lines(testing::internal::GetCapturedStdout());
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "Error creating program file '" + root + "/NotAFolder/Mine/A.rvup' - quitting process.");

    // A missing legacy folder is nothing to do.
    EXPECT_TRUE(
        app.convertBankFilesToProgramFiles(str(root + "/Nothing"), str("bank"), str(root + "/P"), str("rvup"), defaultProgram()).ok);
}

} // namespace
