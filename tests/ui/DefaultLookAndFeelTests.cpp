// The product's look-and-feel is the toolkit's default only while someone holds it (the
// processor does): an editor-sized board of every widget opened and closed ten times leaves the
// toolkit's own default behind each time, so the toolkit never points at the look when it shuts
// down; nested holders keep it until the last goes; a default someone else set stays theirs.
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "tests/ui/harness/LookAndFeelBoard.h"
#include "tests/ui/harness/Snapshots.h"

#include <gtest/gtest.h>

namespace
{
bool productIsDefault() { return &juce::LookAndFeel::getDefaultLookAndFeel() == &RigvaleLookAndFeel::getInstance(); }
} // namespace

TEST(DefaultLookAndFeel, AnEditorSizedBoardOpenedTenTimesLeavesTheToolkitsDefault)
{
    ASSERT_FALSE(productIsDefault());
    for (int i = 0; i < 10; ++i)
    {
        {
            UiHarness::LookAndFeelBoard board(i % 2 == 0, UiHarness::BoardLooks::ofProduct(i % 2 == 0));
            EXPECT_EQ(board.getWidth(), 1200);
            EXPECT_EQ(board.getHeight(), 843);
            EXPECT_TRUE(productIsDefault());
            EXPECT_EQ(RigvaleDefaultLookAndFeel::getHolderCount(), 1);
            const juce::Image picture = UiHarness::snapshot(board, 1.25f);
            EXPECT_EQ(picture.getWidth(), 1500);
        }
        EXPECT_FALSE(productIsDefault()) << "after opening " << i + 1;
        EXPECT_EQ(RigvaleDefaultLookAndFeel::getHolderCount(), 0);
    }
    RigvaleLookAndFeel::getInstance().setTheme(RigvaleLookAndFeel::darkThemeName);
}

TEST(DefaultLookAndFeel, TheLastHolderGivesTheDefaultBackUnlessSomeoneElseSetOne)
{
    {
        auto first = std::make_unique<RigvaleDefaultLookAndFeel>();
        RigvaleDefaultLookAndFeel second;
        first.reset();
        EXPECT_TRUE(productIsDefault());
    }
    EXPECT_FALSE(productIsDefault());

    juce::LookAndFeel_V4 other;
    {
        RigvaleDefaultLookAndFeel holder;
        juce::LookAndFeel::setDefaultLookAndFeel(&other);
    }
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &other);
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
