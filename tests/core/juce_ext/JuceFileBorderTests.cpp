// The border between the system's Files and juce::File.
#include "framework/core/File.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
TEST(JuceFileBorder, PathsCrossUnchanged)
{
    // The toolkit's text is taken as it is: no token expansion, no normalisation.
    const Ostrum::File raw = Ostrum::File::fromJuceString(juce::String("${documents}/x/"));
    EXPECT_EQ(raw.getFullPath().toStdString(), "${documents}/x/");

    const juce::File temp = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Cr\xc3\xa8me.json");
    const Ostrum::File ours = Ostrum::File::fromJuceFile(temp);
    EXPECT_EQ(ours.getFullPath().toStdString(), temp.getFullPathName().toStdString());
    EXPECT_EQ(ours.toJuceFile(), temp);

    const Ostrum::File made(Ostrum::String::fromUTF8("/opt/Korvane/Rigvale Sola/"));
    EXPECT_EQ(made.toJuceFile().getFullPathName(), juce::String("/opt/Korvane/Rigvale Sola"));
    EXPECT_EQ(Ostrum::File().toJuceFile(), juce::File());
    EXPECT_EQ(Ostrum::File(Ostrum::String::fromUTF8("")).toJuceFile(), juce::File());
}
} // namespace
