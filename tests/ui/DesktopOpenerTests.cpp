// The desktop's own services start the file manager with an argument vector: a folder name with
// quotes, "$(...)" and back-ticks reaches the opener as it is and runs nothing. The opener here is
// a stand-in script first on the search path that writes down the argument it got.
#include "Source/ui/platform/juce_ext/DesktopServices.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(DesktopOpener, FolderNamesReachTheOpenerUnreadByAShell)
{
    const juce::TemporaryFile scratch;
    const juce::File root = scratch.getFile();
    ASSERT_TRUE(root.createDirectory());
    const juce::File bin = root.getChildFile("bin");
    ASSERT_TRUE(bin.createDirectory());
    const juce::File heard = root.getChildFile("heard.txt");
    const juce::File opener = bin.getChildFile("xdg-open");
    ASSERT_TRUE(opener.replaceWithText("#!/bin/sh\nprintf '%s' \"$1\" > '" + heard.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE(opener.setExecutePermission(true));

    const juce::File folder = root.getChildFile("Tones \"$(touch pwned)\" `touch pwned2`; x");
    ASSERT_TRUE(folder.createDirectory());
    const juce::File impulse = folder.getChildFile("a.wav");
    ASSERT_TRUE(impulse.replaceWithText("RIFF"));

    const juce::String oldPath = juce::SystemStats::getEnvironmentVariable("PATH", "");
    setenv("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    const juce::File oldDirectory = juce::File::getCurrentWorkingDirectory();
    root.setAsCurrentWorkingDirectory();          // where an injected "touch" would write
    DesktopServices::get().revealToUser(impulse); // a file: its folder is shown
    const bool answered = UiHarness::pumpUntil([&] { return heard.existsAsFile() && heard.getSize() > 0; }, std::chrono::seconds(5));
    setenv("PATH", oldPath.toRawUTF8(), 1);
    oldDirectory.setAsCurrentWorkingDirectory();

    ASSERT_TRUE(answered);
    EXPECT_EQ(heard.loadFileAsString(), folder.getFullPathName());
    EXPECT_FALSE(root.getChildFile("pwned").exists());
    EXPECT_FALSE(root.getChildFile("pwned2").exists());
}
