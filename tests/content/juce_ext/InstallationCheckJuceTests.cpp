// The account of a missing or damaged installation that the editor gives: what the check finds in
// the installed product folder, and the notice it makes of that.
#include "Source/content/juce_ext/InstallationCheck.h"

#include "framework/application/PluginProperties.h"
#include "tests/content/PackFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace content_test;

namespace
{
std::string s(const Ostrum::String& text) { return text.isNull() ? std::string() : std::string(text.toUTF8()); }

std::string joined(const std::vector<Ostrum::String>& items)
{
    std::string all;
    for (const Ostrum::String& item : items)
        all += (all.empty() ? "" : " | ") + s(item);
    return all;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class InstallationCheckTest : public TemporaryFolderTest
{
protected:
    static constexpr const char* product = "data/Korvane/Rigvale Sola";

    /** A complete installation as the build places it, every part small. */
    void installEverything()
    {
        for (const char* folder : { "Resources/Cabinets", "Traces", "Audio" })
            makeFolder(std::string(product) + "/" + folder);
        writeBytes(std::string(product) + "/Resources/Rigvale.rsc", archive);
        // The factory pack itself, which the profiles manager may read.
        for (const char* extension : { ".rvt", ".rvp", ".rvi" })
        {
            const std::string name = std::string("Korvane/Rigvale Sola/Traces/Rigvale Sola Core") + extension;
            std::filesystem::copy_file(std::filesystem::path(RIGVALE_BUILD_DATA_ROOT) / name, path("data/" + name));
        }
        writeBytes(std::string(product) + "/Resources/Cabinets/4x12 Test.rvc", "cabinet");
        for (const char* recording : { "MimeonTone.wav", "WhiteNoise.wav" })
            writeBytes(std::string(product) + "/Audio/" + recording, "RIFF");
    }

    const std::string archive = storedZip({ { "Knob.png", std::string(300, 'k') }, { "Led.png", std::string(200, 'l') } });
};
} // namespace

// Each installation is looked at in a process of its own, since the product's folders are fixed
// the first time they are asked for.
TEST_F(InstallationCheckTest, FindsWhatIsMissingAndWhatCannotBeRead)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string flipped = archive;
    flipped[30 + 8 + 20] ^= 0x01;                                  // a byte of the first entry's data: its checksum no longer holds
    const std::string cut = archive.substr(0, archive.size() / 2); // the index (the directory) is gone

    struct Case
    {
        const char* what;
        std::function<void()> damage;
        const char* missing; // the finding's lists, joined by " | "
        const char* damaged;
    };
    const std::string folder = product;
    const Case cases[] = {
        { "complete", [] {}, "", "" },
        { "nothing installed", [this] { std::filesystem::remove_all(path("data/Korvane")); },
          "the interface pictures (Resources/Rigvale.rsc) | the factory presets (Traces/Rigvale Sola Core) | the cabinets "
          "(Resources/Cabinets) | the capture recordings (Audio/MimeonTone.wav and Audio/WhiteNoise.wav)",
          "" },
        { "archive with a flipped data byte", [&] { writeBytes(folder + "/Resources/Rigvale.rsc", flipped); }, "",
          "the interface pictures (1 of the 2 in Resources/Rigvale.rsc cannot be read)" },
        { "archive without its index", [&] { writeBytes(folder + "/Resources/Rigvale.rsc", cut); }, "",
          "the interface pictures (Resources/Rigvale.rsc cannot be read)" },
        { "factory pack without its picture", [&] { std::filesystem::remove(path(folder + "/Traces/Rigvale Sola Core.rvp")); },
          "the factory presets (Traces/Rigvale Sola Core)", "" },
        { "no cabinet file", [&] { std::filesystem::remove(path(folder + "/Resources/Cabinets/4x12 Test.rvc")); },
          "the cabinets (Resources/Cabinets)", "" },
        { "one recording gone", [&] { std::filesystem::remove(path(folder + "/Audio/WhiteNoise.wav")); },
          "the capture recordings (Audio/WhiteNoise.wav)", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto run = [&] {
            installEverything();
            c.damage();
            const InstallationCheck::Finding finding = InstallationCheck::inspect();
            const std::string missing = joined(finding.missing), damaged = joined(finding.damaged);
            if (missing != c.missing || damaged != c.damaged)
            {
                std::fprintf(stderr, "missing: '%s'\ndamaged: '%s'\n", missing.c_str(), damaged.c_str());
                std::_Exit(1);
            }
            std::_Exit(finding.ok() == (missing.empty() && damaged.empty()) ? 0 : 2);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
    }
}

// The notice names each problem once, says where the data was looked for or taken from, and
// tells how to install (or reinstall) the product; a sound installation gives no notice.
TEST(InstallationNoticeText, SaysWhatIsWrongWhereAndHowToInstall)
{
    using Finding = InstallationCheck::Finding;
    const auto str = [](const char* t) { return Ostrum::String::fromUTF8(t); };
    InstalledDataRoots::Search notFound;
    notFound.searched = { "/opt/share/Korvane/Rigvale Sola", "/home/u/.local/share/Korvane/Rigvale Sola" };
    notFound.chosen = notFound.searched.front();
    InstalledDataRoots::Search found = notFound;
    found.found = true;
    found.chosen = notFound.searched.back();

    struct Case
    {
        const char* what;
        Finding finding;
        const InstalledDataRoots::Search& search;
        const char* headline;
        std::vector<std::string> says;
        std::vector<std::string> saysNot;
    };
    const Case cases[] = {
        { "sound", {}, found, "", {}, {} },
        { "nothing installed",
          { { str("the factory presets (Traces/Rigvale Sola Core)"), str("the cabinets (Resources/Cabinets)") }, {} },
          notFound,
          "Rigvale Sola is not completely installed.",
          { "Not installed: the factory presets (Traces/Rigvale Sola Core) and the cabinets (Resources/Cabinets).",
            "looked for in /opt/share/Korvane/Rigvale Sola and /home/u/.local/share/Korvane/Rigvale Sola.", "plays its built-in sound",
            "To install it, from the source folder: bash scripts/install.sh --user", "bash scripts/install.sh --prefix /usr/local",
            "\"Install\" in the README" },
          { "Damaged", "reinstall" } },
        { "damaged archive",
          { {}, { str("the interface pictures (3 of the 90 in Resources/Rigvale.rsc cannot be read)") } },
          found,
          "The installation of Rigvale Sola is damaged.",
          { "Damaged: the interface pictures (3 of the 90 in Resources/Rigvale.rsc cannot be read).",
            "taken from /home/u/.local/share/Korvane/Rigvale Sola.", "To reinstall it, from the source folder" },
          { "Not installed", "built-in sound" } },
        { "damaged and missing",
          { { str("the cabinets (Resources/Cabinets)") }, { str("the factory presets (Traces/Rigvale Sola Core.rvt cannot be read)") } },
          found,
          "The installation of Rigvale Sola is damaged.",
          { "Damaged: the factory presets", "Not installed: the cabinets", "To reinstall it" },
          { "built-in sound" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const InstallationCheck::Notice notice = InstallationCheck::notice(c.finding, c.search);
        EXPECT_EQ(s(notice.headline), c.headline);
        const std::string details = s(notice.details);
        EXPECT_EQ(details.empty(), c.says.empty()) << details;
        for (const std::string& part : c.says)
            EXPECT_TRUE(contains(details, part)) << "'" << part << "' not in: " << details;
        for (const std::string& part : c.saysNot)
            EXPECT_FALSE(contains(details, part)) << "'" << part << "' in: " << details;
    }
}
