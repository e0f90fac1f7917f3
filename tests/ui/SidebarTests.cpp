// The sidebar: its open page and search text across editors, the search field's actions, the
// pack picture's choice, and the header sizes (the trace registration's window is a desktop test).

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/shell/sidebar/juce_ext/SidebarComponent.h"
#include "tests/ui/SidebarFixture.h"
#include "tests/ui/harness/FakeDesktopServices.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/SidebarBench.h"

#include <gtest/gtest.h>

namespace
{
using SidebarTesting::SidebarTest;
using SidebarTesting::text;

TEST_F(SidebarTest, OpenPageAndSearchTextComeBackWithTheNextEditor)
{
    struct Case
    {
        int open; // the page opened before the editor closes, -1 none
        const char* search;
        int reopened;
    };
    const Case cases[] = {
        { SidebarComponent::settingsPage, "blues", SidebarComponent::settingsPage },
        { SidebarComponent::packsPage, "", SidebarComponent::packsPage },
        { -1, "", SidebarComponent::fillerPage },
    };
    for (const Case& c : cases)
    {
        // The host's values are what one editor leaves for the next. Clearing them makes each case
        // start like a new plug-in instance.
        bench.host.values = EditorStateValues();
        {
            // The inner scope destroys the first sidebar before the second is made, as when a host
            // closes the editor window and opens it again. Only what reached the host's values can
            // come back.
            auto first = make();
            EXPECT_EQ(first->openPageIndex(), SidebarComponent::fillerPage) << "a new instance opens no page";
            if (c.open >= 0)
                first->getConcertina().togglePanel(first->getPageContent(c.open), false);
            first->getSearchField().setText(c.search, juce::dontSendNotification);
        }
        auto second = make();
        EXPECT_EQ(second->openPageIndex(), c.reopened);
        EXPECT_EQ(second->getSearchField().getText(), c.search);
    }
}

TEST_F(SidebarTest, SavedSearchTextIsPutBackWithoutFilteringAgain)
{
    // The value has to be in its slot before the sidebar is made, because the saved text is put
    // back during construction.
    bench.host.values.slots[SidebarComponent::searchTextSlot] = "metal";
    auto sidebar = make();
    EXPECT_EQ(sidebar->getSearchField().getText(), "metal");
    // Filtering by "metal" would leave 1 row of the 4, as the typing test shows, so a full list
    // proves that the filter did not run.
    EXPECT_EQ(sidebar->getPackList().getNumRows(), 4) << "the list is filtered again only when the text is next edited";
    EXPECT_EQ(sidebar->openPageIndex(), SidebarComponent::fillerPage);
}

TEST_F(SidebarTest, TypingOpensThePacksOnlyWhenNoPageIsOpen)
{
    struct Case
    {
        int open;
        int afterTyping;
    };
    for (const Case c : { Case{ -1, SidebarComponent::packsPage }, Case{ SidebarComponent::settingsPage, SidebarComponent::settingsPage } })
    {
        bench.host.values = EditorStateValues();
        auto sidebar = make();
        if (c.open >= 0)
            sidebar->getConcertina().togglePanel(sidebar->getPageContent(c.open), false);
        // Passing true sends the change notification, which is what makes this count as typing.
        // The tests that restore text set it silently instead.
        sidebar->getSearchField().setText("metal", true);
        UiHarness::dispatchPendingMessages(); // the field tells of a change from the message loop
        EXPECT_EQ(sidebar->openPageIndex(), c.afterTyping);
        EXPECT_EQ(sidebar->getPackList().getNumRows(), 1) << "the pack list follows the text whichever page is open: " << c.open;
        EXPECT_EQ(sidebar->getPackList().getRowPack(0), "Metal Wall");
    }
}

TEST_F(SidebarTest, EscapeEmptiesTheFieldAndFiltersAgainReturnKeepsTheText)
{
    auto sidebar = make();
    IconTextEditor& field = sidebar->getSearchField();
    field.setText("blues", true);
    UiHarness::dispatchPendingMessages();
    ASSERT_EQ(sidebar->getPackList().getNumRows(), 1);
    // The key handlers are called directly, so the test needs no keyboard focus. Return must leave
    // the text alone; Escape changes it, so the list is right only after the pending messages have
    // run.
    field.onReturnKey();
    EXPECT_EQ(field.getText(), "blues");
    field.onEscapeKey();
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(field.getText(), "");
    EXPECT_EQ(sidebar->getPackList().getNumRows(), 4);
}

TEST_F(SidebarTest, PackPictureFollowsTheProgramThePackAndTheToggle)
{
    // The picture's content does not matter, because images are compared by their shared pixel
    // data. For the same reason getImage() must give the same image for a name each time, or the
    // checks against the loaded pictures would fail.
    bench.packPicture = juce::Image(juce::Image::RGB, 8, 8, true);
    const juce::Image defaultPicture = RigvaleResourceLoader::getImage("DefaultPack.jpg");
    const juce::Image capturePicture = RigvaleResourceLoader::getImage("MimeonAmpImage.png");
    ASSERT_TRUE(defaultPicture.isValid());
    struct Case
    {
        const char* ampType;
        const char* pack;
        bool showOwn;
        const char* expected; // "default", "own", "lock", "capture"
    };
    // The lock wins over the toggle, so a locked pack looks the same in both states. With the
    // toggle on, MimeonAmp shows the capture picture even though Blues Kit has its own; with it
    // off, both amp types fall back to the default. A pack that is not installed also gets the
    // default.
    const Case cases[] = {
        { "RigvaleAmp", "Blues Kit", true, "own" },         { "RigvaleAmp", "Blues Kit", false, "default" },
        { "RigvaleAmp", "Locked Pack", true, "lock" },      { "RigvaleAmp", "Locked Pack", false, "lock" },
        { "RigvaleAmp", "Not Installed", true, "default" }, { "MimeonAmp", "Blues Kit", true, "capture" },
        { "MimeonAmp", "Blues Kit", false, "default" },
    };
    for (const Case& c : cases)
    {
        bench.processor.setProgramMetadata(text("AmpType"), Ostrum::Variant::fromUTF8(c.ampType));
        bench.processor.setProgramMetadata(text("ProfilePack"), Ostrum::Variant::fromUTF8(c.pack));
        bench.processor.setSessionMetadata(text("ShowProfilePackImage"), Ostrum::Variant::fromBool(c.showOwn));
        // A new sidebar is made for each row after the metadata is set, so this covers the choice
        // made at construction. The next test covers the change while a sidebar is open.
        auto sidebar = make();
        const juce::Image shown = sidebar->getPackImage().getImage();
        const juce::String expected = c.expected;
        const juce::Image wanted = expected == "own"       ? bench.packPicture
                                   : expected == "lock"    ? SidebarComponent::lockImage()
                                   : expected == "capture" ? capturePicture
                                                           : defaultPicture;
        EXPECT_TRUE(shown == wanted) << c.ampType << " " << c.pack << " " << c.showOwn << ": expected " << c.expected;
    }
}

TEST_F(SidebarTest, ClickingThePictureSwitchesBetweenThePacksOwnAndTheDefault)
{
    bench.packPicture = juce::Image(juce::Image::RGB, 8, 8, true);
    bench.processor.setProgramMetadata(text("ProfilePack"), Ostrum::Variant::fromUTF8("Blues Kit"));
    // The toggle's state lives in the session metadata, not in the button, so it is set before the
    // sidebar is made and read back after each click.
    bench.processor.setSessionMetadata(text("ShowProfilePackImage"), Ostrum::Variant::fromBool(false));
    auto sidebar = make();
    EXPECT_TRUE(sidebar->getPackImage().getImage() == RigvaleResourceLoader::getImage("DefaultPack.jpg"));
    sidebar->getPackImageToggle().onClick();
    EXPECT_TRUE(bench.processor.getSessionMetadata(text("ShowProfilePackImage")).getBool());
    EXPECT_TRUE(sidebar->getPackImage().getImage() == bench.packPicture);
    sidebar->getPackImageToggle().onClick();
    EXPECT_FALSE(bench.processor.getSessionMetadata(text("ShowProfilePackImage")).getBool());
    EXPECT_TRUE(sidebar->getPackImage().getImage() == RigvaleResourceLoader::getImage("DefaultPack.jpg"));
}

TEST_F(SidebarTest, HeadersFollowTheWidthButTheFillerStaysOnePixel)
{
    auto sidebar = make();
    // The header height is 32 * width / 182 without the fraction: 91 gives 16, and 227 gives 39.9,
    // so 39.
    for (const auto& [width, header] : { std::pair{ 182, 32 }, std::pair{ 91, 16 }, std::pair{ 227, 39 } })
    {
        sidebar->setSize(width, width * SidebarComponent::designHeight / SidebarComponent::designWidth);
        EXPECT_EQ(sidebar->headerHeight(), header) << width;
        auto* settingsHolder = sidebar->getConcertina().getPanelHolder(SidebarComponent::settingsPage);
        auto* fillerHolder = sidebar->getConcertina().getPanelHolder(SidebarComponent::fillerPage);
        EXPECT_EQ(settingsHolder->getHeight(), header) << width;
        // The filler's holder also contains its page, which fills the free height. Taking the
        // page's height away leaves the header alone, which must stay at 1 instead of growing or
        // shrinking with the width.
        EXPECT_EQ(fillerHolder->getHeight() - sidebar->getPageContent(SidebarComponent::fillerPage)->getHeight(), 1) << width;
    }
}

} // namespace
