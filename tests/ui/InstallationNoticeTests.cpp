// The editor's notice of a missing or damaged installation: shown over the main area with the
// installation's own account when data is missing or an archive is damaged, absent when the
// installation is sound, and hidden for good by its close button.

#include "tests/ui/EditorKit.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace
{
namespace fs = std::filesystem;

/** A copy of the build's data root in a fresh folder, for a test to damage. */
std::string copyOfTheBuildData()
{
    std::string pattern = (fs::temp_directory_path() / "rigvale-notice-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    fs::copy(RIGVALE_BUILD_DATA_ROOT, pattern, fs::copy_options::recursive);
    return pattern;
}

/** One byte in the middle of the file (an entry's compressed data) changed. */
void flipAByteOf(const fs::path& file)
{
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    const auto middle = static_cast<std::streamoff>(fs::file_size(file) / 2);
    stream.seekg(middle);
    const char byte = static_cast<char>(stream.get() ^ 0x20);
    stream.seekp(middle);
    stream.put(byte);
}

[[noreturn]] void failWith(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::_Exit(1);
}
} // namespace

// Each installation in a process of its own: the product's folders are fixed the first time they
// are asked for.
TEST(InstallationNotice, TheEditorSaysWhenTheInstallationIsIncompleteOrDamaged)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path archive = fs::path("Korvane") / "Rigvale Sola" / "Resources" / "Rigvale.rsc";
    struct Case
    {
        const char* what;
        std::function<void(const fs::path& root)> damage;
        const char* headline; // empty: no notice
        const char* detail;
    };
    const Case cases[] = {
        { "as built", [](const fs::path&) {}, "", "" },
        { "no data at all", [](const fs::path& root) { fs::remove_all(root / "Korvane"); }, "Rigvale Sola is not completely installed.",
          "Not installed: the interface pictures" },
        { "a flipped byte in the interface archive", [&](const fs::path& root) { flipAByteOf(root / archive); },
          "The installation of Rigvale Sola is damaged.", "Damaged: the interface pictures" },
        { "the interface archive cut short",
          [&](const fs::path& root) { fs::resize_file(root / archive, fs::file_size(root / archive) - 100); },
          "The installation of Rigvale Sola is damaged.", "Rigvale.rsc cannot be read" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto run = [&] {
            const std::string root = copyOfTheBuildData();
            if (root.empty())
                failWith("no temporary folder");
            c.damage(root);
            setenv("RIGVALE_DATA_DIR", root.c_str(), 1);
            EditorKit::Editor e;
            RigvaleProfilerAudioProcessorEditor& editor = e.open();
            InstallationNotice& notice = editor.getInstallationNotice();
            const std::string headline = notice.getHeadline().toStdString(), details = notice.getDetails().toStdString();
            fs::remove_all(root);
            if (headline != c.headline || details.find(c.detail) == std::string::npos)
                failWith("headline '" + headline + "', details '" + details + "'");
            if (notice.isVisible() != !headline.empty())
                failWith("the notice's visibility does not follow its text");
            if (headline.empty())
                std::_Exit(0);
            // Over the main area, at its width, on top of the pages and browsers.
            const juce::Rectangle<int> area = editor.getViewport().getBounds();
            if (notice.getX() != area.getX() || notice.getWidth() != area.getWidth() || notice.getY() != area.getY()
                || notice.getHeight() <= 0 || notice.getHeight() > area.getHeight() / 2)
                failWith("the notice sits at " + notice.getBounds().toString().toStdString() + " over the main area "
                         + area.toString().toStdString());
            if (editor.getIndexOfChildComponent(&notice) != editor.getNumChildComponents() - 1 || !notice.isAlwaysOnTop())
                failWith("the notice is not on top");
            notice.getCloseButton().triggerClick();
            if (!UiHarness::pumpUntil([&notice] { return !notice.isVisible(); }))
                failWith("the close button does not hide the notice");
            std::_Exit(0);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
    }
}
