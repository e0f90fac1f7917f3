// Renders chosen views off screen at 100 % and 125 % in both themes into PNG files:
//
//   rigvale-screenshots FOLDER [--views NAME,NAME...] [--scales 1,1.25] [--themes dark,light]
//
// Each picture is FOLDER/<view>-<theme>-<percent>.png. The pictures come from the resource
// archive below the data root ($RIGVALE_DATA_DIR, the build tree's when unset); no display is
// needed, except for the alert windows of the "looks" board, which lay themselves out on a screen
// (run the tool under tests/ui/run-with-xvfb.sh for them). Without --views every view is rendered;
// "--views list" prints their names.

#include "tests/ui/harness/GuiTestEnvironment.h"
#include "tests/ui/harness/Snapshots.h"
#include "tools/screenshots/Previews.h"

#include <cstdio>
#include <cstdlib>

namespace
{
int usage()
{
    std::fprintf(stderr, "usage: rigvale-screenshots FOLDER [--views NAME,...|list] [--scales 1,1.25] [--themes dark,light]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    juce::StringArray chosen, scales{ "1", "1.25" }, themes{ "dark", "light" };
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const juce::String option(argv[i]);
        const juce::StringArray values = juce::StringArray::fromTokens(juce::String::fromUTF8(argv[i + 1]), ",", "");
        if (option == "--views")
            chosen = values;
        else if (option == "--scales")
            scales = values;
        else if (option == "--themes")
            themes = values;
        else
            return usage();
    }
    if ((argc % 2) != 0)
        return usage();

    UiHarness::GuiToolkit toolkit;
    if (chosen.contains("list"))
    {
        for (const auto& view : Screenshots::views())
            std::printf("%s\n", view.name);
        return 0;
    }
    int written = 0;
    for (const auto& view : Screenshots::views())
    {
        if (!chosen.isEmpty() && !chosen.contains(view.name))
            continue;
        for (const auto& theme : themes)
        {
            auto component = view.make(theme == "dark");
            for (const auto& scaleText : scales)
            {
                const float scale = scaleText.getFloatValue();
                const juce::String name =
                    juce::String(view.name) + "-" + theme + "-" + juce::String(juce::roundToInt(scale * 100.0f)) + ".png";
                if (!UiHarness::writePng(UiHarness::snapshot(*component, scale), folder.getChildFile(name)))
                {
                    std::fprintf(stderr, "rigvale-screenshots: cannot write %s\n", name.toRawUTF8());
                    return 1;
                }
                ++written;
            }
        }
    }
    std::printf("rigvale-screenshots: %d pictures in %s\n", written, folder.getFullPathName().toRawUTF8());
    return 0;
}
