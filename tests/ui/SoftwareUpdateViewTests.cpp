// The update overlay's four outcome layouts and its buttons, and the sidebar header's badge, over
// a checker whose version service is a scripted answer.

#include "Source/ui/shell/juce_ext/SoftwareUpdateSidebarComponent.h"
#include "Source/ui/shell/juce_ext/SoftwareUpdateViewComponent.h"
#include "tests/ui/harness/SidebarBench.h"

#include <gtest/gtest.h>

namespace
{

// Each row builds its own checker and view, so no outcome or layout carries over from the row
// before. Showing the view has to bring up the progress bar, and applying the result has to take
// it away again.
TEST(SoftwareUpdateView, OutcomeLayouts)
{
    struct Case
    {
        const char* latest; // empty: the service does not answer
        int outcome;
        const char* title;
        const char* download; // empty: hidden
        // In the view's own 480 x 360 units, where x 240 is the middle. The download centre is
        // compared only while that button is visible, so the {} in the other rows is not checked.
        juce::Point<int> downloadCentre, checkCentre;
        const char* latestLabel;
    };
    // The answers surround 2.0.1, which counts as up to date: 2.0.10 has to rank above it and
    // 2.0.0 below.
    const Case cases[] = {
        { "2.0.1", 0, "Rigvale Sola is Up-To-Date", "", {}, { 240, 180 }, "2.0.1" },
        { "2.0.10", 1, "Update Available!", "Download", { 240, 187 }, { 240, 245 }, "2.0.10" },
        { "2.0.0", 2, "Beta Version", "Downgrade", { 240, 144 }, { 240, 202 }, "2.0.0" },
        { "", 3, "Connection Error", "", {}, { 240, 180 }, "-" },
    };
    for (const Case& c : cases)
    {
        auto checker = UiHarness::scriptedUpdateChecker(c.latest);
        SoftwareUpdateViewComponent view(*checker);
        EXPECT_EQ(view.getWidth(), 480);
        EXPECT_EQ(view.getHeight(), 360);
        view.setVisible(true);
        EXPECT_TRUE(view.getProgressBar().isVisible());
        view.showCheckerResult();
        EXPECT_EQ(view.getOutcome(), c.outcome) << c.latest;
        EXPECT_FALSE(view.getProgressBar().isVisible());
        EXPECT_EQ(view.getTitleLabel().getText(), c.title) << c.latest;
        EXPECT_EQ(view.getDownloadButton().isVisible(), juce::String(c.download).isNotEmpty()) << c.latest;
        if (view.getDownloadButton().isVisible())
        {
            EXPECT_EQ(view.getDownloadButton().getButtonText(), c.download);
            EXPECT_EQ(view.getDownloadButton().getBounds().getCentre(), c.downloadCentre);
        }
        EXPECT_EQ(view.getCheckButton().getBounds().getCentre(), c.checkCentre) << c.latest;
        EXPECT_EQ(view.getLatestVersionLabel().getText(), c.latestLabel) << c.latest;
    }
}

TEST(SoftwareUpdateView, DownloadOpensTheLinkAndCloseHides)
{
    auto checker = UiHarness::scriptedUpdateChecker("2.1");
    SoftwareUpdateViewComponent view(*checker);
    juce::StringArray opened;
    // The link is only collected here, and toString(false) leaves out its GET parameters.
    view.openLink = [&](const juce::URL& link) { opened.add(link.toString(false)); };
    view.setVisible(true);
    view.showCheckerResult();
    // The handler is called directly, without a mouse event; an unset onClick would throw
    // std::bad_function_call.
    view.getDownloadButton().onClick();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], juce::String(checker->getDownloadUrl(juce::SystemStats::getOperatingSystemType())));
    EXPECT_TRUE(view.getCloseButton().isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)));
    view.getCloseButton().onClick();
    EXPECT_FALSE(view.isVisible());
}

TEST(SoftwareUpdateView, CheckHidesTheContentUntilTheResult)
{
    auto checker = UiHarness::scriptedUpdateChecker("2.0.1");
    SoftwareUpdateViewComponent view(*checker);
    view.setVisible(true);
    view.showCheckerResult();
    // The button has to be visible at this point, or finding it hidden after the click would prove
    // nothing.
    ASSERT_TRUE(view.getCheckButton().isVisible());
    view.getCheckButton().onClick();
    EXPECT_FALSE(view.getTitleLabel().isVisible());
    EXPECT_FALSE(view.getCheckButton().isVisible());
    EXPECT_TRUE(view.getProgressBar().isVisible());
}

TEST(SoftwareUpdateSidebarHeader, BadgeByOutcome)
{
    // Up to date and no answer both give an empty badge. So does the last answer, although it
    // starts with 2.1: the text after the number keeps it from being announced as an update.
    const std::pair<const char*, const char*> cases[] = {
        { "2.0.1", "" }, { "2.1", "Update available!" }, { "2.0.0", "Beta version" }, { "", "" }, { "2.1\"; id", "" }
    };
    for (const auto& [latest, badge] : cases)
    {
        auto checker = UiHarness::scriptedUpdateChecker(latest);
        SoftwareUpdateSidebarComponent header(nullptr, juce::Colours::black, "Update", *checker);
        header.showCheckerResult();
        EXPECT_EQ(header.getBadgeText(), badge) << latest;
    }
}

} // namespace
